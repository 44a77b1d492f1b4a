/*
 * Tests the GSDML export in three parts: the file name built from product type, user part and
 * date; the XML text, compared byte for byte with hand-checked golden files; and the station name
 * and I/O lengths read from settings. Each test builds its inputs in memory or in its own
 * temporary directory, then runs formatGsdml or writeGsdml. Results are checked as raw text, or
 * parsed with pugixml and reached through the path helpers moduleIoData and accessPoint. Settings
 * tests go through parseParGen and gsdmlInputs, or through readGsdmlInputs on a ParGen.xml written
 * into the temporary directory.
 */
#include "core/profinet/gsdml_export.hpp"

#include "core/common/files.hpp"
#include "core/settings/pargen.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace velmoran::profinet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A fixed date makes every composed name end in 20240305, so names match the golden files whatever
// day the tests run.
constexpr year_month_day kDate{year(2024), March, day(5)};

// Golden files sit in the fixtures directory that the build passes in as VELMORAN_FIXTURES.
const fs::path kGolden = fs::path(VELMORAN_FIXTURES) / "gsdml";

// Creates an empty directory on construction and removes it with all its contents on destruction,
// so each case writes into a place of its own.
struct TempDir {
    TempDir() {
        // The process id keeps parallel test processes apart, and the counter keeps several
        // TempDirs in one process apart; for example, pid 4321 and the third instance give
        // gsdml_test_4321_3.
        path = fs::temp_directory_path() /
               ("gsdml_test_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
    // Shared by all instances and pre-incremented, so the first directory gets suffix 1.
    static inline int n = 0;
};

/// Parses with pugixml, failing the test when the text is not well-formed.
pugi::xml_document parse(const std::string &text) {
    pugi::xml_document doc;
    // Comments are kept as nodes; lookups by element name pass over them.
    pugi::xml_parse_result r =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments);
    // EXPECT rather than ASSERT, so the test goes on after a parse failure; later lookups then hit
    // empty pugixml nodes, whose values read as empty, instead of crashing.
    EXPECT_TRUE(r) << r.description() << " at offset " << r.offset;
    return doc;
}

// Takes the first child at each step, down to the IOData of the first virtual submodule of the
// first module. If any step is missing, the result is an empty node, whose attributes read as
// empty or as the default given to as_int.
pugi::xml_node moduleIoData(const pugi::xml_document &doc) {
    return doc.child("ISO15745Profile")
        .child("ProfileBody")
        .child("ApplicationProcess")
        .child("ModuleList")
        .child("ModuleItem")
        .child("VirtualSubmoduleList")
        .child("VirtualSubmoduleItem")
        .child("IOData");
}

// Reaches the first device access point item, whose attributes and IOConfigData child the tests
// check.
pugi::xml_node accessPoint(const pugi::xml_document &doc) {
    return doc.child("ISO15745Profile")
        .child("ProfileBody")
        .child("ApplicationProcess")
        .child("DeviceAccessPointList")
        .child("DeviceAccessPointItem");
}

// Puts Select_Protocol_Name first only when a protocol is given; for example, ("<X/>", "MQTT
// Broker") gives <Par_Gen><Select_Protocol_Name>MQTT Broker</Select_Protocol_Name><X/></Par_Gen>.
std::string parGenXml(const std::string &elements, std::string_view protocol = {}) {
    std::string p =
        protocol.empty() ? "" : "<Select_Protocol_Name>" + std::string(protocol) + "</Select_Protocol_Name>";
    return "<Par_Gen>" + p + elements + "</Par_Gen>";
}

// The composed name and every byte of the file, per model, against files
// checked by hand.
TEST(GsdmlExport, MatchesGoldenFilePerProductType) {
    // The expected name is also the golden file's name. "_Hall" shows that a leading underscore is
    // not doubled, and the empty user part of type 222 shows a name with no suffix.
    struct Case {
        int type;
        const char *userPart;
        GsdmlInputs inputs;
        const char *golden;
    } cases[] = {
        {23, "Line1", {1438, 1438, "gateway-23"}, "GSDML-V2.31-Trevik-ZR48C23_Line1-20240305.xml"},
        {122, "_Hall", {100, 200, "server.hall-2"}, "GSDML-V2.31-Trevik-ZR48G51_Hall-20240305.xml"},
        {222, "", {0, 1438, "SERIAL"}, "GSDML-V2.31-Trevik-ZR48G50-20240305.xml"},
        {300, "unit 7", {64, 32, "sandbox"}, "GSDML-V2.31-Trevik-ZR48H98_unit 7-20240305.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TempDir dir;
        std::string name = gsdmlFileName(c.type, c.userPart, kDate);
        EXPECT_EQ(name, c.golden);
        // Writes under the composed name and reads back under the golden name, so the name and
        // every byte must both agree.
        writeGsdml(dir.path / name, c.inputs, c.type);
        EXPECT_EQ(files::readFile(dir.path / c.golden), files::readFile(kGolden / c.golden));
    }
}

// Station names with XML special characters and a tab must survive a parse and appear in both DAP
// attributes. The byte counts cross over: the Input data item carries outputBytes and the Output
// item carries inputBytes. The DeviceID must equal the one gsdmlProduct gives for the type.
TEST(GsdmlExport, EveryFileIsWellFormedAndReadsBack) {
    struct Case {
        int type;
        GsdmlInputs inputs;
    } cases[] = {
        {23, {100, 200, "plc-gateway"}},   {122, {1438, 0, "SERIAL"}}, {222, {7, 9, "a&b<c>\"d'e"}},
        {300, {12, 34, "name with\ttab"}}, {4, {1, 2, "x"}}, // other models use the first column
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        std::string text = formatGsdml(c.inputs, c.type);
        auto doc = parse(text);
        pugi::xml_node dap = accessPoint(doc);
        EXPECT_EQ(dap.attribute("ImplementationType").value(), c.inputs.stationName);
        EXPECT_EQ(dap.attribute("DNS_CompatibleName").value(), c.inputs.stationName);
        pugi::xml_node io = moduleIoData(doc);
        // as_int(-1) makes a missing Length fail against any expected length, including 0, rather
        // than read as 0.
        EXPECT_EQ(io.child("Input").child("DataItem").attribute("Length").as_int(-1), c.inputs.outputBytes);
        EXPECT_EQ(io.child("Output").child("DataItem").attribute("Length").as_int(-1), c.inputs.inputBytes);
        EXPECT_EQ(std::string(doc.child("ISO15745Profile")
                                  .child("ProfileBody")
                                  .child("DeviceIdentity")
                                  .attribute("DeviceID")
                                  .value()),
                  gsdmlProduct(c.type).deviceId);
    }
}

TEST(GsdmlExport, StartsWithBomAndDeclarationAndEndsEveryLineWithCrLf) {
    // Default inputs are enough here, because only the framing is checked: a UTF-8 byte-order
    // mark, the declaration, the closing root tag last, and CRLF after every line.
    std::string text = formatGsdml({}, 23);
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"))
        << text.substr(0, 60);
    EXPECT_TRUE(text.ends_with("</ISO15745Profile>\r\n"));
    // Visits every LF and checks the byte before it; ASSERT stops at the first bare LF instead of
    // reporting every line.
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_EQ(text[i - 1], '\r') << "bare LF at offset " << i;
}

// Settings say 100 bytes in, 200 out: the controller's Input is the
// gateway's output, and the reserved sizes do not move.
TEST(GsdmlExport, LengthsFromSettingsAreSwappedAndIoConfigStaysFixed) {
    TempDir dir;
    std::ofstream(dir.path / "ParGen.xml")
        << parGenXml("<PROFINET_NAME_STA>gw</PROFINET_NAME_STA><PROFINET_NB_IN>100</PROFINET_NB_IN>"
                     "<PROFINET_NB_OUT>200</PROFINET_NB_OUT>");
    // Reads the settings file and formats for the same type 23, so this covers the whole path from
    // ParGen.xml to the GSDML text.
    auto doc = parse(formatGsdml(readGsdmlInputs(dir.path / "ParGen.xml", 23), 23));
    pugi::xml_node io = moduleIoData(doc);
    EXPECT_EQ(io.child("Input").child("DataItem").attribute("Length").as_int(), 200);
    EXPECT_EQ(io.child("Output").child("DataItem").attribute("Length").as_int(), 100);
    pugi::xml_node cfg = accessPoint(doc).child("IOConfigData");
    // IOConfigData limits do not follow the settings: 1440 in each direction and 2880, their sum,
    // in total.
    EXPECT_STREQ(cfg.attribute("MaxInputLength").value(), "1440");
    EXPECT_STREQ(cfg.attribute("MaxOutputLength").value(), "1440");
    EXPECT_STREQ(cfg.attribute("MaxDataLength").value(), "2880");
}

// Each case runs parseParGen and then gsdmlInputs. Defaults 1438, 1438 and SERIAL apply field by
// field, to an empty or blank name, a missing element, or a length that is not a whole number.
// Otherwise the name is kept with its spaces and the lengths are taken unclamped. For type 300 the
// values are read only when the selected protocol is PROFINET Slave; with any other protocol all
// three fall back.
TEST(GsdmlExport, InputsFallBackToDefaults) {
    struct Case {
        const char *what;
        int type;
        std::string xml;
        GsdmlInputs expected;
    } cases[] = {
        {"all given",
         23,
         parGenXml("<PROFINET_NAME_STA> st 1 </PROFINET_NAME_STA><PROFINET_NB_IN>5</PROFINET_NB_IN>"
                   "<PROFINET_NB_OUT>6</PROFINET_NB_OUT>"),
         {5, 6, " st 1 "}},
        {"blank station name",
         122,
         parGenXml("<PROFINET_NAME_STA>  \t </PROFINET_NAME_STA>"),
         {1438, 1438, "SERIAL"}},
        {"empty station name", 222, parGenXml("<PROFINET_NAME_STA/>"), {1438, 1438, "SERIAL"}},
        // Not the editor's "devicename1": a missing name means the factory name.
        {"elements missing", 23, parGenXml(""), {1438, 1438, "SERIAL"}},
        {"lengths not numbers",
         23,
         parGenXml("<PROFINET_NB_IN>12a</PROFINET_NB_IN><PROFINET_NB_OUT></PROFINET_NB_OUT>"),
         {1438, 1438, "SERIAL"}},
        {"lengths not range-checked",
         23,
         parGenXml("<PROFINET_NB_IN>5000</PROFINET_NB_IN><PROFINET_NB_OUT>-3</PROFINET_NB_OUT>"),
         {5000, -3, "SERIAL"}},
        {"programmable unit as PROFINET slave",
         300,
         parGenXml("<PROFINET_NAME_STA>pu</PROFINET_NAME_STA><PROFINET_NB_IN>8</PROFINET_NB_IN>",
                   "PROFINET Slave"),
         {8, 1438, "pu"}},
        {"programmable unit with another protocol",
         300,
         parGenXml("<PROFINET_NAME_STA>pu</PROFINET_NAME_STA>", "MQTT Broker"),
         {1438, 1438, "SERIAL"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gsdmlInputs(settings::parseParGen(c.xml, c.type)), c.expected);
    }
    TempDir dir;
    // A missing settings file gives GsdmlInputs{} rather than an error.
    EXPECT_EQ(readGsdmlInputs(dir.path / "ParGen.xml", 23), GsdmlInputs{}) << "no settings file";
}

TEST(GsdmlExport, StationNameIsEscaped) {
    // The literal is split after \x01 so that the hex escape does not also take in the following
    // e.
    std::string text = formatGsdml({1, 2,
                                    "a&b<c\"d\x01"
                                    "e\nf"},
                                   23);
    // Checked on the raw text: &, < and the quote become entities, and the newline becomes &#10;,
    // so attribute-value normalization does not turn it into a space on reading.
    EXPECT_NE(text.find("DNS_CompatibleName=\"a&amp;b&lt;c&quot;de&#10;f\""), std::string::npos);
    auto doc = parse(text);
    // The control character XML cannot carry is left out; the rest survives.
    EXPECT_STREQ(accessPoint(doc).attribute("DNS_CompatibleName").value(), "a&b<c\"de\nf");
}

// A blank user part adds nothing. Otherwise one underscore joins it to the model, unless it
// already begins with one, so "__x" keeps both; spaces inside are kept.
TEST(GsdmlFileName, UserPartForms) {
    struct Case {
        const char *userPart;
        const char *expected;
    } cases[] = {
        {"", "GSDML-V2.31-Trevik-ZR48C23-20240305.xml"},
        {"   ", "GSDML-V2.31-Trevik-ZR48C23-20240305.xml"},
        {"Plant", "GSDML-V2.31-Trevik-ZR48C23_Plant-20240305.xml"},
        {"_Plant", "GSDML-V2.31-Trevik-ZR48C23_Plant-20240305.xml"},
        {" Plant ", "GSDML-V2.31-Trevik-ZR48C23_ Plant -20240305.xml"}, // used as typed
        {"__x", "GSDML-V2.31-Trevik-ZR48C23__x-20240305.xml"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gsdmlFileName(23, c.userPart, kDate), c.expected) << '"' << c.userPart << '"';
    // The date is written as YYYYMMDD from the given year_month_day.
    EXPECT_EQ(gsdmlFileName(300, "", year_month_day{year(2031), December, day(31)}),
              "GSDML-V2.31-Trevik-ZR48H98-20311231.xml");
    // Type 6, which is not among the golden cases, gets the same model part as type 23.
    EXPECT_EQ(gsdmlFileName(6, "", kDate), "GSDML-V2.31-Trevik-ZR48C23-20240305.xml");
}

// Refused user parts give an engaged result whose literal mentions User Part: path separators, a
// drive colon, wildcard and quote characters, angle brackets, pipe, tab and newline. Names such as
// ".." or ones with non-ASCII letters are accepted, since the composed name surrounds them with
// prefix and date.
TEST(GsdmlFileName, UserPartMustStayInsideOneFileName) {
    for (const char *refused :
         {"a/b", "..\\up", "c:x", "a*", "what?", "q\"", "<x>", "a|b", "tab\tx", "nl\n"}) {
        auto r = checkGsdmlUserPart(refused);
        ASSERT_TRUE(r) << refused;
        EXPECT_NE(r->literal.find("User Part"), std::string::npos);
    }
    for (const char *accepted : {"", "Plant A", "_v1.2", "..", "zürich-2", "a_b+c(1)"})
        EXPECT_FALSE(checkGsdmlUserPart(accepted)) << accepted;
}

} // namespace
} // namespace velmoran::profinet
