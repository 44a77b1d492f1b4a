#pragma once
// Bank-2 tables of the field-side gateways: the Modbus access table of the
// serial and TCP masters and the BACnet object table of the slave. Each is
// built from the editor's own document and carries counts that go into the
// parameter record before its checksum.

#include "core/bacnet/slave.hpp"
#include "core/mbus/network.hpp"
#include "core/modbus/access.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmoran::image {

/// A number the parameter record takes from a table, little-endian in a
/// field of `width` bytes (2 or 4); the bytes beside it are left alone.
struct RecordCount {
    std::size_t offset = 0;
    std::uint32_t value = 0;
    std::size_t width = 4;
};

/// A table reached the compile with a value its check refuses (the compile
/// was run without the check): what() names the row and the text.
struct UncheckedValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Bank-2 bytes of a table and the record numbers that describe it.
struct Bank2Table {
    std::vector<std::uint8_t> bytes;
    std::vector<RecordCount> counts;
};

inline constexpr std::size_t kModbusEntries = 1024;
inline constexpr std::size_t kModbusEntrySize = 32;
inline constexpr std::size_t kModbusCountOffset = 72;

/// The access table: enabled read rows, then enabled write rows, each up to
/// the first blank Slave ID; 1024 entries of 32 bytes. Rows beyond 1024 are
/// dropped (the editor keeps 512 per table).
Bank2Table modbusAccessTable(const modbus::AccessTables &t);

inline constexpr std::size_t kBacnetBankSize = 67584;
inline constexpr std::size_t kBacnetNameArea = 0x8800;

/// A BACnet object type: its name in the table and where the record keeps its counter.
struct BacnetType {
    const char *name;
    std::size_t counterOffset;
};

// Pass order of the table; each type's counter has its own place in the record.
inline constexpr BacnetType kBacnetTypes[] = {
    {"ANALOG INPUT", 312},
    {"ANALOG OUT", 316},
    {"BINARY INPUT", 324},
    {"BINARY OUT", 328},
    {"LARGE ANALOG VALUE", 336},
    {"DATETIME VALUE", 340},
    {"POSITIVE INTEGER VALUE", 344},
    {"CHARACTERSTRING VALUE", 348},
    {"INTEGER VALUE", 352},
    {"MULTI STATE INPUT", 356},
    {"MULTI STATE OUTPUT", 360},
    {"MULTI STATE VALUE", 364},
    {"ANALOG VALUE", 320},
    {"BINARY VALUE", 332},
    {"LIFE SAFETY POINT", 368},
    {"LIFE SAFETY ZONE", 372},
    {"ACCESS DOOR", 376},
    {"ACCUMULATOR", 380},
    {"OCTET STRING", 1792},
};

inline constexpr std::size_t kBacnetEntrySize = 16;
/// Where bank 2 starts in the device's memory: object entries point at names by device address.
inline constexpr std::uint32_t kBank2Device = 0x80000;
/// Entries and name length of the two layouts (long names: 32 characters).
inline constexpr std::size_t kBacnetLongEntries = 1023;
inline constexpr std::size_t kBacnetShortEntries = 2047;

/// The object table in the layout the name length chooses, the name area
/// and the per-type counters.
Bank2Table bacnetObjectTable(const bacnet::SlaveTables &t);

inline constexpr std::size_t kMBusNodeEntrySize = 32;
inline constexpr std::size_t kMBusVariableEntrySize = 32;
/// 16-bit: byte 1774 beside it is a meter setting of the record.
inline constexpr std::size_t kMBusNodeCountOffset = 1772;

/// The M-Bus node table (layout in docs/mbus-node-table.md): the enabled
/// nodes, then the enabled variables of all of them; the node count goes into
/// the record.
Bank2Table mbusNodeTable(const mbus::NodeList &nodes);

} // namespace velmoran::image
