// The Modbus master tables: every check with its limits, the rows that count,
// the files as written (golden files) and as read back.

#include "core/common/files.hpp"
#include "core/common/grid_binding.hpp"
#include "core/modbus/access.hpp"
#include "core/shell/language.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <tuple>

namespace velmoran::modbus {
namespace {

namespace fs = std::filesystem;

// An empty result becomes "passes", so each case compares one string whether the check succeeds or
// fails. Otherwise the message is rendered with texts looked up by number in a language table that
// is built once, on the first call.
std::string render(const CheckResult &r) {
    static const shell::LanguageTable lang;
    return r ? r->render([](int i) { return lang.text(i); }) : std::string("passes");
}

/// Cells by column name, for filling a row of either table of either master.
using Row = std::map<std::string, std::string>;

// std::map::at throws std::out_of_range for a name missing from this list, so a misspelt key in a
// test Row fails the test instead of being ignored.
int columnOf(const AccessColumns &c, const std::string &name) {
    const std::map<std::string, int> columns = {{"Enable", c.enable},
                                                {"IP", c.ip},
                                                {"Port", c.port},
                                                {"Slave", c.slaveId},
                                                {"Type", c.type},
                                                {"Address", c.address},
                                                {"NPoint", c.nPoint},
                                                {"Poll", c.pollTime},
                                                {"OnChange", c.onChange},
                                                {"OnCMD", c.onCmd},
                                                {"MaxError", c.maxError},
                                                {"Position", c.position},
                                                {"Bit", c.bit},
                                                {"Swap", c.swap},
                                                {"SwapWord", c.swapWord},
                                                {"Mnemonic", c.mnemonic},
                                                {"Index_Topic", c.indexTopic},
                                                {"Scaling", c.scaling},
                                                {"Float_Conv", c.floatConv},
                                                {"Endian", c.endian},
                                                {"Signed", c.signedValue}};
    return columns.at(name);
}

// Names whose column index is negative are skipped without a sound, so one Row can be given to
// tables whose AccessColumns differ.
void fill(grid::Grid &g, const AccessColumns &c, int row, const Row &cells) {
    for (const auto &[name, value] : cells)
        if (int col = columnOf(c, name); col >= 0)
            g.setCell(row, col, value);
}

/// A request that passes every check, changed by the case.
Row validRow(bool write, Row changes) {
    // Bit is empty because a register type needs no start bit. The status types do need one, so
    // the cases that switch to Coil or Input Status also set Bit. The changes are applied after
    // these defaults, so a case can overwrite a cell or add one that is not listed here, such as
    // Index_Topic or Scaling.
    Row r = {{"Enable", "Y"},
             {"IP", "127.0.0.1"},
             {"Port", "502"},
             {"Slave", "1"},
             {"Type", "Holding Register"},
             {"Address", "0"},
             {"NPoint", "10"},
             {"Poll", "1000"},
             {"MaxError", "0"},
             {"Position", "0"},
             {"Bit", ""},
             {"Swap", "N"},
             {"SwapWord", "N"},
             {"Mnemonic", "m"}};
    // OnChange and OnCMD are set only for the write table.
    if (write) {
        r["OnChange"] = "Y";
        r["OnCMD"] = "N";
    }
    for (auto &[k, v] : changes)
        r[k] = v;
    return r;
}

// One row check. The master and the write flag choose the table and its columns. The changes go
// into row 2 on top of a valid row.
struct Case {
    const char *name;
    Master master;
    bool write;
    Row changes;
    std::string expected; ///< the message as shown, or "passes"
};

// Each limit is tried on both sides where it matters. A case keeps every other cell valid, so the
// only error reported is the one that limit causes.
TEST(ModbusChecks, EachCheckAtItsLimits) {
    using M = Master;
    // The byte buffer covers positions 0 to 1499. A register takes 2 bytes, so Position 1498 with
    // NPoint 1 ends at 1499 and passes, while NPoint 2 would reach 1501 and is refused. Status
    // points take one bit each, counted from Bit: Position 1499, NPoint 8 and Bit 0 fill bits 0 to
    // 7 of the last byte, but Bit 1 pushes the eighth bit past it. A write register at Position
    // 1499 needs bytes 1499 and 1500. The Poll Time limit applies only to reads, since a write
    // with Poll 0 passes.
    const Case cases[] = {
        {"disabled row with Slave ID 0", M::Serial, false, {{"Enable", "N"}, {"Slave", "0"}}, "passes"},
        {"Slave ID 0",
         M::Serial,
         false,
         {{"Slave", "0"}},
         "!! [Modbus Read] Slave ID must be between 1 and 247"},
        {"Slave ID 247", M::Serial, false, {{"Slave", "247"}}, "passes"},
        {"Slave ID 248",
         M::Serial,
         false,
         {{"Slave", "248"}},
         "!! [Modbus Read] Slave ID must be between 1 and 247"},
        {"blank type",
         M::Serial,
         false,
         {{"Type", " "}},
         "!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {"unknown type",
         M::Serial,
         false,
         {{"Type", "Coils"}},
         "!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {"address 65535", M::Serial, false, {{"Address", "65535"}}, "passes"},
        {"address 65536",
         M::Serial,
         false,
         {{"Address", "65536"}},
         "!! [Modbus Read] Address must be between 0 and 65535"},
        {"125 registers", M::Serial, false, {{"NPoint", "125"}}, "passes"},
        {"126 registers",
         M::Serial,
         false,
         {{"NPoint", "126"}},
         "!! [Modbus Read] NPoint must be between 1 and 125"},
        {"0 points",
         M::Serial,
         false,
         {{"NPoint", "0"}},
         "!! [Modbus Read] NPoint must be between 1 and 125"},
        {"2000 coils from byte 0",
         M::Serial,
         false,
         {{"Type", "Coil Status"}, {"NPoint", "2000"}, {"Bit", "0"}},
         "passes"},
        {"2001 inputs",
         M::Serial,
         false,
         {{"Type", "Input Status"}, {"NPoint", "2001"}, {"Bit", "0"}},
         "!! [Modbus Read] NPoint must be between 1 and 2000"},
        {"poll time 0 reading",
         M::Serial,
         false,
         {{"Poll", "0"}},
         "!! [Modbus Read] Poll Time must be between 1 and 100000000"},
        {"poll time 100000001",
         M::Serial,
         false,
         {{"Poll", "100000001"}},
         "!! [Modbus Read] Poll Time must be between 1 and 100000000"},
        {"max error 100000000", M::Serial, false, {{"MaxError", "100000000"}}, "passes"},
        {"max error empty",
         M::Serial,
         false,
         {{"MaxError", ""}},
         "!! [Modbus Read] Max Error must be between 0 and 100000000"},
        {"position 1500",
         M::Serial,
         false,
         {{"Position", "1500"}, {"NPoint", "1"}},
         "!! [Modbus Read] Position must be between 0 and 1499"},
        {"register in the last byte", M::Serial, false, {{"Position", "1498"}, {"NPoint", "1"}}, "passes"},
        {"two registers from 1498",
         M::Serial,
         false,
         {{"Position", "1498"}, {"NPoint", "2"}},
         "!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
        {"lower-case register type",
         M::Serial,
         false,
         {{"Type", " holding register "}, {"Position", "1498"}, {"NPoint", "2"}},
         "!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
        {"status without start bit",
         M::Serial,
         false,
         {{"Type", "Coil Status"}, {"Bit", ""}},
         "!! [Modbus Read] Bit must be between 0 and 7"},
        {"start bit 8",
         M::Serial,
         false,
         {{"Type", "coil status"}, {"Bit", "8"}},
         "!! [Modbus Read] Bit must be between 0 and 7"},
        {"status bits past the buffer",
         M::Serial,
         false,
         {{"Type", "Coil Status"}, {"Position", "1499"}, {"NPoint", "8"}, {"Bit", "1"}},
         "!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
        {"status bits ending in the last byte",
         M::Serial,
         false,
         {{"Type", "Coil Status"}, {"Position", "1499"}, {"NPoint", "8"}, {"Bit", "0"}},
         "passes"},
        {"number with a sign",
         M::Serial,
         false,
         {{"Address", "+5"}},
         "!! [Modbus Read] Address must be between 0 and 65535"},
        {"writing input status",
         M::Serial,
         true,
         {{"Type", "Input Status"}},
         "!! [Modbus Write] Type must be Coil Status or Holding Register"},
        {"1968 coils written",
         M::Serial,
         true,
         {{"Type", "Coil Status"}, {"NPoint", "1968"}, {"Bit", "0"}},
         "passes"},
        {"1969 coils written",
         M::Serial,
         true,
         {{"Type", "Coil Status"}, {"NPoint", "1969"}, {"Bit", "0"}},
         "!! [Modbus Write] NPoint must be between 1 and 1968"},
        {"124 registers written",
         M::Serial,
         true,
         {{"NPoint", "124"}},
         "!! [Modbus Write] NPoint must be between 1 and 123"},
        {"poll time 0 writing", M::Serial, true, {{"Poll", "0"}}, "passes"},
        {"write past the buffer",
         M::Serial,
         true,
         {{"Position", "1499"}, {"NPoint", "1"}},
         "!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
        {"write coil without bit",
         M::Serial,
         true,
         {{"Type", "Coil Status"}},
         "!! [Modbus Write] Bit must be between 0 and 7"},
        {"TCP address part 256",
         M::Tcp,
         false,
         {{"IP", "127.0.0.256"}},
         "!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {"TCP address of three parts",
         M::Tcp,
         false,
         {{"IP", "127.0.1"}},
         "!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {"TCP blank address",
         M::Tcp,
         true,
         {{"IP", ""}},
         "!! [Modbus Write] Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
        {"TCP port 65535", M::Tcp, false, {{"Port", "65535"}}, "passes"},
        {"TCP port 65536",
         M::Tcp,
         false,
         {{"Port", "65536"}},
         "!! [Modbus Read] Port must be between 0 and 65535"},
        {"TCP write port 65536",
         M::Tcp,
         true,
         {{"Port", "65536"}},
         "!! [Modbus Write] Port must be between 0 and 65535"},
        {"TCP Slave ID",
         M::Tcp,
         false,
         {{"Slave", "248"}},
         "!! [Modbus Read] Slave ID must be between 1 and 247"},
        {"TCP registers",
         M::Tcp,
         true,
         {{"NPoint", "124"}},
         "!! [Modbus Write] NPoint must be between 1 and 123"},
        {"TCP bytes",
         M::Tcp,
         false,
         {{"Position", "1499"}},
         "!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
        // Cells only a file fills: the image holds a 16-bit index and a scaling code.
        {"topic index 65535, scaling in lower case",
         M::Serial,
         false,
         {{"Index_Topic", "65535"}, {"Scaling", "x 0.008"}},
         "passes"},
        {"topic index 65536",
         M::Serial,
         false,
         {{"Index_Topic", "65536"}},
         "!! [Modbus Read] Index_Topic must be between 0 and 65535"},
        {"topic index none",
         M::Tcp,
         false,
         {{"Index_Topic", "-1"}},
         "!! [Modbus Read] Index_Topic must be between 0 and 65535"},
        {"conversion as the image reads it",
         M::Serial,
         true,
         {{"Float_Conv", "Y"}, {"Signed", "N"}, {"Endian", "little"}},
         "passes"},
        {"endian the image cannot read",
         M::Serial,
         false,
         {{"Endian", "Middle"}},
         "!! [Modbus Read] Endian must be empty, \"BIG\" or \"LITTLE\""},
        {"float conversion flag the image cannot read",
         M::Serial,
         false,
         {{"Float_Conv", "y"}},
         "!! [Modbus Read] Float_Conv must be empty, \"Y\" or \"N\""},
        {"sign flag the image cannot read",
         M::Tcp,
         true,
         {{"Signed", "Yes"}},
         "!! [Modbus Write] Signed must be empty, \"Y\" or \"N\""},
        {"unknown scaling",
         M::Serial,
         true,
         {{"Scaling", ":10"}},
         "!! [Modbus Write] Scaling must be empty or one of \": 10\", \": 100\", \": 1000\", \": 10000\", "
         "\"X 10\", \"X 100\", \"X 1000\", \"X 10000\", \": 256\", \"X 256\", \": 0.08\", \"X 0.08\", "
         "\": 0.008\", \"X 0.008\""},
    };
    // SCOPED_TRACE adds the case name to any failure inside this iteration.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AccessTables t(c.master);
        // Row 1 always holds a valid request, so every failure must name row 2. This also shows
        // that a good row before it changes nothing.
        grid::Grid &g = c.write ? t.write : t.read;
        // The column set must match the chosen table and master. The read and write tables, and
        // the Serial and TCP masters, each have their own layout.
        AccessColumns cols = c.write ? writeColumns(c.master) : readColumns(c.master);
        fill(g, cols, 1, validRow(c.write, {}));
        fill(g, cols, 2, validRow(c.write, c.changes));
        // A failing check is shown as "Error row" plus the row number, followed directly by the
        // table's message.
        std::string expected = c.expected == "passes" ? c.expected : "Error row 2" + c.expected;
        EXPECT_EQ(render(Controllo_dati(t)), expected);
    }
}

// Read rows 3 and 4 and write row 1 are all wrong here. The assertions show which error is
// reported first as the bad rows are removed one at a time.
TEST(ModbusChecks, ReadRowsFirstAndABlankSlaveIdEndsTheList) {
    AccessTables t(Master::Serial);
    AccessColumns rc = readColumns(Master::Serial), wc = writeColumns(Master::Serial);
    fill(t.read, rc, 1, validRow(false, {}));
    fill(t.read, rc, 2, validRow(false, {}));
    fill(t.read, rc, 3, validRow(false, {{"Slave", " "}}));
    fill(t.read, rc, 4, validRow(false, {{"Slave", "999"}}));
    fill(t.write, wc, 1, validRow(true, {{"Slave", "0"}}));
    // The rows after the first blank Slave ID would not be kept: refused, not dropped unseen.
    EXPECT_EQ(render(Controllo_dati(t)),
              "Error row 3!! [Modbus Read] This row has no Slave ID: the table keeps its rows only up to "
              "the first empty Slave ID. Fill that row or delete it.");
    // With row 3 now fully empty, row 4 is refused for where it stands, not for its Slave ID of
    // 999.
    t.read.blankRow(3);
    EXPECT_EQ(render(Controllo_dati(t)),
              "Error row 4!! [Modbus Read] This row comes after the empty Slave ID of row 3: the table keeps "
              "its rows only up to the first empty Slave ID. Fill that row or delete it.");
    // Row 3 is refilled and then both rows are emptied again, leaving row 3 holding only Enable
    // "Y". The next assertion shows that such a row is not reported as missing its Slave ID.
    fill(t.read, rc, 3, validRow(false, {{"Slave", " "}}));
    t.read.blankRow(4);
    t.read.blankRow(3);
    t.read.setCell(3, rc.enable, "Y");
    EXPECT_EQ(render(Controllo_dati(t)), "Error row 1!! [Modbus Write] Slave ID must be between 1 and 247");
    // Both tables now hold an error. The read row is reported, so the read table is checked before
    // the write table.
    fill(t.read, rc, 2, validRow(false, {{"Address", "-1"}}));
    EXPECT_EQ(render(Controllo_dati(t)), "Error row 2!! [Modbus Read] Address must be between 0 and 65535");

    // All remaining rows are valid except row 4 after the empty Slave ID. This part checks what
    // the writer keeps rather than what the check accepts.
    fill(t.read, rc, 2, validRow(false, {}));
    fill(t.write, wc, 1, validRow(true, {}));
    fill(t.read, rc, 4, validRow(false, {{"Slave", "999"}}));
    std::string xml = accessXml(t, 4);
    std::size_t rows = 0;
    // The count starts each search one character past the last match. For the 2 read rows and 1
    // write row this gives 3.
    for (std::size_t at = xml.find("<row"); at != std::string::npos; at = xml.find("<row", at + 1))
        ++rows;
    EXPECT_EQ(rows, 3u) << xml; // read rows 3 and 4 are not written
    EXPECT_EQ(xml.find("999"), std::string::npos);
}

// Each test gets its own temporary folder, named after the test. Anything left from an earlier run
// is removed before the folder is made, and the folder is removed again afterwards.
class ModbusFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velmoran_modbus_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // When VELMORAN_WRITE_GOLDEN is set, the current output overwrites the golden file under
    // VELMORAN_FIXTURES before it is read back. The comparison then passes by construction, so
    // golden files can be regenerated with this variable set.
    static std::string fixture(const std::string &name, const std::string &actual) {
        fs::path file = fs::path(VELMORAN_FIXTURES) / "modbus" / name;
        if (std::getenv("VELMORAN_WRITE_GOLDEN"))
            files::writeFileAtomic(file, actual);
        return files::readFile(file);
    }
    /// Two read requests (a status one with markup in its mnemonic) and one write request.
    static AccessTables sample(Master m) {
        AccessTables t(m);
        AccessColumns rc = readColumns(m), wc = writeColumns(m);
        // The mnemonic contains <, & and quotes, so the golden files also record how the writer
        // escapes them.
        fill(t.read, rc, 1, validRow(false, {{"Mnemonic", "Boiler <1> & \"pump\""}}));
        fill(t.read, rc, 2,
             validRow(false, {{"Enable", "N"},
                              {"Slave", "17"},
                              {"Type", "Coil Status"},
                              {"Address", "100"},
                              {"NPoint", "16"},
                              {"Position", "20"},
                              {"Bit", "3"},
                              {"Swap", "Y"},
                              {"IP", "127.0.0.2"},
                              {"Port", "1502"},
                              {"Mnemonic", "Valves"}}));
        // A write row with Poll 0 passes the check, as in the limits test. Address 40001 is still
        // within 0 to 65535.
        fill(t.write, wc, 1,
             validRow(true, {{"Slave", "5"},
                             {"Address", "40001"},
                             {"NPoint", "2"},
                             {"Poll", "0"},
                             {"OnCMD", "Y"},
                             {"Position", "100"},
                             {"SwapWord", "Y"},
                             {"Mnemonic", "Set points"}}));
        return t;
    }
    fs::path dir;
};

TEST_F(ModbusFiles, WritersMatchTheGoldenFiles) {
    // Each entry gives the master, the number passed to accessXml and the golden file that output
    // must equal.
    for (auto [master, type, name] : {std::tuple{Master::Serial, 4, "ModbusM_SetAccess.xml"},
                                      std::tuple{Master::Tcp, 103, "ModbusTCPM_SetAccess.xml"}}) {
        std::string xml = accessXml(sample(master), type);
        EXPECT_EQ(xml, fixture(name, xml));
    }
    // The version comment follows the model.
    EXPECT_NE(accessXml(sample(Master::Serial), 101).find("<!--SW_VERSION = 1.000-->"), std::string::npos);
    EXPECT_NE(accessXml(sample(Master::Tcp), 6).find("<!--SW_VERSION = 1.000-->"), std::string::npos);
}

// Both masters save the sample and load it into fresh tables. The result must match in the XML it
// writes again and cell by cell in the three rows the sample uses.
TEST_F(ModbusFiles, ReadBackGivesTheSameTables) {
    for (Master m : {Master::Serial, Master::Tcp}) {
        AccessTables t = sample(m);
        saveAccessTables(dir / "f.xml", t, 4);
        AccessTables back(m);
        loadAccessTables(dir / "f.xml", back);
        EXPECT_EQ(accessXml(back, 4), accessXml(t, 4));
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(back.read.rowData(r), t.read.rowData(r)) << r;
            EXPECT_EQ(back.write.rowData(r), t.write.rowData(r)) << r;
        }
        // The last row, kAccessRows, is not in the file, yet after loading it reads Enable "Y".
        EXPECT_EQ(back.read.cell(kAccessRows, readColumns(m).enable), "Y");
    }
}

// Each expected row string must reappear unchanged in the saved XML. This covers attribute order,
// spelling and the values of the columns that are not shown.
TEST_F(ModbusFiles, StoredTopicAndConversionAreKeptOnSave) {
    // Attributes the editor has no visible column for must survive opening and OK.
    const std::string read =
        "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
        "NPoint=\"2\" PollTime=\"5\" MaxError=\"0\" Position=\"0\" Bit=\"\" Swap=\"N\" "
        "SwapWord=\"N\" Float_Conv=\"Y\" Endian=\"LITTLE\" Signed=\"Y\" Scaling=\"X 100\" "
        "Index_Topic=\"3\" Mnemonic=\"a\" />";
    const std::string write = "<row Enable=\"Y\" Slave_ID=\"2\" Type=\"Holding Register\" Address=\"0\" "
                              "NPoint=\"1\" PollTime=\"0\" OnChange=\"Y\" OnCMD=\"N\" MaxError=\"0\" "
                              "Position=\"10\" Bit=\"\" Swap=\"N\" SwapWord=\"N\" Float_Conv=\"Y\" "
                              "Scaling=\": 0.08\" Index_Topic=\"4\" Mnemonic=\"b\" />";
    // The temporary ofstream is destroyed at the end of this statement, so the file is flushed and
    // closed before it is loaded.
    std::ofstream(dir / "f.xml") << "<EtherNetIP_to_Modbus><Modbus_Read>" << read
                                 << "</Modbus_Read><Modbus_Write>" << write
                                 << "</Modbus_Write></EtherNetIP_to_Modbus>";
    AccessTables t(Master::Serial);
    loadAccessTables(dir / "f.xml", t);
    EXPECT_EQ(Controllo_dati(t), std::nullopt);
    std::string saved = accessXml(t, 4);
    EXPECT_NE(saved.find(read), std::string::npos) << saved;
    EXPECT_NE(saved.find(write), std::string::npos) << saved;

    // Row operations move them with their row; a row of one table never lands in the other.
    ASSERT_TRUE(t.read.insertRow(1, true));
    EXPECT_EQ(t.read.cell(2, readColumns(Master::Serial).scaling), "X 100");
    // Copying and pasting happen between the two tables of one master, in both directions. The
    // paste callback returns true, and the paste still reports WrongColumns.
    for (Master m : {Master::Serial, Master::Tcp}) {
        AccessTables both(m);
        grid::RowClipboard clip;
        ASSERT_TRUE(both.read.copyRow(1, clip));
        EXPECT_EQ(both.write.pasteRow(1, clip, true, [] { return true; }),
                  grid::Grid::PasteResult::WrongColumns);
        ASSERT_TRUE(both.write.copyRow(1, clip));
        EXPECT_EQ(both.read.pasteRow(1, clip, true, [] { return true; }),
                  grid::Grid::PasteResult::WrongColumns);
    }
}

TEST_F(ModbusFiles, MissingOptionalAttributesTakeTheirDefaults) {
    // Single-quoted attributes are accepted. The read row lacks Enable, Swap and SwapWord, and the
    // write row lacks OnCMD, so the assertions below read the defaults the loader fills in.
    std::ofstream(dir / "f.xml")
        << "<X><Modbus_Read><row Slave_ID='1' Type='Input Register' Address='0' NPoint='1' "
           "PollTime='5' MaxError='0' Position='0' Bit='' Index_Topic='7' Mnemonic='a'/>"
           "</Modbus_Read><Modbus_Write><row Enable='N' Slave_ID='2' Type='Coil Status' "
           "Address='0' NPoint='1' PollTime='0' OnChange='Y' MaxError='0' Position='0' "
           "Bit='0' Mnemonic='b'/></Modbus_Write></X>";
    AccessTables t(Master::Serial);
    // The topic list has two entries, so a stored Index_Topic of 7 names none of them.
    loadAccessTables(dir / "f.xml", t, {"t0", "t1"});
    AccessColumns rc = readColumns(Master::Serial), wc = writeColumns(Master::Serial);
    EXPECT_EQ(t.read.cell(1, rc.enable), "Y");
    EXPECT_EQ(t.read.cell(1, rc.swap), "N");
    EXPECT_EQ(t.read.cell(1, rc.swapWord), "N");
    EXPECT_EQ(t.read.cell(1, rc.topic), ""); // index 7 is not in the list
    EXPECT_EQ(t.write.cell(1, wc.enable), "N");
    EXPECT_EQ(t.write.cell(1, wc.onCmd), "N");
    // The defaults filled in by the loader pass the check.
    EXPECT_EQ(Controllo_dati(t), std::nullopt);
}

TEST_F(ModbusFiles, FilesTheEditorCannotHoldAreRefused) {
    const char *bad[] = {
        "<X><Modbus_Read/></X>",                                                // no write table
        "<X><Modbus_Read><row Slave_ID='1'/></Modbus_Read><Modbus_Write/></X>", // row without Type
        "<X><Modbus_Read><row",                                                 // not well-formed
    };
    // Each bad file must throw FileError and leave row 1 of the read table untouched. A failed
    // load does not put half its data into the tables.
    for (const char *xml : bad) {
        std::ofstream(dir / "f.xml") << xml;
        AccessTables t(Master::Serial);
        EXPECT_THROW(loadAccessTables(dir / "f.xml", t), files::FileError) << xml;
        EXPECT_EQ(t.read.cell(1, readColumns(Master::Serial).slaveId), "");
    }
    // More rows than a table holds would be lost by the next save.
    std::string many = "<X><Modbus_Read/><Modbus_Write>";
    // The loop runs kAccessRows + 1 times, which is one row more than the write table holds.
    for (int i = 0; i <= kAccessRows; ++i)
        many += "<row Slave_ID='1' Type='Coil Status' Address='0' NPoint='1' PollTime='0' OnChange='Y' "
                "MaxError='0' "
                "Position='0' Bit='0' Mnemonic=''/>";
    std::ofstream(dir / "f.xml") << many << "</Modbus_Write></X>";
    AccessTables t(Master::Serial);
    EXPECT_THROW(loadAccessTables(dir / "f.xml", t), files::FileError);
}

// A stored index is kept only while the list entry at that index still has the same text.
// Otherwise the first matching entry wins, and no match gives -1. Turning an index back into text
// gives "" for -1 and for an index past the end, here 3 in a list of three.
TEST(ModbusTopics, IndexAndTextTranslate) {
    const std::vector<std::string> topics = {"a", "b", "a"};
    EXPECT_EQ(Get_Index_From_Topic(topics, "a", 2), 2); // the stored index still names it
    EXPECT_EQ(Get_Index_From_Topic(topics, "a", 1), 0); // it does not: the first match
    EXPECT_EQ(Get_Index_From_Topic(topics, "b"), 1);
    EXPECT_EQ(Get_Index_From_Topic(topics, "c", 0), -1);
    EXPECT_EQ(Get_Topic_From_Index(topics, 1), "b");
    EXPECT_EQ(Get_Topic_From_Index(topics, -1), "");
    EXPECT_EQ(Get_Topic_From_Index(topics, 3), "");
}

} // namespace
} // namespace velmoran::modbus
