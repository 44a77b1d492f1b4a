/*
 * Checks the binary tables packed into bank2.bin and the counters stored in the 2048-byte bank 1:
 * Modbus access entries of 32 bytes, BACnet objects of 16 bytes followed by a name area, and M-Bus
 * nodes then their variables at 32 bytes each. Each builder returns a Bank2Table with its bytes
 * and counts, record offsets paired with values, which the tests compare byte for byte with
 * expected arrays. The FieldCompile cases run compileDeviceImage per product family and check that
 * bank2.bin equals the builder's output for the same editor file, that bank 1 carries its byte
 * sum, counters and bank-2 capacity, and that damaged or oversized input writes no new image.
 */
#include "core/bacnet/ede.hpp"
#include "core/common/files.hpp"
#include "core/image/compiler.hpp"
#include "core/image/field_tables.hpp"
#include "image_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

using namespace velmoran;
using namespace velmoran::image;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

fs::path fixture(const char *name) {
    return fs::path(VELMORAN_FIXTURES) / "image_field" / name;
}

// The readers below check their bounds: an entry the code left out fails the
// test instead of reading past the bytes.

Bytes slice(const Bytes &b, std::size_t at, std::size_t n) {
    // at is checked first and n only against what remains, so a large n cannot wrap at + n; size
    // 32, at 30, n 4 throws since 4 > 2.
    if (at > b.size() || n > b.size() - at)
        throw std::out_of_range("bytes " + std::to_string(at) + ".." + std::to_string(at + n) + " of " +
                                std::to_string(b.size()));
    return Bytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
}

