/*
 * Reads a compiled device image back into a flat list of labelled fields, each with the place it
 * came from, plus a list of problems. readImage loads the files named by imageFileNames from a
 * directory, and readImageFiles then parses each JSON document with JsonReader. Next it reads the
 * bank1.bin parameter record with RecordReader and finally decodes bank2.bin as the one table kind
 * the product's image steps name. The table readers take their entry counts from bank1, which is
 * why bank2 is read only after bank1 has the exact record size. imageChanges compares two readings
 * by field label and by exact problem text.
 */
#include "core/image/readback.hpp"

#include "core/bacnet/slave.hpp"
#include "core/common/files.hpp"
#include "core/common/json.hpp"
#include "core/common/text.hpp"
#include "core/image/field_tables.hpp"
#include "core/image/record.hpp"
#include "core/image/record_layout.hpp"
#include "core/mbus/network.hpp"
#include "core/modbus/access.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/profile.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

namespace velmoran::image {

namespace fs = std::filesystem;
using namespace record_layout;

// Gives the key imageChanges matches fields by: row 0 leaves the row out, e.g. "Settings:
// Eth_Conn_Device_Name" versus "Modbus read row 2: Slave ID".
std::string ImageField::label() const {
    std::string s = document;
    if (row > 0)
        s += " row " + std::to_string(row);
    return s + ": " + field;
}

// Expects at least one side to be set; a missing before marks an added field, and a missing after
// marks a removed one.
std::string FieldChange::text() const {
    if (!before)
        return label + " (new) " + *after;
    if (!after)
        return label + " " + *before + " (gone)";
    return label + " " + *before + " \u2192 " + *after;
}

namespace {

/// Little-endian reads over a byte span; callers keep within it.
struct Bytes {
    std::string_view data;
    std::uint32_t u8(std::size_t at) const { return std::uint8_t(data[at]); }
    // Low byte first: bytes 0x34 0x12 give 0x1234, and u32 joins two such halves the same way.
    std::uint32_t u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    std::string dotted(std::size_t at) const {
        return std::to_string(u8(at)) + "." + std::to_string(u8(at + 1)) + "." + std::to_string(u8(at + 2)) +
               "." + std::to_string(u8(at + 3));
    }
    /// Zero-terminated text in width bytes, one character per byte (as the compile stores the low byte).
    std::string text(std::size_t at, std::size_t width) const {
        std::string out;
        // Stops at the first zero byte or after width bytes. Each byte is taken as a code point
        // from 0 to 255 and encoded as UTF-8, so a byte above 0x7F becomes two output bytes.
        for (std::size_t i = 0; i < width && data[at + i] != '\0'; ++i)
            text::appendUtf8(out, char32_t(std::uint8_t(data[at + i])));
        return out;
    }
};

// Width 1 gives "byte", 2 gives "16-bit", 4 gives "32-bit", and 32 gives "32 bytes".
std::string widthName(std::size_t width) {
    if (width > 4) // a text or a run of bytes
        return std::to_string(width) + " bytes";
    return width == 1 ? "byte" : std::to_string(width * 8) + "-bit";
}

// For example ("bank1.bin", 72, 4) gives "bank1.bin @ 72 (32-bit)".
std::string bankPlace(const char *file, std::size_t offset, std::size_t width) {
    if (width == 0) // a field the entry's place itself tells
        return std::string(file) + " @ " + std::to_string(offset);
    return std::string(file) + " @ " + std::to_string(offset) + " (" + widthName(width) + ")";
}

std::string onOff(bool on) {
    return on ? "on" : "off";
}

std::string yn(bool on) {
    return on ? "Y" : "N";
}

// ---------------------------------------------------------------- bank 1

inline constexpr std::string_view kParities[] = {"NONE", "ODD", "EVEN"};
// Indexed by bit 0 of the serial flags byte: 0 is RS232 and 1 is RS485.
inline constexpr std::string_view kSerialLines[] = {"RS232", "RS485"};

// Collects bank1 fields into the reading under the document "Settings" with row 0. Offsets are
// absolute within the record, and the caller must already have checked the record size, because
// Bytes does no bounds checking.
class RecordReader {
public:
    RecordReader(Bytes b, ImageReading &out)
        : m_b(b)
        , m_out(out) {}

