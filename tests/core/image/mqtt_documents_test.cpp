/*
 * Tests how the device image compile turns the MQTT editor files into JSON documents.
 * certificateText maps a certificate name to the file's text, or passes the name through.
 * brokerJson and clientJson build the broker and client documents from what the readers take out
 * of ParGen and the XML files. compileDeviceImage stops with an error before bank1.bin is
 * rewritten when any of those files is damaged. Each test builds its own scratch Project, writes
 * the fixture files into it, and checks either the readers and builders directly or the whole
 * compile for product type 23 or 300.
 */
#include "core/common/files.hpp"
#include "core/image/compiler.hpp"
#include "core/image/mqtt_documents.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"
#include "image_test_support.h"

#include <gtest/gtest.h>

using namespace velmoran;
using namespace velmoran::image;
namespace fs = std::filesystem;

namespace {

using test::Project;

// Broker users fixture. The expected JSON shows that the first User gives the anonymous ACL and
// its name is not used. Disabled topics and disabled users are dropped. "bob" is left out because
// his only topic is disabled. Enable is read as TRUE, true or True, and the escaped quote in ann's
// password reaches the JSON as \".
const char *kBroker = R"(<MQTT_Users_Topics><MQTT_Users>
  <User UserName="ignored" Password="x" Enable="TRUE" Mnemonic=""><MQTT_Topics>
    <Topic Topic="public/#" AccessType="Read" Enable="TRUE" Mnemonic=""/>
    <Topic Topic="off" AccessType="Write" Enable="FALSE" Mnemonic=""/>
  </MQTT_Topics></User>
  <User UserName="ann" Password="p&quot;w" Enable="true" Mnemonic=""><MQTT_Topics>
    <Topic Topic="plant/+" AccessType="ReadWrite" Enable="True" Mnemonic=""/>
  </MQTT_Topics></User>
  <User UserName="bob" Password="b" Enable="TRUE" Mnemonic=""><MQTT_Topics>
    <Topic Topic="x" AccessType="Deny" Enable="FALSE" Mnemonic=""/>
  </MQTT_Topics></User>
  <User UserName="carl" Password="c" Enable="FALSE" Mnemonic=""><MQTT_Topics>
    <Topic Topic="y" AccessType="Read" Enable="TRUE" Mnemonic=""/>
  </MQTT_Topics></User>
</MQTT_Users></MQTT_Users_Topics>)";

// Bridges fixture. CleanSession " true " with spaces still gives true, and the version comes out
// lower-cased. ca.pem exists, so its text is embedded, while missing.pem is passed on by name.
// "qos2" becomes "2" but a bare "2" comes out as "0". The disabled third topic is dropped, and the
// idle bridge, having no topics, does not appear in the document.
const char *kBridges = R"(<MQTT_Bridges_Topics><MQTT_Bridges>
  <Bridge Address="cloud.example" Port="8883" Version="MQTTv311" CleanSession=" true " KeepAlive="60"
          Retain="FALSE" Unsecure="false" EnTLS="TRUE" RemoteIDClient="gw1" User="u" Password="pw"
          CACert="ca.pem" ClientCert="missing.pem" PrivateKey="" Mnemonic="">
    <MQTT_Topics>
      <Topic LocalTopic="a/" RemoteTopic="b/" Direction="Both" QoS="qos2" Mnemonic="first" Enable="TRUE"/>
      <Topic LocalTopic="c/" RemoteTopic="d/" Direction="Out" QoS="2" Mnemonic="second" Enable="TRUE"/>
      <Topic LocalTopic="e/" RemoteTopic="f/" Direction="In" QoS="QoS1" Mnemonic="off" Enable="FALSE"/>
    </MQTT_Topics>
  </Bridge>
  <Bridge Address="idle.example" Port="1883" Version="MQTTv311" CleanSession="FALSE" KeepAlive="60"
          Retain="FALSE" Unsecure="FALSE" EnTLS="TRUE" RemoteIDClient="" User="" Password="" CACert=""
          ClientCert="" PrivateKey="" Mnemonic=""><MQTT_Topics/></Bridge>
</MQTT_Bridges></MQTT_Bridges_Topics>)";

