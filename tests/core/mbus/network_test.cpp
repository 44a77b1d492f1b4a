// The M-Bus network: M_Bus.xml as the editor and the scan window write it
// (byte for byte), the reader's defaults, the checks of the editor, the
// output-buffer budget and the address map.

#include "core/common/files.hpp"
#include "core/mbus/network.hpp"
#include "mbus_test_support.hpp"

#include <pugixml.hpp>

#include <unistd.h>

using namespace velmoran;
using namespace velmoran::mbus;
namespace fs = std::filesystem;

namespace {

// Every golden and legacy file these tests compare with lives in the mbus_network folder under the
// VELMORAN_FIXTURES path.
fs::path fixture(const std::string &name) {
    return fs::path(VELMORAN_FIXTURES) / "mbus_network" / name;
}

// A scratch folder named after the process id. It is emptied on construction and deleted with the
// object. Every instance in one process shares that path, so only one may be alive at a time;
// constructing a second wipes the first one's files.
class TempDir {
public:
    TempDir() {
        dir = fs::temp_directory_path() / ("velmoran_mbusnet_" + std::to_string(::getpid()));
        // Removing first clears anything left under the same name by a run that never reached the
        // destructor, so golden comparisons never see stale files.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    fs::path dir;
};

// Builds a variable with only the three fields most tests vary; every other field keeps the type's
// defaults.
TVariabile var(std::string desc, int dim, bool scale = false) {
    TVariabile v;
    v.Description = std::move(desc);
    v.Dimension = dim;
    v.Scale = scale;
    return v;
}

/// A network with most of what a node and a variable can hold.
NodeList editorNetwork() {
    // The description holds <, >, & and double quotes, so the byte-for-byte golden comparison also
    // covers the writer's XML escaping.
    TNodo a;
    a.Description = "Water <main> & \"cold\"";
    a.Node_ID_Primary = 5;
    a.Node_ID_Secondary = 1;
    a.Send_SNK = true;
    a.Node_State = true;
    a.Ident_Num = true;
    a.Cut_After = 0;
    TVariabile vol = var("Volume", 2, true);
    vol.Type_Of_Data = 2;
    // 4294967295 is the largest storage number the variable check accepts; 4294967296 and -1 get
    // index 3842 (see NodeAndVariableEntry).
    vol.Storage_Number = 4294967295;
    // 0xFFFFF is the highest tariff that passes; 0x100000 gets index 3843.
    vol.Tariff = 0xFFFFF;
    vol.VIFE = 96;
    vol.Post_Operation = 3;
    TVariabile when = var("Date", 1);
    when.Type_Of_Data = kTypeTimePoint;
    when.Function_Field = 2;
    when.TP_Mod_Regs = true;
    when.Enable = false;
    TVariabile text = var("Unit text", kDimensionVariableLength);
    text.Type_Of_Data = kTypeAscii;
    text.VIF_ASCII = "HCA";
    // Length 191 is the largest length the variable check accepts in its dimension-7 case, so the
    // golden file carries an edge value.
    text.Length = 191;
    a.Var_List = {vol, when, text};

    TNodo b;
    b.Enable = false;
    b.Description = "Heat";
    b.Node_ID_Primary = 1;
    b.Node_ID_Secondary = 1234567;
    b.Node_ID_Type = 1;
    b.Reset_App = true;
    b.Reset_App_Code = "80";
    b.BCDtoINT_IN = true;
    b.Swap_Ident = 1;
    b.Var_List_Type = 1;
    // 249 is the top of the 0 to 249 range the network check allows for Cut_After.
    b.Cut_After = 249;
    b.Enable_MS = true;
    // Length 10 at offset 231 ends at 241, the exact limit: the entry check accepts 10 + 231 but
    // refuses 11 + 231 with index 3917.
    b.MSD_Length = 10;
    b.MSD_Offset = 231;
    b.Enable_AN = true;
    TVariabile pos = var("Energy", 3);
    // Position 100 is the highest the variable check accepts; 0 and 101 get index 3845.
    pos.Position = 100;
    pos.BCDtoINT = true;
    pos.SWAP = true;
    pos.ForceInteger32 = true;
    pos.Conv_Float = true;
    pos.Unita = 10;
    b.Var_List = {pos};
    return {a, b};
}

/// Two wired slaves as the decoder gives them: the first with a BCD record,
/// a maximum, a variable-length text, a plain-text unit and an unticked
/// record; the second unticked in the scan tree.
std::vector<TSlave_MBus> wiredSlaves() {
    // The frames are decoded for real rather than built as slaves by hand, so the golden scan
    // files follow whatever fields the decoder fills.
    auto first =
        decodeWiredFrame(mbus_test::longFrame("04 13 10270000 0A 5A 3412 14 2B 10000000 "
                                              "0D 78 03 434241 02 7C 03 564D48 0A00 8C 10 13 78563412"),
                         mbus_test::options());
    auto second = decodeWiredFrame(mbus_test::longFrame("42 6C 1F15 01 FD 17 05"), mbus_test::options());
    // A frame that failed its check would leave a partial slave and make every scan golden differ,
    // so the failure is reported here first.
    EXPECT_TRUE(first.check.ok && second.check.ok);
    // The third record, the maximum, is unticked; the append test shows such a record gets a
    // ModReg attribute but advances no register. at() throws if the decoder yields fewer than
    // three records.
    first.slave.List_Var.at(2).Enable = false;
    // The second slave gets primary and secondary addresses here, so its node in the written file
    // has numbers of its own.
    second.slave.Primary_Addresss = 7;
    second.slave.Secondary_Addresss = "1234567";
    return {first.slave, second.slave};
}

TSlave_wMBus wirelessSlave() {
    // Fields are set directly rather than decoded from a radio telegram; 0x2C2D is the
    // manufacturer code longFrame's header carries as bytes 2D2C, read little-endian.
    TSlave_wMBus s;
    s.ALA_Manufacturer = 0x2C2D;
    s.ALA_Manu_str = "KAM";
    s.ALA_Address = 0x00345678;
    s.ALA_Version = 0x1B;
    s.ALA_DeviceType = 7;
    s.Enable_Key = true;
    // Key bytes 0, 17, 34 and onwards differ at every position, so the golden file pins where each
    // byte lands. The key in the file is why the scan file must lose others' read permission.
    for (std::size_t k = 0; k < s.Key.size(); ++k)
        s.Key[k] = uint8_t(k * 17);
    const auto payload = mbus_test::hex("2F 04 13 10270000 2F 02 FD 17 0100");
    // Decode_Records fills List_Var from the record payload alone, with the wireless option set,
    // so no frame header or checksum is needed.
    Decode_Records(s.List_Var, payload, mbus_test::options(true));
    return s;
}

// Reads a whole file for byte-for-byte comparison with a fixture.
std::string written(const fs::path &file) {
    return files::readFile(file);
}

} // namespace

TEST(MbusNetworkFile, EditorFileIsTheGoldenOneAndReadsBack) {
    TempDir t;
    const NodeList nodes = editorNetwork();
    writeNetwork(nodes, t.dir / "M_Bus.xml");
    // Byte-for-byte equality pins attribute order, escaping, number formatting and the trailing
    // version comment.
    EXPECT_EQ(written(t.dir / "M_Bus.xml"), files::readFile(fixture("editor.xml")));
    // Reading back a list equal to the one written shows every field set in editorNetwork survives
    // the round trip, as far as the node type's equality compares them.
    EXPECT_EQ(readNetwork(t.dir / "M_Bus.xml"), nodes);
    // An empty network still writes the root, self-closed, followed by the version comment.
    EXPECT_EQ(networkXml({}), "<M-Bus_Network />\n<!--SW_VERSION = 1.000-->\n");
}

TEST(MbusNetworkFile, ReaderDefaultsAndTheLegacyIdAttribute) {
    // The five nodes cover the old ID attribute with both addressing types, a bare node,
    // unreadable and out-of-range texts, and a node inside a Group element.
    const NodeList n = readNetwork(fixture("legacy.xml"));
    ASSERT_EQ(n.size(), 5u);
    // ID with primary addressing: the primary number, the secondary becomes 1.
    EXPECT_EQ(n[0].Node_ID_Primary, 12);
    EXPECT_EQ(n[0].Node_ID_Secondary, 1);
    // ID with secondary addressing: the other way round.
    EXPECT_EQ(n[1].Node_ID_Type, 1);
    EXPECT_EQ(n[1].Node_ID_Secondary, 1234567);
    EXPECT_EQ(n[1].Node_ID_Primary, 1);
    // A node with no attributes: enabled, numbers 1, everything else cleared,
    // wired; its bare variable is disabled, at position 1.
    TNodo bare;
    bare.Node_ID_Primary = 1;
    bare.Node_ID_Secondary = 1;
    // With no Cut_After attribute the reader takes kMaxCutAfterFrames - 1.
    bare.Cut_After = kMaxCutAfterFrames - 1; // files older than the attribute read every frame
    TVariabile bareVar;
    bareVar.Enable = false;
    bare.Var_List = {bareVar};
    EXPECT_EQ(n[2], bare);
    // Texts that are no number take the defaults and are kept for the checks,
    // numbers are kept as written (even out of range, for the checks); only
    // "0" disables a node and only "1" enables a variable or sets its flags.
    EXPECT_TRUE(n[3].Enable);
    // 250 lies outside 0 to 249 but is kept as written, so the check below can name the value
    // instead of hiding it behind a default.
    EXPECT_EQ(n[3].Cut_After, 250);
    EXPECT_EQ(n[3].MSD_Length, -1);
    EXPECT_EQ(n[3].Node_ID_Secondary, 1);
    EXPECT_EQ(n[3].Node_ID_Primary, 300);
    EXPECT_FALSE(n[3].wired()) << "MBus_Type is kept whatever the product";
    ASSERT_EQ(n[3].Var_List.size(), 1u);
    EXPECT_FALSE(n[3].Var_List[0].Enable);
    EXPECT_FALSE(n[3].Var_List[0].Scale);
    EXPECT_EQ(n[3].Var_List[0].Position, 1);
    EXPECT_EQ(n[3].Var_List[0].Dimension, 255);
    // A scan file's Group element holds nodes too.
    EXPECT_EQ(n[4].Description, "Grouped");
    // checkNetwork reports one problem at a time, and a text that is no number comes before a
    // range problem, so "abc" is named while Cut_After 250 waits.
    auto e = checkNetwork(n);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->literal, "ID_Secondary \"abc\" is not a whole number");
    NodeList fixed = n;
    // Clearing the node's list of unreadable texts is enough to let the next problem, the
    // Cut_After range, surface.
    fixed[3].unreadable.clear();
    e = checkNetwork(fixed);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->literal, "Cut_After 250 is not between 0 and 249");
}

