// Tables to and from CSV: every table's round trip over a project file,
// quoting under each separator, headers in any of their three names, and
// refused imports that name the line and column and change nothing.

#include "core/bacnet/slave.hpp"
#include "core/common/files.hpp"
#include "core/ftp/ftp_client.hpp"
#include "core/http/client.hpp"
#include "core/mbus/network.hpp"
#include "core/mqtt/bridges.hpp"
#include "core/mqtt/bridges_tables.hpp"
#include "core/mqtt/broker.hpp"
#include "core/profinet/network.hpp"
#include "core/project/record_rows.hpp"
#include "core/project/tables.hpp"
#include "core/shell/language.hpp"

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

namespace velmoran::project {
namespace {

namespace fs = std::filesystem;
using shell::Document;

// VELMORAN_FIXTURES is a macro supplied at build time; fixture names are relative to it.
fs::path fixture(const std::string &name) {
    return fs::path(VELMORAN_FIXTURES) / name;
}

// Serves as the TextOf passed to exports and imports, giving captions and messages in the built-in
// language.
std::string english(int i) {
    return shell::LanguageTable::builtin(i);
}

/// A project folder holding the PROFINET network fixture and its devices' description, for the test run.
class ProfinetProject {
public:
    // The GSDML copy goes in a GSDML subfolder beside the network file, which is where the network
    // looks for its devices' descriptions. Overwriting covers a folder left by an earlier run with
    // the same process id.
    ProfinetProject()
        : dir(fs::temp_directory_path() / ("velmoran_tables_pn_" + std::to_string(::getpid()))) {
        fs::create_directories(dir / "GSDML");
        fs::copy_file(fixture("profinet_network/PROFINET_Master_Network.golden.xml"),
                      dir / "PROFINET_Master_Network.xml", fs::copy_options::overwrite_existing);
        fs::copy_file(fixture("profinet_network") / kPlacement, dir / "GSDML" / kPlacement,
                      fs::copy_options::overwrite_existing);
    }
    // The error_code form keeps the destructor from throwing.
    ~ProfinetProject() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A function-local static, built on first use and shared by every test. It is destroyed, and
    // its folder removed, at program exit.
    static const ProfinetProject &get() {
        static const ProfinetProject p;
        return p;
    }
    static constexpr const char *kPlacement = "GSDML-V2.4-Trevik-Placement-20240101.xml";
    fs::path dir;
};

/// A file of each document with rows in every exchanged table, and a product type that has it.
struct Source {
    fs::path file;
    int productType;
};
// Each document is paired with a fixture that fills every one of its exchanged tables and with a
// product type that has the document. Building the map calls ProfinetProject::get(), so the first
// call to sources() also creates that folder.
const std::map<Document, Source> &sources() {
    static const std::map<Document, Source> s = {
        {Document::MqttBroker, {fixture("image23/project/MQTTBroker.xml"), 23}},
        {Document::MqttSetTopic, {fixture("image23/project/MQTT_Set_Topic.xml"), 23}},
        {Document::MqttBridges, {fixture("image23/project/MQTT_Bridges.xml"), 23}},
        {Document::HttpRestClient, {fixture("http/client_golden.xml"), 222}},
        {Document::FtpClient, {fixture("ftp/ftp_golden.xml"), 400}},
        {Document::ModbusMasterAccess, {fixture("modbus/ModbusM_SetAccess.xml"), 1}},
        {Document::ModbusTcpMasterAccess, {fixture("modbus/ModbusTCPM_SetAccess.xml"), 23}},
        {Document::BacnetSlave, {fixture("bacnet/BACnet_Slave.xml"), 9}},
        {Document::HttpRestServer, {fixture("http/server_golden.xml"), 103}},
        {Document::MBus, {fixture("mbus_network/editor.xml"), 400}},
        {Document::ProfinetMasterNetwork, {ProfinetProject::get().dir / "PROFINET_Master_Network.xml", 27}},
    };
    return s;
}

// Map::at throws for a document without an entry, so every exchange table's document needs one
// here.
std::unique_ptr<DocumentModel> load(const ExchangeTable &t) {
    const Source &s = sources().at(t.document);
    return documentType(t.document)->load(s.file, s.productType);
}

// Serialises a model to bytes so two states can be compared. The temp path depends only on the
// process id, so calls must not overlap.
std::string written(const DocumentModel &m) {
    fs::path f = fs::temp_directory_path() / ("velmoran_tables_" + std::to_string(::getpid()) + ".xml");
    m.write(f);
    std::string text = files::readFile(f);
    fs::remove(f);
    return text;
}

/// An import refused with its line, column and reason.
struct TableRefusal {
    const char *table;
    std::string csv;
    int line;
    std::string column, reason;
};

/// Each case's import into model is refused as the case says, and the file stays as it was.
void expectRefused(DocumentModel &model, int productType, const std::vector<TableRefusal> &cases) {
    // One snapshot serves every case: each refused import must leave the model as it was, so a
    // case that changed it would also fail every later one.
    std::string before = written(model);
    for (const TableRefusal &c : cases) {
        SCOPED_TRACE(c.csv);
        auto refused = importTable(*exchangeTable(c.table), model, productType, c.csv, english);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->line, c.line);
        EXPECT_EQ(refused->column, c.column);
        EXPECT_NE(refused->message.find(c.reason), std::string::npos) << refused->message;
        EXPECT_EQ(written(model), before);
    }
}

// For every table and each of the three separators, the table is exported and then imported back
// into the same model. The document's written bytes must not move.
TEST(Tables, EveryTableRoundTripsThroughCsvUnderEverySeparator) {
    for (const ExchangeTable &t : exchangeTables()) {
        SCOPED_TRACE(std::string(t.name));
        auto model = load(t);
        std::string before = written(*model);
        // Guards against an empty table, for which the round trip would prove nothing.
        ASSERT_GT(exchange::storedRows(tableRows(t, *model), t.layout), 0)
            << "the fixture leaves the table empty";
        for (char separator : {',', ';', '\t'}) {
            std::string csv = exportTable(t, *model, english, separator);
            auto refused = importTable(t, *model, sources().at(t.document).productType, csv, english);
            EXPECT_FALSE(refused) << refused->text();
            // Later separators would only repeat the same refusal.
            if (refused)
                break; // on to the next table
            EXPECT_EQ(written(*model), before);
        }
    }
}

// What the product writes, it accepts: a table imported from CSV and saved
// by its editor's writer reads back into a document that passes the check.
TEST(Tables, WhatAnImportAndTheEditorsWriterWritePassesTheCheck) {
    const std::string name = "velmoran_tables_check_" + std::to_string(::getpid()) + ".xml";
    for (const ExchangeTable &t : exchangeTables()) {
        SCOPED_TRACE(std::string(t.name));
        // The PROFINET network reads its devices' descriptions beside it.
        const fs::path file = (t.document == Document::ProfinetMasterNetwork ? ProfinetProject::get().dir
                                                                             : fs::temp_directory_path()) /
                              name;
        const int productType = sources().at(t.document).productType;
        auto model = load(t);
        // Uses the default separator, since this test is about the check rather than the CSV
        // format.
        const std::string csv = exportTable(t, *model, english);
        auto refused = importTable(t, *model, productType, csv, english);
        ASSERT_FALSE(refused) << refused->text();
        // Written and loaded back, so the check runs on what the writer produced, not on the model
        // in memory.
        model->write(file);
        auto back = documentType(t.document)->load(file, productType);
        const CheckResult e = back->validate();
        EXPECT_FALSE(e) << e->render(english);
        fs::remove(file);
    }
}

// The lookup by name must return the very entry iterated. The layout's key column must be one of
// the exchanged columns.
TEST(Tables, NamesAreUniqueAndEveryTableHasItsDocumentAndKey) {
    std::set<std::string_view> names;
    for (const ExchangeTable &t : exchangeTables()) {
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        EXPECT_EQ(exchangeTable(t.name), &t);
        ASSERT_NE(documentType(t.document), nullptr) << t.name;
        bool keyExchanged = false;
        for (const auto &c : t.layout.columns)
            keyExchanged |= c.column == t.layout.key;
        EXPECT_TRUE(keyExchanged) << t.name;
    }
    // Modbus master access holds two tables; the read one is the fixture here and the write one
    // appears further down.
    EXPECT_EQ(tablesOf(Document::ModbusMasterAccess).size(), 2u);
    // Model 14 has no subscribe table, so tableFor yields nothing.
    EXPECT_FALSE(tableFor(*exchangeTable("mqtt-topics-subscribe"), 14)); // the type without subscribe topics
}

// Members initialise in declaration order: the table, then a default model for type 1, then g, a
// reference into that model's grid. Edits to g are therefore edits to the model. Mnemonic is the
// last exchanged column.
class ModbusRead : public ::testing::Test {
protected:
    const ExchangeTable &table = *exchangeTable("modbus-read");
    std::unique_ptr<DocumentModel> model = documentType(Document::ModbusMasterAccess)->defaults(1);
    grid::Grid &g = table.grid(*model);
    int mnemonic = table.layout.columns.back().column;