    void add(std::string field, std::string value, std::size_t offset, std::size_t width) {
        m_out.fields.push_back(
            {"Settings", 0, std::move(field), std::move(value), bankPlace("bank1.bin", offset, width)});
    }
    void number(std::string field, std::size_t offset, std::size_t width) {
        // Any width other than 1 or 2 reads 32 bits.
        std::uint32_t v = width == 1 ? m_b.u8(offset) : width == 2 ? m_b.u16(offset) : m_b.u32(offset);
        add(std::move(field), std::to_string(v), offset, width);
    }
    void address(std::string field, std::size_t offset) {
        add(std::move(field), m_b.dotted(offset), offset, 4);
    }
    void text(std::string field, std::size_t offset, std::size_t width) {
        add(std::move(field), m_b.text(offset, width), offset, width);
    }
    /// A value the settings choose from a list, stored as what the entry stands for.
    template <class T, std::size_t N>
    void listed(std::string field, std::size_t offset, std::size_t width, const T (&values)[N],
                std::span<const std::string_view> shown = {}) {
        // When shown is given it must be as long as values, since index i of values picks text i;
        // without it the raw number is shown.
        std::uint32_t v = width == 1 ? m_b.u8(offset) : width == 2 ? m_b.u16(offset) : m_b.u32(offset);
        for (std::size_t i = 0; i < N; ++i)
            if (std::uint32_t(values[i]) == v) {
                add(std::move(field), shown.empty() ? std::to_string(v) : std::string(shown[i]), offset,
                    width);
                return;
            }
        // An unlisted value adds only a problem and no field, so that field is absent from the
        // reading.
        problem(bankPlace("bank1.bin", offset, width) + " holds " + std::to_string(v) +
                ", which no entry of " + field + " gives");
    }
    // A check only: it adds a problem on a mismatch and never adds a field.
    void expect(std::size_t offset, std::size_t width, std::uint32_t want, const char *what) {
        std::uint32_t v = width == 1 ? m_b.u8(offset) : width == 2 ? m_b.u16(offset) : m_b.u32(offset);
        if (v != want)
            problem(bankPlace("bank1.bin", offset, width) + " holds " + std::to_string(v) + " where " + what +
                    " is always " + std::to_string(want));
    }
    void problem(std::string s) { m_out.problems.push_back(std::move(s)); }
    const Bytes &bytes() const { return m_b; }

private:
    Bytes m_b;
    ImageReading &m_out;
};

// Stored parity byte 0, 1 and 2 match the kParities texts in order.
constexpr std::uint32_t kParityIndexes[] = {0, 1, 2};
// Stop bits are stored as 0 for one stop bit and 2 for two, matching kStopBitTexts by index.
constexpr std::uint32_t kStopBitBytes[] = {0, 2};
constexpr std::string_view kStopBitTexts[] = {"1 Stop Bits", "2 Stop Bits"};

void readFieldAddress(RecordReader &r, const std::string &prefix) {
    r.address(prefix + "IP", kFieldIp);
    r.address(prefix + "SM", kFieldMask);
    const Bytes &b = r.bytes();
    // The compile writes 255.255.255.255 for a gateway that is switched off.
    bool gateway = b.u32(kFieldGateway) != 0xFFFFFFFFu;
    // The switch has no byte of its own, so its place is the gateway field it is derived from.
    r.add(prefix + "EN_GAT", onOff(gateway), kFieldGateway, 4);
    if (gateway)
        r.address(prefix + "GAT", kFieldGateway);
}

void readModbusSerial(RecordReader &r, const std::string &prefix, std::uint8_t flags) {
    r.add(prefix + "SERIAL", std::string(kSerialLines[flags & 1]), kSerialFlags, 1);
    r.listed(prefix + "BAUDRATE", kBaud, 4, kModbusBauds);
    r.listed(prefix + "PARITY", kParity, 1, kParityIndexes, kParities);
    r.listed(prefix + "STOPBITS", kStopBits, 1, kStopBitBytes, kStopBitTexts);
    // The data bits are not a setting here: any value other than 8 is reported as a problem.
    r.expect(kDataBits, 1, 8, "the data bits");
}

void readBacnet(RecordReader &r) {
    const Bytes &b = r.bytes();
    r.expect(kBank2Capacity9, 4, ParameterRecord::kBank2Capacity, "the bank-2 capacity");
    // Only a BACnet/IP product code writes the port; the MS/TP fields are then zero.
    bool ip = b.u16(kBacnetPort) != 0;
    r.add("BACnet variant", ip ? "BACnet/IP" : "BACnet MS/TP", kBacnetPort, 2);
    r.text(ip ? "BACnet_NAME_STA" : "BACnet_Ser_NAME_STA", kBacnetName, 16);
    if (ip) {
        readFieldAddress(r, "BACnet_");
        r.number("BACnet_PORT", kBacnetPort, 2);
        r.number("BACnet_DEV_IDE", kBacnetIpInstance, 4);
        return;
    }
    // MS/TP fields are read only when the port is zero, since the IP branch has already returned.
    r.number("BACnet_Ser_ID", kMstpMac, 1);
    r.number("BACnet_Ser_Max_Master", kMstpMaxMaster, 1);
    r.number("BACnet_Ser_Max_Info_Frames", kMstpMaxInfo, 1);
    r.number("BACnet_Ser_Network", kBacnetNetwork, 2);
    r.number("BACnet_Ser_DEV_IDE", kMstpInstance, 4);
    r.listed("BACnet_Ser_Baudrate", kMstpBaud, 4, kMstpBauds);
    r.listed("BACnet_Ser_Parity", kMstpParity, 1, kParityIndexes, kParities);
}

void readEthernetConnection(RecordReader &r, int type) {
    const Bytes &b = r.bytes();
    // Bit 0 is the cable DHCP switch and bit 1 the WiFi one; the WiFi one is reported only for
    // products whose record fills it.
    std::uint32_t flags = b.u16(kConnectionFlags);
    r.add("Eth_Conn_DHCP_Cable", onOff(flags & 1), kConnectionFlags, 2);
    if (shell::capabilitiesOf(type).fills(shell::RecordPart::WifiDhcpFlag))
        r.add("Eth_Conn_DHCP_WiFi", onOff(flags & 2), kConnectionFlags, 2);
    r.text("Eth_Conn_Device_Name", kHostName, 32);
    // Both servers are zero exactly when the DNS switch is off.
    bool dns = b.u32(kPrimaryDns) != 0 || b.u32(kSecondaryDns) != 0;
    r.add("Eth_Conn_Enable_DNS", onOff(dns), kPrimaryDns, 4);
    if (dns) {
        r.address("Eth_Conn_Primary_DNS", kPrimaryDns);
        r.address("Eth_Conn_Secondary_DNS", kSecondaryDns);
    }
}

/// The programmable unit's protocol as its record shows it: only "PROFINET Slave" fills PROFINET fields.
std::string programmableProtocol(const Bytes &b) {
    // Any nonzero PROFINET input count, output count or first station-name byte counts as
    // PROFINET; otherwise the protocol is empty.
    return b.u32(kProfinetIn) != 0 || b.u32(kProfinetOut) != 0 || b.u8(kStationName) != 0
               ? std::string(shell::kProgrammableProfinet)
               : std::string();
}

void readRecord(std::string_view bank1, int type, ImageReading &out) {
    // The size check must come first: every read below indexes the record without bounds checks.
    if (bank1.size() != ParameterRecord::kSize) {
        out.problems.push_back("bank1.bin: " + std::to_string(bank1.size()) +
                               " bytes; the parameter record has " + std::to_string(ParameterRecord::kSize));
        return;
    }
    Bytes b{bank1};
    RecordReader r(b, out);
    // The checksum is the 32-bit sum of every byte before its own offset. A mismatch is reported,
    // but reading continues.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < ParameterRecord::kChecksumOffset; ++i)
        sum += b.u8(i);
    if (sum != b.u32(ParameterRecord::kChecksumOffset))
        r.problem("bank1.bin: checksum " + std::to_string(b.u32(ParameterRecord::kChecksumOffset)) +
                  " stored, the record's bytes sum to " + std::to_string(sum));
    // An empty version, meaning a zero first byte, ends the reading with a single field.
    std::string version = b.text(kVersion, 8);
    if (version.empty()) {
        // Without ParGen.xml the compile keeps the initial record: no field of it comes from the project.
        r.add("Software version", "none: the project had no ParGen.xml, the record holds its initial values",
              kVersion, 8);
        return;
    }
    r.add("Software version", version, kVersion, 8);

    // Only type 300 passes a protocol to fillsRecord; every other type passes an empty one.
    std::string protocol = type == 300 ? programmableProtocol(b) : std::string();
    using shell::RecordPart;
    auto fills = [&](RecordPart part) { return shell::fillsRecord(type, part, protocol); };
    const shell::Capabilities &caps = shell::capabilitiesOf(type);

    // Only the first matching case is read, since all of them share the same three address fields;
    // the link-local case is only checked against fixed values.
    if (caps.fills(RecordPart::LinkLocalField)) {
        r.expect(kFieldIp, 4, 0x0200FEA9u, "the field-side address 169.254.0.2");
        r.expect(kFieldMask, 4, 0x00FFFFFFu, "the field-side mask");
        r.expect(kFieldGateway, 4, 0xFFFFFFFFu, "the field-side gateway");
    } else if (fills(RecordPart::ProfinetAddress)) {
        readFieldAddress(r, "PROFINET_");
    } else if (caps.fills(RecordPart::ModbusTcpMasterAddress)) {
        readFieldAddress(r, "Modbus_TCP_Master_");
    } else if (caps.fills(RecordPart::ModbusTcpSlaveAddress)) {
        readFieldAddress(r, "Modbus_TCP_Slave_");
    } else if (caps.fills(RecordPart::EthernetAddress)) {
        readFieldAddress(r, "Ethernet_");
    }

    // One flags byte serves several protocols: bit 0 is the serial line, and bit 0x40 is the
    // read-input-register switch for both the serial and the TCP slave.
    std::uint8_t flags = std::uint8_t(b.u8(kSerialFlags));
    if (fills(RecordPart::ModbusSerialMaster)) {
        readModbusSerial(r, "ModbusM_", flags);
        r.number("ModbusM_TIMEOUT", kTimeout, 4);
        r.number("ModbusM_CYCLIC", kCyclic, 4);
    }
    if (fills(RecordPart::ModbusSerialSlave)) {
        readModbusSerial(r, "MODBUS_SLAVE_", flags);
        r.number("MODBUS_SLAVE_IDDEVICE", kSlaveId, 4);
        r.add("MODBUS_SLAVE_READ_INPUT_REGISTER", onOff(flags & 0x40), kSerialFlags, 1);
    }
    if (fills(RecordPart::ModbusTcpMaster)) {
        r.number("Modbus_TCP_Master_TimeOut", kTimeout, 4);
        r.number("Modbus_TCP_Master_Cyclic", kCyclic, 4);
    }
    if (fills(RecordPart::ModbusTcpSlave)) {
        r.number("Modbus_TCP_Slave_Port", kTcpPort, 2);
        // The UDP field must equal the TCP port just read; it is checked and never shown.
        r.expect(kUdpPort, 2, b.u16(kTcpPort), "the UDP port (a copy of the TCP port)");
        r.add("Modbus_TCP_Slave_Read_Input_Register", onOff(flags & 0x40), kSerialFlags, 1);
    }
    if (fills(RecordPart::EthernetPorts)) {
        r.number("Ethernet_TCP_Port", kTcpPort, 2);
        r.number("Ethernet_UDP_Port", kUdpPort, 2);
    }
    if (fills(RecordPart::Bank2Capacity))
        r.expect(kBank2Capacity4, 4, ParameterRecord::kBank2Capacity, "the bank-2 capacity");
    if (fills(RecordPart::Bacnet))
        readBacnet(r);
    if (fills(RecordPart::Meter)) {
        r.listed("Meter_Baud", kMeterBaud, 4, kMeterBauds);
        r.listed("Meter_Par", kMeterParity, 1, kParityIndexes, kParities);
        r.number("Meter_Extention_TimeOut", kMeterTimeout, 4);
        r.expect(kBank2Capacity400, 4, ParameterRecord::kBank2Capacity, "the bank-2 capacity");
    }
    if (fills(RecordPart::Profinet)) {
        r.number("PROFINET_NB_IN", kProfinetIn, 4);
        r.number("PROFINET_NB_OUT", kProfinetOut, 4);
        r.text("PROFINET_NAME_STA", kStationName, 32);
    }
    if (fills(RecordPart::EthernetConnection))
        readEthernetConnection(r, type);
}

// ---------------------------------------------------------------- bank 2

struct TableReader {
    // Reports one row of a bank2 table. base is the row's start, so offsets passed to add are
    // relative to the row while the reported place is absolute.
    ImageReading &out;
    const char *document;
    int row;
    std::size_t base;
    void add(std::string field, std::string value, std::size_t offset, std::size_t width) {
        out.fields.push_back({document, row, std::move(field), std::move(value),
                              bankPlace("bank2.bin", base + offset, width)});
    }
};

// Decodes each access entry as a read or write row of the editor's tables. Malformed entries are
// reported and skipped, and the table size and the count from bank1 must fit before anything is
// read.
void readModbusTable(std::string_view bank2, std::uint32_t count, bool tcp, ImageReading &out) {
    if (bank2.size() != kModbusEntries * kModbusEntrySize) {
        out.problems.push_back("bank2.bin: " + std::to_string(bank2.size()) +
                               " bytes; the access table has " +
                               std::to_string(kModbusEntries * kModbusEntrySize));
        return;
    }
    // A larger count would read beyond the table, so nothing is read.
    if (count > kModbusEntries) {
        out.problems.push_back("bank1.bin @ 72: " + std::to_string(count) +
                               " access entries; the table holds " + std::to_string(kModbusEntries));
        return;
    }
    Bytes b{bank2};
    int reads = 0, writes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = i * kModbusEntrySize;
        // Each entry holds its function code at byte 9 and its point count at byte 12.
        std::uint32_t fc = b.u8(at + 9), points = b.u16(at + 12);
        bool write = fc == 5 || fc == 6 || fc == 15 || fc == 16;
        // The editor's own entries: function codes 1..4 are the read types in order, 5/15 and 6/16 the write
        // types.
        const auto &readList = modbus::readTypes();
        const auto &writesList = modbus::writeTypes();
        std::string type = fc >= 1 && fc <= 4    ? readList[fc - 1]
                           : fc == 5 || fc == 15 ? writesList[0]
                           : fc == 6 || fc == 16 ? writesList[1]
                                                 : std::string();
        // Single writes (5, 6) need exactly one point and multiple writes (15, 16) need any other
        // count. For example, code 6 with 3 points is reported and skipped without using up a row
        // number.
        if (type.empty() || ((fc == 5 || fc == 6) && points != 1) ||
            ((fc == 15 || fc == 16) && points == 1)) {
            out.problems.push_back(bankPlace("bank2.bin", at + 9, 1) + ": function code " +
                                   std::to_string(fc) + " with " + std::to_string(points) +
                                   " points is no row the editor writes");
            continue;
        }
        // Read and write rows are numbered separately from 1, in table order, as two tables would
        // show them.
        TableReader t{out, write ? "Modbus write" : "Modbus read", write ? ++writes : ++reads, at};
        if (tcp) {
            t.add("IP Address", b.dotted(at + 16), 16, 4);
            t.add("Port", std::to_string(b.u16(at + 14)), 14, 2);
        }
        t.add("Slave ID", std::to_string(b.u8(at + 8)), 8, 1);
        t.add("Type", type, 9, 1);
        t.add("Address", std::to_string(b.u16(at + 10)), 10, 2);
        t.add("Points", std::to_string(points), 12, 2);
        t.add("Poll Time", std::to_string(b.u32(at + 4)), 4, 4);
        // Byte 31 holds the switches: bit 0 On Change and bit 4 On Command (writes only), bit 2
        // Swap and bit 3 Swap Word.
        std::uint32_t last = b.u8(at + 31);
        if (write) {
            t.add("On Change", yn(last & 1), 31, 1);
            t.add("On Command", yn(last & 16), 31, 1);
        }
        t.add("Max Error", std::to_string(b.u32(at + 24)), 24, 4);
        t.add("Position", std::to_string(b.u16(at + 0)), 0, 2);
        t.add("Bit", std::to_string(b.u16(at + 2)), 2, 2);
        t.add("Swap", yn(last & 4), 31, 1);
        t.add("Swap Word", yn(last & 8), 31, 1);
        t.add("Index Topic", std::to_string(b.u16(at + 20)), 20, 2);
        if (!tcp) {
            // Only serial entries have the conversion byte (bit 0 little-endian, bit 1 float, bit
            // 2 signed) and the scaling index.
            std::uint32_t conv = b.u8(at + 28), scale = b.u8(at + 29);
            t.add("Float Conv", yn(conv & 2), 28, 1);
            t.add("Endian", conv & 1 ? "LITTLE" : "BIG", 28, 1);
            t.add("Signed", yn(conv & 4), 28, 1);
            const auto &ops = modbus::scalingOperations();
            // Scaling is a 1-based index into the editor's operations, and 0 means none, shown as
            // an empty text.
            if (scale > ops.size())
                out.problems.push_back(bankPlace("bank2.bin", at + 29, 1) + ": scaling " +
                                       std::to_string(scale) + " is none the editor offers");
            else
                t.add("Scaling", scale == 0 ? std::string() : ops[scale - 1], 29, 1);
        }
        if (!write) {
            // Bit reads (codes 1 and 2) answer in whole bytes and register reads in two bytes per
            // point: 10 points need 2 bytes or 20 bytes. Only the low byte of the needed length is
            // compared.
            std::uint32_t want = fc <= 2 ? (points + 7) / 8 : points * 2;
            if (b.u8(at + 30) != (want & 0xFF))
                out.problems.push_back(bankPlace("bank2.bin", at + 30, 1) + ": answer length " +
                                       std::to_string(b.u8(at + 30)) + ", " + std::to_string(points) +
                                       " points need " + std::to_string(want));
        }
    }
    // Everything after the last counted entry must be zero; only the first nonzero byte is
    // reported.
    for (std::size_t at = count * kModbusEntrySize; at < bank2.size(); ++at)
        if (bank2[at] != '\0') {
            out.problems.push_back("bank2.bin: bytes after the " + std::to_string(count) +
                                   " access entries are not zero (from " + std::to_string(at) + ")");
            break;
        }
}

/// The data type as the editor's list of that table spells it.
std::string shownDataType(std::string_view name, bool write) {
    // Matches without regard to case; a name found in neither list is returned unchanged.
    for (const std::string &t : write ? bacnet::writeDataTypes() : bacnet::readDataTypes())
        if (text::equalsIgnoreCase(t, name))
            return t;
    return std::string(name);
}

/// The BACnet layout the counters and bank size point at; long names when the names start at 0x83FF0.
void readBacnetTable(std::string_view bank2, Bytes record, ImageReading &out) {
    if (bank2.size() != kBacnetBankSize) {
        out.problems.push_back("bank2.bin: " + std::to_string(bank2.size()) +
                               " bytes; the object table has " + std::to_string(kBacnetBankSize));
        return;
    }
    Bytes b{bank2};
    // The object count is the sum of bank1's counters over every object type.
    std::size_t total = 0;
    for (const BacnetType &type : kBacnetTypes)
        total += record.u32(type.counterOffset);
    // The first entry points at a name in the area that follows the table: that tells the layout.
    bool longNames = total > 0 && b.u32(8) >= kBank2Device + kBacnetLongEntries * kBacnetEntrySize &&
                     b.u32(8) < kBank2Device + kBacnetShortEntries * kBacnetEntrySize;
    std::size_t entries = longNames ? kBacnetLongEntries : kBacnetShortEntries;
    std::size_t nameChars = longNames ? 32 : 16;
    std::size_t namesAt = entries * kBacnetEntrySize;
    // Counters that exceed the chosen layout's capacity stop the reading before any entry is read.
    if (total > entries) {
        out.problems.push_back("bank1.bin: the object counters add up to " + std::to_string(total) +
                               "; the table holds " + std::to_string(entries));
        return;
    }
    std::size_t i = 0;
    // Entries are stored type after type in kBacnetTypes order, so i runs across all types while k
    // counts within one type.
    for (const BacnetType &type : kBacnetTypes) {
        std::uint32_t n = record.u32(type.counterOffset);
        for (std::uint32_t k = 0; k < n; ++k, ++i) {
            std::size_t at = i * kBacnetEntrySize;
            std::uint32_t flags = b.u8(at + 7);
            TableReader t{out, "BACnet objects", int(i + 1), at};
            t.add("Instance", std::to_string(b.u16(at + 12)), 12, 2);
            t.add("Table", flags & 1 ? "Write" : "Read", 7, 1);
            // No bank2 byte holds the data type; it follows from the counter the entry falls
            // under, and its place names that counter.
            out.fields.push_back({"BACnet objects", int(i + 1), "Data Type",
                                  shownDataType(type.name, flags & 1),
                                  bankPlace("bank1.bin", type.counterOffset, 4) + " counts it"});
            t.add("Eng. Unit", std::to_string(b.u16(at + 4)), 4, 2);
            t.add("Position", std::to_string(b.u32(at + 0)), 0, 4);
            t.add("Start Bit", std::to_string(b.u8(at + 14)), 14, 1);
            t.add("Length", std::to_string(b.u8(at + 6)), 6, 1);
            t.add("Swap", yn(flags & 2), 7, 1);
            t.add("Swap Word", yn(flags & 4), 7, 1);
            std::uint32_t address = b.u32(at + 8);
            // Name addresses are device addresses; subtracting kBank2Device gives the offset in
            // bank2, which must fall inside the name area after the table.
            std::size_t name = address - kBank2Device;
            if (address < kBank2Device || name < namesAt || name >= namesAt + kBacnetNameArea) {
                out.problems.push_back(bankPlace("bank2.bin", at + 8, 4) + ": object " +
                                       std::to_string(i + 1) + " names address " + std::to_string(address) +
                                       ", outside the name area");
                continue;
            }
            // Reads one character more than the layout allows so that an overlong name can be
            // detected, but never past the end of the name area.
            std::string mnemonic = b.text(name, std::min(nameChars + 1, namesAt + kBacnetNameArea - name));
            // An overlong name is reported and still added as a field.
            if (mnemonic.size() > nameChars)
                out.problems.push_back("bank2.bin @ " + std::to_string(name) + ": name of object " +
                                       std::to_string(i + 1) + " is longer than " +
                                       std::to_string(nameChars));
            out.fields.push_back({"BACnet objects", int(i + 1), "Mnemonic", mnemonic,
                                  "bank2.bin @ " + std::to_string(name) + " (text)"});
        }
    }
}

void readMBusTable(std::string_view bank2, std::uint32_t nodes, ImageReading &out) {
    Bytes b{bank2};
    // Checks that the node entries fit and that the whole bank is a multiple of the variable entry
    // size. The variable count below is whatever space remains after the nodes.
    if (std::size_t(nodes) * kMBusNodeEntrySize > bank2.size() ||
        bank2.size() % kMBusVariableEntrySize != 0) {
        out.problems.push_back("bank2.bin: " + std::to_string(bank2.size()) + " bytes do not hold " +
                               std::to_string(nodes) + " node entries and whole variable entries");
        return;
    }
    std::size_t varsAt = nodes * kMBusNodeEntrySize;
    std::size_t variables = (bank2.size() - varsAt) / kMBusVariableEntrySize;
    std::size_t expectedFirst = 0;
    for (std::uint32_t i = 0; i < nodes; ++i) {
        std::size_t at = i * kMBusNodeEntrySize;
        TableReader t{out, "M-Bus nodes", int(i + 1), at};
        // Byte 22 set to 1 marks a wired node, and any other value a wireless one.
        bool wired = b.u8(at + 22) == 1;
        std::uint32_t f = b.u8(at + 9);
        t.add("MBus_Type", wired ? "1" : "0", 22, 1);
        if (wired) {
            t.add("ID_Primary", std::to_string(b.u32(at + 0)), 0, 4);
            t.add("ID_Secondary", std::to_string(b.u32(at + 4)), 4, 4);
        } else {
            char hex[16];
            // A wireless address is shown as eight uppercase hex digits, e.g. 0x1A2B3C4D gives
            // "1A2B3C4D".
            std::snprintf(hex, sizeof hex, "%08X", b.u32(at + 4));
            t.add("wMBus_Add", hex, 4, 4);
        }
        t.add("Node_ID_Type", std::to_string(b.u8(at + 8)), 8, 1);
        const char *flagNames[] = {"Send_SND_NKE",         "Reset_App",
                                   "Node_State",           "Ident_Num",
                                   "BCDtoINT_IN",          "Enable_Manufacturer_Specific_Data",
                                   "Enable_Access_Number", "RSSI"};
        // Wired nodes show the first seven flags; only wireless nodes also show RSSI (bit 7).
        for (int k = 0; k < (wired ? 7 : 8); ++k)
            t.add(flagNames[k], yn(f & (1u << k)), 9, 1);
        std::uint32_t code = b.u8(at + 10);
        // 255 stands for no reset code and is shown as an empty text.
        t.add("Reset_App_Code", code == 255 ? std::string() : std::to_string(code), 10, 1);
        t.add("Swap_IN", std::to_string(b.u8(at + 11)), 11, 1);
        t.add("Var_List_Type", std::to_string(b.u8(at + 12)), 12, 1);
        // The byte holds the value plus one, so a stored 0 is shown as -1.
        t.add("Cut_After", std::to_string(int(b.u8(at + 13)) - 1), 13, 1);
        // Bit 5 is the manufacturer-specific-data switch, and only with it set are the MSD length
        // and offset shown.
        if (f & 32) {
            t.add("MSD_Length", std::to_string(b.u8(at + 14)), 14, 1);
            t.add("MSD_Offset", std::to_string(b.u8(at + 15)), 15, 1);
        }
        std::size_t first = b.u16(at + 16), count = b.u16(at + 18);
        // Each node's variables must start right after the previous node's and stay within the
        // table. For example, if node 1 holds 0 to 3, node 2 must start at 3; otherwise reading
        // stops, and later nodes are never shown.
        if (first != expectedFirst || first + count > variables) {
            out.problems.push_back(bankPlace("bank2.bin", at + 16, 2) + ": node " + std::to_string(i + 1) +
                                   " lists variables " + std::to_string(first) + " to " +
                                   std::to_string(first + count) + " of " + std::to_string(variables));
            return;
        }
        expectedFirst = first + count;
        for (std::size_t v = 0; v < count; ++v) {
            std::size_t vat = varsAt + (first + v) * kMBusVariableEntrySize;
            // Variable rows are numbered across the whole table and not per node, so they match
            // the variable list.
            TableReader vt{out, "M-Bus variables", int(first + v + 1), vat};
            // Width 0 shows the place of the variable entry itself, since the node is known from
            // the range that lists it.
            vt.add("Node", std::to_string(i + 1), 0, 0);
            vt.add("Type", std::to_string(b.u8(vat + 0)), 0, 1);
            vt.add("Fun_Field", std::to_string(b.u8(vat + 1)), 1, 1);
            vt.add("Dim", std::to_string(b.u8(vat + 2)), 2, 1);
            vt.add("Unit", std::to_string(b.u8(vat + 3)), 3, 1);
            vt.add("StoNumber", std::to_string(b.u32(vat + 4)), 4, 4);
            vt.add("Tariff", std::to_string(b.u32(vat + 8)), 8, 4);
            vt.add("VIFE", std::to_string(b.u8(vat + 12)), 12, 1);
            std::uint32_t vf = b.u8(vat + 13);
            const char *varFlags[] = {"Scale",       "BCDtoINT",       "SWAP",
                                      "TP_Mod_Regs", "ForceInteger32", "Conv_Float"};
            for (int k = 0; k < 6; ++k)
                vt.add(varFlags[k], yn(vf & (1u << k)), 13, 1);
            vt.add("Length", std::to_string(b.u8(vat + 14)), 14, 1);
            vt.add("Position", std::to_string(b.u8(vat + 15)), 15, 1);
            vt.add("Post_Operation", std::to_string(b.u8(vat + 16)), 16, 1);
            vt.add("VIF_ASCII", b.text(vat + 20, 12), 20, 12);
        }
    }
    // Any variables left after the last node's range belong to no node and are reported.
    if (expectedFirst != variables)
        out.problems.push_back("bank2.bin: " + std::to_string(variables - expectedFirst) +
                               " variable entries belong to no node");
}

// ---------------------------------------------------------------- JSON

/// A strict reader of the image's JSON: one value, then CR LF or nothing. Leaves become fields.
class JsonReader {
public:
    JsonReader(std::string_view text, std::string file, ImageReading &out)
        : m_s(text)
        , m_file(std::move(file))
        , m_out(out) {}

