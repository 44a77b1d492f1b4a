#pragma once
// The BACnet objects a slave gateway exposes, kept in BACnet_Slave.xml: a
// read table ("BACnet in Read", values taken from the input buffer) and a
// write table ("BACnet in Write", values written into the output buffer). The
// two tables are the editor's data; here are their layout, the file's reader
// and writer and the check on OK.

#include "core/common/grid_binding.hpp"
#include "core/common/message.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace velmoran::bacnet {

/// Columns of both tables.
enum SlaveColumn {
    kN = 0,
    kDataType,
    kEngUnit,
    kPosition,
    kStartBit,
    kLength,
    kSwap,
    kSwapWord,
    kMnemonic,
    kColumns
};

/// Input and output buffers of the gateway, in bytes (positions 0..1499).
inline constexpr int kBufferSize = 1500;
/// Rows of each table and the most objects in all: 2000, or 1000 with 32-character names.
inline constexpr int kShortNameRows = 2000;
inline constexpr int kLongNameRows = 1000;

/// Data types each table offers.
const std::vector<std::string> &readDataTypes();
const std::vector<std::string> &writeDataTypes();
/// The Length a write data type fills in when chosen; empty for other names.
std::string lengthOfWriteType(const std::string &dataType);

/// The attributes both tables' rows are stored with, in the file's order.
const std::vector<grid::RowAttribute> &storedAttributes();

/// An empty table of the editor's layout.
grid::Grid slaveGrid(bool write, int rows);

/// True when ParGen.xml (missing or unreadable: no) sets object names of up to 32 characters.
bool longObjectNames(const std::filesystem::path &parGenFile, int productType);

/// The editor's document. Owned by its user; any single thread.
struct SlaveTables {
    explicit SlaveTables(bool longNames = false)
        : longNames(longNames)
        , read(slaveGrid(false, rows()))
        , write(slaveGrid(true, rows())) {}
    bool longNames;
    grid::Grid read;
    grid::Grid write;
    /// Rows of each table, which is also the most objects both may hold together.
    int rows() const { return longNames ? kLongNameRows : kShortNameRows; }
};

/// The instance number the device announces for the object in row (1..) of
/// the read or the write table: read objects are numbered 1.. in row order,
/// write objects follow all read rows (the first write object is readRows + 1),
/// whatever their object types. The image carries it in each object entry and
/// the EDE export writes the same number. readRows: rows before the first
/// empty Data Type of the read table.
int objectInstance(bool write, int row, int readRows);

/// Switches the name length: both tables take the matching row count (rows
/// beyond it are dropped).
void setLongNames(SlaveTables &t, bool longNames);

/// Fills blank tables from the file; a missing file leaves them blank. Throws
/// files::FileError (tables left blank) when the file cannot be read, is not
/// well-formed, lacks BACnet_in_Read or BACnet_in_Write or an attribute it
/// must have, or holds more rows than a table.
void loadSlaveTables(const std::filesystem::path &file, SlaveTables &t);

/// The file's text: rows from 1 to the one before the first empty Data Type.
std::string slaveXml(const SlaveTables &t);
/// Writes the file anew, atomically. Throws files::FileError.
void saveSlaveTables(const std::filesystem::path &file, const SlaveTables &t);

/// The check on OK: read rows, then write rows, each to the first empty Data
/// Type ("Error row " + row + the first failure), then the number of objects.
CheckResult Controllo_dati(const SlaveTables &t);

/// A warning (not an error) for the first object name, in row order, that the
/// device cannot show as typed (a character without a one-byte form within
/// the name length) or that holds ";" or a line break, which the EDE file
/// writes as a blank; nullopt when there is none.
CheckResult objectNameWarning(const SlaveTables &t);

/// Question before Delete Row (the row number follows it).
inline constexpr int kDeleteQuestion = 2660;

} // namespace velmoran::bacnet