TEST(MbusNetworkFile, OutOfRangeValuesReachTheChecksWithNodeAndVariable) {
    // index holds the language text number when the message is translated; otherwise it is -1 and
    // literal holds the exact English text.
    struct Case {
        const char *node;     // attributes of the second node
        const char *variable; // attributes of its variable
        int index;            // language text, or -1 for a literal
        const char *text;     // the literal, or the start of the prefix
        const char *prefix;
    };
    const Case cases[] = {
        {R"(ID_Primary="2")", R"(StoNumber="4294967296")", 3842, "",
         "Node 2 (ID 2 - B), variable 1 (VAR - V): "},
        {R"(ID_Primary="2")", R"(StoNumber="-1")", 3842, "", "Node 2 (ID 2 - B), variable 1 (VAR - V): "},
        {R"(ID_Primary="2")", R"(Tariff="-5")", 3843, "", "Node 2 (ID 2 - B), variable 1 (VAR - V): "},
        {R"(ID_Primary="2")", R"(Position="1000")", 3845, "", "Node 2 (ID 2 - B), variable 1 (VAR - V): "},
        {R"(ID_Primary="-1")", "", -1, "ID_Primary -1 is not between 0 and 4294967295",
         "Node 2 (ID -1 - B): "},
        {R"(Node_ID_Type="1" ID_Primary="2" ID_Secondary="5000000000")", "", -1,
         "ID_Secondary 5000000000 is not between 0 and 4294967295", "Node 2 (ID 5000000000 - B): "},
        {R"(ID_Primary="2" Cut_After="299")", "", -1, "Cut_After 299 is not between 0 and 249",
         "Node 2 (ID 2 - B): "},
        {R"(ID_Primary="2" Var_List_Type="2")", "", -1, "Var_List_Type 2 is not between 0 and 1",
         "Node 2 (ID 2 - B): "},
        // Two nodes with one number: both are named.
        {R"(ID_Primary="1")", "", 3909, "", "Node 1 (ID 1 - A): "},
    };
    // The first node is always ID 1 "A" and the second "B" carries the case's attributes, so every
    // prefix names node 2 except in the duplicate case.
    for (const Case &c : cases) {
        const std::string xml = std::string("<M-Bus_Network><Nodo ID_Primary=\"1\" Descrizione=\"A\"/>") +
                                "<Nodo Descrizione=\"B\" " + c.node + "><Variabile Enable=\"1\" Desc=\"V\" " +
                                c.variable + "/></Nodo></M-Bus_Network>";
        const CheckResult e = checkNetwork(readNetworkXml(xml, "M_Bus.xml"));
        ASSERT_TRUE(e) << xml;
        EXPECT_EQ(e->index, c.index) << xml;
        EXPECT_EQ(e->literal, c.text) << xml;
        EXPECT_EQ(e->prefix, c.prefix) << xml;
        // Only the duplicate-number case fills the suffix, which names the other node holding the
        // same number.
        if (c.index == 3909) {
            EXPECT_EQ(e->suffix, " by Node 2 (ID 1 - B)");
        }
    }
}

