/*
 * Tests the MQTT bridge list against its main paths: loading and saving the bridges file, the data
 * check, the two editor grids, and the device image reader that reads the same file. Each
 * BridgeList test starts from a list holding one default bridge and changes it in place through
 * the references that bridge(i) and Bridge_List() return. The file tests write into a TempDir and
 * read the result back with BridgeList and with image::readBridges. The cases pin down where a
 * bridge, a topic or a whole file is dropped or refused.
 */
#include "core/common/files.hpp"
#include "core/image/mqtt_documents.hpp"
#include "core/mqtt/bridges.hpp"
#include "core/mqtt/bridges_tables.hpp"
#include "core/shell/language.hpp"

#include "mqtt_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace velmoran;
using namespace velmoran::mqtt;
using namespace velmoran::mqtt::test;
namespace fs = std::filesystem;

namespace {

/// A bridge that passes the check.
TBridge goodBridge() {
    // Only the address, port, version, keep-alive and client ID are set. Every other field keeps
    // its TBridge default, and the cases change the fields one at a time.
    TBridge b;
    b.fAddress = "broker";
    b.fPort = "8883";
    b.fVersion = "MQTTV311";
    b.fKeepAlive = "0";
    b.fRemoteIDClient = "gateway-1";
    return b;
}

} // namespace

// Loading a file that does not exist yet leaves one default bridge, and that bridge passes the
// check. It has no address, so saving writes an empty MQTT_Bridges element and the image reader
// finds no bridges.
TEST(Bridges, NewProjectWritesAnEmptyBridgeList) {
    TempDir dir(kBridgesFileName);
    BridgeList list;
    list.Load_Configuration(dir.file()); // no file yet
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.bridge(0), TBridge{});
    EXPECT_FALSE(list.Check_Data());
    list.Save_Configuration(dir.file(), 23);
    EXPECT_EQ(files::readFile(dir.file()), "<MQTT_Bridges_Topics>\n"
                                           "  <MQTT_Bridges />\n"
                                           "</MQTT_Bridges_Topics>\n"
                                           "<!--SW_VERSION = 1.000-->\n");
    // The SW_VERSION comment depends on the number given to the writer: 23 gave 1.000, and 7 gives
    // 1.001.
    EXPECT_NE(list.toXml(7).find("SW_VERSION = 1.001"), std::string::npos);
    EXPECT_TRUE(image::readBridges(dir.file(), dir.path).Bridge_List.empty());
}

