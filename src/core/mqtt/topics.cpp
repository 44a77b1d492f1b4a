/*
 * Reads the topics file into the two grid tables, writes them back, and checks their rows when the
 * user presses OK. The Attribute arrays give each row attribute in file order with its grid column
 * and default. The writer (topicsXml through appendRows) and the reader (Reader::readRows) both
 * walk these arrays, and only the writer filters them by product type. Load_Configuration blanks
 * both tables before reading and again if the read throws. Controllo_dati returns the first
 * failing row as a Message prefixed with index 1551 and the row number, and topicFault maps such a
 * Message back to a table, row and column.
 */
#include "core/mqtt/topics.hpp"

#include "core/common/field.hpp"
#include "core/common/grid_binding.hpp"
#include "core/common/json.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/mqtt_xml.hpp"
#include "core/shell/capabilities.hpp"

#include <cstdlib>

namespace velmoran::mqtt {

namespace fs = std::filesystem;
using grid::Column;
using grid::Kind;

namespace {

/// Which product types carry an attribute in the file.
enum class Carried { Always, Channel, Swap };

/// One attribute of a row: its cell, and what a file without it means
/// (nullptr: the writer always writes it, so it is required).
struct Attribute {
    // XML attribute name, matched exactly by pugixml on reading.
    const char *name;
    // Grid column the value is read into and written from.
    int column;
    // Text put in the cell when a read row lacks the attribute; nullptr makes readRows fail
    // instead.
    const char *missing;
    // Only the writer consults this, through carriedBy; readRows sets every listed column, so a
    // file without Channel still fills kPubChannel with its default.
    Carried carried = Carried::Always;
    /// What the device image takes for a missing attribute, where it differs.
    const char *missingInImage = nullptr;
};

// In the file's order.
constexpr Attribute kPubAttributes[] = {
    {"Topic", kPubTopic, nullptr},
    {"Retained", kPubRetained, nullptr},
    {"QoS", kPubQoS, nullptr},
    {"DataType", kPubDataType, ""},
    {"Dimension", kPubDimension, "", Carried::Always, "4"},
    {"Position", kPubPosition, "", Carried::Always, "0"},
    {"IPAddress", kPubIPAddress, ""},
    {"FormatHex", kPubHex, "N"},
    {"InputTemplate", kPubInputTemplate, ""},
    {"Template", kPubTemplate, "", Carried::Always, "$VALUE$"},
    {"OnChange", kPubOnChange, "N"},
    {"OnCMD", kPubOnCMD, "N"},
    {"OnTimer", kPubOnTimer, "N"},
    {"Time", kPubTime, "", Carried::Always, "0"},
    {"Channel", kPubChannel, "", Carried::Channel},
    {"Swap", kPubSwap, "N", Carried::Swap},
    {"Swap_Word", kPubSwapWord, "N", Carried::Swap},
    {"Mnemonic", kPubMnemonic, nullptr},
};

// Differs from the publish list: FormatHex comes after InputTemplate, Port, EthType and
// TemplateType (default "raw") are added, and there is no Channel.
constexpr Attribute kSubAttributes[] = {
    {"Topic", kSubTopic, nullptr},
    {"Retained", kSubRetained, nullptr},
    {"QoS", kSubQoS, nullptr},
    {"DataType", kSubDataType, ""},
    {"Dimension", kSubDimension, "", Carried::Always, "4"},
    {"Position", kSubPosition, "", Carried::Always, "0"},
    {"IPAddress", kSubIPAddress, ""},
    {"Port", kSubPort, ""},
    {"EthType", kSubEthType, ""},
    {"InputTemplate", kSubInputTemplate, ""},
    {"FormatHex", kSubHex, "N"},
    {"TemplateType", kSubTemplateType, "raw"},
    {"Template", kSubTemplate, "", Carried::Always, "$VALUE$"},
    {"Swap", kSubSwap, "N", Carried::Swap},
    {"Swap_Word", kSubSwapWord, "N", Carried::Swap},
    {"Mnemonic", kSubMnemonic, nullptr},
};

// Always, and any value not listed, fall through to true.
bool carriedBy(Carried c, int productType) {
    switch (c) {
    case Carried::Channel:
        return topicsHaveChannel(productType);
    case Carried::Swap:
        return topicsHaveSwap(productType);
    case Carried::Always:
        break;
    }
    return true;
}

// 321 items in display order: "0".."63", "All", then "TAB001".."TAB256". The padding is 3 minus
// the digit count, so i = 7 gives "TAB007" and i = 256 gives "TAB256".
std::vector<std::string> channelItems() {
    std::vector<std::string> items;
    for (int i = 0; i <= 63; ++i)
        items.push_back(std::to_string(i));
    items.push_back("All");
    for (int i = 1; i <= 256; ++i) {
        std::string n = std::to_string(i);
        items.push_back("TAB" + std::string(3 - n.size(), '0') + n);
    }
    return items;
}

const std::vector<std::string> kQoS = {"0", "1", "2"};
// Entries with offered set, in table order: Int, SInt, Float, String, Base64. Binary and Hex are
// still recognised by topicDataTypeOf, so old files holding them read and pass the type check.
std::vector<std::string> offeredDataTypes() {
    std::vector<std::string> names;
    for (const TopicDataType &t : kTopicDataTypes)
        if (t.offered)
            names.emplace_back(t.name);
    return names;
}

// kTopicDataTypes is constexpr and so already initialised when this dynamic initialiser runs.
const std::vector<std::string> kDataTypes = offeredDataTypes();
const std::vector<std::string> kTemplateItems = {"$VALUE$"};

// Rows before the first blank Topic, the count the writer and the check share.
int usedRows(const grid::Grid &g, int topicColumn) {
    return topicRows(g, topicColumn);
}

// Rows 1..rows are written in grid order. A table with no rows becomes a self-closing element,
// which keeps the element present for the reader's need() call.
template <std::size_t N>
void appendRows(std::string &out, const char *element, const grid::Grid &g, const Attribute (&attributes)[N],
                int rows, int productType) {
    if (rows == 0) {
        out += "  <";
        out += element;
        out += " />\n";
        return;
    }
    out += "  <";
    out += element;
    out += ">\n";
    for (int r = 1; r <= rows; ++r) {
        out += "    <row";
        for (const Attribute &a : attributes)
            if (carriedBy(a.carried, productType))
                detail::appendAttribute(out, a.name, g.cell(r, a.column));
        out += " />\n";
    }
    out += "  </";
    out += element;
    out += ">\n";
}

// Uses FileReader's file(), fail() and need(). A fail ends the read by throwing, which
// Load_Configuration catches, blanks on and rethrows.
class Reader : detail::FileReader {
public:
    using FileReader::FileReader;