Bytes bytesOf(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

std::uint32_t le32(const Bytes &b, std::size_t at) {
    // Little-endian, lowest byte first; the top byte is widened to 32 bits before the 24-bit
    // shift, so a byte of 0x80 or more does not pass through a signed int.
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

/// Where bank 2 starts in the device's address space: offset 0 of bank2.bin.
constexpr std::uint32_t kBank2Address = 0x80000;

/// The zero-ended name at a bank-2 address; nullopt when the address or the name's end lies outside bank.
std::optional<std::string> nameAt(const Bytes &bank, std::uint32_t address) {
    // The base is subtracted only after address >= kBank2Address is known, so no wrap: 0x80012 in
    // a bank of 0x10000 bytes is offset 0x12.
    if (address < kBank2Address || address - kBank2Address >= bank.size())
        return std::nullopt;
    auto first = bank.begin() + std::ptrdiff_t(address - kBank2Address);
    // The name ends at the first zero; without one before the bank's end the name has no end and
    // nullopt is returned.
    auto end = std::find(first, bank.end(), 0);
    if (end == bank.end())
        return std::nullopt;
    return std::string(first, end);
}

std::uint32_t valueAt(const Bank2Table &t, std::size_t offset) {
    // The first count recorded at that offset; 0xFFFFFFFF when none is, which tells a missing
    // counter from a recorded 0.
    for (const RecordCount &c : t.counts)
        if (c.offset == offset)
            return c.value;
    return 0xFFFFFFFF;
}

/// A whole bank 1 must carry its own byte sum.
void expectChecksumValid(const Bytes &bank1) {
    ASSERT_EQ(bank1.size(), 2048u);
    std::uint32_t sum = 0;
    // Bytes 0 to 2043 are summed with 32-bit wrap; the last four bytes must hold that sum
    // little-endian.
    for (std::size_t i = 0; i < 2044; ++i)
        sum += bank1[i];
    EXPECT_EQ(le32(bank1, 2044), sum);
}

} // namespace

TEST(ModbusAccessTable, EntriesOfTheTcpMasterByteForByte) {
    modbus::AccessTables t(modbus::Master::Tcp);
    modbus::loadAccessTables(fixture("ModbusTCPM_SetAccess.xml"), t);
    Bank2Table table = modbusAccessTable(t);
    // The table has a fixed size; everything after the four 32-byte entries is checked as zero
    // below.
    ASSERT_EQ(table.bytes.size(), 32768u);
    // Record offset 72 gets the entry count, the value FieldCompile later reads from bank1.bin at
    // 72.
    EXPECT_EQ(valueAt(table, 72), 4u) << "two enabled reads, two writes; the disabled read is left out";

    // 10 coils: function 1, 2 bytes; empty port: 502.
    const Bytes coils = {0x00, 0x00, 0x02, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x01, 0x01, 0x64,
                         0x00, 0x0A, 0x00, 0xF6, 0x01, 127,  0,    0,    1,    0x00, 0x00,
                         0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    // 10 holding registers (type text in any case): function 3, 20 bytes; swap and word swap.
    const Bytes registers = {0x04, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00, 0x00, 0x02, 0x03, 0x00,
                             0x00, 0x0A, 0x00, 0xDE, 0x05, 127,  0,    0,    3,    0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x0C};
    // One register written: function 6; on change + on command: 17.
    const Bytes writeOne = {0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, 0x41,
                            0x9C, 0x01, 0x00, 0xF6, 0x01, 127,  0,    0,    1,    0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11};
    // Two registers written: function 16.
    const Bytes writeTwo = {0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x10, 0x42,
                            0x9C, 0x02, 0x00, 0xF6, 0x01, 127,  0,    0,    1,    0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Reads come first, then writes, each in row order at 32 bytes apiece.
    EXPECT_EQ(slice(table.bytes, 0, 32), coils);
    EXPECT_EQ(slice(table.bytes, 32, 32), registers);
    EXPECT_EQ(slice(table.bytes, 64, 32), writeOne);
    EXPECT_EQ(slice(table.bytes, 96, 32), writeTwo);
    EXPECT_EQ(slice(table.bytes, 128, 32768 - 128), Bytes(32768 - 128, 0));
}

TEST(ModbusAccessTable, SerialMasterHasNoAddressAndCoilWritesByCount) {
    modbus::AccessTables t(modbus::Master::Serial);
    const modbus::AccessColumns w = modbus::writeColumns(modbus::Master::Serial);
    struct Case {
        const char *type, *points;
        std::uint8_t function;
    };
    // On the serial master one coil expects function 5, nine coils 15 and one holding register 6.
    const Case cases[] = {{"Coil Status", "1", 5}, {"Coil Status", "9", 15}, {"Holding Register", "1", 6}};
    int row = 0;
    for (const Case &c : cases) {
        ++row;
        t.write.setCell(row, w.slaveId, "1");
        t.write.setCell(row, w.type, c.type);
        t.write.setCell(row, w.nPoint, c.points);
    }
    Bank2Table table = modbusAccessTable(t);
    // Three write rows give three entries.
    EXPECT_EQ(valueAt(table, 72), 3u);
    ASSERT_GE(table.bytes.size(), 32 * std::size(cases));
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.bytes[32 * i + 9], cases[i].function);
        // On the serial master bytes 14 to 19 stay zero; a TCP entry carries its port and address
        // there.
        EXPECT_EQ(slice(table.bytes, 32 * i + 14, 6), Bytes(6, 0)) << "no port or address";
        EXPECT_EQ(table.bytes[32 * i + 30], 0) << "byte count only for reads";
    }
}

TEST(ModbusAccessTable, StoredTopicAndConversionReachTheirBytes) {
    // Per row: topic index, float conversion, endian, signed, scaling; then the
    // expected bytes 20-21, 28 and 29 of the serial and of the TCP master.
    struct Case {
        const char *topic, *floatConv, *endian, *isSigned, *scaling;
        std::uint16_t topicBytes;
        std::uint8_t flags, scalingByte;
    };
    // The third row has scaling without float conversion, so its expected scaling byte is 0.
    const Case cases[] = {
        {"3", "Y", "LITTLE", "Y", "X 100", 3, 7, 6},
        {"", "Y", "little", "N", ": 0.008", 0, 3, 13},
        {"65535", "N", "BIG", "Y", ": 10", 65535, 4, 0}, // scaling only with float conversion
        {"", "", "", "", "", 0, 0, 0},
    };
    for (modbus::Master m : {modbus::Master::Serial, modbus::Master::Tcp}) {
        SCOPED_TRACE(m == modbus::Master::Tcp ? "tcp" : "serial");
        modbus::AccessTables t(m);
        const modbus::AccessColumns r = modbus::readColumns(m);
        int row = 0;
        for (const Case &c : cases) {
            ++row;
            // Column positions are looked up for the master at hand, since readColumns takes it.
            for (auto [column, value] : {std::pair{r.slaveId, "1"},
                                         {r.type, "Holding Register"},
                                         {r.indexTopic, c.topic},
                                         {r.floatConv, c.floatConv},
                                         {r.endian, c.endian},
                                         {r.signedValue, c.isSigned},
                                         {r.scaling, c.scaling}})
                t.read.setCell(row, column, value);
        }
        // One write row with float conversion, scaling "x 10000" and topic 9, found after the four
        // read entries.
        const modbus::AccessColumns w = modbus::writeColumns(m);
        t.write.setCell(1, w.slaveId, "1");
        t.write.setCell(1, w.type, "Holding Register");
        t.write.setCell(1, w.floatConv, "Y");
        t.write.setCell(1, w.scaling, "x 10000");
        t.write.setCell(1, w.indexTopic, "9");
        Bank2Table table = modbusAccessTable(t);
        ASSERT_GE(table.bytes.size(), 32 * (std::size(cases) + 1));
        const bool serial = m == modbus::Master::Serial;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            const std::uint8_t *e = table.bytes.data() + 32 * i;
            // The topic index is 16 bits little-endian at bytes 20 and 21 on both masters; 65535
            // fits exactly and an empty topic gives 0.
            EXPECT_EQ(e[20] | e[21] << 8, cases[i].topicBytes);
            // The TCP master gets 0 in bytes 28 and 29 whatever the row sets.
            EXPECT_EQ(e[28], serial ? cases[i].flags : 0) << "conversion of the serial master only";
            EXPECT_EQ(e[29], serial ? cases[i].scalingByte : 0);
        }
        const std::uint8_t *e = table.bytes.data() + 32 * std::size(cases);
        EXPECT_EQ(e[20] | e[21] << 8, 9);
        EXPECT_EQ(e[28], serial ? 2 : 0);
        EXPECT_EQ(e[29], serial ? 8 : 0);
    }
}