// Client rules fixture. t/1 checks lower-case "y", Dimension and Position, and OnTimer Y with Time
// 500. t/2 checks the defaults: size 4, position 0, the "$VALUE$" template, and a Time of 900
// ignored because OnTimer is N. t/3 and cmd/1 pin the data type codes for Base64 and SINT.
const char *kTopics = R"(<MQTT_Set_Topic><MQTT_Publish>
  <Row Topic="t/1" Retained="y" QoS="1" DataType="Float" Dimension="2" Position="10" Template="$VALUE$ C"
       OnChange="Y" OnCMD="N" OnTimer="Y" Time="500" Mnemonic=""/>
  <Row Topic="t/2" Retained="N" QoS="0" DataType="Int" OnTimer="N" Time="900" Mnemonic=""/>
  <Row Topic="t/3" Retained="N" QoS="2" DataType="Base64" Mnemonic=""/>
</MQTT_Publish><MQTT_Subscribe>
  <Row Topic="cmd/1" Retained="N" QoS="1" DataType="SINT" Mnemonic=""/>
</MQTT_Subscribe></MQTT_Set_Topic>)";

} // namespace

// certificateText either returns the file's text with each line end written as a literal \n, or
// returns the name itself when no plain file of that name is found in the folder.
TEST(MqttDocuments, CertificateText) {
    Project p("mqtt");
    files::writeFileAtomic(p.dir / "Certificates" / "ca.pem", "A\r\nB");
    // The CR is dropped and a final line end is added, so "A\r\nB" gives "A\nB\n" with literal
    // backslashes.
    EXPECT_EQ(certificateText(p.dir / "Certificates", "ca.pem"), "A\\nB\\n");
    // A missing file returns its name unchanged, and an empty name returns empty.
    EXPECT_EQ(certificateText(p.dir / "Certificates", "nofile.pem"), "nofile.pem");
    EXPECT_EQ(certificateText(p.dir / "Certificates", ""), "");
    // Names that would reach outside the folder are not looked up.
    files::writeFileAtomic(p.dir / "secret.pem", "S");
    EXPECT_EQ(certificateText(p.dir / "Certificates", "../secret.pem"), "../secret.pem");
    // Nor are links in the folder followed, nor a folder that is itself a link.
    fs::create_symlink(p.dir / "secret.pem", p.dir / "Certificates" / "link.pem");
    EXPECT_EQ(certificateText(p.dir / "Certificates", "link.pem"), "link.pem");
    fs::create_directories(p.dir / "elsewhere");
    files::writeFileAtomic(p.dir / "elsewhere" / "other.pem", "O");
    fs::create_directory_symlink(p.dir / "elsewhere", p.dir / "Linked");
    // A linked folder is an error rather than a pass-through, unlike a linked file inside a real
    // folder.
    EXPECT_THROW(certificateText(p.dir / "Linked", "other.pem"), files::FileError);
    // "." names the folder itself, not a file, so it is passed through like a missing name.
    EXPECT_EQ(certificateText(p.dir / "Certificates", "."), ".");
}

// A Certificates folder that exists but cannot be used must fail at every level, and each failure
// must name the folder.
TEST(MqttDocuments, ACertificatesFolderThatCannotBeReadIsAnErrorNamingIt) {
    Project p("mqtt");
    p.write("ParGen.xml",
            "<Par_Gen><MQTT_Broker_CA_Certificate>ca.pem</MQTT_Broker_CA_Certificate></Par_Gen>");
    const fs::path folder = p.dir / "Certificates";
    // Checks the same refusal at three levels: certificateText throws FileError carrying the
    // folder path, certificatesPassedByName throws, and the whole compile reports an error whose
    // text holds the folder's UTF-8 path.
    auto refused = [&](const char *how) {
        try {
            certificateText(folder, "ca.pem");
            ADD_FAILURE() << how << ": passed by name";
        } catch (const files::FileError &e) {
            EXPECT_EQ(e.file(), folder) << how;
        }
        // ParGen names ca.pem as the broker CA certificate, so both these calls have to look into
        // the folder.
        EXPECT_THROW(certificatesPassedByName(p.dir, 23), files::FileError) << how;
        CompileResult r = compileDeviceImage(p.dir, 23);
        EXPECT_FALSE(r.ok) << how;
        ASSERT_TRUE(r.error) << how;
        EXPECT_NE(r.error->literal.find(files::toUtf8(folder)), std::string::npos) << r.error->literal;
    };
    // Permissions do not stop root, so a file in the folder's place stands in for it there.
    if (::geteuid() != 0) {
        fs::permissions(folder, fs::perms::none);
        refused("no permission");
        // Restores the permissions so that remove_all here and in the Project destructor can
        // delete the folder.
        fs::permissions(folder, fs::perms::owner_all);
    }
    fs::remove_all(folder);
    // Writing a file at the folder's path makes the path exist but not be a directory.
    p.write("Certificates", "not a folder");
    refused("a file");
    // A folder that is a link is not followed, even when its target holds the file.
    fs::remove(folder);
    fs::create_directories(p.dir / "elsewhere_certs");
    files::writeFileAtomic(p.dir / "elsewhere_certs" / "ca.pem", "CA");
    fs::create_directory_symlink(p.dir / "elsewhere_certs", folder);
    refused("a link");
    // fs::remove deletes only the link, which leaves no Certificates entry at all for the last
    // check.
    fs::remove(folder);
    // No folder at all: the name goes to the device, as a warning says.
    EXPECT_EQ(certificatesPassedByName(p.dir, 23), std::vector<std::string>{"ca.pem"});
}