    // A damaged document adds only one problem, and the byte index shows where parsing stopped.
    void run() {
        std::size_t start = m_out.fields.size();
        // No whitespace is skipped anywhere, so only compact JSON is accepted, with nothing after
        // it but an optional CR LF.
        if (!value("", 0, 0) || (m_i != m_s.size() && m_s.substr(m_i) != "\r\n")) {
            m_out.fields.resize(start); // a damaged document gives no fields, only the problem
            m_out.problems.push_back(m_file + ": not the JSON the compile writes (at byte " +
                                     std::to_string(m_i) + ")");
        }
    }

private:
    // Limits recursion on nested objects and arrays; anything deeper fails the document.
    static constexpr int kMaxDepth = 32;

    bool value(const std::string &path, int row, int depth) {
        if (depth > kMaxDepth || m_i >= m_s.size())
            return false;
        char c = m_s[m_i];
        if (c == '{')
            return object(path, row, depth);
        if (c == '[')
            return array(path, row, depth);
        std::string v;
        if (c == '"') {
            if (!string(v))
                return false;
        } else if (!scalar(v)) {
            return false;
        }
        leaf(path, row, std::move(v));
        return true;
    }

    void leaf(const std::string &path, int row, std::string v) {
        // The place is the file and the key path, because JSON fields have no byte offset.
        m_out.fields.push_back(
            {m_file, row, path.empty() ? "(document)" : path, std::move(v), m_file + ": " + path});
    }