    std::optional<exchange::Refusal> import(std::string_view csv, const TextOf &textOf = english) {
        return importTable(table, *model, 1, csv, textOf);
    }
    // Columns 2 to 8 follow the CSV head used below: Slave ID, Type, Address, NPoint, Poll Time,
    // Max Error, Position. Position is twice the row number, so row 3 gets "6" and no two rows
    // share it. Every value set passes the check.
    void setRow(int row, const std::string &slave, const std::string &name) {
        for (auto [column, value] : {std::pair{2, slave},
                                     {3, std::string("Holding Register")},
                                     {4, std::string("0")},
                                     {5, std::string("1")},
                                     {6, std::string("1000")},
                                     {7, std::string("0")},
                                     {8, std::to_string(row * 2)}})
            g.setCell(row, column, value);
        g.setCell(row, mnemonic, name);
    }
};

TEST_F(ModbusRead, CellsHoldingSeparatorsQuotesLineBreaksAndNonAsciiSurvive) {
    // Covers each separator, a doubled quote, CRLF and LF breaks, text outside ASCII and an empty
    // cell.
    const std::vector<std::string> names = {"a,b;c\td",  "say \"hi\"", "two\r\nlines",
                                            "one\nline", "Grüße 温度", ""};
    for (int r = 1; r <= int(names.size()); ++r)
        setRow(r, std::to_string(r), names[std::size_t(r - 1)]);
    grid::Grid expected = g;
    for (char separator : {',', ';', '\t'}) {
        std::string csv = exportTable(table, *model, english, separator);
        // The export opens with the UTF-8 byte order mark, then the first caption, Enable.
        EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF"
                                    "Enable"))
            << csv;
        // The separator is recovered from the text alone, which is what a later import without an
        // explicit separator relies on.
        EXPECT_EQ(exchange::detectSeparator(csv), separator);
        // Emptied first, so only the import can bring the rows back.
        g.clear();
        ASSERT_FALSE(import(csv));
        for (int r = 1; r <= int(names.size()); ++r)
            EXPECT_EQ(g.rowData(r), expected.rowData(r)) << "row " << r << " separator " << int(separator);
    }
}

TEST_F(ModbusRead, HeaderByCurrentCaptionEnglishCaptionOrAttributeInAnyOrder) {
    // Captions of another language, made by prefixing "DE " to each built-in text.
    auto german = [](int i) { return "DE " + english(i); };
    // Empty columns at the end, as spreadsheets write them, hold nothing and are passed over.
    const char *headers[] = {
        "DE Mnemonic;DE Slave ID;DE Type;DE Address;DE NPoint;DE Poll Time;DE Max Error;DE Position;;",
        "Mnemonic;Slave ID;Type;Address;NPoint;Poll Time;Max Error;Position;;",
        "mnemonic;SLAVE_ID;Type;Address;NPoint;PollTime;MaxError;Position;;",
    };
    for (const char *header : headers) {
        SCOPED_TRACE(header);
        g.clear();
        // A row may have more of them than the header.
        ASSERT_FALSE(import(std::string(header) + "\nPump,1;7;Input Register;10;2;500;3;40;;;;\n", german));
        EXPECT_EQ(g.cell(1, mnemonic), "Pump,1");
        EXPECT_EQ(g.cell(1, 2), "7");
        EXPECT_EQ(g.cell(1, 8), "40");
        // Enable is absent from every header, so row 1 keeps the value the cleared grid holds.
        EXPECT_EQ(g.cell(1, 1), "Y") << "a missing column keeps the blank row's cell";
        EXPECT_EQ(g.cell(2, 2), "") << "rows after the file's are blank";
    }
}

