#pragma once
// The topics the device publishes and subscribes to, kept in
// MQTT_Set_Topic.xml. The editor keeps no records: its two tables are the
// data, and the file is read into and written from them directly. Here are
// the tables' layouts, the file's reader and writer, the check on OK and the
// Topic drop-downs drawn from the broker's rights.

#include "core/common/grid.hpp"
#include "core/common/message.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::mqtt {

inline constexpr const char *kTopicsFileName = "MQTT_Set_Topic.xml";
/// Data rows of each table.
inline constexpr int kTopicRows = 1024;
/// Size of the device's data arrays (Byte_IN, Byte_OUT): positions 0..1439.
inline constexpr int kDataArraySize = 1440;

/// Columns of the publish table `ACG_Pub`.
enum PubColumn {
    kPubN = 0,
    kPubTopic,
    kPubRetained,
    kPubQoS,
    kPubDataType,
    kPubDimension,
    kPubPosition,
    kPubIPAddress,
    kPubHex,
    kPubInputTemplate,
    kPubTemplate,
    kPubOnChange,
    kPubOnCMD,
    kPubOnTimer,
    kPubTime,
    kPubChannel,
    kPubSwap,
    kPubSwapWord,
    kPubMnemonic,
    kPubColumns
};

/// Columns of the subscribe table `ACG_Sub`.
enum SubColumn {
    kSubN = 0,
    kSubTopic,
    kSubRetained,
    kSubQoS,
    kSubDataType,
    kSubDimension,
    kSubPosition,
    kSubIPAddress,
    kSubPort,
    kSubEthType,
    kSubInputTemplate,
    kSubHex,
    kSubTemplateType,
    kSubTemplate,
    kSubSwap,
    kSubSwapWord,
    kSubMnemonic,
    kSubColumns
};

/// The Data Type entries, written once: the name, the code the device takes and
/// whether the drop-downs offer it (files of older versions may hold the others).
struct TopicDataType {
    std::string_view name;
    int code;
    bool offered;
};
inline constexpr TopicDataType kTopicDataTypes[] = {
    {"Int", 0, true},     {"SInt", 1, true}, {"Float", 2, true},  {"String", 3, true},
    {"Binary", 4, false}, {"Hex", 5, false}, {"Base64", 6, true},
};
/// The entry a Data Type cell names (trimmed, letter case ignored); nullptr for other text.
const TopicDataType *topicDataTypeOf(std::string_view cell);

/// Rows a topic table has: those before the first whose trimmed Topic is
/// empty. The editor, the writer, the check and the device image take these.
int topicRows(const grid::Grid &g, int topicColumn);

/// Product type 11 gives each publish row a Channel.
bool topicsHaveChannel(int productType);
/// Product types 4, 17 and 24 give rows the Swap and Swap Word flags.
bool topicsHaveSwap(int productType);
/// Product type 14 has no subscribe topics: none are checked or written.
bool topicsHaveSubscribe(int productType);
/// True when the subscribe grid's template cells open the template dialog.
bool subscribeTemplateOpensDialog(int productType);

/// The publish table with its blank rows. Hidden columns are hidden for every
/// product type, except Channel, which product type 11 shows so that its
/// rows can be given the channel they must have.
grid::Grid publishGrid(int productType);
/// The subscribe table with its blank rows.
grid::Grid subscribeGrid();

/// The editor's document: both tables and the "Allow CR and LF in Template"
/// option. Owned by its user; any single thread.
struct TopicTables {
    explicit TopicTables(int productType)
        : ACG_Pub(publishGrid(productType))
        , ACG_Sub(subscribeGrid()) {}
    grid::Grid ACG_Pub;
    grid::Grid ACG_Sub;
    bool allowCrLf = false;
};

/// Every data row of both tables blank (row number, empty cells); option off.
void blankTopicTables(grid::Grid &pub, grid::Grid &sub, bool &allowCrLf);

/// What an attribute an older file lacks reads as: the editor's cell, or what
/// the device image takes for it (size 4, position 0, template "$VALUE$", time 0).
enum class MissingAttributes { Editor, DeviceImage };
/// Rows the file held, per table.
struct RowsRead {
    int publish = 0;
    int subscribe = 0;
};

/// Fills blank tables from the file; a missing file leaves them blank. Throws
/// files::FileError (tables left blank) when the file cannot be read, is not
/// well-formed, lacks MQTT_Publish or MQTT_Subscribe or an attribute the
/// writer always writes, or holds more rows than a table. The editor and the
/// device image both read the file here, so they refuse the same files.
RowsRead Load_Configuration(const std::filesystem::path &file, grid::Grid &pub, grid::Grid &sub,
                            bool &allowCrLf, MissingAttributes missing = MissingAttributes::Editor);
void Load_Configuration(const std::filesystem::path &file, TopicTables &t);

/// The file's text: rows from 1 to the one before the first whose trimmed
/// Topic is empty, attributes in the file's order for the product type.
std::string topicsXml(const grid::Grid &pub, const grid::Grid &sub, bool allowCrLf, int productType);
/// Writes the file anew, atomically. Throws files::FileError.
void Save_Configuration(const std::filesystem::path &file, const TopicTables &t, int productType);
void Save_Configuration(const std::filesystem::path &file, const grid::Grid &pub, const grid::Grid &sub,
                        bool allowCrLf, int productType);

/// The check on OK, over the rows the writer would write: "Error row " and the
/// row number before the first error's text. byteIn / byteOut bound the
/// publish / subscribe positions.
CheckResult Controllo_dati(const grid::Grid &pub, const grid::Grid &sub, int productType,
                           int byteIn = kDataArraySize, int byteOut = kDataArraySize);
CheckResult Controllo_dati(const TopicTables &t, int productType);

/// Where a refusal of Controllo_dati points: the table, the row (0: none)
/// and the column.
struct TopicFault {
    bool subscribe = false;
    int row = 0;
    int column = -1;
};
TopicFault topicFault(const Message &refusal);

/// Items of the two Topic drop-downs: the broker's enabled rights of the
/// anonymous user and of enabled named users; Read and ReadWrite rights offer
/// their topic for publishing, Write and ReadWrite for subscribing.
struct BrokerTopicLists {
    std::vector<std::string> TopicsListPub;
    std::vector<std::string> TopicsListSub;
};
/// From MQTTBroker.xml; empty lists when the file is missing or unreadable
/// (the broker editor reports a damaged file itself).
BrokerTopicLists readBrokerTopicLists(const std::filesystem::path &brokerFile);

} // namespace velmoran::mqtt