TEST(Bridges, CheckData) {
    // error holds the number errorIndex reports for the expected message, or nothing when the
    // check must pass.
    struct Case {
        const char *what;
        std::function<void(TBridge &)> change;
        std::optional<int> error;
    };
    // The limits run as follows. The port is a plain decimal from 0 to 65535, and a blank, a sign
    // or a leading zero is refused. Keep-alive runs from 0 to 1000000000. A password counts only
    // when it is not blank, and then it needs a user that is not blank. With TLS on, no
    // certificate or CA only both pass, and so do all three. A key or client certificate without
    // the full set fails. A certificate name with a folder part or "..", used as a path, fails,
    // but ".." inside a name does not. A bridge with no address is skipped, topics included.
    const Case cases[] = {
        {"good as is", [](TBridge &) {}, {}},
        {"password without user", [](TBridge &b) { b.fPassword = "pw"; }, 1864},
        {"blank password without user", [](TBridge &b) { b.fPassword = "  "; }, {}},
        {"password with user", [](TBridge &b) { b.fPassword = "pw", b.fUser = "u"; }, {}},
        {"password with blank user", [](TBridge &b) { b.fPassword = "pw", b.fUser = " "; }, 1864},
        {"address of blanks", [](TBridge &b) { b.fAddress = "   "; }, 1859},
        {"port 65536", [](TBridge &b) { b.fPort = "65536"; }, 1860},
        {"port 65535", [](TBridge &b) { b.fPort = "65535"; }, {}},
        {"port 0", [](TBridge &b) { b.fPort = "0"; }, {}},
        {"port -1", [](TBridge &b) { b.fPort = "-1"; }, 1860},
        {"port empty", [](TBridge &b) { b.fPort = ""; }, 1860},
        {"port not a number", [](TBridge &b) { b.fPort = "88x"; }, 1860},
        // What the device image would refuse as a number is refused here too.
        {"port with a blank", [](TBridge &b) { b.fPort = " 8883"; }, 1860},
        {"port with a leading zero", [](TBridge &b) { b.fPort = "08883"; }, 1860},
        {"keep-alive with a sign", [](TBridge &b) { b.fKeepAlive = "+60"; }, 1862},
        {"version blank", [](TBridge &b) { b.fVersion = " "; }, 1861},
        {"keep-alive at the bound", [](TBridge &b) { b.fKeepAlive = "1000000000"; }, {}},
        {"keep-alive above", [](TBridge &b) { b.fKeepAlive = "1000000001"; }, 1862},
        {"keep-alive far above", [](TBridge &b) { b.fKeepAlive = "99999999999"; }, 1862},
        {"keep-alive negative", [](TBridge &b) { b.fKeepAlive = "-1"; }, 1862},
        {"client id blank", [](TBridge &b) { b.fRemoteIDClient = "  "; }, 1863},
        {"TLS, CA only", [](TBridge &b) { b.fEnTLS = true, b.fCACert = "ca.pem"; }, {}},
        {"TLS, none", [](TBridge &b) { b.fEnTLS = true; }, {}},
        {"TLS, all three",
         [](TBridge &b) {
             b.fEnTLS = true, b.fCACert = "ca.pem", b.fClientCert = "c.pem", b.fPrivateKey = "k.pem";
         },
         {}},
        {"TLS, CA and client without key",
         [](TBridge &b) { b.fEnTLS = true, b.fCACert = "ca.pem", b.fClientCert = "c.pem"; }, 1865},
        {"TLS, key only", [](TBridge &b) { b.fEnTLS = true, b.fPrivateKey = "k.pem"; }, 1865},
        {"TLS, blank CA with key", [](TBridge &b) { b.fEnTLS = true, b.fCACert = " ", b.fPrivateKey = "k"; },
         1865},
        {"no TLS, key only", [](TBridge &b) { b.fPrivateKey = "k.pem"; }, {}},
        {"TLS, typed CA outside the folder", [](TBridge &b) { b.fEnTLS = true, b.fCACert = "../ca.pem"; },
         -1},
        {"TLS, typed key with a folder",
         [](TBridge &b) {
             b.fEnTLS = true, b.fCACert = "ca.pem", b.fClientCert = "c.pem", b.fPrivateKey = "/etc/k.pem";
         },
         -1},
        {"TLS, dots inside a name", [](TBridge &b) { b.fEnTLS = true, b.fCACert = "ca..pem"; }, {}},
        {"disabled topic with empty local topic",
         [](TBridge &b) {
             b.Topics_List = {{false, "", "", "", "", ""}};
         },
         {}},
        {"enabled topic without local topic",
         [](TBridge &b) {
             b.Topics_List = {{true, " ", "r", "IN", "QoS0", ""}};
         },
         1868},
        {"enabled topic without remote topic",
         [](TBridge &b) {
             b.Topics_List = {{true, "l", "", "IN", "QoS0", ""}};
         },
         1869},
        {"enabled topic without direction",
         [](TBridge &b) {
             b.Topics_List = {{true, "l", "r", "", "QoS0", ""}};
         },
         1870},
        // Direction, QoS and Version are matched once, for the check and the image: another text is refused.
        {"QoS written as a number",
         [](TBridge &b) {
             b.Topics_List = {{true, "l", "r", "IN", "1", ""}};
         },
         -1},
        {"direction not in the list",
         [](TBridge &b) {
             b.Topics_List = {{true, "l", "r", "INOUT", "QoS0", ""}};
         },
         -1},
        {"choices in other letter case, with blanks",
         [](TBridge &b) {
             b.fVersion = " mqttv311", b.Topics_List = {{true, "l", "r", "both ", "qos2", ""}};
         },
         {}},
        {"version not in the list", [](TBridge &b) { b.fVersion = "MQTTV5"; }, -1},
        {"no address: not checked at all",
         [](TBridge &b) {
             b.fAddress = "", b.fPort = "x", b.Topics_List = {{true, "", "", "", "", ""}};
         },
         {}},
    };
    // Each case starts from a new list whose bridge 0 is goodBridge. The change is made through
    // the reference, so it reaches the checked list.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BridgeList list;
        list.bridge(0) = goodBridge();
        c.change(list.bridge(0));
        EXPECT_EQ(errorIndex(list.Check_Data()), c.error);
    }
}