TEST_F(ModbusRead, RefusedImportsNameLineAndColumnAndChangeNothing) {
    setRow(1, "1", "kept");
    grid::Grid before = g;
    const std::string head = "Slave ID,Type,Address,NPoint,Poll Time,Max Error,Position,Swap\n";
    const std::string good = "1,Holding Register,0,1,1000,0,0,N\n";
    std::string tooMany = head;
    for (int i = 0; i <= g.rows(); ++i)
        tooMany += good;
    struct Case {
        std::string csv;
        int line;
        std::string column, reason;
    } cases[] = {
        {"Slave ID,Colour\n1,red\n", 1, "Colour", "no such column"},
        {"Slave ID,Slave_ID\n1,1\n", 1, "Slave_ID", "twice"},
        {"Slave ID,,Type\n1,x,Holding Register\n", 2, "", "cell 2 has no column caption"},
        {head + good + "1,Holding Register,0,1,1000,0,0,maybe\n", 3, "Swap", "\"maybe\" is not Y or N"},
        {head + good + "1,Read Everything,0,1,1000,0,0,N\n", 3, "Type", "not one of"},
        {head + good + "1,Holding Register,0,1,1000,0,1500,N\n", 3, "Position", "not one of"},
        {head + good + ",Holding Register,0,1,1000,0,2,N\n", 3, "Slave ID", "empty"},
        {head + good + good + "1,Holding Register,0,1,1000,0,0,N,,extra\n", 4, "", "more cells"},
        {head + "\"unclosed,Holding Register\n", 2, "", "no closing quote"},
        {head + "1,Holding Register,0,1,1000,0,0,N\n\xff\n", 3, "", "not UTF-8"},
        {tooMany, 514, "", "no more than 512 rows"},
        // The editor's own check, on the line of the failing row (blank lines
        // and line breaks inside quotes count as lines), with the column its
        // message names.
        {"Mnemonic," + head + "\"a\nb\"," + good + "\nx,0,Holding Register,0,1,1000,0,0,N\n", 5, "Slave ID",
         "Slave ID must be between 1 and 247"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.csv.substr(0, 200));
        auto refused = import(c.csv);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->line, c.line);
        EXPECT_EQ(refused->column, c.column);
        EXPECT_NE(refused->message.find(c.reason), std::string::npos) << refused->message;
        // Rows 1 and 2 cover both the filled row and the first blank one.
        for (int r = 1; r <= 2; ++r)
            EXPECT_EQ(g.rowData(r), before.rowData(r));
    }
    // Fixes the refusal's text format: line, quoted column, then the reason.
    EXPECT_EQ(exchange::Refusal({3, "Swap", "why"}).text(), "line 3, column \"Swap\": why");

    // A translation whose message does not carry the translated caption still names the column, as shown.
    auto german = [](int i) { return "DE " + english(i); };
    // The check's message is in English and lacks "DE Slave ID", yet the column is still reported
    // by the caption the file used.
    auto refused = import("DE Slave ID,DE Type\n0,Holding Register\n", german);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->column, "DE Slave ID") << refused->message;
}

// Rows 1 to 3 are filled, so row 4 is the first empty one. A row counts as empty when its Slave
// ID, the key, is blank. For instance, a block pasted at row 4 that puts 5, a blank and 6 in Slave
// ID leaves row 5 empty. Row 6 is then refused, with row 5 as the place to fill from. Emptying the
// key of the last row, or of the last two rows, merely shortens the table.
TEST_F(ModbusRead, PastesBelowTheFirstEmptyRowOrThatEmptyARowInTheMiddleAreRefused) {
    for (int r = 1; r <= 3; ++r)
        setRow(r, std::to_string(r), "row " + std::to_string(r));
    const std::string whole = "Y\t4\tHolding Register\t0\t1\t1000\t0\t8\t\tN\tN\tPump\r\n";
    const int slaveId = 2, address = 4;
    struct Case {
        const char *what;
        int row, column;
        std::string block;
        int refusedRow; ///< 0: taken
        int fillFrom = 0;
    } cases[] = {
        {"whole row on the first empty row", 4, 1, whole, 0},
        {"whole rows from the first empty row on", 4, 1, whole + whole, 0},
        {"whole row one below the first empty row", 5, 1, whole, 5, 4},
        {"some columns below the first empty row", 6, address, "10\r\n", 6, 4},
        {"a block reaching past the first empty row with an empty key in it", 4, slaveId, "5\r\n \r\n6\r\n",
         6, 5},
        {"the key of the last row emptied", 3, slaveId, " \r\n", 0},
        {"the keys of the last two rows emptied", 2, slaveId, " \r\n \r\n", 0},
        {"the key of a middle row emptied", 2, slaveId, " \r\n", 3, 2},
        {"the key of the first row emptied", 1, slaveId, "\r\n", 2, 1},
        {"a middle row's key replaced", 2, slaveId, "7\r\n", 0},
    };
    const grid::Grid before = g;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grid::Grid after = before;
        exchange::PasteResult pasted =
            exchange::pasteBlock(after, {c.row, c.column}, exchange::readBlock(c.block));
        ASSERT_FALSE(pasted.refusal) << pasted.refusal->text("row");
        std::optional<std::pair<int, int>> columns;
        // A paste starting past column 1 passes the pasted column range to the check; a whole-row
        // paste passes none.
        if (c.column != 1)
            columns = std::pair(pasted.firstColumn, pasted.lastColumn);
        auto refused = checkRows(table, after, 1, c.row, pasted.lastRow, english, columns);
        if (!c.refusedRow) {
            EXPECT_FALSE(refused) << refused->text("row");
            continue;
        }
        if (!refused) {
            ADD_FAILURE() << "taken";
            continue;
        }
        EXPECT_EQ(refused->text("row"), "row " + std::to_string(c.refusedRow) +
                                            ": rows after the first empty one are not kept; fill the table "
                                            "from row " +
                                            std::to_string(c.fillFrom));
    }
}

// Each setRow call fills one row of a BACnet grid with a valid object whose position is the row
// modulo 1000.
TEST(Tables, AnImportTheWholeDocumentRefusesChangesNeitherTableNorFile) {
    // Read rows that pass on their own, but with the write rows already there
    // are more objects than the device holds.
    auto model = documentType(Document::BacnetSlave)->defaults(9);
    bacnet::SlaveTables &t = records::valueOf<bacnet::SlaveTables>(*model);
    auto setRow = [](grid::Grid &g, int row, const char *type, const std::string &name) {
        for (auto [column, value] : {std::pair{bacnet::kDataType, std::string(type)},
                                     {bacnet::kEngUnit, std::string("95")},
                                     {bacnet::kPosition, std::to_string(row % 1000)},
                                     {bacnet::kStartBit, std::string("0")},
                                     {bacnet::kLength, std::string("1")},
                                     {bacnet::kMnemonic, name}})
            g.setCell(row, column, value);
    };
    setRow(t.read, 1, "Binary Input", "kept");
    // With N rows per table, write rows 1 to N-5 plus read row 1 make N-4 objects. Six imported
    // read rows replace read row 1 and make N+1, one too many, while five make exactly N. Each
    // table's own check passes at every step.
    for (int r = 1; r <= t.rows() - 5; ++r)
        setRow(t.write, r, "Binary Out", "w" + std::to_string(r));
    ASSERT_FALSE(model->validate());
    const grid::Grid read = t.read, write = t.write;
    const std::string file = written(*model);

    auto rowsOf = [](int n) {
        std::string csv = "Data_Type,Eng_Unit,Position,Bit,Mnemonic\n";
        for (int i = 1; i <= n; ++i)
            csv += "Binary Input,95," + std::to_string(i) + ",1,new " + std::to_string(i) + "\n";
        return csv;
    };
    const ExchangeTable &table = *exchangeTable("bacnet-read");
    auto refused = importTable(table, *model, 9, rowsOf(6), english);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(
        refused->text().ends_with("Error!! Too many Requests. Max requests " + std::to_string(t.rows())))
        << refused->text();
    // Rows past the import's reach are compared too, in case a refused import wrote beyond its own
    // rows.
    for (int r = 1; r <= 7; ++r)
        EXPECT_EQ(t.read.rowData(r), read.rowData(r)) << "read row " << r;
    EXPECT_EQ(t.write.rowData(t.rows() - 5), write.rowData(t.rows() - 5));
    EXPECT_TRUE(written(*model) == file) << "the file changed";

    // One object fewer fits.
    ASSERT_FALSE(importTable(table, *model, 9, rowsOf(5), english));
    EXPECT_EQ(t.read.cell(5, bacnet::kMnemonic), "new 5");
    EXPECT_EQ(t.read.cell(6, bacnet::kDataType), "");
}

