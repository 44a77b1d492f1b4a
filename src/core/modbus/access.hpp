#pragma once
// The Modbus requests a master gateway sends, serial (ModbusM_SetAccess.xml)
// or over TCP (ModbusTCPM_SetAccess.xml): a read table polling slaves into the
// input buffer and a write table sending the output buffer to slaves. The two
// tables are the editor's data; here are their layouts, the file's reader and
// writer, the check on OK and the topic-list lookups of the Topic column.

#include "core/common/grid_binding.hpp"
#include "core/common/message.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::modbus {

/// Data rows of each table.
inline constexpr int kAccessRows = 512;
/// Input and output buffers of the gateway, in bytes (positions 0..1499).
inline constexpr int kBufferSize = 1500;
/// The Topic column is hidden in this build: it is neither checked nor stored.
inline constexpr bool kTopicColumnShown = false;

/// Which master the tables configure: the TCP one has the slave's address and port.
enum class Master { Serial, Tcp };

/// Where each part of a request lies in a table; -1 when the table has no such column.
/// The stored topic index and the value conversion have no column the editor
/// shows: they sit in hidden columns after Mnemonic (in both tables), so that
/// a file holding them keeps them through the editor and reaches the device
/// image.
struct AccessColumns {
    int enable = 1, ip = -1, port = -1, slaveId, type, address, nPoint, pollTime, onChange = -1, onCmd = -1,
        maxError, position, bit, swap, swapWord, topic = -1, mnemonic, indexTopic = -1, floatConv, endian,
        signedValue, scaling, count;
};
AccessColumns readColumns(Master m);
AccessColumns writeColumns(Master m);

/// Scaling operations of a converted value, numbered from 1 in this order (0: none).
const std::vector<std::string> &scalingOperations();
/// Number of a scaling operation (compared upper-cased), 0 for any other text.
int scalingCode(const std::string &cell);
/// The attributes a table's rows are stored with, in the file's order
/// (column -1: stored, but not a cell of the table).
std::vector<grid::RowAttribute> storedAttributes(const AccessColumns &c);

/// The Type column's entries, written once: the function code a read row
/// sends, and those of a write row of one point and of several points (0: the
/// write table does not offer the type).
struct FunctionType {
    std::string_view name; ///< as the drop-downs show it; cells match it trimmed, letter case ignored
    int readCode, writeOne, writeMany;
    bool bits; ///< coils and inputs: points are bits (Bit column, bytes rounded up)
};
inline constexpr std::array<FunctionType, 4> kFunctionTypes{{
    {"Coil Status", 1, 5, 15, true},
    {"Input Status", 2, 0, 0, true},
    {"Holding Register", 3, 6, 16, false},
    {"Input Register", 4, 0, 0, false},
}};
/// The type a Type cell names among those the table offers; nullptr for other text.
const FunctionType *functionTypeOf(std::string_view cell, bool write);

/// Type names of each table, as the drop-downs offer them.
const std::vector<std::string> &readTypes();
const std::vector<std::string> &writeTypes();

/// A slave's IP address cell: four decimal octets 0..255 without signs or
/// leading zeros (other programs read "010" as octal), blanks around the
/// address dropped; nullopt for any other text.
std::optional<std::array<std::uint8_t, 4>> ipAddressOf(std::string_view cell);

/// Empty tables (Enable "Y" in every row) of the editor's layout.
grid::Grid readGrid(Master m);
grid::Grid writeGrid(Master m);

/// The editor's document. Owned by its user; any single thread.
struct AccessTables {
    explicit AccessTables(Master m)
        : master(m)
        , read(readGrid(m))
        , write(writeGrid(m)) {}
    Master master;
    grid::Grid read;
    grid::Grid write;
};

/// Every row back to its opening state: row number, Enable "Y", other cells empty.
void blankAccessTables(AccessTables &t);

/// Fills blank tables from the file; a missing file leaves them blank. Throws
/// files::FileError (tables left blank) when the file cannot be read, is not
/// well-formed, lacks Modbus_Read or Modbus_Write or an attribute it must
/// have, or holds more rows than a table. topics resolves Index_Topic.
void loadAccessTables(const std::filesystem::path &file, AccessTables &t,
                      const std::vector<std::string> &topics = {});

/// The file's text: rows from 1 to the one before the first blank Slave ID.
std::string accessXml(const AccessTables &t, int productType, const std::vector<std::string> &topics = {});
/// Writes the file anew, atomically. Throws files::FileError.
void saveAccessTables(const std::filesystem::path &file, const AccessTables &t, int productType,
                      const std::vector<std::string> &topics = {});

/// The check on OK: enabled read rows, then enabled write rows, each from row
/// 1 to the first blank Slave ID; "Error row " + row + the first failure.
CheckResult Controllo_dati(const AccessTables &t);

/// The language text asking before Delete Row (the row number follows it).
int deleteQuestionText(Master m);

/// Index of a publish topic in the topic list, -1 for none: storedIndex is
/// kept while it still names the topic, else the first entry that does.
int Get_Index_From_Topic(const std::vector<std::string> &topics, const std::string &topic,
                         int storedIndex = -1);
/// The topic at index; empty for an index outside the list.
std::string Get_Topic_From_Index(const std::vector<std::string> &topics, int index);

} // namespace velmoran::modbus
