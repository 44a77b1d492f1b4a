// The BACnet object tables: lengths per data type, bits, the buffer end, the
// total, the name warning and the file.

#include "bacnet_test_support.hpp"
#include "core/bacnet/slave.hpp"
#include "core/project/documents.hpp"

#include <vector>

namespace velmoran::bacnet {
namespace {

using test::render;

/// Data Type, Eng. Unit, Position, Start Bit, Length, Swap, Swap Word, Mnemonic.
using Cells = std::vector<std::string>;

// Writes the cells from column 1 onward, since the grid counts its columns from 1. A shorter
// vector leaves the later columns (Swap, Swap Word, Mnemonic) as they were.
void fill(grid::Grid &g, int row, const Cells &cells) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        g.setCell(row, int(i) + 1, cells[i]);
}

// One row to check: write picks the BACnet in Write table instead of the read one, and cells fill
// row 1 of it.
struct Case {
    bool write;
    Cells cells;
    std::string expected; ///< after "Error row 1", or "passes"
};

// Each case gets a fresh table holding only row 1, so any error carries the prefix "Error row 1".
// Positions run 0 to 1499. Large Analog Value at 1492 with 8 bytes ends exactly at 1500 and
// passes, while 1493 runs one byte past and is refused. For binary types the Bit column is what
// gets checked: an empty Bit is refused (Binary Input, Binary Out), and 7 passes even at the last
// position, 1499. Type names match ignoring case and surrounding blanks, and messages use the
// table's own spelling.
TEST(BacnetChecks, EachCheckAtItsLimits) {
    const Case cases[] = {
        {false, {"Analog Input", "62", "0", "", "4", "N", "N", "t"}, "passes"},
        {false,
         {"Analog Input", "65536", "0", "", "4"},
         "!! [BACnet in Read] Eng. Unit must be between 0 and 65535"},
        {false,
         {"Analog Input", "", "0", "", "4"},
         "!! [BACnet in Read] Eng. Unit must be between 0 and 65535"},
        {false,
         {"Analog Input", "0", "1500", "", "1"},
         "!! [BACnet in Read] Position must be between 0 and 1499"},
        {false,
         {"Analog Input", "0", "0", "", "5"},
         "!! [BACnet in Read] Length with variable \"Analog Input\" must be between 1 and 4"},
        {false,
         {"Analog Input", "0", "0", "", ""},
         "!! [BACnet in Read] Length with variable \"Analog Input\" must be between 1 and 4"},
        {false, {"Large Analog Value", "0", "1492", "", "8"}, "passes"},
        {false,
         {"Large Analog Value", "0", "1493", "", "8"},
         "!! [BACnet in Read] Too many bytes to save starting from the Position indicate"},
        {false,
         {"Large Analog Value", "0", "0", "", "9"},
         "!! [BACnet in Read] Length with variable \"Large Analog Value\" must be between 1 and 8"},
        {false, {"Binary Input", "0", "1499", "", "77"}, "!! [BACnet in Read] Bit must be between 0 and 7"},
        {false, {"Binary Value", "0", "1499", "7", ""}, "passes"},
        {false,
         {"Life Safety Point", "0", "0", "", "3"},
         "!! [BACnet in Read] Length with variable \"Life Safety Point\" must be between 1 and 2"},
        {false, {"Life Safety Zone", "0", "0", "", "2"}, "passes"},
        {false,
         {"Access Door", "0", "0", "", "2"},
         "!! [BACnet in Read] Length with variable \"Access Door\" must be equal to 1"},
        {false,
         {"Accumulator", "0", "0", "", "0"},
         "!! [BACnet in Read] Length with variable \"Accumulator\" must be between 1 and 4"},
        {false, {"Integer Value", "0", "0", "", "12"}, "passes"}, // the read table leaves its length alone
        {false,
         {"Integer Value", "0", "1495", "", "12"},
         "!! [BACnet in Read] Too many bytes to save starting from the Position indicate"},
        {false,
         {"multi state input", "0", "0", "", "5"},
         "!! [BACnet in Read] Length with variable \"Multi State Input\" must be between 1 and 4"},
        {false, {" analog input ", "0", "0", "", "4"}, "passes"},
        {false,
         {"Analog Inptu", "0", "0", "", "4"},
         "!! [BACnet in Read] Data Type \"Analog Inptu\" is not one of the table's types"},
        {true,
         {"Analog Input", "0", "0", "", "4"},
         "!! [BACnet in Write] Data Type \"Analog Input\" is not one of the table's types"},
        {true, {"Analog Out", "0", "0", "", "4"}, "passes"},
        {true,
         {"Analog Out", "0", "0", "", "8"},
         "!! [BACnet in Write] Length with variable \"Analog Out\" must be between 1 and 4"},
        {true,
         {"Integer Value", "0", "0", "", "5"},
         "!! [BACnet in Write] Length with variable \"Integer Value\" must be between 1 and 4"},
        {true, {"Binary Out", "0", "0", "", "1"}, "!! [BACnet in Write] Bit must be between 0 and 7"},
        {true,
         {"Access Door", "0", "0", "", "2"},
         "!! [BACnet in Write] Length with variable \"Access Door\" must be equal to 1"},
        {true,
         {"Multi State Output", "70000", "0", "", "2"},
         "!! [BACnet in Write] Eng. Unit must be between 0 and 65535"},
        {true,
         {"Analog Value", "0", "1497", "", "4"},
         "!! [BACnet in Write] Too many bytes to save starting from the Position indicate"},
    };
    // The trace names the type, the Position and the Length, so a failing case can be told apart
    // among the others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells[0] + " at " + c.cells[2] + ", length " + c.cells[4]);
        SlaveTables t;
        // Only the chosen table is filled; the other stays empty, so the check sees just this one
        // row.
        fill(c.write ? t.write : t.read, 1, c.cells);
        // A row without error renders as the literal "passes", which the case text is compared
        // with directly. Other case texts are the message after the row prefix.
        EXPECT_EQ(render(Controllo_dati(t)),
                  c.expected == "passes" ? c.expected : "Error row 1" + c.expected);
    }
}