TEST(BacnetObjectTable, ShortNameLayoutByteForByte) {
    // false picks the short-name layout: 2047 entries of 16 bytes, then the name area at 2047 * 16
    // = 32752.
    bacnet::SlaveTables t(false);
    bacnet::loadSlaveTables(fixture("BACnet_Slave.xml"), t);
    Bank2Table table = bacnetObjectTable(t);
    ASSERT_EQ(table.bytes.size(), 67584u);
    // Pass order: Analog Input, Analog Out, then Binary Input.
    const Bytes analogIn = {0, 0, 0, 0, 62, 0, 4, 0x02, 0xF1, 0x7F, 0x08, 0x00, 2, 0, 0, 0};
    const Bytes analogOut = {10, 0, 0, 0, 19, 0, 4, 0x05, 0xF0, 0x7F, 0x08, 0x00, 3, 0, 0, 0};
    const Bytes binaryIn = {4, 0, 0, 0, 95, 0, 1, 0x00, 0x02, 0x80, 0x08, 0x00, 1, 0, 3, 0};
    EXPECT_EQ(slice(table.bytes, 0, 16), analogIn);
    EXPECT_EQ(slice(table.bytes, 16, 16), analogOut);
    EXPECT_EQ(slice(table.bytes, 32, 16), binaryIn);
    EXPECT_EQ(slice(table.bytes, 48, 2047 * 16 - 48), Bytes(2047 * 16 - 48, 0));
    // The name area starts with an empty name, a single zero, then each name zero-ended; this
    // layout keeps "Temperature of t", 16 characters.
    std::string names = std::string(1, '\0') + "Temperature of t" + '\0' + "Alarm" + '\0';
    EXPECT_EQ(slice(table.bytes, 2047 * 16, names.size()), bytesOf(names));
    EXPECT_EQ(slice(table.bytes, 2047 * 16 + names.size(), 67584 - 2047 * 16 - names.size()),
              Bytes(67584 - 2047 * 16 - names.size(), 0));

    struct Counter {
        std::size_t offset;
        std::uint32_t count;
    };
    // The counters at 312, 316 and 324 hold 1 for the three object types present; the other ones
    // checked hold 0.
    for (Counter c : {Counter{312, 1}, {316, 1}, {320, 0}, {324, 1}, {332, 0}, {380, 0}, {1792, 0}})
        EXPECT_EQ(valueAt(table, c.offset), c.count) << "offset " << c.offset;
    // 312 to 380 in steps of 4 gives 18 counters, and 1792 makes 19.
    EXPECT_EQ(table.counts.size(), 19u);
}