TEST(MqttDocuments, BrokerDocument) {
    Project p("mqtt");
    p.write("MQTTBroker.xml", kBroker);
    p.write("MQTT_Bridges.xml", kBridges);
    files::writeFileAtomic(p.dir / "Certificates" / "ca.pem", "A\nB\n");
    // The editor's entries all give a null bind_interface.
    settings::ParGen pg = settings::parseParGen("<Par_Gen><MQTT_Broker_Port>1884</MQTT_Broker_Port>"
                                                "<MQTT_Broker_Associated_Interface>Ethernet 1"
                                                "</MQTT_Broker_Associated_Interface></Par_Gen>",
                                                23);
    // The builder takes three inputs: the broker settings read from ParGen with the certificates
    // folder, the users file, and the bridges file.
    auto doc =
        brokerJson(readBrokerSettings(pg, 23, p.dir / "Certificates"), readBroker(p.dir / "MQTTBroker.xml"),
                   readBridges(p.dir / "MQTT_Bridges.xml", p.dir / "Certificates"));
    // The whole dump is compared, which pins key order and the escaping of slashes as \/.
    // persistent_client_expiration_hours is 10000 with no ParGen element behind it, and ca.pem's
    // text appears in bridge_cafile.
    EXPECT_EQ(
        doc.dump(),
        R"({"listeners":[{"port":1884,"bind_interface":null,"cert_file":"","key_file":"","client_ca_file":"",)"
        R"("anonymous_user_acl":{"topic_list":[{"permission":"read","topic":"public\/#"}]},)"
        R"("user_list":[{"username":"ann","password":"p\"w","acl":{"topic_list":)"
        R"([{"permission":"readwrite","topic":"plant\/+"}]}}]}],"persistent_client_expiration_hours":10000,)"
        R"("bridges":[{"address":"cloud.example","port":8883,"bridge_protocol_version":"mqttv311",)"
        R"("cleansession":true,"keepalive_interval":60,"remote_clientid":"gw1","remote_username":"u",)"
        R"("remote_password":"pw","bridge_outgoing_retain":false,"bridge_insecure":false,)"
        R"("bridge_cafile":"A\\nB\\n","bridge_certfile":"missing.pem","bridge_keyfile":"",)"
        R"("topic_list":[{"description":"first","topic":"","direction":"both","qos":"2",)"
        R"("local_prefix":"a\/","remote_prefix":"b\/"},{"description":"second","topic":"",)"
        R"("direction":"out","qos":"0","local_prefix":"c\/","remote_prefix":"d\/"}]}]})");

    // The editor's "All" and "Ethernet 0" give null; type 300 reads the second broker's elements.
    pg = settings::parseParGen(
        "<Par_Gen><MQTT_Broker_Associated_Interface>Ethernet 0</MQTT_Broker_Associated_Interface></Par_Gen>",
        23);
    // The folder argument is only the project folder here, because the test looks at the interface
    // only.
    EXPECT_TRUE(readBrokerSettings(pg, 23, p.dir).BindInterface.empty());
    settings::ParGen unit =
        settings::parseParGen("<Par_Gen><Select_Protocol_Name>MQTT Broker</Select_Protocol_Name>"
                              "<MQTT_Broker2_Port>2883</MQTT_Broker2_Port></Par_Gen>",
                              300);
    // For type 300, MQTT Broker as the selected protocol makes the broker read MQTT_Broker2_Port.
    EXPECT_EQ(readBrokerSettings(unit, 300, p.dir).Port, "2883");
}