    bool object(const std::string &path, int row, int depth) {
        ++m_i;
        // An empty object becomes a leaf "{}" so that its presence still shows as a field.
        if (peek('}')) {
            ++m_i;
            leaf(path, row, "{}");
            return true;
        }
        while (true) {
            std::string key;
            if (m_i >= m_s.size() || m_s[m_i] != '"' || !string(key) || !peek(':'))
                return false;
            ++m_i;
            // Keys join with "/": {"a":{"b":1}} gives field "a/b" with value "1", and a repeated
            // key gives two fields with the same label.
            if (!value(path.empty() ? key : path + "/" + key, row, depth + 1))
                return false;
            if (peek('}')) {
                ++m_i;
                return true;
            }
            if (!peek(','))
                return false;
            ++m_i;
        }
    }

    bool array(const std::string &path, int row, int depth) {
        ++m_i;
        if (peek(']')) {
            ++m_i;
            leaf(path, row, "[]");
            return true;
        }
        // An array of objects in no row yet is a table: its elements are rows; other arrays index their
        // members.
        for (int n = 1;; ++n) {
            // Decided per element: an object element of an array outside any row becomes row n
            // with the array's path. Any other element, and anything inside a row, gets a 1-based
            // index, e.g. "x[1]", "x[2]".
            bool rows = peek('{') && row == 0;
            if (!value(rows ? path : path + "[" + std::to_string(n) + "]", rows ? n : row, depth + 1))
                return false;
            if (peek(']')) {
                ++m_i;
                return true;
            }
            if (!peek(','))
                return false;
            ++m_i;
        }
    }