TEST(BacnetObjectTable, LongNameLayoutKeepsThirtyTwoCharacters) {
    bacnet::SlaveTables t(true);
    bacnet::loadSlaveTables(fixture("BACnet_Slave.xml"), t);
    Bank2Table table = bacnetObjectTable(t);
    ASSERT_EQ(table.bytes.size(), 67584u);
    // 0x83FF1 is kBank2Address 0x80000 plus 1023 * 16 + 1: the first real name, just after the
    // empty name that opens the long layout's name area.
    EXPECT_EQ(le32(table.bytes, 8), 0x83FF1u);
    // 0x83FF0 is the start of the name area, the empty name itself.
    EXPECT_EQ(le32(table.bytes, 16 + 8), 0x83FF0u) << "an empty name points at the empty name";
    std::string names = std::string(1, '\0') + "Temperature of the boiler room" + '\0';
    EXPECT_EQ(slice(table.bytes, 1023 * 16, names.size()), bytesOf(names));
}

TEST(BacnetObjectTable, DataTypesAreReadAsTheCheckReadsThem) {
    bacnet::SlaveTables t(false);
    // Controllo_dati accepts the trimmed lower-case type, and the table must read it the same way
    // to count it at 324.
    t.read.setCell(1, bacnet::kDataType, " binary input "); // the check passes it, trimmed and in any case
    t.read.setCell(1, bacnet::kEngUnit, "0");
    t.read.setCell(1, bacnet::kPosition, "0");
    t.read.setCell(1, bacnet::kStartBit, "0");
    ASSERT_EQ(bacnet::Controllo_dati(t), std::nullopt);
    EXPECT_EQ(valueAt(bacnetObjectTable(t), 324), 1u) << "stored as a binary input";
}

namespace {

struct FamilyCase {
    int type;
    const char *file;   ///< editor file copied from the fixtures, or nullptr
    const char *parGen; ///< extra ParGen.xml elements
    // Names expected in bin, in write order.
    std::vector<std::string> written;
    // Expected size of bank2.bin.
    std::size_t bank2Size;
};

} // namespace