// A cell starting with =, +, @ or - is exported with a leading apostrophe unless it reads as a
// number ("-5", "+1.5e3"). A text that already starts with an apostrophe followed by a formula
// character gets a second apostrophe, so removing one on import returns it exactly. "'plain" has
// no formula character after it and is written as it is.
TEST_F(ModbusRead, FormulaCellsAreGuardedForSpreadsheetsAndRoundTripByteForByte) {
    // Mnemonic texts a spreadsheet would run, numbers it would not, and texts that already look guarded.
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+A1", "'+A1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-cmd", "'-cmd"},
        {"-", "'-"},
        {"-5", "-5"},
        {"+1.5e3", "+1.5e3"},
        {"'=x", "''=x"},
        {"'plain", "'plain"},
        {"a=b", "a=b"},
    };
    for (int r = 1; r <= int(cells.size()); ++r)
        setRow(r, std::to_string(r), cells[std::size_t(r - 1)].first);
    grid::Grid expected = g;
    std::string csv = exportTable(table, *model, english);
    for (const auto &[cell, written] : cells)
        EXPECT_NE(csv.find("," + written + "\r\n"), std::string::npos) << written << "\n" << csv;
    g.clear();
    ASSERT_FALSE(import(csv));
    for (int r = 1; r <= int(cells.size()); ++r)
        EXPECT_EQ(g.rowData(r), expected.rowData(r)) << "row " << r;
    // Exporting again after the import yields the same bytes.
    EXPECT_EQ(exportTable(table, *model, english), csv);
    // A spreadsheet saves the guarded cell without its guard: the text comes back the same.
    EXPECT_EQ(exchange::unguardFormula("=x"), "=x");
    EXPECT_EQ(exchange::unguardFormula("'=x"), "=x");
    EXPECT_EQ(exchange::unguardFormula("'-5"), "'-5");
}

TEST_F(ModbusRead, AHeaderLineNamingNoColumnIsRefusedOnLineOne) {
    setRow(1, "1", "kept");
    grid::Grid before = g;
    for (std::string csv :
         {std::string(",,,\n1,Holding Register,0,1\n"), std::string("\n1,Holding Register\n"),
          std::string("\0\0\0\n1,2\n", 7), std::string(";;\r\n"), std::string()}) {
        auto refused = import(csv);
        ASSERT_TRUE(refused) << csv;
        EXPECT_EQ(refused->line, 1);
        EXPECT_EQ(g.rowData(1), before.rowData(1));
    }
}

TEST_F(ModbusRead, MessagesNameTheChoicesTheBlankTheSeparatorAndTheOtherTable) {
    struct Case {
        std::string csv, text;
    } cases[] = {
        {"Slave ID,Swap\n1,maybe\n", "line 2, column \"Swap\": \"maybe\" is not Y or N"},
        {"Enable,Slave ID,Type\nY,1,Holding Register\n", ""},
        {"Slave ID;Type;Address;NPoint;Poll Time;Max Error;Position\n", ""},
        // Numbers are read trimmed; a choice is not, and the message shows the blank.
        {"Slave ID,Type,Address,NPoint,Poll Time,Max Error,Position\n5,Holding Register ,0,1,1000,0,0\n",
         "\"Holding Register \" is not one of the column's choices"},
    };
    for (const Case &c : cases) {
        if (c.text.empty())
            continue;
        auto refused = import(c.csv);
        ASSERT_TRUE(refused) << c.csv;
        EXPECT_NE(refused->text().find(c.text), std::string::npos) << refused->text();
        // The import's line replaces the check's own row wording, so only one row number shows.
        EXPECT_EQ(refused->text().find("Error row"), std::string::npos)
            << "one row number: " << refused->text();
    }
    // A file saved with ',' read as ';'.
    auto refused =
        importTable(table, *model, 1, "Enable,Slave ID,Type\nY,1,Holding Register\n", english, ';');
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(),
              "line 1: \"Enable,Slave ID,Type\" is one column: the file seems separated by \",\"");

    // The read table is fine; the write table of the same file is not.
    grid::Grid &write = exchangeTable("modbus-write")->grid(*model);
    write.setCell(1, 2, "900");
    refused = import(
        "Slave ID,Type,Address,NPoint,Poll Time,Max Error,Position\n1,Holding Register,0,1,1000,0,0\n");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->line, 0);
    EXPECT_EQ(refused->message.rfind("another table of ModbusM_SetAccess.xml is refused: ", 0), 0u)
        << refused->message;
}

// The preview compares the file with the table row by row and flags texts that look altered by a
// spreadsheet. Row 1's "0001" becoming "1" is flagged for lost leading zeros, row 2's "#NAME?" for
// a spreadsheet error, and row 3 is missing from the file, so it is listed as removed.
TEST_F(ModbusRead, APreviewListsChangedAddedAndRemovedRowsAndFlagsSpreadsheetWork) {
    setRow(1, "1", "0001");
    setRow(2, "2", "Pump");
    setRow(3, "3", "Valve");
    grid::Grid before = g;
    const std::string head = "Slave ID,Type,Address,NPoint,Poll Time,Max Error,Position,Mnemonic\n";
    auto preview = previewImport(table, *model, 1,
                                 head + "1,Holding Register,0,1,1000,0,2,1\n"
                                        "2,Holding Register,0,1,1000,0,4,#NAME?\n",
                                 english);
    ASSERT_FALSE(preview.refusal);
    std::vector<std::string> texts;
    for (const auto &c : preview.changes)
        texts.push_back(c.text());
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0],
              "row 1, column \"Mnemonic\": \"0001\" -> \"1\"  [check: its leading zeros are gone, as "
              "spreadsheets drop them]");
    EXPECT_EQ(
        texts[1].rfind("row 2, column \"Mnemonic\": \"Pump\" -> \"#NAME?\"  [check: a spreadsheet's", 0), 0u)
        << texts[1];
    EXPECT_EQ(texts[2].rfind("row 3 removed: Enable \"Y\", Slave ID \"3\"", 0), 0u) << texts[2];
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(g.rowData(r), before.rowData(r)) << "the preview changes nothing";

    // The file repeats rows 1 to 3 as they stand and adds row 4. That gives a single change,
    // Added, flagged for a number in scientific notation.
    preview = previewImport(
        table, *model, 1,
        head + "1,Holding Register,0,1,1000,0,2,0001\n2,Holding Register,0,1,1000,0,4,Pump\n3,Holding "
               "Register,0,1,1000,0,6,Valve\n4,Holding Register,0,1,1000,0,8,1.23E+17\n",
        english);
    ASSERT_EQ(preview.changes.size(), 1u);
    EXPECT_EQ(preview.changes[0].what, exchange::Change::What::Added);
    EXPECT_NE(preview.changes[0].suspect.find("scientific notation"), std::string::npos);

    // A file holding only the header gives one summary line plus one removal for each of the 3
    // rows: 4 changes.
    preview = previewImport(table, *model, 1, head, english);
    ASSERT_EQ(preview.changes.size(), 4u);
    EXPECT_EQ(preview.changes[0].text(), "the file holds no rows: the table's 3 rows are removed");

    // The table's own export previews as no change at all.
    preview = previewImport(table, *model, 1, exportTable(table, *model, english), english);
    EXPECT_TRUE(preview.changes.empty());
    // A refused file lists no changes.
    EXPECT_FALSE(previewImport(table, *model, 1, "Colour\nred\n", english).changes.size());
}