TEST(MbusNetworkFile, WirelessNodesAreKeptWhereTheProfileHasThem) {
    TempDir t;
    TNodo radio;
    // MBus_Type 0 makes wired() false, so the node is a radio meter with an address, manufacturer
    // and key.
    radio.MBus_Type = 0;
    radio.wMBus_Add = "00345678";
    radio.wMBus_ManID = "2C2D";
    radio.wMBus_En_Key = true;
    // Setting the last byte of the key shows the full key length is written and read back.
    radio.wMBus_Key[15] = 255;
    radio.RSSI = true;
    NodeList nodes = editorNetwork();
    nodes.push_back(radio);
    // The third argument says the product has wireless M-Bus; with it, the radio fields survive
    // the round trip unchanged.
    writeNetwork(nodes, t.dir / "M_Bus.xml", true);
    EXPECT_EQ(readNetwork(t.dir / "M_Bus.xml", true), nodes);
    // The keys are for the device only.
    EXPECT_EQ(fs::status(t.dir / "M_Bus.xml").permissions() & fs::perms::others_read, fs::perms::none);
    // Without wireless M-Bus in the profile the radio meter is still one, and the checks refuse it.
    const NodeList wiredOnly = readNetwork(t.dir / "M_Bus.xml");
    EXPECT_FALSE(wiredOnly.back().wired());
    // Without a second argument the check lets wireless nodes through; only passing false, for a
    // product without wireless M-Bus, refuses them.
    EXPECT_EQ(checkNetwork(wiredOnly), std::nullopt);
    const auto e = checkNetwork(wiredOnly, false);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->literal, "a wireless node, and this product has no wireless M-Bus");
}

TEST(MbusNetworkFile, ImportChecksTheFileFirstAndReplacesAtomically) {
    TempDir t;
    // other.xml is well-formed but has the wrong root, broken.xml is unclosed, and missing.xml
    // does not exist. importProblem returns the reason as text, or nullopt for good.xml alone.
    files::writeFileAtomic(t.dir / "other.xml", "<Par_Gen><IP_1>1</IP_1></Par_Gen>");
    files::writeFileAtomic(t.dir / "broken.xml", "<M-Bus_Network><Nodo>");
    files::writeFileAtomic(t.dir / "good.xml", networkXml(editorNetwork()));
    EXPECT_EQ(importProblem(t.dir / "other.xml"), "its root element is <Par_Gen>, not <M-Bus_Network>");
    EXPECT_TRUE(importProblem(t.dir / "broken.xml").has_value());
    EXPECT_TRUE(importProblem(t.dir / "missing.xml").has_value());
    EXPECT_EQ(importProblem(t.dir / "good.xml"), std::nullopt);
    // The target starts out empty, so the read below can match editorNetwork only if the
    // replacement happened.
    writeNetwork({}, t.dir / "M_Bus.xml");
    replaceNetworkFile(t.dir / "good.xml", t.dir / "M_Bus.xml");
    EXPECT_EQ(readNetwork(t.dir / "M_Bus.xml"), editorNetwork());
}

TEST(MbusScanFiles, ALinkAsTheNetworkFileIsWrittenThroughOnlyInsideTheProject) {
    TempDir t;
    fs::create_directories(t.dir / "project");
    // This file stands for data outside the project that a save must never overwrite.
    files::writeFileAtomic(t.dir / "elsewhere.txt", "precious");
    TSaveConfXML conf;
    conf.File_Name = t.dir / "project" / "M_Bus.xml";
    // A relative link resolves from the link's own folder, so project/M_Bus.xml points one level
    // up, at elsewhere.txt.
    fs::create_symlink("../elsewhere.txt", conf.File_Name);
    try {
        // The save must throw; reaching the next line means it returned after writing through the
        // link.
        Save_XML_Conf_Wired(wiredSlaves(), conf);
        ADD_FAILURE() << "written through a link out of the project";
    } catch (const files::FileError &e) {
        // The error text names the network file, so the user can tell which file was refused.
        EXPECT_NE(std::string(e.what()).find("M_Bus.xml"), std::string::npos) << e.what();
    }
    EXPECT_EQ(files::readFile(t.dir / "elsewhere.txt"), "precious");

    fs::remove(conf.File_Name);
    // A link to a file in the same project folder is allowed: the save writes the target and
    // leaves the link itself in place.
    fs::create_symlink("Plant_MBus.xml", conf.File_Name);
    ASSERT_TRUE(Save_XML_Conf_Wired(wiredSlaves(), conf));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(conf.File_Name)));
    EXPECT_EQ(readNetwork(t.dir / "project" / "Plant_MBus.xml").size(), 2u);
}