TEST(FieldCompile, EachTableFamilyWritesItsImage) {
    // Type 103 reads a Modbus TCP master file, type 4 has no editor file, and type 9 reads a
    // BACnet file with BACnet_Desc_Chars_Limit 1.
    const FamilyCase cases[] = {
        {103,
         "ModbusTCPM_SetAccess.xml",
         "",
         {"network.json", "vpn.json", "httpServerConverter.json", "webserver.json", "bank1.bin", "bank2.bin"},
         32768},
        {4,
         nullptr,
         "",
         {"network.json", "vpn.json", "mqttBroker.json", "mqttClientConverter.json", "bank1.bin",
          "bank2.bin"},
         32768},
        {9,
         "BACnet_Slave.xml",
         "<BACnet_Desc_Chars_Limit>1</BACnet_Desc_Chars_Limit>",
         {"network.json", "vpn.json", "mqttBroker.json", "mqttClientConverter.json", "bank1.bin",
          "bank2.bin"},
         67584},
    };
    for (const FamilyCase &c : cases) {
        SCOPED_TRACE("product type " + std::to_string(c.type));
        test::Project p("field_" + std::to_string(c.type));
        p.write("ParGen.xml", std::string("<Par_Gen>") + c.parGen + "</Par_Gen>");
        if (c.file)
            p.write(c.file, files::readFile(fixture(c.file)));
        CompileResult r = compileDeviceImage(p.dir, c.type);
        ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");
        EXPECT_EQ(test::writtenNames(r), c.written);
        Bytes bank1 = bytesOf(p.bin("bank1.bin"));
        ASSERT_NO_FATAL_FAILURE(expectChecksumValid(bank1));
        Bytes bank2 = bytesOf(p.bin("bank2.bin"));
        EXPECT_EQ(bank2.size(), c.bank2Size);
        // bank2.bin must equal the builder's output for the same fixture, with the counters and
        // the bank-2 capacity in bank 1.
        if (c.type == 103) {
            modbus::AccessTables t(modbus::Master::Tcp);
            modbus::loadAccessTables(fixture(c.file), t);
            EXPECT_EQ(bank2, modbusAccessTable(t).bytes);
            EXPECT_EQ(le32(bank1, 72), 4u);
            EXPECT_EQ(le32(bank1, 196), 0x80000u) << "bank-2 capacity";
        } else if (c.type == 4) {
            EXPECT_EQ(le32(bank1, 72), 0u) << "a missing editor file gives an empty table";
            // A missing editor file still writes the full 32768 bytes, all zero.
            EXPECT_EQ(bank2, Bytes(32768, 0));
        } else {
            bacnet::SlaveTables t(true);
            bacnet::loadSlaveTables(fixture(c.file), t);
            // The expected table is built with SlaveTables(true), the layout
            // BACnet_Desc_Chars_Limit 1 leads the compile to.
            EXPECT_EQ(bank2, bacnetObjectTable(t).bytes) << "long names chosen by the settings";
            EXPECT_EQ(le32(bank1, 312), 1u);
            EXPECT_EQ(le32(bank1, 324), 1u);
            EXPECT_EQ(le32(bank1, 248), 0x80000u) << "bank-2 capacity";
        }
    }
}

TEST(FieldCompile, ADamagedEditorFileLeavesThePreviousImageUntouched) {
    test::Project p("field_damaged");
    p.write("ParGen.xml", "<Par_Gen></Par_Gen>");
    p.write("ModbusTCPM_SetAccess.xml", files::readFile(fixture("ModbusTCPM_SetAccess.xml")));
    ASSERT_TRUE(compileDeviceImage(p.dir, 103).ok);
    std::map<std::string, std::string> before;
    for (const auto &e : fs::directory_iterator(p.dir / "bin"))
        before[e.path().filename().string()] = files::readFile(e.path());

    // Both ParGen.xml and the editor file change; the editor file is cut short, so the compile
    // fails and no bin file, bank1.bin included, is changed.
    p.write("ParGen.xml", "<Par_Gen><Select_Product_Code>changed</Select_Product_Code></Par_Gen>");
    p.write("ModbusTCPM_SetAccess.xml", "<PROFINET_Master_to_Modbus_TCP_Master>\n<Modbus_Read>\n<row");
    CompileResult r = compileDeviceImage(p.dir, 103);
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->literal.find("ModbusTCPM_SetAccess.xml"), std::string::npos) << r.error->literal;
    std::map<std::string, std::string> after;
    for (const auto &e : fs::directory_iterator(p.dir / "bin"))
        after[e.path().filename().string()] = files::readFile(e.path());
    EXPECT_EQ(after, before);
}