TEST_F(ModbusRead, RowsAfterAnEmptyRowAreFoundWithTheRowToFillFrom) {
    // A table with no rows has no gap.
    EXPECT_FALSE(rowsAfterGap(table, g));
    // Only row 3 is filled, so rows 1 and 2 form the gap and filling must start at row 1.
    setRow(3, "3", "lonely");
    auto refused = rowsAfterGap(table, g);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text("row"),
              "row 3: rows after the first empty one are not kept; fill the table from row 1");
    setRow(1, "1", "a");
    setRow(2, "2", "b");
    EXPECT_FALSE(rowsAfterGap(table, g));
}

// Users refers into the loaded model, so each import shows up in it directly.
class BrokerTables : public ::testing::Test {
protected:
    std::unique_ptr<DocumentModel> model =
        documentType(Document::MqttBroker)->load(fixture("image23/project/MQTTBroker.xml"), 23);
    const mqtt::BrokerUsers &users = static_cast<TypedModel<mqtt::BrokerUsers> &>(*model).value;

    std::optional<exchange::Refusal> import(const char *name, std::string_view csv) {
        return importTable(*exchangeTable(name), *model, 23, csv, english);
    }
};

// The fixture holds the nameless user at index 0, scada at 1 and viewer at 2. After the import,
// the nameless user stays first though the file leaves it out. Viewer moves to index 1 with its
// rights, and guest is added at 2.
TEST_F(BrokerTables, UsersKeepTheRightsOfTheirNameAndRightsGroupUnderTheUserTheyName) {
    std::vector<mqtt::TTopic> anonymous = users.user(0).TopicList, viewer = users.user(2).TopicList;
    ASSERT_FALSE(import("mqtt-users", "User,Password,Enable\nviewer,new,N\nguest,g,Y\n"));
    ASSERT_EQ(users.count(), 3);
    EXPECT_EQ(users.user(0).TopicList, anonymous);
    EXPECT_EQ(users.user(1).fUserName, "viewer");
    EXPECT_EQ(users.user(1).fPassword, "new");
    EXPECT_FALSE(users.user(1).fEnable);
    EXPECT_EQ(users.user(1).TopicList, viewer) << "a user kept by name keeps its rights";
    EXPECT_TRUE(users.user(2).TopicList.empty()) << "scada's rights left with scada";

    // Rows of several users interleaved; an empty User cell is the anonymous user.
    ASSERT_FALSE(
        import("mqtt-user-rights", "User,Topic,Access Type\nguest,a/#,Read\n,b/#,Write\nguest,c/#,Deny\n"));
    EXPECT_EQ(users.user(0).TopicList.size(), 1u);
    ASSERT_EQ(users.user(2).TopicList.size(), 2u);
    EXPECT_EQ(users.user(2).TopicList[1].fTopic, "c/#");
    EXPECT_TRUE(users.user(2).TopicList[1].fEnable) << "a missing Enable column leaves rights enabled";
    EXPECT_TRUE(users.user(1).TopicList.empty());
}

TEST_F(BrokerTables, RefusedImportsNameLineAndColumnAndChangeNothing) {
    // Duplicate or empty user fields and unknown users are refused by the import. The bad topic is
    // refused by the broker check, reported on the row's line.
    expectRefused(
        *model, 23,
        {
            {"mqtt-users", "User,Password\na,1\nb,2\na,3\n", 4, "User", "already present"},
            {"mqtt-users", "User,Password\na,1\nb, \n", 3, "Password", "cannot be empty"},
            {"mqtt-user-rights", "User,Topic\nscada,x\nnobody,y\n", 3, "User", "there is no user \"nobody\""},
            {"mqtt-user-rights", "User,Topic,Access Type\nscada,x,Read\nviewer,$open,Read\n", 3, "Topic",
             "Error in Topic"},
        });
}

// Nodes refers into the model loaded from the fixture for type 400.
class MBusTables : public ::testing::Test {
protected:
    std::unique_ptr<DocumentModel> model =
        documentType(Document::MBus)->load(fixture("mbus_network/editor.xml"), 400);
    const mbus::NodeList &nodes = static_cast<TypedModel<mbus::NodeList> &>(*model).value;

    std::optional<exchange::Refusal> import(const char *name, std::string_view csv) {
        return importTable(*exchangeTable(name), *model, 400, csv, english);
    }
};

// Rows match existing nodes by their primary ID. Node 5 moves to index 1 with its 3 variables,
// while the new node 7 starts with none.
TEST_F(MBusTables, NodesKeepTheVariablesOfTheirIdAndVariablesGoToTheNodeTheyName) {
    // Node 5 stays (described anew), the secondary node goes, node 7 is new.
    ASSERT_FALSE(import("mbus-nodes", "Primary ID Node,Description,Cut after\n7,New,3\n5,Water,250\n"));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_TRUE(nodes[0].Var_List.empty());
    EXPECT_EQ(nodes[0].Cut_After, 2);
    EXPECT_EQ(nodes[1].Description, "Water");
    EXPECT_EQ(nodes[1].Var_List.size(), 3u);

    // Secondary 5 beside primary 5: the number is two nodes' ID, so rows name them by position.
    ASSERT_FALSE(import("mbus-nodes", "Primary ID Node,ID Node Type,Secondary ID Node\n"
                                      "1,Secondary Address,5\n5,0,1\n"));
    EXPECT_TRUE(nodes[0].Var_List.empty()) << "a secondary address is not the primary one of the same number";
    EXPECT_EQ(nodes[1].Var_List.size(), 3u);
    const ExchangeTable &variables = *exchangeTable("mbus-variables");
    ASSERT_FALSE(import("mbus-variables", "ID Node,Description,Size,Type of Data\n"
                                          "#2,a,Variable Length,3\n#1,b,8,VIF is in ascii\n#2,c,#8,0\n"));
    ASSERT_EQ(nodes[1].Var_List.size(), 2u);
    EXPECT_EQ(nodes[1].Var_List[0].Dimension, mbus::kDimensionVariableLength);
    EXPECT_EQ(nodes[1].Var_List[0].Type_Of_Data, 3);
    EXPECT_EQ(nodes[1].Var_List[1].Dimension, 8) << "a code beyond the list, not the size \"8\"";
    EXPECT_EQ(nodes[0].Var_List.at(0).Type_Of_Data, mbus::kTypeAscii);
    std::string csv = exportTable(variables, *model, english);
    // The export writes the same "#" forms, so variables still name their nodes by position on the
    // way back.
    EXPECT_NE(csv.find("\r\n#2,Y,c,Energy (Wh),Instantaneous Value,#8,"), std::string::npos) << csv;
}