TEST(MqttDocuments, ClientDocument) {
    Project p("mqtt");
    p.write("MQTT_Set_Topic.xml", kTopics);
    // Product type 23 is passed to the reader, as the compile does.
    std::string doc = clientJson(readClient(p.dir / "MQTT_Set_Topic.xml", 23)).dump();
    // Only the prefix up to and including "publish_rules":[ is compared. 17 is the length of that
    // marker, so the substring ends just after the bracket. The client settings here are fixed
    // defaults with empty strings.
    EXPECT_EQ(
        doc.substr(0, doc.find("\"publish_rules\":[") + 17),
        R"({"clients":[{"client_settings":{"broker_address":"","client_id":"","username":"","password":"",)"
        R"("keepalive_seconds":30,"clean_session":false,"will":{"topic_name":"test","payload":"test payload",)"
        R"("retained":false,"qos":0},"tls":{"server_certificate":"","client_certificate":"","client_key":"",)"
        R"("client_key_password":""}},"publish_rules":[)");
    // Rules are matched by find, so the checks hold whatever text surrounds each rule.
    EXPECT_NE(doc.find(R"({"topic":"t\/1","retained":true,"qos":1,"data_type":2,"size":2,"position":10,)"
                       R"("template_string":"$VALUE$ C","send_on_change":true,"send_on_command":false,)"
                       R"("send_on_timer":500})"),
              std::string::npos);
    EXPECT_NE(doc.find(R"({"topic":"t\/2","retained":false,"qos":0,"data_type":0,"size":4,"position":0,)"
                       R"("template_string":"$VALUE$","send_on_change":false,"send_on_command":false,)"
                       R"("send_on_timer":0})"),
              std::string::npos);
    EXPECT_NE(doc.find(R"("data_type":6)"), std::string::npos);
    EXPECT_NE(doc.find(R"("subscribe_rules":[{"topic":"cmd\/1","qos":1,"data_type":1,"size":4,"position":0,)"
                       R"("template_string":"$VALUE$","template_type":"raw"}])"),
              std::string::npos);
}

// Each failing compile must leave the earlier bank1.bin untouched and write no later document.
TEST(MqttDocuments, CompileFailures) {
    Project p("mqtt");
    files::writeFileAtomic(p.dir / "bin" / "bank1.bin", "previous");
    // A broken bridges file stops before the client document and the bank.
    p.write("MQTT_Bridges.xml", "<MQTT_Bridges_Topics><MQTT_Bridges>");
    CompileResult r = compileDeviceImage(p.dir, 23);
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.error);
    // rfind with position 0 succeeds only at the start, so this checks that the error text begins
    // with the section title.
    EXPECT_EQ(r.error->literal.rfind("Error in MQTT Broker JSon\n", 0), 0u);
    EXPECT_EQ(p.bin("bank1.bin"), "previous");
    // The bridges error happens before the client document is written, so no client JSON file is
    // left in bin.
    EXPECT_FALSE(fs::exists(p.dir / "bin" / "mqttClientConverter.json"));

    // Bridges lacking their elements are just as unreadable.
    p.write("MQTT_Bridges.xml", "<Other/>");
    EXPECT_EQ(compileDeviceImage(p.dir, 23).error->literal.rfind("Error in MQTT Broker JSon", 0), 0u);

    // Removing the bridges file lets the broker step pass, so the client file is the first to
    // fail.
    fs::remove(p.dir / "MQTT_Bridges.xml");
    p.write("MQTT_Set_Topic.xml", "<MQTT_Set_Topic><Nothing/></MQTT_Set_Topic>");
    r = compileDeviceImage(p.dir, 23);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->literal.rfind("Error in MQTT Client JSon", 0), 0u);
    EXPECT_EQ(p.bin("bank1.bin"), "previous");

    // An empty QoS cell would make invalid JSON: the compile stops and names document, rule and field.
    p.write("MQTT_Set_Topic.xml",
            R"(<MQTT_Set_Topic><MQTT_Publish><Row Topic="a" Retained="N" QoS="1" Mnemonic=""/>)"
            R"(<Row Topic="b" Retained="N" QoS="" Mnemonic=""/>)"
            R"(</MQTT_Publish><MQTT_Subscribe/></MQTT_Set_Topic>)");
    r = compileDeviceImage(p.dir, 23);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->literal.find("mqttClientConverter.json"), std::string::npos);
    // The rule index counts from zero, so [1] is the second row, "b".
    EXPECT_NE(r.error->literal.find("publish_rules[1].qos"), std::string::npos);
    EXPECT_EQ(p.bin("bank1.bin"), "previous");

    // Programmable unit: the broker only with the MQTT Broker protocol.
    fs::remove(p.dir / "MQTT_Set_Topic.xml");
    // Without the MQTT Broker protocol, a type 300 compile writes four files and no broker
    // document.
    p.write("ParGen.xml", "<Par_Gen><Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name></Par_Gen>");
    r = compileDeviceImage(p.dir, 300);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.written.size(), 4u);
    p.write("ParGen.xml", "<Par_Gen><Select_Protocol_Name>MQTT Broker</Select_Protocol_Name></Par_Gen>");
    r = compileDeviceImage(p.dir, 300);
    ASSERT_TRUE(r.ok);
    // Selecting the broker adds mqttBroker.json as the fourth written file, giving five in total.
    EXPECT_EQ(r.written[3].filename(), "mqttBroker.json");
    EXPECT_EQ(r.written.size(), 5u);
}