TEST(MBusNodeTable, EnabledNodesThenTheirVariables) {
    // Three nodes; the second is disabled, so only a and b are sent.
    mbus::NodeList nodes(3);
    mbus::TNodo &a = nodes[0];
    a.Node_ID_Primary = 5;
    a.Node_ID_Type = 0;
    a.Node_State = true;
    a.Ident_Num = true;
    a.Reset_App = true;
    a.Reset_App_Code = "80";
    a.Cut_After = 2;
    a.Var_List.resize(3);
    // Storage_Number 0x01020304 appears little-endian as 4, 3, 2, 1 at bytes 4 to 7 of the
    // variable's entry.
    a.Var_List[0].Dimension = 2; // 32 bits
    a.Var_List[0].Scale = true;
    a.Var_List[0].Storage_Number = 0x01020304;
    // A disabled variable is left out, so node a sends two variables.
    a.Var_List[1].Enable = false;
    a.Var_List[2].Type_Of_Data = mbus::kTypeAscii;
    // The ASCII VIF is kept to its first 11 characters, "kWh per yea", then a zero.
    a.Var_List[2].VIF_ASCII = "kWh per year!";
    a.Var_List[2].ForceInteger32 = true;
    nodes[1].Enable = false;
    mbus::TNodo &b = nodes[2];
    b.Node_ID_Type = 1;
    b.Node_ID_Secondary = 12345678;
    b.Var_List.resize(1);
    b.Var_List[0].Dimension = 1; // 16 bits

    Bank2Table t = mbusNodeTable(nodes);
    // Two node entries and three variable entries of 32 bytes: 160 bytes.
    ASSERT_EQ(t.bytes.size(), 2 * 32 + 3 * 32u);
    // Record offset 1772 gets the number of enabled nodes.
    EXPECT_EQ(valueAt(t, 1772), 2u);
    using B = std::uint8_t;
    const Bytes nodeA = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0x0E, 80, 0, 0, 3, 0, 0,
                         0, 0, 2, 0, 0, 0, 1, 0, 0, 0,    0,  0, 0, 0, 0, 0};
    // 12345678 = 0x00BC614E; its variable is entry 2 and starts after node A's 1 + 4 + (4 + 1) + 4 bytes.
    const Bytes nodeB = {0, 0, 0, 0, 0x4E, 0x61, 0xBC, 0, 1, 0, 255, 0, 0, 1, 0, 0,
                         2, 0, 1, 0, 14,   0,    1,    0, 0, 0, 0,   0, 0, 0, 0, 0};
    EXPECT_EQ(slice(t.bytes, 0, 32), nodeA);
    EXPECT_EQ(slice(t.bytes, 32, 32), nodeB);
    const Bytes var0 = {0, 0, 2, 0, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0x01, 0, 1,
                        0, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0};
    // The ASCII variable's entry, with its text checked through the terminating zero.
    Bytes var1 = {B(mbus::kTypeAscii), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 1, 0, 4, 10, 0};
    for (char c : std::string("kWh per yea"))
        var1.push_back(B(c));
    var1.push_back(0);
    EXPECT_EQ(slice(t.bytes, 64, 32), var0);
    EXPECT_EQ(slice(t.bytes, 96, 32), var1);
    EXPECT_EQ(t.bytes[128 + 17], 2) << "16-bit value";
    EXPECT_EQ(t.bytes[128 + 18], 14);

    // An empty list gives no bytes, yet still records a node count of 0.
    Bank2Table empty = mbusNodeTable({});
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(valueAt(empty, 1772), 0u);
}