// Node row 2 (list index 1) is made a radio node with an address and a key. Key byte 3 holds 300,
// which is outside a byte's range.
TEST_F(MBusTables, RadioFieldsAndKeysSurviveTheRows) {
    mbus::NodeList &list = static_cast<TypedModel<mbus::NodeList> &>(*model).value;
    list[1].MBus_Type = 0;
    list[1].wMBus_Add = "1A2B3C4D";
    list[1].wMBus_En_Key = true;
    for (std::size_t k = 0; k < 16; ++k)
        list[1].wMBus_Key[k] = int64_t(k * 17);
    list[1].wMBus_Key[3] = 300; // kept for the check to refuse
    mbus::NodeList before = list;
    const ExchangeTable &t = *exchangeTable("mbus-nodes");
    grid::Grid rows = tableRows(t, *model);
    // Column 25 carries the whole key as 16 space-separated numbers, with 300 among them.
    EXPECT_EQ(rows.cell(2, 25), "0 17 34 300 68 85 102 119 136 153 170 187 204 221 238 255");
    // Storing the rows back must reproduce the node list exactly, radio fields and out-of-range
    // key included. The range is left to the check.
    ASSERT_FALSE(t.records->store(rows, *model));
    EXPECT_EQ(list, before);
}

TEST_F(MBusTables, RefusedImportsNameLineAndColumnAndChangeNothing) {
    expectRefused(
        *model, 400,
        {
            {"mbus-nodes", "Primary ID Node,Cut after\n5,1\n6,x\n", 3, "Cut after",
             "\"x\" is not a whole number"},
            {"mbus-nodes", "Primary ID Node,Variable List\n5,By Type\n6,Sorted\n", 3, "Variable List",
             "neither an item"},
            // Out of range: stored, then refused by the check.
            {"mbus-nodes", "Primary ID Node\n5\n256\n", 3, "Primary ID Node", "between 0 and 255"},
            {"mbus-nodes", "Primary ID Node\n5\n5\n", 3, "", "ID Node is already used"},
            {"mbus-nodes", "Primary ID Node,wMBus_Key\n5,1 2 3\n", 2, "wMBus_Key", "16 numbers"},
            {"mbus-variables", "ID Node,Description\n5,a\n7,b\n", 3, "ID Node", "there is no node \"7\""},
            {"mbus-variables", "ID Node,Position\n5,1\n5,101\n", 3, "Position", "between 1 and 100"},
        });
}

// The model is loaded from the shared PROFINET project so its devices can read their descriptions
// from its GSDML folder.
class ProfinetTables : public ::testing::Test {
protected:
    std::unique_ptr<DocumentModel> model =
        documentType(Document::ProfinetMasterNetwork)
            ->load(ProfinetProject::get().dir / "PROFINET_Master_Network.xml", 27);
    const profinet::PROFINET_Network &net =
        static_cast<TypedModel<profinet::PROFINET_Network> &>(*model).value;

    std::optional<exchange::Refusal> import(std::string_view csv) {
        return importTable(*exchangeTable("profinet-devices"), *model, 27, csv, english);
    }
    // Lists each slot's selected module FID, or "-" for an empty slot, so a device's modules can
    // be followed as it moves.
    static std::vector<std::string> modules(const profinet::TPROFINET_Device &d) {
        std::vector<std::string> ids;
        for (const auto &slot : d.SlotList)
            ids.push_back(slot.Selected_Module ? slot.Selected_Module->FID : "-");
        return ids;
    }
    static constexpr const char *kFile = ProfinetProject::kPlacement;
};

TEST_F(ProfinetTables, RowsFindTheirDeviceByNameOfStationOrPlaceAndNewRowsAreBuiltFromTheCatalog) {
    auto first = modules(*net.devices[0]), second = modules(*net.devices[1]);
    // The first renamed in place, the second by its name, a new device of DAP 1 named as the catalog names
    // it.
    std::string file = kFile;
    // Row 1's name matches no device, so it takes the device at its own place and renames it.
    // Head-p0 is matched by name. The nameless third row gets a new device, built for DAP 1 and
    // named as the catalog names it.
    ASSERT_FALSE(import("Name of Station,IP Address,Name of GSDML,DeviceAccessPointID,Answer TimeOut\n"
                        "renamed,10.1.2.8," +
                        file + ",DAP 1,5\n" + "head-p0,10.1.2.9," + file + ",,\n" + ",10.1.2.7," + file +
                        ",DAP 1,\n"));
    ASSERT_EQ(net.devices.size(), 3u);
    EXPECT_EQ(net.devices[0]->FNameOfStation, "renamed");
    EXPECT_EQ(net.devices[0]->FAnswerTime, 2);
    EXPECT_EQ(modules(*net.devices[0]), first) << "renamed in place, modules kept";
    EXPECT_EQ(net.devices[1]->FIPAddress, "10.1.2.9");
    EXPECT_TRUE(net.devices[1]->FResetDataOnFail) << "a column not in the file keeps the device's value";
    EXPECT_EQ(net.devices[2]->FDeviceAccessPointID, "DAP 1");
    EXPECT_FALSE(net.devices[2]->FNameOfStation.empty());
    EXPECT_NE(net.devices[2]->FNameOfStation, "renamed");
    EXPECT_EQ(net.devices[2]->FIPAddress, "10.1.2.7");

    // Swapped by name, the new one left out.
    ASSERT_FALSE(import("Name of Station,Name of GSDML,Update Time [ms]\nhead-p0," + file + ",\nrenamed," +
                        file + ",2\n"));
    ASSERT_EQ(net.devices.size(), 2u);
    EXPECT_EQ(modules(*net.devices[0]), second);
    EXPECT_EQ(net.devices[1]->FNameOfStation, "renamed");
    EXPECT_EQ(modules(*net.devices[1]), first);
    // UpdateTimeVal lists the allowed times; FUpdateTime is the index of the chosen one.
    EXPECT_EQ(net.devices[1]->UpdateTimeVal.at(std::size_t(net.devices[1]->FUpdateTime)), "2");
}