    // Publish rows are read before subscribe rows, so a fault in MQTT_Publish is the one reported.
    // MQTT_Options is optional: through pugixml's null nodes, a missing chain gives an empty value
    // and the option reads as off.
    RowsRead read(grid::Grid &pub, grid::Grid &sub, bool &allowCrLf, MissingAttributes missing) const {
        pugi::xml_document doc = xml::loadFile(file());
        pugi::xml_node root = xml::root(doc);
        if (root.type() != pugi::node_element)
            fail("the file has no root element");
        RowsRead rows;
        rows.publish = readRows(need(root, "MQTT_Publish"), kPubAttributes, pub, missing);
        rows.subscribe = readRows(need(root, "MQTT_Subscribe"), kSubAttributes, sub, missing);
        // Exact comparison with kChecked, with no trimming or case folding.
        allowCrLf = std::string_view(root.child("MQTT_Options").child("Option_Allow_CR_LF").child_value()) ==
                    grid::kChecked;
        return rows;
    }

private:
    // Every element child counts as a row, whatever its name, while comments and text nodes are
    // skipped. The count is checked before any cell is set, so a table with too many rows leaves
    // the grid as blank as Load_Configuration left it.
    template <std::size_t N>
    int readRows(pugi::xml_node table, const Attribute (&attributes)[N], grid::Grid &g,
                 MissingAttributes missing) const {
        std::vector<pugi::xml_node> rows;
        for (pugi::xml_node n : table.children())
            if (n.type() == pugi::node_element)
                rows.push_back(n);
        // A table has a fixed number of rows; more could not be shown and
        // would be lost on the next save.
        if (int(rows.size()) > g.rows())
            fail(std::string("the element ") + table.name() + " has " + std::to_string(rows.size()) +
                 " rows, more than the " + std::to_string(g.rows()) + " the editor can hold");
        int row = 0;
        for (pugi::xml_node n : rows) {
            ++row;
            for (const Attribute &a : attributes) {
                pugi::xml_attribute value = n.attribute(a.name);
                if (!value && !a.missing)
                    fail("row " + std::to_string(row) + " of " + table.name() + " has no attribute " +
                         a.name);
                // For example, a row without Dimension reads "" for the editor but "4" for the
                // device image. Attributes without missingInImage use the same default in both
                // modes.
                const char *absent = missing == MissingAttributes::DeviceImage && a.missingInImage
                                         ? a.missingInImage
                                         : a.missing;
                // Rows fill grid rows 1..n in file order; the returned count is the last row
                // number.
                g.setCell(row, a.column, value ? value.value() : absent);
            }
        }
        return row;
    }
};

// QoS refusals carry literal text instead of a language-table index. topicFault tells the tables
// apart by looking at the text.
constexpr const char *kPubQoSText = "!! [MQTT Publish] QoS must be 0, 1 or 2";
constexpr const char *kSubQoSText = "!! [MQTT Subscribe] QoS must be 0, 1 or 2";

// Index 1551 with the row number as prefix marks a row refusal, and topicFault recognises refusals
// by that index. The suffix is used only for the position's upper bound.
Message rowError(int row, int index, std::string suffix = {}) {
    Message m = Message::text(index);
    m.prefixIndex = 1551;
    m.prefix = std::to_string(row);
    m.suffix = std::move(suffix);
    return m;
}

/// Message indexes of the checks both tables share, per table.
struct ValueTexts {
    // Language-table indexes for, in order, an unknown type, Int, Float and other dimensions, and
    // position.
    int dataType, dimensionInt, dimensionFloat, dimensionOther, position;
    const char *qos;
};

/// QoS, data type, dimension and position of one row.
CheckResult checkValue(const grid::Grid &g, int row, int typeColumn, int arraySize, const ValueTexts &t) {
    // Checks run in the order data type, dimension, position, QoS, and the first failure is
    // returned. The columns are taken relative to the data type, so QoS, DataType, Dimension and
    // Position must stay adjacent in both column enums.
    const TopicDataType *dataType = topicDataTypeOf(g.cell(row, typeColumn));
    if (!dataType)
        return rowError(row, t.dataType); // the device would take another text as Int
    std::string type = text::upper(dataType->name);
    long long dimension = json::wholeNumber(g.cell(row, typeColumn + 1));
    // The name is upper-cased, so "SInt" becomes "SINT". It falls into the last branch together
    // with String, Base64, Binary and Hex, where any dimension of at least 1 passes.
    if (type == "INT") {
        if (dimension != 1 && dimension != 2 && dimension != 4 && dimension != 8)
            return rowError(row, t.dimensionInt);
    } else if (type == "FLOAT") {
        if (dimension != 4 && dimension != 8)
            return rowError(row, t.dimensionFloat);
    } else if (dimension < 1) {
        return rowError(row, t.dimensionOther);
    }
    long long position = json::wholeNumber(g.cell(row, typeColumn + 2));
    // Valid positions are 0..arraySize-1; with the default 1440 the refusal's suffix is "1439".
    if (position < 0 || position >= arraySize)
        return rowError(row, t.position, std::to_string(arraySize - 1));
    const std::string &qos = g.cell(row, typeColumn - 1);
    // Compared untrimmed: " 1" is refused even though the same cell's template is trimmed before
    // its check.
    if (qos != "0" && qos != "1" && qos != "2") {
        Message m = Message::lit(t.qos);
        m.prefixIndex = 1551;
        m.prefix = std::to_string(row);
        return m;
    }
    return std::nullopt;
}

// byteIn bounds publish positions. The Time cell is checked only when the trimmed OnTimer cell,
// upper-cased, equals kChecked; it must then lie between 1 and 999,999,999.
CheckResult checkPublishRow(const grid::Grid &g, int row, int productType, int byteIn) {
    if (auto e = checkValue(g, row, kPubDataType, byteIn, {1552, 1553, 1554, 1555, 1556, kPubQoSText}))
        return e;
    if (Error_In_Topic_Template(text::trim(g.cell(row, kPubTemplate))))
        return rowError(row, 1578);
    if (text::upper(text::trim(g.cell(row, kPubOnTimer))) == grid::kChecked) {
        long long t = json::wholeNumber(g.cell(row, kPubTime));
        if (t < 1 || t >= 1000000000)
            return rowError(row, 1589);
    }
    // Channel is required only where the product type shows the Channel column.
    if (topicsHaveChannel(productType) && text::trim(g.cell(row, kPubChannel)).empty())
        return rowError(row, 1592);
    return std::nullopt;
}

// byteOut bounds subscribe positions. TemplateType must be exactly "raw" or "json", case and
// spaces included; these are the two items its drop-down offers.
CheckResult checkSubscribeRow(const grid::Grid &g, int row, int byteOut) {
    if (auto e = checkValue(g, row, kSubDataType, byteOut, {1557, 1558, 1559, 1560, 1561, kSubQoSText}))
        return e;
    const std::string &type = g.cell(row, kSubTemplateType);
    if (type != "raw" && type != "json")
        return rowError(row, 1606);
    if (Error_In_Topic_Template(text::trim(g.cell(row, kSubTemplate))))
        return rowError(row, 1580);
    return std::nullopt;
}

} // namespace

bool topicsHaveChannel(int productType) {
    return shell::capabilitiesOf(productType).mqtt.channel;
}

bool topicsHaveSwap(int productType) {
    return shell::capabilitiesOf(productType).mqtt.swap;
}

bool topicsHaveSubscribe(int productType) {
    return shell::capabilitiesOf(productType).mqtt.subscribe;
}

bool subscribeTemplateOpensDialog(int productType) {
    return shell::capabilitiesOf(productType).mqtt.subscribeTemplate;
}

// Nineteen columns in PubColumn order, so a column added here must also be added to the enum. Swap
// and Swap Word stay hidden even for product types that write them.
grid::Grid publishGrid(int productType) {
    Column channel = Column(Kind::List, 70).withItems(channelItems());
    if (!topicsHaveChannel(productType))
        channel = channel.asHidden();
    return grid::Grid({Column(Kind::ReadOnly, 40), Column(Kind::EditableList, 180).withCellHints(),
                       Column(Kind::CheckBox, 64), Column(Kind::List, 42).withItems(kQoS).withNewRowText("0"),
                       Column(Kind::List, 72).withItems(kDataTypes), Column(Kind::Text, 68),
                       Column(Kind::Text, 60), Column(Kind::Text, 100).asHidden(),
                       Column(Kind::CheckBox, 40).asHidden(), Column(Kind::Text, 150).asHidden(),
                       Column(Kind::EditableList, 150).withItems(kTemplateItems).withCellHints(),
                       Column(Kind::CheckBox, 72), Column(Kind::CheckBox, 60), Column(Kind::CheckBox, 62),
                       Column(Kind::Text, 68), channel, Column(Kind::CheckBox, 45).asHidden(),
                       Column(Kind::CheckBox, 70).asHidden(), Column(Kind::Text, 100).withCellHints()},
                      kTopicRows);
}

// Seventeen columns in SubColumn order. Only product capabilities, read elsewhere, decide whether
// this table is checked or written.
grid::Grid subscribeGrid() {
    return grid::Grid(
        {Column(Kind::ReadOnly, 40), Column(Kind::EditableList, 220).withCellHints(),
         Column(Kind::CheckBox, 58).asHidden(), Column(Kind::List, 42).withItems(kQoS).withNewRowText("0"),
         Column(Kind::List, 72).withItems(kDataTypes), Column(Kind::Text, 68), Column(Kind::Text, 60),
         Column(Kind::Text, 100).asHidden(), Column(Kind::Text, 60).asHidden(),
         Column(Kind::List, 60).withItems({"TCP", "UDP"}).asHidden(), Column(Kind::Text, 150).asHidden(),
         Column(Kind::CheckBox, 40).asHidden(), Column(Kind::List, 96).withItems({"raw", "json"}),
         Column(Kind::EditableList, 240).withItems(kTemplateItems).withCellHints(),
         Column(Kind::CheckBox, 45).asHidden(), Column(Kind::CheckBox, 70).asHidden(),
         Column(Kind::Text, 230).withCellHints()},
        kTopicRows);
}

void blankTopicTables(grid::Grid &pub, grid::Grid &sub, bool &allowCrLf) {
    pub.clear();
    sub.clear();
    allowCrLf = false;
}

// The tables are blanked before anything else, so a missing file gives zero rows and blank tables.
// An error from exists also counts as missing, because ec only suppresses the throw.
RowsRead Load_Configuration(const fs::path &file, grid::Grid &pub, grid::Grid &sub, bool &allowCrLf,
                            MissingAttributes missing) {
    blankTopicTables(pub, sub, allowCrLf);
    std::error_code ec;
    if (!fs::exists(file, ec))
        return {};
    try {
        return Reader(file).read(pub, sub, allowCrLf, missing);
    } catch (...) {
        // A failure part-way through would otherwise leave earlier rows filled.
        blankTopicTables(pub, sub, allowCrLf);
        throw;
    }
}

// Reads with MissingAttributes::Editor, the default.
void Load_Configuration(const fs::path &file, TopicTables &t) {
    Load_Configuration(file, t.ACG_Pub, t.ACG_Sub, t.allowCrLf);
}

// For a product type without subscribe topics, an empty MQTT_Subscribe element is still written,
// so the file reads back. The size reserved assumes about 400 bytes a row.
std::string topicsXml(const grid::Grid &pub, const grid::Grid &sub, bool allowCrLf, int productType) {
    // Streamed: two full tables make a file of several hundred kilobytes.
    int pubRows = usedRows(pub, kPubTopic);
    int subRows = topicsHaveSubscribe(productType) ? usedRows(sub, kSubTopic) : 0;
    std::string out;
    out.reserve(256 + std::size_t(pubRows + subRows) * 400);
    out += "<MQTT_Set_Topic>\n";
    appendRows(out, "MQTT_Publish", pub, kPubAttributes, pubRows, productType);
    appendRows(out, "MQTT_Subscribe", sub, kSubAttributes, subRows, productType);
    out += "  <MQTT_Options>\n    <Option_Allow_CR_LF>";
    out += allowCrLf ? grid::kChecked : grid::kUnchecked;
    out += "</Option_Allow_CR_LF>\n  </MQTT_Options>\n</MQTT_Set_Topic>\n";
    // Appended after the closing root tag.
    out += detail::swVersionComment(productType);
    return out;
}

void Save_Configuration(const fs::path &file, const grid::Grid &pub, const grid::Grid &sub, bool allowCrLf,
                        int productType) {
    // Private like the other MQTT files: topics and templates describe the plant's data.
    files::writeFileAtomic(file, topicsXml(pub, sub, allowCrLf, productType), files::Readers::OwnerOnly);
}

void Save_Configuration(const fs::path &file, const TopicTables &t, int productType) {
    Save_Configuration(file, t.ACG_Pub, t.ACG_Sub, t.allowCrLf, productType);
}

// Publish rows are checked before the publish gap check, and subscribe checks are skipped when the
// product has no subscribe topics. Only the first refusal is returned.
CheckResult Controllo_dati(const grid::Grid &pub, const grid::Grid &sub, int productType, int byteIn,
                           int byteOut) {
    for (int r = 1, n = usedRows(pub, kPubTopic); r <= n; ++r)
        if (auto e = checkPublishRow(pub, r, productType, byteIn))
            return e;
    // A row past the rows the table has would be dropped by the next save, or
    // (from a file) never checked: refused, naming it.
    if (auto e = grid::rowAfterGap(1551, pub, kPubTopic, "MQTT Publish", "Topic"))
        return e;
    if (!topicsHaveSubscribe(productType))
        return std::nullopt;
    for (int r = 1, n = usedRows(sub, kSubTopic); r <= n; ++r)
        if (auto e = checkSubscribeRow(sub, r, byteOut))
            return e;
    return grid::rowAfterGap(1551, sub, kSubTopic, "MQTT Subscribe", "Topic");
}

int topicRows(const grid::Grid &g, int topicColumn) {
    return grid::rowsBeforeBlank(g, topicColumn);
}

// The lookup trims and ignores letter case, so " float " names the Float entry.
const TopicDataType *topicDataTypeOf(std::string_view cell) {
    return field::matchEntry<TopicDataType>(kTopicDataTypes, cell, field::Match::IgnoreCase);
}

// Uses the default bounds of kDataArraySize for both tables.
CheckResult Controllo_dati(const TopicTables &t, int productType) {
    return Controllo_dati(t.ACG_Pub, t.ACG_Sub, productType);
}

// Only files::FileError is swallowed, and other exceptions from loading propagate. Topics keep
// user order and then list order, duplicates included, and a readwrite right lands in both lists.
BrokerTopicLists readBrokerTopicLists(const fs::path &brokerFile) {
    BrokerTopicLists lists;
    BrokerUsers users;
    try {
        users.Load_Configuration(brokerFile);
    } catch (const files::FileError &) {
        return lists;
    }
    for (int i = 0; i < users.count(); ++i) {
        const TUser &u = users.user(i);
        // The anonymous user has no Enable of its own: its rights always count.
        if (i > 0 && !u.fEnable)
            continue;
        for (const TTopic &t : u.TopicList) {
            if (!t.fEnable)
                continue;
            const std::string access =
                accessTypeText(t.fAccessType); // as the broker's check and image read it
            if (access == "read" || access == "readwrite")
                lists.TopicsListPub.push_back(t.fTopic);
            if (access == "write" || access == "readwrite")
                lists.TopicsListSub.push_back(t.fTopic);
        }
    }
    return lists;
}

// Refusals without prefix 1551 give the default fault, with row 0 and column -1. The row comes
// from atoi of the prefix, and an index not in places keeps that row with column -1.
TopicFault topicFault(const Message &refusal) {
    TopicFault f;
    if (refusal.prefixIndex != 1551)
        return f;
    f.row = std::atoi(refusal.prefix.c_str());
    struct Where {
        int index;
        bool subscribe;
        int column;
    };
    static const Where places[] = {
        {1552, false, kPubDataType},  {1553, false, kPubDimension},   {1554, false, kPubDimension},
        {1555, false, kPubDimension}, {1556, false, kPubPosition},    {1578, false, kPubTemplate},
        {1589, false, kPubTime},      {1592, false, kPubChannel},     {1557, true, kSubDataType},
        {1558, true, kSubDimension},  {1559, true, kSubDimension},    {1560, true, kSubDimension},
        {1561, true, kSubPosition},   {1606, true, kSubTemplateType}, {1580, true, kSubTemplate}};
    // Literal refusals carry no index, so the table is inferred from the tag in the text.
    if (refusal.index < 0) {
        if (refusal.literal.find("[MQTT Subscribe]") != std::string::npos ||
            refusal.literal.find("[MQTT Publish]") != std::string::npos) {
            // A row past the first empty Topic.
            f.subscribe = refusal.literal.find("[MQTT Subscribe]") != std::string::npos;
            f.column = f.subscribe ? int(kSubTopic) : int(kPubTopic);
            return f;
        }
        f.subscribe = refusal.literal == kSubQoSText;
        f.column = f.subscribe ? int(kSubQoS) : int(kPubQoS);
        return f;
    }
    // The indexes in places are distinct, so at most one entry matches.
    for (const Where &w : places)
        if (w.index == refusal.index) {
            f.subscribe = w.subscribe;
            f.column = w.column;
        }
    return f;
}

} // namespace velmoran::mqtt