TEST(FieldCompile, FtpFamilyWritesItsDocumentAndNodeTable) {
    test::Project p("field_400");
    p.write("ParGen.xml", "<Par_Gen></Par_Gen>");
    mbus::NodeList nodes(1);
    nodes[0].Node_ID_Primary = 7;
    nodes[0].Var_List.resize(1);
    // The compile reads this written network back from M_Bus.xml.
    mbus::writeNetwork(nodes, p.dir / "M_Bus.xml");
    CompileResult r = compileDeviceImage(p.dir, 400);
    ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");
    EXPECT_EQ(test::writtenNames(r),
              (std::vector<std::string>{"network.json", "vpn.json", "ftpClientConverter.json", "bank1.bin",
                                        "bank2.bin"}));
    EXPECT_EQ(p.bin("ftpClientConverter.json"), "{\"clients\":[]}\r\n");
    Bytes bank1 = bytesOf(p.bin("bank1.bin"));
    ASSERT_NO_FATAL_FAILURE(expectChecksumValid(bank1));
    // The low byte of the node count at 1772 is 1; 1548 holds the bank-2 capacity.
    EXPECT_EQ(bank1[1772], 1u);
    EXPECT_EQ(le32(bank1, 1548), 0x80000u);
    EXPECT_EQ(bytesOf(p.bin("bank2.bin")), mbusNodeTable(mbus::readNetwork(p.dir / "M_Bus.xml")).bytes);

    fs::remove(p.dir / "M_Bus.xml");
    ASSERT_TRUE(compileDeviceImage(p.dir, 400).ok);
    // Without M_Bus.xml the compile still writes bank2.bin, empty.
    EXPECT_EQ(p.bin("bank2.bin"), "") << "no network: an empty table";
}

TEST(FieldCompile, MBusNodeCountTakesTwoBytesAndLeavesTheRestOfTheRecord) {
    test::Project p("field_400_count");
    const std::string parGen = "<Par_Gen><Meter_Extention_TimeOut>700</Meter_Extention_TimeOut></Par_Gen>";
    p.write("ParGen.xml", parGen);
    // Both bytes of 258 = 0x0102 are non-zero, so a one-byte count would show.
    mbus::NodeList nodes(258); // 0x0102: both bytes of the count are used
    mbus::writeNetwork(nodes, p.dir / "M_Bus.xml");
    CompileResult r = compileDeviceImage(p.dir, 400);
    ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");

    // The record as the settings alone fill it, with only the count added.
    ParameterRecord expected;
    // The record filled from the same settings and type, with only the count put at 1772 and the
    // sum stored; a byte-for-byte match shows the count takes 1772 and 1773 and leaves 1774 as
    // Meter_Extention_TimeOut set it.
    fillRecord(expected, settings::parseParGen(parGen, 400), 400);
    ASSERT_EQ(expected.bytes()[1774], 1u) << "the meter setting beside the count";
    expected.put16(1772, 258);
    expected.storeChecksum();
    const Bytes bank1 = bytesOf(p.bin("bank1.bin"));
    ASSERT_EQ(bank1.size(), expected.bytes().size());
    for (std::size_t i = 0; i < bank1.size(); ++i)
        EXPECT_EQ(bank1[i], expected.bytes()[i]) << "record byte " << i;
}

TEST(FieldCompile, AnMBusNetworkBeyondBankTwoIsRefused) {
    test::Project p("field_400_full");
    p.write("ParGen.xml", "<Par_Gen></Par_Gen>");
    // 0x80000 / 32 + 1 = 16385 nodes of 32 bytes are 524320 bytes, 32 more than the 0x80000 that
    // bank 2 holds.
    mbus::writeNetwork(mbus::NodeList(0x80000 / 32 + 1), p.dir / "M_Bus.xml");
    CompileResult r = compileDeviceImage(p.dir, 400);
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->literal.find("M-Bus"), std::string::npos) << r.error->literal;
    // The refusal comes before bank1.bin is written.
    EXPECT_FALSE(fs::exists(p.dir / "bin" / "bank1.bin"));
}