// The compile reads each MQTT file with its editor's reader: a file the editor
// would refuse as damaged is refused by the compile too, with the same reason.
TEST(MqttDocuments, TheCompileRefusesWhatTheEditorRefuses) {
    // One entry more than mqtt::kMaxTopicRights allows, so the users file is over its limit.
    std::string rights;
    for (int i = 0; i <= mqtt::kMaxTopicRights; ++i)
        rights += R"(<T Enable="TRUE" Topic="t" AccessType="Read" Mnemonic=""/>)";
    std::string rows;
    // Likewise, one publish row more than mqtt::kTopicRows.
    for (int i = 0; i <= mqtt::kTopicRows; ++i)
        rows += R"(<Row Topic="t" Retained="N" QoS="0" Mnemonic=""/>)";
    struct Case {
        const char *file;
        std::string content;
        const char *section;
        const char *reason;
    };
    const Case cases[] = {
        {"MQTTBroker.xml",
         R"(<MQTT_Users_Topics><MQTT_Users><U Enable="TRUE" UserName="" Password="" Mnemonic=""/>)"
         R"(</MQTT_Users></MQTT_Users_Topics>)",
         "Error in MQTT Broker JSon", "has no element MQTT_Topics"},
        {"MQTTBroker.xml",
         R"(<MQTT_Users_Topics><MQTT_Users><U Enable="TRUE" UserName="" Password="" Mnemonic=""><MQTT_Topics>)" +
             rights + "</MQTT_Topics></U></MQTT_Users></MQTT_Users_Topics>",
         "Error in MQTT Broker JSon", "more than the 512"},
        {"MQTT_Set_Topic.xml",
         "<MQTT_Set_Topic><MQTT_Publish>" + rows + "</MQTT_Publish><MQTT_Subscribe/></MQTT_Set_Topic>",
         "Error in MQTT Client JSon", "the editor can hold"},
        {"MQTT_Set_Topic.xml",
         R"(<MQTT_Set_Topic><MQTT_Publish><Row Topic="t" QoS="0"/></MQTT_Publish><MQTT_Subscribe/></MQTT_Set_Topic>)",
         "Error in MQTT Client JSon", "has no attribute Retained"},
    };
    // Each case gets a fresh Project, so only the one damaged file is present and no other file
    // can cause the error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        Project p("mqtt");
        p.write(c.file, c.content);
        CompileResult r = compileDeviceImage(p.dir, 23);
        ASSERT_TRUE(r.error);
        // The error must start with the section of the document being built and contain the
        // reader's own reason text.
        EXPECT_EQ(r.error->literal.rfind(c.section, 0), 0u);
        EXPECT_NE(r.error->literal.find(c.reason), std::string::npos) << r.error->literal;
    }
}