// Read rows and write rows share one limit, which equals the row count of the read table. It is
// 1000 with long names and 2000 without.
TEST(BacnetChecks, TheTotalFollowsTheNameLength) {
    for (bool longNames : {false, true}) {
        SlaveTables t(longNames);
        int max = longNames ? 1000 : 2000;
        EXPECT_EQ(t.read.rows(), max);
        // Long names: 600 read rows plus 400 write rows make exactly 1000 and pass. Short names:
        // 1200 plus 800 make 2000.
        int reads = longNames ? 600 : 1200;
        for (int r = 1; r <= reads; ++r)
            fill(t.read, r, {"Analog Value", "95", "0", "", "4"});
        for (int r = 1; r <= max - reads; ++r)
            fill(t.write, r, {"Binary Value", "95", "0", "1", "1"});
        EXPECT_EQ(Controllo_dati(t), std::nullopt) << max;
        // One write row more (row 401, or row 801) takes the total one past the limit.
        fill(t.write, max - reads + 1, {"Binary Value", "95", "0", "1", "1"});
        EXPECT_EQ(render(Controllo_dati(t)),
                  "Error!! Too many Requests. Max requests " + std::to_string(max));
    }
}

TEST(BacnetChecks, AnEmptyDataTypeEndsTheList) {
    SlaveTables t;
    fill(t.read, 1, {"Analog Input", "0", "0", "", "4"});
    // Row 2 stays empty, so row 3 sits after the first empty Data Type. Its Eng. Unit of -1 would
    // be an error of its own, but the gap is what gets reported.
    fill(t.read, 3, {"Analog Input", "-1", "0", "", "4"});
    // The row after the gap would be neither saved nor sent: refused, naming it.
    EXPECT_EQ(render(Controllo_dati(t)),
              "Error row 3!! [BACnet in Read] This row comes after the empty Data Type of row 2: the table "
              "keeps its rows only up to the first empty Data Type. Fill that row or delete it.");
    // The saved XML stops at the gap, so row 3's value is absent.
    EXPECT_EQ(slaveXml(t).find("-1"), std::string::npos);
    // Blanking the stray row removes both the gap error and the bad Eng. Unit.
    t.read.blankRow(3);
    EXPECT_EQ(Controllo_dati(t), std::nullopt);
}

TEST(BacnetChecks, LengthIsReadOnceAsTheImageKeepsIt) {
    // Every type's Length is one byte in the image: 260 would arrive as 4, -5 as 251.
    struct Case {
        bool write;
        const char *type, *length;
        bool refused;
    };
    // Length must be a plain decimal integer within the type's range: "5.0" and "0x04" are
    // refused, "04" is taken. An empty Length passes for a binary type.
    const Case cases[] = {
        {false, "Integer Value", "260", true},   {false, "Integer Value", "-5", true},
        {false, "Binary Input", "260", true},    {true, "Binary Out", "-5", true},
        {false, "Integer Value", "5.0", true},   {false, "Integer Value", "0x04", true},
        {false, "Integer Value", "4", false},    {false, "Binary Input", "", false},
        {false, " integer value ", "04", false}, {true, "Integer Value", "260", true},
    };
    for (const Case &c : cases) {
        SlaveTables t;
        // The Bit column holds "0" here, so binary types pass their Bit check and only Length
        // decides.
        fill(c.write ? t.write : t.read, 1, {c.type, "0", "0", "0", c.length});
        EXPECT_EQ(Controllo_dati(t).has_value(), c.refused) << c.type << " " << c.length;
    }
}