TEST_F(ProfinetTables, RefusedImportsNameLineAndColumnAndChangeNothing) {
    std::string f = kFile,
                head = "Name of Station,IP Address,Name of GSDML,DeviceAccessPointID,Update Time [ms]\n",
                keep = "head-1.a,10.1.2.3," + f + ",DAP 1,\nhead-p0,10.1.2.4," + f + ",DAP 2,\n";
    // Head-1.a and head-p0 are the fixture's devices, kept unchanged so only the third row can be
    // refused. The IP case reuses head-1.a's address in that third row.
    expectRefused(*model, 27,
                  {
                      {"profinet-devices", head + keep + "io,10.1.2.5,GSDML-missing.xml,DAP 1,\n", 4,
                       "Name of GSDML", "missing from the project's GSDML folder"},
                      {"profinet-devices", head + keep + "io,10.1.2.5," + f + ",DAP 9,\n", 4,
                       "DeviceAccessPointID", "has no access point \"DAP 9\""},
                      {"profinet-devices", head + keep + "io,10.1.2.5," + f + ",,\n", 4,
                       "DeviceAccessPointID", "needs the ID of its access point"},
                      {"profinet-devices", head + "head-1.a,10.1.2.3," + f + ",DAP 1,7\n", 2,
                       "Update Time [ms]", "\"7\" is not an Update Time"},
                      {"profinet-devices", head + keep + "io,10.1.2.3," + f + ",DAP 1,\n", 4, "IP Address",
                       "have the same IP Address"},
                  });
}

/// The tables of the bridges, HTTP/REST client and FTP client editors: each
/// case imports CSV texts in turn into its document (a blank one or a fixture).
class LinkTables : public ::testing::Test {
protected:
    // Replaced by each open or blank, so a reference from value() is valid only until the next
    // call.
    std::unique_ptr<DocumentModel> model;

    void open(Document d) {
        model = documentType(d)->load(sources().at(d).file, sources().at(d).productType);
    }
    void blank(Document d) { model = documentType(d)->defaults(sources().at(d).productType); }
    std::optional<exchange::Refusal> import(const char *name, std::string_view csv) {
        const ExchangeTable &t = *exchangeTable(name);
        return importTable(t, *model, sources().at(t.document).productType, csv, english);
    }
    template <class Model> const Model &value() const {
        return static_cast<const TypedModel<Model> &>(*model).value;
    }
};

TEST_F(LinkTables, BridgesFillTheBridgesThereAreAndTopicsNameTheirBridgeByNumber) {
    // A blank document has one bridge with no address, which the topic import below cannot yet
    // use.
    blank(Document::MqttBridges);
    const auto &bridges = value<mqtt::BridgeList>();
    // A new project has one bridge, without an address: no bridge yet for topics.
    auto refused = import("mqtt-bridge-topics", "Bridge,Local Topic,Remote Topic\n1,a/,b/\n");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), "line 2, column \"Bridge\": there is no bridge \"1\"");
    refused =
        import("mqtt-bridges", "Address,Port,Version,Remote ID Client\nb1,1883,MQTTV311,gw\nb2,1883,,gw\n");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->line, 3) << "the editor cannot add a bridge, nor can an import";

    ASSERT_FALSE(
        import("mqtt-bridges", "Address,Port,Version,KeepAlive,Remote ID Client\nb1,1883,MQTTV311,0,gw\n"));
    ASSERT_FALSE(import("mqtt-bridge-topics", "Bridge,Local Topic,Remote Topic,Direction\n1,a/,b/,OUT\n"));
    ASSERT_EQ(bridges.count(), 1);
    EXPECT_EQ(bridges.bridge(0).fAddress, "b1");
    ASSERT_EQ(bridges.bridge(0).Topics_List.size(), 1u);
    EXPECT_EQ(bridges.bridge(0).Topics_List[0].fQoS, "QoS0")
        << "a missing column keeps the new topic's value";

    // Fewer rows than bridges: the bridge left over is blank and the file drops it.
    open(Document::MqttBridges);
    // The file has no rows, so every fixture bridge becomes blank. The writer drops blank bridges,
    // leaving no "MQTT_Bridge " element (the space keeps the container's own name from matching).
    ASSERT_FALSE(import("mqtt-bridges", "Address\n"));
    EXPECT_EQ(written(*model).find("MQTT_Bridge "), std::string::npos);
}

TEST_F(LinkTables, RulesKeepTheirPlaceAndWhatTheRowCannotShow) {
    open(Document::HttpRestClient);
    const auto &clients = value<http::HttpRestClient>().Clients_List;
    std::vector<http::THeaderParam> headers = clients[0].Rules_List[0].Headers_List;
    ASSERT_FALSE(headers.empty());
    // Rule 1 named by number, then the rules after 5 as they come; client 2's rules are cleared.
    ASSERT_FALSE(import("http-client-rules",
                        "Client,N,Path,Read/Write,Method,Timeout (s),Template\n1,5,/a,Read,GET,1,x\n"
                        "1,,/b,Read,GET,1,x\n1,1,/c,Write,POST,2,y\n"));
    EXPECT_EQ(clients[0].Rules_List[4].FPath, "/a");
    EXPECT_EQ(clients[0].Rules_List[5].FPath, "/b");
    EXPECT_EQ(clients[0].Rules_List[0].FPath, "/c");
    // The headers, which the rules table does not exchange, stay with rule place 1.
    EXPECT_EQ(clients[0].Rules_List[0].Headers_List, headers) << "headers stay with the rule's place";
    EXPECT_EQ(clients[0].Rules_List[1], http::TRule{}) << "rules not in the file are fresh";
    EXPECT_EQ(clients[1].Rules_List[0], http::TRule{});

    // Servers keep the rules of the server of their row; Enable may be left out.
    open(Document::FtpClient);
    const auto &servers = value<ftp::FtpClient>().Servers_List;
    std::vector<ftp::TRule> rules = servers[0].Rules_List;
    // Servers match by row, so server 1 keeps its rules. The third server is new, enabled by
    // default, given port 22 for SFTP and a full list of blank rules.
    ASSERT_FALSE(import("ftp-servers", "Type,Hostname,Username\nSFTP,a.example,u\nFTP / FTPS,b.example,\n"
                                       "SFTP,c.example,u\n"));
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_TRUE(servers[2].FEnable);
    EXPECT_EQ(servers[2].FPort, "22");
    EXPECT_EQ(servers[0].Rules_List, rules);
    EXPECT_EQ(servers[2].Rules_List, std::vector<ftp::TRule>(ftp::kRulesPerServer));
}

