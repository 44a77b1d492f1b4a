// The shared actions: what a compile refuses, and what an update sends.

#include "core/common/files.hpp"
#include "core/project/actions.hpp"
#include "core/project/documents.hpp"
#include "core/shell/language.hpp"
#include "core/shell/project.hpp"
#include "core/update/base64.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <unistd.h>

namespace velmoran::project {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder named with the process id, so test processes running side by side
// do not share one. It holds app/MASTER and a project P with its bin. The first remove_all clears
// what a run that died before its destructor left behind.
struct Scratch {
    Scratch() {
        dir = fs::temp_directory_path() / ("velmoran_actions_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app" / "MASTER");
        fs::create_directories(dir / "P" / "bin");
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path dir;
};

// Spliced verbatim inside Par_Gen in every ParGen.xml these tests write. Only the element's
// presence matters to the cases below, not the key text.
const char *const kSshKey = "<SandBox_Public_SSH_Key>ssh-ed25519 AAAA test</SandBox_Public_SSH_Key>";

// Every model with a device image compiles through the shared action, field-side families included.
TEST(Actions, EveryFamilyCompilesItsWholeImage) {
    // One folder serves every case, so bin piles up files from earlier models. That is why the
    // cases compare r.written and not bin's listing.
    Scratch s;
    // Type is the product type handed to compileProject. Written lists the expected file names in
    // the order the compile reports them, because the vector comparison below depends on order.
    struct Case {
        int type;
        std::vector<std::string> written;
    };
    // The families differ in their converter documents and in how many banks they write. For
    // example, 4, 9, 103 and 400 end with both bank1.bin and bank2.bin, while 122, 222 and 300
    // write bank1.bin only.
    const Case cases[] = {
        {4,
         {"network.json", "vpn.json", "mqttBroker.json", "mqttClientConverter.json", "bank1.bin",
          "bank2.bin"}},
        {9,
         {"network.json", "vpn.json", "mqttBroker.json", "mqttClientConverter.json", "bank1.bin",
          "bank2.bin"}},
        {103,
         {"network.json", "vpn.json", "httpServerConverter.json", "webserver.json", "bank1.bin",
          "bank2.bin"}},
        {122, {"network.json", "vpn.json", "httpServerConverter.json", "webserver.json", "bank1.bin"}},
        {222, {"network.json", "vpn.json", "httpClientConverter.json", "bank1.bin"}},
        {300, {"network.json", "vpn.json", "SandBox.json", "bank1.bin"}},
        {400, {"network.json", "vpn.json", "ftpClientConverter.json", "bank1.bin", "bank2.bin"}},
    };
    // The programmable unit's settings need a public key before they pass the check.
    files::writeFileAtomic(s.dir / "P" / "ParGen.xml", std::string("<Par_Gen>") + kSshKey + "</Par_Gen>");
    for (const Case &c : cases) {
        // The assertion stops the case before the name comparison, so a refused compile shows its
        // own message rather than a list mismatch.
        CompileOutcome r = compileProject(s.dir / "P", c.type);
        ASSERT_TRUE(r.ok) << c.type << ": " << (r.error ? r.error->literal : "");
        // Written holds full paths into P/bin, so only the file names are compared.
        std::vector<std::string> names;
        for (const auto &f : r.written)
            names.push_back(f.filename().string());
        EXPECT_EQ(names, c.written) << c.type;
    }
    // Model 23 must compile here, though its file list is left unchecked.
    EXPECT_TRUE(compileProject(s.dir / "P", 23).ok);
    // Only hasImage is asserted for model 1: it has no device image to build, whatever ok says.
    EXPECT_FALSE(compileProject(s.dir / "P", 1).hasImage);
}

// A bank left in bin by an earlier compile of another model is never sent.
TEST(Actions, OnlyWhatTheCompileWroteIsSent) {
    Scratch s;
    // Gives the masters folder, which in.mastersFolder points at below, a file before the update
    // is prepared.
    files::writeFileAtomic(s.dir / "app" / "MASTER" / "Sim48C00.sim", "firmware");
    // Planted before the compile. The model-0 compile does not write a bank, so this file is still
    // in bin when the update runs.
    files::writeFileAtomic(s.dir / "P" / "bin" / "bank1.bin", "STALE-BANK");
    CompileOutcome c = compileProject(s.dir / "P", 0);
    ASSERT_TRUE(c.ok);
    UpdateInputs in;
    in.productType = 0;
    in.appFolder = s.dir / "app";
    in.mastersFolder = s.dir / "app" / "MASTER";
    in.projectFolder = s.dir / "P";
    in.deviceAddress = "127.0.0.1";
    // Settings and the written list come straight from the compile outcome. Together they are what
    // ties the update to the files that compile produced.
    in.settings = c.settings;
    in.compiled = c.written;
    // PrepareUpdate turns the inputs into a plan. WriteUpdateParameters then writes the boot and
    // updater files that plan names.
    UpdateFilesOutcome u = writeUpdateParameters(prepareUpdate(in));
    ASSERT_TRUE(u.ok) << (u.error ? u.error->literal : "");
    // Banks travel Base64-encoded inside the boot file (the next test matches Ope_FileData against
    // base64OfFile). The search is therefore for the encoded form, not for the raw bytes.
    const std::string stale = "U1RBTEUtQkFOSw=="; // Base64 of the stale bank
    EXPECT_EQ(files::readFile(u.plan.bootFile).find(stale), std::string::npos);
    std::string updater = files::readFile(u.plan.updaterFile);
    // The broker document is among what the model-0 compile wrote, so the updater names it.
    EXPECT_NE(updater.find("mqttBroker.json"), std::string::npos);

    // Without the compile's list the model's usual set is named: the stale bank is no part of the
    // last whole compile, so nothing is written.
    in.compiled.reset();
    // Captured so the refused run below can be shown to have rewritten nothing.
    const std::string bootBefore = files::readFile(u.plan.bootFile);
    u = writeUpdateParameters(prepareUpdate(in));
    // With no compiled list, the model's usual set names bank1.bin. That name matches a file on
    // disk that the last compile did not write, so the whole update is refused.
    ASSERT_FALSE(u.ok);
    EXPECT_NE(u.error->literal.find("bank1.bin: not part of the last whole compile"), std::string::npos)
        << u.error->literal;
    // The boot file of the first run sits at bin/Ethernet_Update.xml. Its unchanged bytes show the
    // refusal came before any write.
    EXPECT_EQ(files::readFile(s.dir / "P" / "bin" / "Ethernet_Update.xml"), bootBefore);
}

/// Every text between <tag> and </tag> in an XML file.
std::vector<std::string> elementTexts(const std::string &xml, const std::string &tag) {
    // Matches only the bare opening tag, so an element carrying attributes is passed over. With
    // "<a>x</a><a>y</a>" and tag "a", the first open ends at 3 and the close sits at 4, giving
    // "x". The next search starts at 3, finds the open at 8 and gives "y". With no closing tag,
    // find returns npos and substr takes the rest of the text.
    std::vector<std::string> out;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (auto at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
        at += open.size();
        out.push_back(xml.substr(at, xml.find(close, at) - at));
    }
    return out;
}

// Maps each entry directly in the folder to its bytes. A std::map makes the before-and-after
// comparison independent of directory order.
std::map<std::string, std::string> contentOf(const fs::path &folder) {
    std::map<std::string, std::string> out;
    for (const auto &e : fs::directory_iterator(folder))
        out[e.path().filename().string()] = files::readFile(e.path());
    return out;
}

// The language table is built once and reused. Render asks the lambda for each text index the
// message refers to.
std::string rendered(const Message &m) {
    static const shell::LanguageTable lang;
    return m.render([](int i) { return lang.text(i); });
}

// An empty ip leaves out both IP_Address and Port, which is the serial master's row. Otherwise
// both are written, even when port is empty, and the TCP case relies on exactly that.
std::string modbusRow(const std::string &ip, const std::string &port, const std::string &slave) {
    std::string where = ip.empty() ? "" : " IP_Address=\"" + ip + "\" Port=\"" + port + "\"";
    return "<row Enable=\"Y\"" + where + " Slave_ID=\"" + slave +
           "\" Type=\"Holding Register\" Address=\"0\" NPoint=\"1\" PollTime=\"100\" MaxError=\"0\" "
           "Position=\"0\" Bit=\"\" Swap=\"N\" SwapWord=\"N\" Index_Topic=\"\" Mnemonic=\"\" />";
}

// The first user is the nameless one with no topics. The second, alice, has one topic holding
// "$X", which the broker check refuses. Hence the expected message names alice and row 1.
const std::string kBadBroker =
    "<MQTT_Users_Topics><MQTT_Users><MQTT_User Enable=\"TRUE\" UserName=\"\" Password=\"\" Mnemonic=\"\">"
    "<MQTT_Topics/></MQTT_User><MQTT_User Enable=\"TRUE\" UserName=\"alice\" Password=\"pw\" "
    "Mnemonic=\"\"><MQTT_Topics><MQTT_Topic Enable=\"TRUE\" Topic=\"a/$X/b\" AccessType=\"Read\" "
    "Mnemonic=\"\"/></MQTT_Topics></MQTT_User></MQTT_Users></MQTT_Users_Topics>";

// Builds one client with one POST rule whose Headers_List is the given text, so a case can vary
// only the headers.
std::string httpClient(const std::string &headers) {
    return "<HTTP_REST_Client><Clients_List><Client Enable=\"Y\" URL=\"127.0.0.1\" EnableTLS=\"N\" "
           "ServerCert=\"\" ClientCert=\"\" ClientKey=\"\" ClientKeyPass=\"\" Mnemonic=\"\"><Rules_List>"
           "<Rule Enable=\"Y\" Read=\"Write\" Method=\"POST\" Path=\"/a\" TimeOut=\"10\" OnChange=\"N\" "
           "OnCommand=\"N\" OnTimer=\"N\" Time=\"\" Template=\"$VALUE$\" Mnemonic=\"\"><Headers_List>" +
           headers +
           "</Headers_List><Parameters_List/></Rule></Rules_List></Client></Clients_List></HTTP_REST_Client>";
}

// Every header carries the same value, so only the key differs between rows.
std::string header(const std::string &key) {
    return "<Header Enable=\"Y\" Key=\"" + key + "\" Value=\"v\" Mnemonic=\"\"/>";
}

// Every model with a device image, from a user's point of view: a valid project
// compiles and its update names exactly the compiled files; a project the check
// refuses is refused by the compile with the editor's message, and bin stays as it was.
TEST(Actions, TheCompileIsTheGateAndTheUpdateSendsWhatItWrote) {
    // Each case pairs a model with a document its editor refuses. Message is the first line the
    // check and the compile both must print for it.
    struct Case {
        int type;
        const char *protocol; // the programmable unit's choice
        const char *file;     // a document its editor refuses
        std::string content;
        std::string message; // the editor's message (as check prints it), naming the row
    };
    // Slave 300 lies outside 1..247, on the first read row.
    const std::string modbusSerial = "<EtherNetIP_to_Modbus><Modbus_Read>" + modbusRow("", "", "300") +
                                     "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>";
    // The second row gives an empty Port, so the refusal names row 2 and the port range.
    const std::string modbusTcp = "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" +
                                  modbusRow("127.0.0.1", "502", "1") + modbusRow("127.0.0.1", "", "1") +
                                  "</Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master>";
    // Eng_Unit 70000 exceeds 65535.
    const std::string bacnet =
        "<BACnet_to_Modbus><BACnet_in_Read><row Data_Type=\"Analog Input\" "
        "Eng_Unit=\"70000\" Position=\"0\" Bit=\"\" Length=\"4\" Swap=\"N\" "
        "SwapWord=\"N\" Mnemonic=\"\" /></BACnet_in_Read><BACnet_in_Write/></BACnet_to_Modbus>";
    // The first endpoint passes; the second holds brackets, so row 2 is named.
    const std::string server = "<HTTP_REST_Server><row Enable=\"Y\" Endpoint=\"/ok\" Method=\"GET\" "
                               "Template=\"\" Mnemonic=\"\" /><row Enable=\"Y\" Endpoint=\"/[x]\" "
                               "Method=\"GET\" Template=\"\" Mnemonic=\"\" /></HTTP_REST_Server>";
    // An sftp server with an empty Username.
    const std::string ftp = "<FTP_Client><Servers_List><Server Enable=\"Y\" FTPType=\"sftp\" "
                            "Hostname=\"127.0.0.1\" Port=\"22\" Username=\"\" Password=\"\" EnableTLS=\"N\" "
                            "ServerCert=\"\" ClientCert=\"\" ClientKey=\"\" ClientKeyPass=\"\" Mnemonic=\"\">"
                            "<Rules_List/></Server></Servers_List></FTP_Client>";
    // Key "k" appears in rows 1 and 3, so the message names row 3 and points back to row 1.
    const std::string duplicateKeys = httpClient(header("k") + header("other") + header("k"));
    // Model 300 appears twice with different protocol choices in ParGen.xml, so each choice brings
    // its own documents into the check.
    const Case cases[] = {
        {0, "", "MQTTBroker.xml", kBadBroker, "User : alice - Row Number : 1 - Error in Topic"},
        {4, "", "ModbusM_SetAccess.xml", modbusSerial,
         "Error row 1!! [Modbus Read] Slave ID must be between 1 and 247"},
        {5, "", "MQTTBroker.xml", kBadBroker, "User : alice - Row Number : 1 - Error in Topic"},
        {7, "", "MQTTBroker.xml", kBadBroker, "User : alice - Row Number : 1 - Error in Topic"},
        {9, "", "BACnet_Slave.xml", bacnet,
         "Error row 1!! [BACnet in Read] Eng. Unit must be between 0 and 65535"},
        {23, "", "MQTTBroker.xml", kBadBroker, "User : alice - Row Number : 1 - Error in Topic"},
        {103, "", "ModbusTCPM_SetAccess.xml", modbusTcp,
         "Error row 2!! [Modbus Read] Port must be between 0 and 65535"},
        {122, "", "HTTP_REST_Server.xml", server, "Error row 2!! Endpoints has invalid character"},
        {222, "", "HTTP_REST_Client.xml", duplicateKeys,
         "Client row 1, Rule row 1, Headers: Error in Row 3! The key \"k\" is already used in row 1"},
        {300, "PROFINET Slave", "ParGen.xml",
         "<Par_Gen><Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name><PROFINET_NB_IN>1439"
         "</PROFINET_NB_IN>" +
             std::string(kSshKey) + "</Par_Gen>",
         "Error PROFINET!! Number Bytes Input must be between 0 and 1438"},
        {300, "MQTT Broker", "MQTTBroker.xml", kBadBroker, "User : alice - Row Number : 1 - Error in Topic"},
        {400, "", "FTP_Client.xml", ftp, "Server row 1: Error! Username is mandatory with SFTP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.protocol);
        // A fresh folder per case keeps bin free of another case's image.
        Scratch s;
        fs::path project = s.dir / "P";
        files::writeFileAtomic(project / "ParGen.xml", std::string("<Par_Gen><Select_Protocol_Name>") +
                                                           c.protocol + "</Select_Protocol_Name>" + kSshKey +
                                                           "</Par_Gen>");
        // Only ParGen.xml exists at this point, so the first compile runs on a project otherwise
        // left at its defaults and must succeed.
        CompileOutcome compiled = compileProject(project, c.type);
        ASSERT_TRUE(compiled.ok) << rendered(*compiled.error);

        UpdateInputs in;
        in.productType = c.type;
        in.appFolder = s.dir / "app";
        in.mastersFolder = s.dir / "app" / "MASTER";
        in.projectFolder = project;
        in.deviceAddress = "127.0.0.1";
        // Asks for the configuration option, the update whose files are compared below.
        in.optionIndex = update::kOptionConfiguration;
        in.settings = compiled.settings;
        in.compiled = compiled.written;
        UpdateFilesOutcome u = writeUpdateParameters(prepareUpdate(in));
        ASSERT_TRUE(u.ok) << u.error->literal;

        // What the two files send: documents by name, banks by their bytes.
        std::set<std::string> sent;
        // FileName entries are full paths and each must exist on disk. The boot file is listed
        // too, but it is the carrier rather than a sent document, so it is left out of the set.
        for (const auto &name : elementTexts(files::readFile(u.plan.updaterFile), "FileName")) {
            fs::path file = files::u8path(name);
            EXPECT_TRUE(fs::is_regular_file(file)) << name;
            if (file != u.plan.bootFile)
                sent.insert(file.filename().string());
        }
        // Banks are not named in the updater; they are recognised by comparing each Ope_FileData
        // with the Base64 of the bank files in bin.
        if (u.plan.needKinetis)
            for (const auto &data : elementTexts(files::readFile(u.plan.bootFile), "Ope_FileData"))
                for (const char *bank : {"bank1.bin", "bank2.bin"})
                    if (fs::exists(project / "bin" / bank) &&
                        data == update::base64OfFile(project / "bin" / bank))
                        sent.insert(bank);
        // vpn.json goes to a VPN variant only; the banks only with the field-side processor.
        std::set<std::string> expected;
        // The expected set is the compile's list, filtered by the plan's variant and processor
        // flags, so the two sets must match exactly.
        for (const auto &f : compiled.written) {
            std::string name = f.filename().string();
            bool bank = name.ends_with(".bin");
            if ((name != "vpn.json" || u.plan.variant.vpn) && (!bank || u.plan.needKinetis))
                expected.insert(name);
        }
        EXPECT_EQ(sent, expected);

        // Without the compile's list the model's usual set is named: every name is a file the compile wrote.
        // (A name the compile did not write refuses the update: only a whole image is sent.)
        in.compiled.reset();
        // Either outcome is accepted. If the update goes through, every name it lists must exist
        // on disk; if it is refused, the message must say why.
        u = writeUpdateParameters(prepareUpdate(in));
        if (u.ok)
            for (const auto &name : elementTexts(files::readFile(u.plan.updaterFile), "FileName"))
                EXPECT_TRUE(fs::is_regular_file(files::u8path(name))) << name;
        else
            EXPECT_NE(u.error->literal.find("not part of the last whole compile"), std::string::npos)
                << u.error->literal;

        // The faulty document is written only after a successful compile, so bin holds a whole
        // image the refused compile must leave alone.
        files::writeFileAtomic(project / c.file, c.content);
        auto before = contentOf(project / "bin");
        // The check must find the fault on its own first. Its message is the reference for the
        // compile's error.
        auto checked = checkDocuments(project, c.type);
        ASSERT_TRUE(checked);
        CompileOutcome refused = compileProject(project, c.type);
        EXPECT_FALSE(refused.ok);
        ASSERT_TRUE(refused.error);
        std::string text = rendered(*refused.error);
        EXPECT_EQ(rendered(checked->message), c.message);
        // The compile's error opens with the check's message. Later lines carry the file's path
        // and the editor's name, which the next two expectations look for.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.message);
        EXPECT_NE(text.find(files::toUtf8(project / c.file)), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(checked->type->editor)), std::string::npos) << text;
        // Byte-for-byte, bin is as it was: a refused compile writes nothing there.
        EXPECT_EQ(contentOf(project / "bin"), before);
    }
}

} // namespace
} // namespace velmoran::project