TEST(Bridges, MessagesNameBridgeAndTopic) {
    BridgeList list;
    // Bridge 1 has no address, so its bad port is never checked. It still counts in the numbering,
    // so the faults below are reported for Bridge 2.
    list.bridge(0).fPort = "bad"; // no address: skipped, but still bridge 1
    list.Bridge_List().push_back(goodBridge());
    list.bridge(1).Topics_List = {{true, "l", "r", "IN", "QoS0", ""}, {true, "l", "r", "OUT", "  ", ""}};
    EXPECT_EQ(render(*list.Check_Data()), "Error Bridge 2, Topic 2!! QoS cannot be Empty");
    // The certificate fault replaces the QoS fault of topic 2, so the bridge's own fields are
    // checked before its topics.
    list.bridge(1).fEnTLS = true;
    list.bridge(1).fCACert = "..\\ca.pem";
    EXPECT_EQ(render(*list.Check_Data()),
              "Error Bridge 2!! \"..\\ca.pem\" must be the name of a file in the Certificates folder");
    // The port fault now comes first, ahead of the certificate name.
    list.bridge(1).fPort = "65536";
    EXPECT_EQ(render(*list.Check_Data()),
              "Error Bridge 2!! Port must be between 0 and 65535, default port are 1883 and 8883 (TLS)");
}

TEST(Bridges, SeveralBridgesRoundTrip) {
    TempDir dir(kBridgesFileName);
    BridgeList list;
    TBridge &first = list.bridge(0);
    first = goodBridge();
    first.fCleanSession = true;
    first.fRetain = true;
    first.fUser = "remote user";
    // The password holds all five XML special characters. The written file escapes four of them
    // but leaves the apostrophe as it is, and it reads back unchanged.
    first.fPassword = "p\"<&>'w";
    first.fEnTLS = true;
    first.fCACert = "ca.pem";
    first.fClientCert = "client.pem";
    first.fPrivateKey = "client.key";
    first.fMnemonic = "  main  ";
    first.Topics_List = {{true, "plant/#", "site/plant/", "OUT", "QoS1", "up"},
                         {false, "cmd/#", "site/cmd/", "IN", "QoS2", ""}};
    // The middle bridge has no address, so it is not saved. Reading back gives 2 bridges, and the
    // second equals list index 2.
    TBridge unnamed; // no address: not written
    unnamed.fPort = "1";
    list.Bridge_List().push_back(unnamed);
    TBridge second = goodBridge();
    second.fAddress = "backup.example";
    second.fUnsecure = true;
    second.fVersion = "MQTTV50";
    list.Bridge_List().push_back(second);
    list.Save_Configuration(dir.file(), 23);

    std::string xml = files::readFile(dir.file());
    EXPECT_NE(
        xml.find("<MQTT_Bridge Address=\"broker\" Port=\"8883\" Version=\"MQTTV311\" CleanSession=\"TRUE\" "
                 "KeepAlive=\"0\" Retain=\"TRUE\" Unsecure=\"FALSE\" RemoteIDClient=\"gateway-1\" "
                 "User=\"remote user\" Password=\"p&quot;&lt;&amp;&gt;'w\" EnTLS=\"TRUE\" CACert=\"ca.pem\" "
                 "ClientCert=\"client.pem\" PrivateKey=\"client.key\" Mnemonic=\"  main  \">"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<MQTT_Topic Enable=\"FALSE\" LocalTopic=\"cmd/#\" RemoteTopic=\"site/cmd/\" "
                       "Direction=\"IN\" QoS=\"QoS2\" Mnemonic=\"\" />"),
              std::string::npos);

    BridgeList back;
    back.Load_Configuration(dir.file());
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.bridge(0), list.bridge(0));
    EXPECT_EQ(back.bridge(1), list.bridge(2));

    // The device image reads the same file (bridges without enabled topics are its business).
    image::TMQTT_Bridges img = image::readBridges(dir.file(), dir.path);
    ASSERT_EQ(img.Bridge_List.size(), 1u);
    EXPECT_EQ(img.Bridge_List[0].Address, "broker");
    EXPECT_EQ(img.Bridge_List[0].Password, "p\"<&>'w");
    EXPECT_TRUE(img.Bridge_List[0].EnableTLS);
    ASSERT_EQ(img.Bridge_List[0].Topic_List.size(), 1u);
    EXPECT_EQ(img.Bridge_List[0].Topic_List[0].QoS, "1");
}