TEST_F(LinkTables, RefusedImportsNameLineAndColumnAndChangeNothing) {
    struct Case {
        Document document;
        const char *table;
        std::string csv;
        std::string text;
    } cases[] = {
        {Document::MqttBridges, "mqtt-bridges", "Address,Port\nb1,70000\n",
         "Port must be between 0 and 65535"},
        {Document::MqttBridges, "mqtt-bridge-topics", "Bridge,Local Topic,QoS\n1,a/,QoS1\n1,b/,QoS3\n",
         "line 3, column \"QoS\": \"QoS3\" is not one of the column's choices"},
        {Document::HttpRestClient, "http-client-rules", "Client,N,Path\n3,1,/a\n",
         "line 2, column \"Client\": there is no client \"3\""},
        {Document::HttpRestClient, "http-client-rules", "Client,N,Path\n1,2,/a\n1,2,/b\n",
         "line 3, column \"N\": client 1 has rule 2 twice"},
        {Document::HttpRestClient, "http-client-rules", "Client,N,Path\n2,513,/a\n",
         "line 2, column \"N\": a client has rules 1 to 512"},
        {Document::HttpRestClient, "http-client-rules",
         "Client,Path,Read/Write,Method,Timeout (s),Template,OnTimer,Time\n1,/a,Read,GET,5,x,Y,100\n"
         "1,/b,Read,GET,5,x,Y,0\n",
         "line 3, column \"Time\": Error in Clietn Row 1 and in Rule Row 2! Time must between 1 and "
         "10000000"},
        {Document::HttpRestClient, "http-client-rules",
         "Client,Path,Method,Timeout (s),Template\n1,/a,GET,1,x\n",
         "line 2, column \"Read/Write\": Error in Clietn Row 1 and in Rule Row 1! Read cannot be empty"},
        {Document::HttpRestClient, "http-clients", "URL,Enable\n,Y\n",
         "line 2, column \"URL\": Client row 1: Error! URL cannot"},
        {Document::FtpClient, "ftp-servers", "Type,Hostname\nSCP,h\n", "line 2, column \"Type\": \"SCP\""},
        {Document::FtpClient, "ftp-rules", "Server,Path,Filename,Template\n1,/in,f.txt,x\n1,/out,,x\n",
         "line 3, column \"Filename\": Error in Server Row 1 and in Rule Row 2! Filename cannot be empty"},
        {Document::FtpClient, "ftp-rules", "Server,Path,Filename,Template,OnTimer,Time\n1,/in,f.txt,x,Y,0\n",
         "line 2, column \"Time\": Error in Server Row 1 and in Rule Row 1! Time must between 1 and "
         "10000000"},
    };
    // Each case opens the fixture afresh, so one case's refusal cannot carry into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.csv);
        open(c.document);
        std::string before = written(*model);
        auto refused = import(c.table, c.csv);
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->text().find(c.text), std::string::npos) << refused->text();
        EXPECT_EQ(written(*model), before);
    }
}

TEST(TableBlocks, TabSeparatedBlocksRoundTripAndPlainSpreadsheetTextReads) {
    std::vector<std::vector<std::string>> cells = {{"1", "a\tb", "x\ny"}, {"2", "say \"hi\"", ""}};
    // Cells holding a tab, a line break or quotes survive the trip through the clipboard form.
    EXPECT_EQ(exchange::readBlock(exchange::writeBlock(cells)), cells);
    // A lone quote inside a cell, as spreadsheets copy it unquoted.
    EXPECT_EQ(exchange::readBlock("5\"\t6\r\n\"7\t8\n"),
              (std::vector<std::vector<std::string>>{{"5\"", "6"}, {"\"7", "8"}}));
}

// A cell is unquoted only when it is quoted the way spreadsheets quote, around content that needs
// it: a tab, a line break or doubled quotes. Otherwise its quotes are kept as text. One line end
// after the last line, plus one empty line after it, is dropped. Further empty lines stay, so
// three CRLFs give a second, empty row.
TEST(TableBlocks, ClipboardCellsKeepTheirQuotesUnlessQuotedAsSpreadsheetsQuote) {
    using Block = std::vector<std::vector<std::string>>;
    struct Case {
        std::string text;
        Block cells;
    } cases[] = {
        {"\"$VALUE$\"\t\"a\"\r\n", {{"\"$VALUE$\"", "\"a\""}}},
        {"\"say \"\"hi\"\"\"\tx\r\n", {{"say \"hi\"", "x"}}},
        {"\"two\nlines\"\t\"a\tb\"\n", {{"two\nlines", "a\tb"}}},
        {"\"half\" quoted\t1\n", {{"\"half\" quoted", "1"}}},
        {"\"\"\t\"unclosed\n", {{"\"\"", "\"unclosed"}}},
        // A line end after the block's last line, and one empty line after it, paste nothing.
        {"new1\n", {{"new1"}}},
        {"new1\n\n", {{"new1"}}},
        {"new1\r\n\r\n\r\n", {{"new1"}, {""}}},
        {"a\t\n", {{"a", ""}}},
        {"\n", {{""}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exchange::readBlock(c.text), c.cells) << c.text;

    Block b = {{"a", "", ""}, {"", ""}, {""}};
    // Empty cells past the given count of rows and columns are dropped, while those within it are
    // kept.
    exchange::trimBlock(b, 1, 1);
    EXPECT_EQ(b, (Block{{"a"}}));
    b = {{"a", ""}, {"", ""}};
    exchange::trimBlock(b, 2, 2);
    EXPECT_EQ(b, (Block{{"a", ""}, {"", ""}})) << "empty cells the user selected are written";
}

TEST(TableBlocks, ABlockFillsTheCellsItsOwnCellsUnlock) {
    // The grid has two rows, and the row rule locks or unlocks certificate cells by the row's TLS
    // setting.
    grid::Grid g = mqtt::bridgesGrid();
    g.setRows(2);
    for (int r = 1; r <= 2; ++r)
        mqtt::updateCertificateCells(g, r);
    std::vector<std::vector<std::string>> block = {{"Y", "N", "ca.pem", "client.pem", "client.key"}};
    grid::Grid without = g;
    // Without the rule, the certificate cells are still locked when the block reaches them, so the
    // paste is refused.
    auto locked = exchange::pasteBlock(without, {1, mqtt::kBridgeTLS}, block);
    ASSERT_TRUE(locked.refusal) << "without the row's rule the certificate cells stay locked";
    // With the rule, it runs again as the block's TLS cell lands, unlocking the cells the rest of
    // the block fills.
    auto pasted = exchange::pasteBlock(g, {1, mqtt::kBridgeTLS}, block, mqtt::updateCertificateCells);
    ASSERT_FALSE(pasted.refusal) << pasted.refusal->text("row");
    EXPECT_EQ(g.cell(1, mqtt::kBridgeCACert), "ca.pem");
    EXPECT_EQ(g.cell(1, mqtt::kBridgePrivateKey), "client.key");
    EXPECT_TRUE(g.editable(1, mqtt::kBridgeCACert));
    // TLS off in the block: its certificate cells are refused again.
    block[0][0] = "N";
    // With TLS turned off in the block, the rule locks the certificate cells again and the paste
    // is refused.
    auto refused = exchange::pasteBlock(g, {2, mqtt::kBridgeTLS}, block, mqtt::updateCertificateCells);
    ASSERT_TRUE(refused.refusal);
    EXPECT_NE(refused.refusal->message.find("cannot be edited"), std::string::npos);
}

} // namespace
} // namespace velmoran::project