TEST(MbusScanFiles, WiredScanGoldenForDeviceCodes22And4) {
    TempDir t;
    const auto slaves = wiredSlaves();
    TSaveConfXML conf;
    // XML_Code_Dev keeps its default here; the golden file for this save is the code-22 one.
    conf.File_Name = t.dir / "code22.xml";
    conf.SND_NKE = true;
    conf.Cut_After = 3;
    conf.Check_BCD = true;
    // The tick list {true, false} unticks the second slave, which the reader below sees as a
    // disabled node.
    ASSERT_TRUE(Save_XML_Conf_Wired(slaves, conf, {true, false}));
    EXPECT_EQ(written(conf.File_Name), files::readFile(fixture("scan_wired_22.xml")));

    // The second golden changes device code, addressing type, baud and parity indices, reset, the
    // BCD check and the register start together, so one file covers all of them.
    conf.XML_Code_Dev = 4;
    conf.Node_ID_Type = 1;
    conf.Index_Baud = 3;
    conf.Index_Par = 1;
    conf.Reset_App = true;
    conf.Check_BCD = false;
    conf.Mod_Start = 40001;
    conf.File_Name = t.dir / "code4.xml";
    ASSERT_TRUE(Save_XML_Conf_Wired(slaves, conf));
    EXPECT_EQ(written(conf.File_Name), files::readFile(fixture("scan_wired_4.xml")));

    // What the scan wrote, the editor reads: wired nodes with the scan's variables.
    NodeList nodes = readNetwork(t.dir / "code22.xml");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_FALSE(nodes[1].Enable);
    // The scan's Cut_After of 3 comes back on the node as 2, one less.
    EXPECT_EQ(nodes[0].Cut_After, 2);
    // Every decoded record becomes a variable, ticked or not, so the counts match.
    EXPECT_EQ(nodes[0].Var_List.size(), slaves[0].List_Var.size());
}

TEST(MbusScanFiles, WirelessScanGolden) {
    TempDir t;
    TSaveConfXML conf;
    conf.File_Name = t.dir / "wireless.xml";
    // The save returns true when it wrote a file.
    ASSERT_TRUE(Save_XML_Conf_Wireless({wirelessSlave()}, conf));
    EXPECT_EQ(written(conf.File_Name), files::readFile(fixture("scan_wireless_22.xml")));
    EXPECT_EQ(fs::status(conf.File_Name).permissions() & fs::perms::others_read, fs::perms::none);

    // Only the device code differs between the two wireless goldens.
    conf.XML_Code_Dev = 4;
    conf.File_Name = t.dir / "wireless4.xml";
    ASSERT_TRUE(Save_XML_Conf_Wireless({wirelessSlave()}, conf));
    EXPECT_EQ(written(conf.File_Name), files::readFile(fixture("scan_wireless_4.xml")));
}

TEST(MbusScanFiles, PerNodeStartAddressesAndAppend) {
    TempDir t;
    TSaveConfXML conf;
    conf.XML_Code_Dev = 0;
    // StartModnode 1 switches to per-node start registers taken from SMN_Array in slave order: 100
    // for the first slave, 200 for the second.
    conf.StartModnode = 1;
    conf.SMN_Array = {100, 200};
    conf.En_NodeState = true;
    conf.En_IdeNum = true;
    conf.File_Name = t.dir / "M_Bus.xml";
    // The file being appended to already holds editorNetwork's first node, which must stay first.
    writeNetwork({editorNetwork()[0]}, conf.File_Name);
    conf.Append = true;
    ASSERT_TRUE(Save_XML_Conf_Wired(wiredSlaves(), conf));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(conf.File_Name.c_str()));
    std::vector<pugi::xml_node> nodes;
    for (auto n : doc.first_child().children("Nodo"))
        nodes.push_back(n);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_STREQ(nodes[0].attribute("Descrizione").value(), "Water <main> & \"cold\""); // old node first
    // Node state 100, identification 101-102, then the records' registers:
    // volume 103 (+2), BCD 105 (+1), the unticked maximum none, text 106 (+2), unit 108, BCD 109.
    EXPECT_STREQ(nodes[1].attribute("Node_State").value(), "100");
    EXPECT_STREQ(nodes[1].attribute("Ident_Num").value(), "101");
    std::vector<std::string> regs;
    for (auto v : nodes[1].children("Variabile"))
        regs.push_back(v.attribute("ModReg").value());
    // The unticked maximum still shows 106 but takes no register, so the text after it also starts
    // at 106. Its two registers put the unit at 108 and the last BCD record at 109.
    EXPECT_EQ(regs, (std::vector<std::string>{"103", "105", "106", "106", "108", "109"}));
    EXPECT_STREQ(nodes[2].attribute("Node_State").value(), "200");
    // 200 holds the node state and 201 to 202 the identification, so the second slave's first
    // record starts at 203.
    EXPECT_STREQ(nodes[2].child("Variabile").attribute("ModReg").value(), "203");
    // The version comment after the root survives the append, once.
    const std::string text = written(conf.File_Name);
    // 26 is the length of the version comment with its newline, so the file must end with exactly
    // that comment.
    EXPECT_EQ(text.substr(text.size() - 26), "<!--SW_VERSION = 1.000-->\n");
    // The first and last occurrences coincide, so the comment appears once and the old file's copy
    // was not carried in as well.
    EXPECT_EQ(text.find("SW_VERSION"), text.rfind("SW_VERSION"));

    // Nothing is written for an empty scan.
    conf.File_Name = t.dir / "empty.xml";
    // An empty slave list makes each save return false before any file is created.
    EXPECT_FALSE(Save_XML_Conf_Wired({}, conf));
    EXPECT_FALSE(Save_XML_Conf_Wireless({}, conf));
    EXPECT_FALSE(fs::exists(conf.File_Name));

    // A damaged file to append to stops the save instead of being replaced.
    files::writeFileAtomic(t.dir / "bad.xml", "<M-Bus_Network><Nodo>");
    conf.File_Name = t.dir / "bad.xml";
    // Appending needs the old file parsed; when parsing fails, FileError is thrown and the damaged
    // file is left byte for byte as it was.
    EXPECT_THROW(Save_XML_Conf_Wired(wiredSlaves(), conf), files::FileError);
    EXPECT_EQ(files::readFile(t.dir / "bad.xml"), "<M-Bus_Network><Nodo>");
}