TEST(Bridges, ReaderRules) {
    TempDir dir(kBridgesFileName);
    // Builds one bridge element with fixed values. Only the flag attributes and the topics block
    // vary between cases.
    auto bridge = [](const std::string &flags, const std::string &topics) {
        return "<MQTT_Bridge Address=\"a\" Port=\"1\" Version=\"v\" " + flags +
               " KeepAlive=\"k\" RemoteIDClient=\"c\" User=\"u\" Password=\"p\" CACert=\"\" ClientCert=\"\" "
               "PrivateKey=\"\" Mnemonic=\"m\">" +
               topics + "</MQTT_Bridge>";
    };
    // Flag values are read without regard to letter case and with blanks trimmed, but only a TRUE
    // spelling counts. "yes" reads as false.
    const std::string flags = R"(CleanSession=" true " Retain="True" Unsecure="yes" EnTLS="FALSE")";
    dir.write("<MQTT_Bridges_Topics><MQTT_Bridges>" +
              bridge(flags, R"(<MQTT_Topics><MQTT_Topic Enable="tRUE" LocalTopic="l" RemoteTopic="r" )"
                            R"(Direction="SIDEWAYS" QoS="9" Mnemonic=""/></MQTT_Topics>)") +
              "</MQTT_Bridges></MQTT_Bridges_Topics>");
    BridgeList list;
    list.Load_Configuration(dir.file());
    ASSERT_EQ(list.count(), 1);
    const TBridge &b = list.bridge(0);
    EXPECT_TRUE(b.fCleanSession);
    EXPECT_TRUE(b.fRetain);
    EXPECT_FALSE(b.fUnsecure);
    EXPECT_FALSE(b.fEnTLS);
    ASSERT_EQ(b.Topics_List.size(), 1u);
    EXPECT_TRUE(b.Topics_List[0].fEnable);
    EXPECT_EQ(b.Topics_List[0].fDirection, "SIDEWAYS"); // held as it stands

    std::string tooMany = "<MQTT_Topics>";
    // The loop runs kMaxBridgeTopics + 1 times, and the reader's message gives that count: 513
    // topics.
    for (int i = 0; i <= kMaxBridgeTopics; ++i)
        tooMany +=
            R"(<MQTT_Topic Enable="TRUE" LocalTopic="l" RemoteTopic="r" Direction="IN" QoS="QoS0" Mnemonic=""/>)";
    tooMany += "</MQTT_Topics>";
    const std::pair<std::string, std::string> refused[] = {
        {"<MQTT_Bridges_Topics/>", "MQTT_Bridges is missing"},
        {"<Other><MQTT_Bridges/></Other>", "MQTT_Bridges_Topics is missing"},
        {"<MQTT_Bridges_Topics><MQTT_Bridges>" + bridge(flags, "") + "</MQTT_Bridges></MQTT_Bridges_Topics>",
         "MQTT_Bridge 1 has no element MQTT_Topics"},
        {"<MQTT_Bridges_Topics><MQTT_Bridges>" + bridge("CleanSession=\"TRUE\"", "<MQTT_Topics/>") +
             "</MQTT_Bridges></MQTT_Bridges_Topics>",
         "MQTT_Bridge 1 has no attribute Retain"},
        {"<MQTT_Bridges_Topics><MQTT_Bridges>" + bridge(flags, tooMany) +
             "</MQTT_Bridges></MQTT_Bridges_Topics>",
         "513 topics"},
    };
    // Every refused file throws FileError with the expected reason. The list is then left with a
    // single default bridge, not the bridge loaded just before.
    for (const auto &[xml, reason] : refused) {
        SCOPED_TRACE(reason);
        dir.write(xml);
        try {
            list.Load_Configuration(dir.file());
            ADD_FAILURE() << "accepted";
        } catch (const files::FileError &e) {
            EXPECT_NE(e.reason().find(reason), std::string::npos) << e.reason();
        }
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.bridge(0), TBridge{});
    }
}