    bool peek(char c) const { return m_i < m_s.size() && m_s[m_i] == c; }

    // Takes exactly four hex digits in either case and builds the value high digit first.
    bool hex4(std::uint32_t &cp) {
        if (m_i + 4 > m_s.size())
            return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            char h = m_s[m_i++];
            int d = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                           : -1;
            if (d < 0)
                return false;
            cp = cp * 16 + std::uint32_t(d);
        }
        return true;
    }

    // Expects m_i on the opening quote. Raw bytes from 0x80 up are copied as they stand, and an
    // unterminated string fails.
    bool string(std::string &out) {
        ++m_i;
        while (m_i < m_s.size()) {
            char c = m_s[m_i++];
            if (c == '"')
                return true;
            // JSON forbids raw control characters inside a string; they must be escaped.
            if (std::uint8_t(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_i >= m_s.size())
                return false;
            char e = m_s[m_i++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'f':
                out += '\f';
                break;
            case 'r':
                out += '\r';
                break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp))
                    return false;
                // A high surrogate must be followed at once by an escaped low surrogate, and a low
                // surrogate on its own fails.
                if (cp >= 0xD800 && cp < 0xDC00) {
                    std::uint32_t lo = 0;
                    if (m_s.substr(m_i, 2) != "\\u")
                        return false;
                    m_i += 2;
                    if (!hex4(lo) || lo < 0xDC00 || lo >= 0xE000)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    return false;
                }
                text::appendUtf8(out, char32_t(cp));
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool scalar(std::string &out) {
        std::size_t start = m_i;
        // The token runs up to the next comma, closing bracket or CR, or to the end.
        while (m_i < m_s.size() && std::string_view(",}]\r").find(m_s[m_i]) == std::string_view::npos)
            ++m_i;
        out = std::string(m_s.substr(start, m_i - start));
        // The value keeps its text as written, so "1.50" stays "1.50" and differs from "1.5" in
        // imageChanges.
        return out == "true" || out == "false" || out == "null" || json::isNumber(out);
    }

    std::string_view m_s;
    std::size_t m_i = 0;
    std::string m_file;
    ImageReading &m_out;
};

// Needs a name before the suffix, so ".json" alone is not treated as JSON.
bool isJson(const std::string &name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
}

// Files over 16 MiB are not loaded; an empty text then fails their size or JSON checks.
constexpr std::size_t kMostFileBytes = 16u << 20;

} // namespace

std::vector<std::string> imageFileNames(int productType) {
    using S = shell::ImageStep;
    std::vector<std::string> names;
    // Every protocol of the programmable unit: the files tell which one was compiled.
    std::vector<S> steps = shell::imageStepsOf(productType, std::string(shell::kProgrammableProfinet));
    if (productType == 300)
        steps = shell::imageStepsOf(productType, "MQTT Broker");
    for (S s : steps) {
        switch (s) {
        case S::Network:
            names.insert(names.end(), {"network.json", "vpn.json"});
            break;
        case S::Broker:
            names.push_back("mqttBroker.json");
            break;
        case S::Client:
            names.push_back("mqttClientConverter.json");
            break;
        case S::HttpServer:
            names.insert(names.end(), {"httpServerConverter.json", "webserver.json"});
            break;
        case S::HttpClient:
            names.push_back("httpClientConverter.json");
            break;
        case S::FtpClient:
            names.push_back("ftpClientConverter.json");
            break;
        case S::SandBox:
            names.push_back("SandBox.json");
            break;
        case S::Record:
            names.push_back("bank1.bin");
            break;
        case S::ModbusMasterTable:
        case S::ModbusTcpMasterTable:
        case S::BacnetTable:
        case S::MBusTable:
            // Any of the four table steps names the same bank2.bin.
            names.push_back("bank2.bin");
            break;
        }
    }
    // One name once, in first-seen order (the record step may come after a table step).
    std::vector<std::string> unique;
    // Keeps the first occurrence of each name, so for example bank2.bin listed by two steps
    // appears once.
    for (auto &n : names)
        if (std::find(unique.begin(), unique.end(), n) == unique.end())
            unique.push_back(n);
    return unique;
}

ImageReading readImageFiles(const ImageFiles &files, int productType) {
    ImageReading out;
    out.productType = productType;
    std::vector<std::string> names = imageFileNames(productType);
    for (const std::string &name : names) {
        auto it = files.find(name);
        if (it == files.end()) {
            // The programmable unit has a broker document only with "MQTT Broker".
            if (!(productType == 300 && name == "mqttBroker.json"))
                out.problems.push_back(name + ": missing");
            continue;
        }
        // files lists every document present, whether or not it is JSON; only JSON documents are
        // parsed here.
        out.files.push_back(name);
        if (isJson(name))
            JsonReader(it->second, name, out).run();
    }
    auto bank1 = files.find("bank1.bin");
    if (bank1 == files.end())
        return out;
    readRecord(bank1->second, productType, out);
    auto bank2 = files.find("bank2.bin");
    // The tables read their counts from the record, so bank2 is read only when bank1 has exactly
    // the record size.
    if (bank2 == files.end() || bank1->second.size() != ParameterRecord::kSize)
        return out;
    Bytes record{bank1->second};
    using S = shell::ImageStep;
    // An empty protocol is used here; only the table steps matter.
    auto steps = shell::imageStepsOf(productType, {});
    auto has = [&](S s) { return std::find(steps.begin(), steps.end(), s) != steps.end(); };
    // Only one table kind is read, in this order: Modbus (TCP when a TCP step is present), then
    // BACnet, then M-Bus. The M-Bus node count is 16 bits.
    if (has(S::ModbusMasterTable) || has(S::ModbusTcpMasterTable))
        readModbusTable(bank2->second, record.u32(kModbusCountOffset), has(S::ModbusTcpMasterTable), out);
    else if (has(S::BacnetTable))
        readBacnetTable(bank2->second, record, out);
    else if (has(S::MBusTable))
        readMBusTable(bank2->second, record.u16(kMBusNodeCountOffset), out);
    return out;
}

ImageReading readImage(const fs::path &bin, int productType) {
    ImageFiles files;
    for (const std::string &name : imageFileNames(productType)) {
        fs::path file = bin / name;
        std::error_code ec;
        // A name that is not a regular file is simply left out; readImageFiles then reports it as
        // missing.
        if (!fs::is_regular_file(file, ec))
            continue;
        auto size = fs::file_size(file, ec);
        // A failure to get the size of a file that exists throws, instead of becoming a problem.
        if (ec)
            throw files::FileError(file, ec.message());
        if (size > kMostFileBytes) {
            files[name] = std::string(); // read as damaged, not loaded
            continue;
        }
        files[name] = files::readFile(file);
    }
    return readImageFiles(files, productType);
}

std::vector<FieldChange> imageChanges(const ImageReading &before, const ImageReading &after) {
    std::vector<FieldChange> changes;
    // When labels repeat, the first field with that label is the one compared.
    std::map<std::string, const ImageField *> old;
    for (const ImageField &f : before.fields)
        old.emplace(f.label(), &f);
    std::map<std::string, bool> seen;
    for (const ImageField &f : after.fields) {
        std::string label = f.label();
        seen[label] = true;
        auto it = old.find(label);
        // Changes follow the order of the new reading's fields, then removed fields, then added
        // and removed problems.
        if (it == old.end())
            changes.push_back({label, std::nullopt, f.value});
        else if (it->second->value != f.value)
            changes.push_back({label, it->second->value, f.value});
    }
    // Fields whose label no longer appears are reported as gone, one change for each such field.
    for (const ImageField &f : before.fields)
        if (!seen.contains(f.label()))
            changes.push_back({f.label(), f.value, std::nullopt});
    auto contains = [](const std::vector<std::string> &v, const std::string &s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    // Problems are matched by exact text, so a changed number in a message shows as one problem
    // gone and one new.
    for (const std::string &p : after.problems)
        if (!contains(before.problems, p))
            changes.push_back({"Problem", std::nullopt, p});
    for (const std::string &p : before.problems)
        if (!contains(after.problems, p))
            changes.push_back({"Problem", p, std::nullopt});
    return changes;
}

} // namespace velmoran::image