TEST(BacnetChecks, NamesThatWouldShiftEdeColumnsAreWarnedAbout) {
    SlaveTables t;
    // A mnemonic without ";" or a line break gives no warning.
    fill(t.read, 1, {"Analog Input", "0", "0", "", "4", "N", "N", "plain"});
    EXPECT_EQ(objectNameWarning(t), std::nullopt);
    // Row 2 is filled before row 1, and the warning still names row 2 of the write table.
    fill(t.write, 2, {"Analog Out", "0", "0", "", "4", "N", "N", "a\nb"});
    fill(t.write, 1, {"Analog Out", "0", "0", "", "4", "N", "N", "ok"});
    CheckResult w = objectNameWarning(t);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->icon, Message::Icon::Warning);
    EXPECT_EQ(render(w),
              "Warning! The Mnemonic in row 2 of BACnet in Write holds \";\" or a line break: the EDE "
              "file writes a blank in its place");
    EXPECT_EQ(Controllo_dati(t), std::nullopt); // a warning, not an error
}

// Each case puts the name in row 2, after a plain row 1, so the warning must name row 2.
TEST(BacnetChecks, NamesTheDeviceCannotStoreAreWarnedAbout) {
    // The device keeps one byte per character (the low one) of the first 16
    // (or 32) characters: U+0100 would end the name there, U+4E2D become "-".
    struct Case {
        const char *name;
        bool longNames;
        std::string expected; ///< the warning's character, or "" for none
    };
    const Case cases[] = {
        {"Caf\u00e9 \u00b0C", false, ""}, // Latin-1 has one byte each
        {"Pump \u0100", false, "\u0100"},
        {"Hall \u4e2d", true, "\u4e2d"},
        {"Sixteen chars ok", false, ""},            // all 16 are kept
        {"Sixteen chars ok\u20ac", true, "\u20ac"}, // but not beyond 32
        {"a;\u0100", false, "\u0100"},              // the device's loss comes before the EDE's blank
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlaveTables t(c.longNames);
        // Row 2 starts at Position 4, right after row 1's four bytes.
        fill(t.read, 1, {"Analog Input", "0", "0", "", "4", "N", "N", "plain"});
        fill(t.read, 2, {"Analog Input", "0", "4", "", "4", "N", "N", c.name});
        CheckResult w = objectNameWarning(t);
        // Name warnings come from objectNameWarning only; the data check stays clear in every
        // case.
        EXPECT_EQ(Controllo_dati(t), std::nullopt);
        if (c.expected.empty()) {
            EXPECT_EQ(w, std::nullopt) << render(w);
            continue;
        }
        ASSERT_TRUE(w);
        EXPECT_EQ(w->icon, Message::Icon::Warning);
        EXPECT_EQ(render(w),
                  "Warning! The Mnemonic in row 2 of BACnet in Read holds \"" + c.expected +
                      "\", which the device cannot store as one byte: the device shows the name cut "
                      "or changed there");
    }
    // Characters beyond the kept ones are cut on the device: said as well (the euro sign is among them).
    SlaveTables t(false);
    fill(t.read, 1, {"Analog Input", "0", "0", "", "4", "N", "N", "Sixteen chars ok\u20ac"});
    EXPECT_EQ(
        render(objectNameWarning(t)),
        "Warning! The Mnemonic in row 1 of BACnet in Read has 17 characters: the device keeps the first 16");
}

// Write types have a fixed Length: 4 for analog and multi-state values, 8 for Large Analog Value,
// 1 for Access Door and binary outputs. A type outside the write table gives an empty string.
TEST(BacnetChecks, WriteTypesFillTheirLength) {
    EXPECT_EQ(lengthOfWriteType("Analog Out"), "4");
    EXPECT_EQ(lengthOfWriteType("Multi State Value"), "4");
    EXPECT_EQ(lengthOfWriteType("Large Analog Value"), "8");
    EXPECT_EQ(lengthOfWriteType("Access Door"), "1");
    EXPECT_EQ(lengthOfWriteType("Binary Out"), "1");
    EXPECT_EQ(lengthOfWriteType("Analog Input"), "");
}