TEST(BridgesTables, CertificateCellsFollowTheTlsBox) {
    BridgeList list;
    list.bridge(0) = goodBridge();
    list.bridge(0).fPassword = "secret";
    list.bridge(0).fCACert = "ca.pem"; // kept without TLS
    list.Bridge_List().push_back(goodBridge());
    list.bridge(1).fEnTLS = true;
    // Bridge 0 has a CA certificate but TLS off. Its certificate cells show the value but cannot
    // be edited, while bridge 1 with TLS on can edit them. The password column is masked.
    grid::Grid g = bridgesGrid();
    ShowBridgesTable(list, g);
    ASSERT_EQ(g.rows(), 2);
    EXPECT_TRUE(g.column(kBridgePassword).masked);
    EXPECT_EQ(g.cell(1, kBridgeCACert), "ca.pem");
    for (int c = kBridgeCACert; c <= kBridgePrivateKey; ++c) {
        EXPECT_FALSE(g.editable(1, c));
        EXPECT_TRUE(g.editable(2, c));
    }
    EXPECT_TRUE(g.editable(1, kBridgeMnemonic));
    g.setChecked(1, kBridgeTLS, true);
    // Checking the TLS box does not by itself change the cells. updateCertificateCells must be
    // called for that row to make the certificate cells editable.
    updateCertificateCells(g, 1);
    EXPECT_TRUE(g.editable(1, kBridgeCACert));

    g.setCell(2, kBridgeAddress, "changed");
    g.setChecked(2, kBridgeRetain, true);
    // Saving copies the grid back over the list. The checked TLS box, the stored CA name and the
    // password all survive, along with the edits to row 2.
    Save_Bridges(g, list);
    EXPECT_TRUE(list.bridge(0).fEnTLS);
    EXPECT_EQ(list.bridge(0).fCACert, "ca.pem");
    EXPECT_EQ(list.bridge(0).fPassword, "secret");
    EXPECT_EQ(list.bridge(1).fAddress, "changed");
    EXPECT_TRUE(list.bridge(1).fRetain);
}

TEST(BridgesTables, TopicRowsWithoutLocalTopicVanish) {
    TBridge b;
    b.Topics_List = {{true, "a", "ra", "OUT", "QoS1", "m"}, {false, "b", "", "", "", ""}};
    grid::Grid g = bridgeTopicsGrid();
    // The grid ends with a blank row, enabled by default and numbered 3, after the two topics.
    ShowBridgeTopicsTable(&b, g);
    EXPECT_EQ(g.cell(2, kBTopicEnable), "N");
    EXPECT_EQ(g.cell(3, kBTopicEnable), "Y"); // a blank row is enabled
    EXPECT_EQ(g.cell(3, kBTopicN), "3");
    // After inserting a row at 2, topic "b" moves to row 3 and the former blank row becomes row 4.
    // A row with a remote topic but no local topic is dropped on save, and so is the inserted
    // blank row. Row 5 with only a local topic is kept as an enabled topic with empty fields.
    g.insertRow(2, true);
    g.setCell(4, kBTopicRemote, "remote without local");
    g.setCell(5, kBTopicLocal, "c");
    SaveBridgeTopics(g, b.Topics_List);
    ASSERT_EQ(b.Topics_List.size(), 3u);
    EXPECT_EQ(b.Topics_List[0], (TBridgeTopic{true, "a", "ra", "OUT", "QoS1", "m"}));
    EXPECT_EQ(b.Topics_List[1].fLocalTopic, "b");
    EXPECT_EQ(b.Topics_List[2], (TBridgeTopic{true, "c", "", "", "", ""}));
}