TEST(FieldCompile, EdeFileAnnouncesTheInstancesTheImageHolds) {
    test::Project p("field_9_ede");
    p.write("ParGen.xml", "<Par_Gen><BACnet_DEV_IDE>7</BACnet_DEV_IDE></Par_Gen>");
    p.write("BACnet_Slave.xml",
            "<BACnet_to_Modbus><BACnet_in_Read>"
            "<row Data_Type='Analog Input' Eng_Unit='62' Position='0' Bit='' Length='4' Mnemonic='T1'/>"
            "<row Data_Type='Binary Value' Eng_Unit='95' Position='4' Bit='0' Length='1' Mnemonic='Pump'/>"
            "<row Data_Type=' analog input ' Eng_Unit='62' Position='8' Bit='' Length='4' Mnemonic='T2'/>"
            "</BACnet_in_Read><BACnet_in_Write>"
            "<row Data_Type='Analog Out' Eng_Unit='98' Position='0' Bit='' Length='4' Mnemonic='Set'/>"
            "<row Data_Type='Analog Value' Eng_Unit='98' Position='4' Bit='' Length='4' Mnemonic='Mode'/>"
            "</BACnet_in_Write></BACnet_to_Modbus>");
    CompileResult r = compileDeviceImage(p.dir, 9);
    ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");

    // Each entry's name and instance; the counters say how many entries there are.
    const Bytes bank1 = bytesOf(p.bin("bank1.bin"));
    const Bytes bank2 = bytesOf(p.bin("bank2.bin"));
    // Five rows in the file give five entries to walk, each with its name address at bytes 8 to
    // 11.
    std::uint32_t entries = le32(bank1, 1792); // the object counters: 312..380 and octet strings
    for (std::size_t counter = 312; counter <= 380; counter += 4)
        entries += le32(bank1, counter);
    ASSERT_EQ(entries, 5u);
    ASSERT_GE(bank2.size(), 16 * std::size_t(entries));
    std::map<std::string, std::uint32_t> image;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint32_t address = le32(bank2, 16 * i + 8);
        std::optional<std::string> name = nameAt(bank2, address);
        ASSERT_TRUE(name) << "entry " << i << " names address 0x" << std::hex << address;
        // The instance is the 16-bit value at bytes 12 and 13 of the entry.
        image[*name] = bank2[16 * i + 12] | bank2[16 * i + 13] << 8;
    }
    const std::map<std::string, std::uint32_t> expected = {
        {"T1", 1}, {"Pump", 2}, {"T2", 3}, {"Set", 4}, {"Mode", 5}};
    // Instances 1 to 5 run across types in row order, reads before writes; " analog input " is
    // counted like the others.
    EXPECT_EQ(image, expected) << "read rows in order, then write rows after all read rows";

    std::map<std::string, std::uint32_t> ede;
    // edeContent for the same project must name the same objects with the same instances.
    for (const bacnet::TBACnet_EDE_Obj &o : bacnet::edeContent(p.dir, 9, {}).objects)
        ede[o.ObjectName] = std::uint32_t(std::stoul(o.ObjectInstance));
    EXPECT_EQ(ede, image);
}

TEST(BacnetObjectTable, AHandEditedFileBeyondTheLayoutIsCutNotOverrun) {
    // Every read row and 100 write rows are filled, more than the 1023 entries of the long layout.
    bacnet::SlaveTables t(true); // 1023 entries
    for (int r = 1; r <= t.rows(); ++r)
        t.read.setCell(r, bacnet::kDataType, "Analog Input");
    for (int r = 1; r <= 100; ++r)
        t.write.setCell(r, bacnet::kDataType, "Analog Out");
    Bank2Table table = bacnetObjectTable(t);
    ASSERT_EQ(table.bytes.size(), 67584u);
    // 1000 read entries leave room for only 23 write entries, 1023 in all.
    EXPECT_EQ(valueAt(table, 312), 1000u);
    EXPECT_EQ(valueAt(table, 316), 23u) << "the counters never name more objects than the table holds";
    // The last entry, 1022, points at the empty name like any entry without a name.
    EXPECT_EQ(le32(table.bytes, 1022 * 16 + 8), 0x83FF0u);
}