TEST(MbusScanFiles, ResultExportForOtherPrograms) {
    TempDir t;
    // The export uses its own schema, with the root SCAN_M-Bus_Wired and one Node per slave.
    Save_XML_File_DLL(wiredSlaves(), t.dir / "result.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((t.dir / "result.xml").c_str()));
    pugi::xml_node node = doc.child("SCAN_M-Bus_Wired").child("Node");
    // 11309 is 0x2C2D, the manufacturer code from header bytes 2D2C read little-endian, shown
    // after its three letters.
    EXPECT_STREQ(node.attribute("Manufacturer").value(), "KAM (11309)");
    // The identification bytes 78 56 34 12, read little-endian, give 12345678.
    EXPECT_STREQ(node.attribute("Secondary_Address").value(), "12345678");
    pugi::xml_node v = node.child("Variable");
    // DATA 10270000 read little-endian is 0x2710 = 10000; the volume VIF 0x13 scales by 0.001,
    // giving 10.
    EXPECT_STREQ(v.attribute("Value").value(), "10");
    EXPECT_STREQ(v.attribute("UST").value(), "(U0S0T0)");
    // Raw fields are exported as hex with a $ prefix; DATA keeps the bytes in frame order.
    EXPECT_STREQ(v.child_value("VIF"), "$13");
    EXPECT_STREQ(v.child_value("DATA"), "$10270000");
    EXPECT_STREQ(v.child_value("Data_Field"), "32 Bit Integer");
}

TEST(MbusNetworkBudget, BytesUsedAndTheLimit) {
    // 1 node state + 4 identification + 10 manufacturer data + 1 access number.
    TNodo n;
    n.Node_State = n.Ident_Num = n.Enable_MS = n.Enable_AN = true;
    n.MSD_Length = 10;
    // 1 + 4 + 10 + 1 = 16.
    EXPECT_EQ(Calcola_Byte_Usati({n}), 16);
    // An empty list and a list whose only node is disabled both count 1, not 0.
    EXPECT_EQ(Calcola_Byte_Usati({}), 1); // nothing counts as 1
    n.Enable = false;
    EXPECT_EQ(Calcola_Byte_Usati({n}), 1);

    // Variable sizes: by dimension, forced to 4, and a six-byte time point
    // (by type only for type 20; by position for any variable).
    struct Case {
        // listType is the node's Var_List_Type, tp is TP_Mod_Regs, force is ForceInteger32, flt is
        // Conv_Float, and size is the expected byte count.
        int listType, type, dim, length;
        bool tp, force, flt;
        int size;
    } cases[] = {
        {0, 0, 0, 0, false, false, false, 1},   {0, 0, 1, 0, false, false, false, 2},
        {0, 0, 2, 0, false, false, false, 4},   {0, 0, 3, 0, false, false, false, 8},
        {0, 0, 4, 0, false, false, false, 3},   {0, 0, 5, 0, false, false, false, 6},
        {0, 0, 6, 0, false, false, false, 4},   {0, 0, 7, 191, false, false, false, 191},
        {0, 0, 1, 0, false, true, false, 4},    {0, 0, 1, 0, false, false, true, 4},
        {0, 20, 1, 0, true, false, false, 6},   {0, 2, 1, 0, true, false, false, 2},
        {1, 2, 1, 0, true, true, false, 6},     {1, 0, 3, 0, false, true, false, 4},
        {0, 0, 255, 0, false, false, false, 0},
    };
    // Dimensions 0 to 6 give 1, 2, 4, 8, 3, 6 and 4 bytes, and dimension 7 takes Length. A forced
    // integer or float gives 4. A time point gives 6 only for type 20 in list type 0, but for any
    // type in list type 1, where it beats the forced 4. Dimension 255 counts nothing.
    for (const auto &c : cases) {
        TNodo node;
        node.Var_List_Type = c.listType;
        TVariabile v = var("v", c.dim);
        v.Type_Of_Data = c.type;
        v.Length = c.length;
        v.TP_Mod_Regs = c.tp;
        v.ForceInteger32 = c.force;
        v.Conv_Float = c.flt;
        EXPECT_EQ(variableSize(node, v), c.size) << c.listType << " " << c.type << " " << c.dim;
    }

    // 1438 bytes save; 1439 are refused with the warning and the limit.
    TNodo big;
    // A scaled variable counts one byte more: Length 191 gives 191 unscaled and 192 scaled.
    big.Var_List = {var("a", 7), var("b", 7, true)};
    big.Var_List[0].Length = 191;
    big.Var_List[1].Length = 191;
    NodeList nodes(4, big); // 4 x (191 + 192) = 1532
    nodes[3].Var_List[0].Length = 0;
    nodes[3].Var_List[1].Length = 96;
    // Node 3 counts 0 + 97 + 1 node-state byte = 98; with three full nodes at 383 each, 1149 + 98
    // = 1247.
    nodes[3].Node_State = true; // 3 x 383 + 97 + 1 = 1247
    nodes.push_back(big);
    nodes.back().Var_List = {var("c", 7)};
    // A fifth node with one 191-byte text makes 1247 + 191 = 1438, exactly the limit, which
    // checkBudget accepts.
    nodes.back().Var_List[0].Length = 191; // 1438
    EXPECT_EQ(Calcola_Byte_Usati(nodes), 1438);
    EXPECT_EQ(checkBudget(nodes), std::nullopt);
    nodes.back().Ident_Num = true;
    // Identification adds 4 and the text drops to 188: 1247 + 4 + 188 = 1439, one byte over.
    nodes.back().Var_List[0].Length = 188; // 1439
    ASSERT_EQ(Calcola_Byte_Usati(nodes), 1439);
    auto warning = checkBudget(nodes);
    ASSERT_TRUE(warning);
    // render looks texts up by index; mapping 3860 to "W" shows the warning is that text followed
    // by the limit 1438 in brackets.
    EXPECT_EQ(warning->render([](int i) { return i == 3860 ? std::string("W") : std::string("?"); }),
              "W (1438)");
}

TEST(MbusNetworkChecks, NodeAndVariableEntry) {
    NodeList nodes(1);
    nodes[0].Node_ID_Primary = 5;
    auto node = [](int type, int64_t primary, int64_t secondary) {
        TNodo n;
        n.Node_ID_Type = type;
        n.Node_ID_Primary = primary;
        n.Node_ID_Secondary = secondary;
        return n;
    };
    // A number may be shared by a primary and a secondary node, not by two of one kind.
    EXPECT_EQ(Controllo_Dati_New_Nodo(node(1, 1, 5), nodes, -1), std::nullopt);
    EXPECT_EQ(Controllo_Dati_New_Nodo(node(0, 5, 1), nodes, -1), Message::text(3909));
    // The last argument is the index of the node being edited, or -1 for a new one; node 0
    // compared with itself is no duplicate.
    EXPECT_EQ(Controllo_Dati_New_Nodo(node(0, 5, 1), nodes, 0), std::nullopt); // modifying itself
    // Primary numbers run 0 to 255; both 256 and -1 get index 3846.
    EXPECT_EQ(Controllo_Dati_New_Nodo(node(0, 256, 1), nodes, -1), Message::text(3846));
    EXPECT_EQ(Controllo_Dati_New_Nodo(node(0, -1, 1), nodes, -1), Message::text(3846));
    // Secondary numbers above 99999999 get index 3847.
    EXPECT_EQ(Controllo_Dati_New_Nodo(node(1, 1, 100000000), nodes, -1), Message::text(3847));
    // panelNumber reads "01234567" as 1234567, leading zero allowed.
    EXPECT_EQ(Controllo_Dati_New_Nodo(node(1, 1, panelNumber("01234567")), nodes, -1), std::nullopt);

    TNodo reset = node(0, 6, 1);
    reset.Reset_App = true;
    // A blank reset code passes; "256" is refused with index 3918.
    reset.Reset_App_Code = " ";
    EXPECT_EQ(Controllo_Dati_New_Nodo(reset, nodes, -1), std::nullopt);
    reset.Reset_App_Code = "256";
    EXPECT_EQ(Controllo_Dati_New_Nodo(reset, nodes, -1), Message::text(3918));

    // Lengths run 1 to 241 (0 and 242 get 3915). An offset of 241 gets 3916. Length plus offset
    // may reach 241 but not 242 (3917).
    struct Msd {
        int64_t length, offset;
        int text;
    } msd[] = {{0, 0, 3915}, {242, 0, 3915}, {1, 241, 3916}, {11, 231, 3917}, {10, 231, -1}, {241, 0, -1}};
    for (const auto &c : msd) {
        TNodo n = node(0, 7, 1);
        n.Enable_MS = true;
        n.MSD_Length = c.length;
        n.MSD_Offset = c.offset;
        CheckResult r = Controllo_Dati_New_Nodo(n, nodes, -1);
        EXPECT_EQ(r ? r->index : -1, c.text) << c.length << "+" << c.offset;
        // With the fourth argument false the MSD fields are treated as not shown, so they are not
        // checked and every case passes.
        EXPECT_EQ(Controllo_Dati_New_Nodo(n, nodes, -1, false), std::nullopt); // fields not shown
    }

    // Storage must be 0 to 4294967295 and tariff at most 0xFFFFF. Length may reach 191 for
    // dimension 7, while dimension 6 ignores it. Position runs 1 to 100.
    struct Var {
        int64_t storage, tariff, dim, length, position;
        int text;
    } vars[] = {{4294967295, 0xFFFFF, 7, 191, 1, -1},
                {4294967296, 0, 0, 0, 1, 3842},
                {-1, 0, 0, 0, 1, 3842},
                {0, 0x100000, 0, 0, 1, 3843},
                {0, 0, 7, 192, 1, 3844},
                {0, 0, 6, 192, 1, -1},
                {0, 0, 0, 0, 0, 3845},
                {0, 0, 0, 0, 101, 3845},
                {0, 0, 0, 0, 100, -1}};
    for (const auto &c : vars) {
        TVariabile v;
        v.Storage_Number = c.storage;
        v.Tariff = c.tariff;
        v.Dimension = c.dim;
        v.Length = c.length;
        v.Position = c.position;
        CheckResult r = Controllo_Dati_New_Var(v);
        EXPECT_EQ(r ? r->index : -1, c.text) << c.storage << " " << c.tariff << " " << c.length;
    }

    // panelNumber takes hex with 0x or $, decimal with surrounding spaces, and returns -1 for
    // trailing junk or empty text.
    EXPECT_EQ(panelNumber("0xFFFFF"), 0xFFFFF);
    EXPECT_EQ(panelNumber("$10"), 16);
    EXPECT_EQ(panelNumber(" 12 "), 12);
    EXPECT_EQ(panelNumber("12a"), -1);
    EXPECT_EQ(panelNumber(""), -1);
}

// Numbers the node table keeps in one byte are refused when a byte cannot hold them (never cut to fit),
// naming the node and variable as the tree shows them; a disabled node or variable is not sent, so
// it is not refused.
TEST(MbusNetworkChecks, TheWholeNetworkNamesNodeAndVariable) {
    // Two default nodes pass the whole check, so each case below fails only through its one edit.
    NodeList nodes(2);
    nodes[0].Node_ID_Primary = 1;
    nodes[0].Description = "Heat";
    nodes[1].Node_ID_Primary = 2;
    nodes[1].Description = "Water";
    nodes[1].Var_List.resize(2);
    nodes[1].Var_List[1].Description = "Flow";
    ASSERT_EQ(checkNetwork(nodes), std::nullopt);
    struct Case {
        const char *name;
        void (*edit)(NodeList &);
        const char *expected; ///< nullptr: passes
    };
    // The prefix names the node by position, ID and description, and the variable by position and
    // description.
    const char *flow = "Node 2 (ID 2 - Water), variable 2 (VAR - Flow): ";
    // The two-assignment lambdas use the comma operator to make both edits in one expression.
    const Case cases[] = {
        {"function field 300", [](NodeList &n) { n[1].Var_List[1].Function_Field = 300; },
         "Fun_Field 300 is not between 0 and 3"},
        {"length 256", [](NodeList &n) { n[1].Var_List[1].Length = 256; },
         "Length 256 does not fit the device image (0 to 255)"},
        {"length 255", [](NodeList &n) { n[1].Var_List[1].Length = 255; }, nullptr},
        {"a disabled variable",
         [](NodeList &n) { n[1].Var_List[1].Function_Field = 300, n[1].Var_List[1].Enable = false; },
         nullptr},
        {"a variable of a disabled node",
         [](NodeList &n) { n[1].Var_List[1].Dimension = 256, n[1].Enable = false; }, nullptr},
        {"swap 256", [](NodeList &n) { n[0].Swap_Ident = 256; },
         "Node 1 (ID 1 - Heat): Swap_IN 256 is not between 0 and 1"},
        {"swap 256 of a disabled node", [](NodeList &n) { n[0].Swap_Ident = 256, n[0].Enable = false; },
         nullptr},
    };
    for (const Case &c : cases) {
        NodeList n = nodes;
        c.edit(n);
        const CheckResult r = checkNetwork(n);
        if (!c.expected) {
            EXPECT_EQ(r, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(r) << c.name;
        // Expectations already starting with "Node " are node-level; all others get the Flow
        // variable's prefix.
        const std::string expected =
            std::string(c.expected).starts_with("Node ") ? c.expected : flow + std::string(c.expected);
        EXPECT_EQ(r->prefix + r->literal, expected) << c.name;
    }
}

TEST(MbusNetworkChecks, NewNodeIdDialog) {
    NodeList nodes(2);
    nodes[0].Node_ID_Primary = 5;
    nodes[1].Node_ID_Type = 1;
    nodes[1].Node_ID_Secondary = 1234567;
    // Primary 6 is free and 5 is taken (3848); 256 and non-numbers get 3708.
    EXPECT_EQ(checkNewNodeId(NewIdKind::Primary, "6", nodes), std::nullopt);
    EXPECT_EQ(checkNewNodeId(NewIdKind::Primary, "5", nodes), Message::text(3848));
    EXPECT_EQ(checkNewNodeId(NewIdKind::Primary, "256", nodes), Message::text(3708));
    EXPECT_EQ(checkNewNodeId(NewIdKind::Primary, "x", nodes), Message::text(3708));
    // A secondary 5 does not clash with the primary 5, but "01234567" equals the existing 1234567.
    EXPECT_EQ(checkNewNodeId(NewIdKind::Secondary, "5", nodes), std::nullopt);
    EXPECT_EQ(checkNewNodeId(NewIdKind::Secondary, "01234567", nodes), Message::text(3848));
    EXPECT_EQ(checkNewNodeId(NewIdKind::Secondary, "100000000", nodes), Message::text(3709));
    // Wireless addresses take up to eight hex digits, with 0x allowed; a non-hex letter or a ninth
    // digit gets 3710.
    EXPECT_EQ(checkNewNodeId(NewIdKind::Wireless, "0x1234abcd", nodes), std::nullopt);
    EXPECT_EQ(checkNewNodeId(NewIdKind::Wireless, "12G4", nodes), Message::text(3710));
    EXPECT_EQ(checkNewNodeId(NewIdKind::Wireless, "123456789", nodes), Message::text(3710));

    // withNewId returns a copy holding the number in the field that newIdKindOf chooses for this
    // node, here the secondary one.
    TNodo copy = withNewId(nodes[1], newIdKindOf(nodes[1]), "01234568");
    EXPECT_EQ(copy.Node_ID_Secondary, 1234568);
    // The tree text is "ID <number> - <description>", with the description empty here.
    EXPECT_EQ(nodeTreeText(copy), "ID 1234568 - ");
}

TEST(MbusNetworkLists, EveryCodeHasAName) {
    EXPECT_EQ(typeOfDataNames().size(), 26u);
    // 152 names match the 0 to 151 VIFE range the network check allows.
    ASSERT_EQ(vifeNames().size(), 152u);
    for (std::size_t c = 0; c < vifeNames().size(); ++c)
        EXPECT_FALSE(vifeNames()[c].empty()) << c;
    EXPECT_EQ(vifeNames()[18], "Error Flag (Binary)");
    EXPECT_EQ(vifeNames()[96], "Accumulation of abs Value Only if Negative Contributions (Backward Flow)");
}

TEST(MbusAddressMap, GoldenMapOfWiredAndWirelessNodes) {
    TNodo radio;
    // MBus_Type 0 makes this the wireless node of the map, alongside the wired ones.
    radio.MBus_Type = 0;
    radio.wMBus_Add = "00345678";
    radio.Description = "Radio";
    radio.RSSI = true;
    radio.Node_State = true;
    radio.Var_List = {var("Volume", 2)};

    TNodo water;
    water.Description = "Water";
    water.Node_ID_Primary = 5;
    water.Node_State = water.Ident_Num = water.Enable_MS = water.Enable_AN = true;
    water.MSD_Length = 3;
    water.Var_List = {var("Volume", 2, true), var("Flow", 1), var("Off", 3)};
    water.Var_List[1].ForceInteger32 = true;
    // A disabled variable sits between enabled ones, so the golden pins how later positions follow
    // it.
    water.Var_List[2].Enable = false;

    TNodo off = water;
    // A disabled copy with its own primary 6 lets the golden pin how a disabled node appears in
    // the map.
    off.Enable = false;
    off.Node_ID_Primary = 6;

    TNodo heat;
    heat.Description = "Heat";
    heat.Node_ID_Type = 1;
    heat.Node_ID_Secondary = 1234567;
    heat.Var_List_Type = 1;
    heat.Var_List = {var("Date", 1), var("Text", 7, true)};
    // In list type 1 the time point counts 6 bytes; the scaled 5-byte text counts 6.
    heat.Var_List[0].TP_Mod_Regs = true;
    heat.Var_List[1].Length = 5;

    TempDir t;
    // addressMapFileName adds .csv to "map".
    Export_Add_Map({radio, water, off, heat}, t.dir / addressMapFileName("map"));
    EXPECT_EQ(written(t.dir / "map.csv"), files::readFile(fixture("addmap.csv")));
    // A name that already ends in .csv, in any letter case, is kept as given.
    EXPECT_EQ(addressMapFileName("Map.CSV"), "Map.CSV");
    // An empty network still gets the header line, ended with CR LF.
    EXPECT_EQ(addressMapCsv({}), "ID Node; Node Description; Variable Description; Position; Length;\r\n");
}

// A number attribute is read once, by the one number rule: a text that is not
// a whole number is refused by the check naming it (never read as the default
// the device would then poll), and a save keeps it as the file held it.
TEST(MbusNetworkFile, TextsThatAreNoNumberAreRefusedAndKept) {
    struct Case {
        const char *node, *variable, *expected;
    };
    const Case cases[] = {
        {R"(ID_Primary="5.0")", "", R"(Node 1 (ID 1 - M): ID_Primary "5.0" is not a whole number)"},
        {R"(ID_Primary="0x05")", "", R"(Node 1 (ID 1 - M): ID_Primary "0x05" is not a whole number)"},
        {R"(ID_Primary="5" Cut_After="+3")", "",
         R"(Node 1 (ID 5 - M): Cut_After "+3" is not a whole number)"},
        {R"(ID_Primary="5")", R"(Fun_Field="7")",
         "Node 1 (ID 5 - M), variable 1 (VAR - V): Fun_Field 7 is not between 0 and 3"},
        {R"(ID_Primary="5")", R"(VIFE="200")",
         "Node 1 (ID 5 - M), variable 1 (VAR - V): VIFE 200 is not between 0 and 151"},
        {R"(ID_Primary="5")", R"(Dim="2.5")",
         R"(Node 1 (ID 5 - M), variable 1 (VAR - V): Dim "2.5" is not a whole number)"},
        {R"(ID_Primary=" 5 ")", R"(Fun_Field="3" VIFE="151")", nullptr},
    };
    // The one node has no ID_Primary unless the case gives one, and a refused text also leaves the
    // default, so such prefixes show ID 1.
    for (const Case &c : cases) {
        const std::string xml = std::string("<M-Bus_Network><Nodo Descrizione=\"M\" ") + c.node +
                                "><Variabile Enable=\"1\" Desc=\"V\" " + c.variable +
                                "/></Nodo></M-Bus_Network>";
        NodeList nodes = readNetworkXml(xml, "M_Bus.xml");
        const CheckResult r = checkNetwork(nodes);
        if (!c.expected) {
            EXPECT_EQ(r, std::nullopt) << xml;
            // " 5 " with spaces counts as a whole number for the file reader, while "0x05" does
            // not, unlike panelNumber on the panel.
            EXPECT_EQ(nodes[0].Node_ID_Primary, 5);
            continue;
        }
        ASSERT_TRUE(r) << xml;
        EXPECT_EQ(r->prefix + r->literal, c.expected);
    }
    // Saved again, the text is as the file held it, so the check still refuses it.
    NodeList nodes =
        readNetworkXml(R"(<M-Bus_Network><Nodo ID_Primary="5.0"/></M-Bus_Network>)", "M_Bus.xml");
    // The unreadable text is written back exactly as read.
    EXPECT_NE(networkXml(nodes).find(R"(ID_Primary="5.0")"), std::string::npos);
    // The reread file therefore still fails the check instead of quietly becoming the default.
    EXPECT_TRUE(checkNetwork(readNetworkXml(networkXml(nodes), "M_Bus.xml")));
    // Once the editor gives the field a value, that value is written.
    nodes[0].Node_ID_Primary = 9;
    // Assigning a number drops the kept text and writes the value.
    EXPECT_NE(networkXml(nodes).find(R"(ID_Primary="9")"), std::string::npos);
}

// What the product writes, it accepts: the editor's file and the files of a
// wired scan (records the device cannot take, as manufacturer-specific ones,
// are kept unticked) and of a wireless listening run pass the network's check.
TEST(MbusScanFiles, WhatTheProductWritesPassesTheCheck) {
    TempDir t;
    writeNetwork(editorNetwork(), t.dir / "editor.xml");
    EXPECT_EQ(checkNetwork(readNetwork(t.dir / "editor.xml")), std::nullopt);

    // A manufacturer-specific record (VIF 7F) follows the volume, so the scan must keep it
    // unticked.
    auto meter =
        decodeWiredFrame(mbus_test::longFrame("04 13 10270000 04 7F 01020304 02 FF 01 0500 0D FD 0B 02 4142"),
                         mbus_test::options());
    ASSERT_TRUE(meter.check.ok) << meter.check.reason;
    std::vector<TSlave_MBus> slaves = wiredSlaves();
    slaves.push_back(meter.slave);
    slaves.back().Primary_Addresss = 9;
    // Every device code, with per-node start registers both off and on, must produce a file the
    // check accepts.
    for (int code : {22, 4, 12}) {
        for (int perNode : {0, 1}) {
            TSaveConfXML conf;
            conf.File_Name = t.dir / ("scan" + std::to_string(code) + std::to_string(perNode) + ".xml");
            conf.XML_Code_Dev = code;
            conf.StartModnode = perNode;
            conf.Check_BCD = true;
            ASSERT_TRUE(Save_XML_Conf_Wired(slaves, conf));
            const NodeList nodes = readNetwork(conf.File_Name);
            EXPECT_EQ(checkNetwork(nodes), std::nullopt) << "device code " << code;
            // The manufacturer-specific record is kept, unticked; the volume stays ticked.
            ASSERT_GE(nodes.back().Var_List.size(), 2u);
            EXPECT_TRUE(nodes.back().Var_List[0].Enable);
            // Index 1 is the VIF 7F record.
            EXPECT_FALSE(nodes.back().Var_List[1].Enable);
        }
    }
    TSaveConfXML conf;
    conf.File_Name = t.dir / "wireless.xml";
    ASSERT_TRUE(Save_XML_Conf_Wireless({wirelessSlave()}, conf));
    EXPECT_EQ(checkNetwork(readNetwork(conf.File_Name, true), true), std::nullopt);
}