// Project folder fixture that supplies dir, write and golden to the tests below.
class BacnetFile : public test::ProjectDir {};

TEST_F(BacnetFile, WrittenAsTheGoldenFileAndReadBack) {
    SlaveTables t;
    // Row 1 carries XML special characters, and write row 1 carries a CR LF. Both must survive
    // saving and loading unchanged.
    fill(t.read, 1, {"Analog Input", "62", "0", "", "4", "Y", "N", "Temperature <out> & \"in\""});
    fill(t.read, 2, {"Binary Input", "95", "4", "3", "1", "N", "N", "Alarm"});
    fill(t.write, 1, {"Large Analog Value", "19", "10", "", "8", "N", "Y", "Energy\r\nmeter"});
    std::string xml = slaveXml(t);
    EXPECT_EQ(xml, golden("BACnet_Slave.xml", xml));

    saveSlaveTables(dir / "BACnet_Slave.xml", t);
    SlaveTables back;
    loadSlaveTables(dir / "BACnet_Slave.xml", back);
    // Row 3 of each table is also compared, so empty rows must load back empty.
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(back.read.rowData(r), t.read.rowData(r));
        EXPECT_EQ(back.write.rowData(r), t.write.rowData(r));
    }
}

// BACnet_Desc_Chars_Limit picks the row count: 1 gives 1000 rows, 0 gives 2000, matching the
// long-names choice of SlaveTables.
TEST_F(BacnetFile, TheRegistryTakesTheRowCountFromTheSettings) {
    write("ParGen.xml", "<Par_Gen><BACnet_Desc_Chars_Limit>1</BACnet_Desc_Chars_Limit></Par_Gen>");
    write("BACnet_Slave.xml",
          "<R><BACnet_in_Read><row Data_Type='Analog Input' Eng_Unit='1' Position='0' Bit='' "
          "Length='4' Mnemonic='x'/></BACnet_in_Read><BACnet_in_Write/></R>");
    const auto *type = project::documentType(shell::Document::BacnetSlave);
    ASSERT_NE(type, nullptr);
    auto model = type->load(dir / "BACnet_Slave.xml", 9);
    // The registry's model for BacnetSlave is cast to TypedModel<SlaveTables> to reach the tables.
    const auto &t = static_cast<project::TypedModel<SlaveTables> &>(*model).value;
    EXPECT_EQ(t.read.rows(), 1000);
    EXPECT_EQ(t.read.cell(1, kSwap), "N"); // missing Swap and SwapWord: "N"
    EXPECT_EQ(t.read.cell(1, kSwapWord), "N");

    write("ParGen.xml", "<Par_Gen><BACnet_Desc_Chars_Limit>0</BACnet_Desc_Chars_Limit></Par_Gen>");
    EXPECT_EQ(static_cast<project::TypedModel<SlaveTables> &>(*type->load(dir / "BACnet_Slave.xml", 9))
                  .value.read.rows(),
              2000);
}

// Refused files: one without BACnet_in_Write, one with a row lacking attributes, and one left
// unclosed. Each makes loading throw FileError.
TEST_F(BacnetFile, FilesTheEditorCannotHoldAreRefused) {
    const char *bad[] = {
        "<R><BACnet_in_Read/></R>",
        "<R><BACnet_in_Read><row Data_Type='Analog Input'/></BACnet_in_Read><BACnet_in_Write/></R>",
        "<R><BACnet_in_Read>",
    };
    for (const char *xml : bad) {
        write("BACnet_Slave.xml", xml);
        SlaveTables t;
        EXPECT_THROW(loadSlaveTables(dir / "BACnet_Slave.xml", t), files::FileError) << xml;
    }
    std::string many = "<R><BACnet_in_Read>";
    // Loops from 0 to kLongNameRows inclusive, giving one row more than kLongNameRows, so a
    // long-names table cannot hold them.
    for (int i = 0; i <= kLongNameRows; ++i)
        many += "<row Data_Type='Analog Input' Eng_Unit='1' Position='0' Bit='' Length='4' Mnemonic='x'/>";
    write("BACnet_Slave.xml", many + "</BACnet_in_Read><BACnet_in_Write/></R>");
    SlaveTables t(true);
    EXPECT_THROW(loadSlaveTables(dir / "BACnet_Slave.xml", t), files::FileError);
}

} // namespace
} // namespace velmoran::bacnet
