// The communication settings reach the device as the editor shows them: a
// spelling the editor reads as an entry is that entry in the image; a text
// that follows neither the number rule nor the address rule is refused by the
// check and never written into the image as text.

#include "core/common/files.hpp"
#include "core/project/actions.hpp"
#include "core/settings/pargen.hpp"
#include "image_test_support.h"

#include <gtest/gtest.h>

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

project::CompileOutcome compileWith(test::Project &p, int type, const std::string &elements) {
    p.write("ParGen.xml", "<Par_Gen>" + elements + "</Par_Gen>");
    return project::compileProject(p.dir, type);
}

} // namespace

TEST(SettingsReading, HttpsInAnyLetterCaseIsHttpsOnlyOnTheDevice) {
    const std::pair<const char *, bool> cases[] = {{"https", true},
                                                   {"Https", true},
                                                   {"HTTPS ", true},
                                                   {"http + https", false},
                                                   {" HTTP + HTTPS", false}};
    for (const auto &[spelling, httpsOnly] : cases) {
        SCOPED_TRACE(spelling);
        std::string element = std::string("<HTTP_REST_Protocol>") + spelling + "</HTTP_REST_Protocol>";
        settings::ParGen shown = settings::parseParGen("<Par_Gen>" + element + "</Par_Gen>", 122);
        EXPECT_EQ(shown.choiceText("HTTP_REST_Protocol"), httpsOnly ? "HTTPS" : "HTTP + HTTPS");
        test::Project p("reading_https");
        project::CompileOutcome r = compileWith(p, 122, element);
        ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");
        EXPECT_NE(p.bin("httpServerConverter.json")
                      .find(httpsOnly ? "\"https_only\":true" : "\"https_only\":false"),
                  std::string::npos);
    }
    // A text that names no entry is refused, naming the element; nothing is compiled.
    test::Project p("reading_https_unknown");
    project::CompileOutcome r = compileWith(p, 122, "<HTTP_REST_Protocol>HTTPS only</HTTP_REST_Protocol>");
    ASSERT_FALSE(r.ok);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->args.size(), 0u);
    EXPECT_EQ(r.error->args.front(), "HTTP_REST_Protocol");
    EXPECT_FALSE(fs::exists(p.dir / "bin" / "httpServerConverter.json"));
}

TEST(SettingsReading, AddressBytesFollowOneRule) {
    for (const char *octet : {"010", "+0", " 10", "0x0A", "256", "1.0", ""}) {
        SCOPED_TRACE(std::string("\"") + octet + "\"");
        test::Project p("reading_octet");
        project::CompileOutcome r = compileWith(
            p, 23, std::string("<Ethernet_Interfaces_Eth0_IP1>") + octet + "</Ethernet_Interfaces_Eth0_IP1>");
        ASSERT_FALSE(r.ok);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->index, 489) << "(Ethernet 0) IP Address 1 must be between 0 and 255";
        EXPECT_FALSE(fs::exists(p.dir / "bin" / "network.json"));
    }
    test::Project p("reading_octet_ok");
    project::CompileOutcome r =
        compileWith(p, 23, "<Ethernet_Interfaces_Eth0_IP1>10</Ethernet_Interfaces_Eth0_IP1>");
    ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");
    EXPECT_NE(p.bin("network.json").find("\"ip\":\"10.168.0.10\""), std::string::npos);
}

TEST(SettingsReading, NumbersFollowOneRule) {
    for (const char *port : {"+1883", "1883.0", "0x75B", "1 883", "1e3", "", "99999999999999999999"}) {
        SCOPED_TRACE(std::string("\"") + port + "\"");
        test::Project p("reading_number");
        project::CompileOutcome r =
            compileWith(p, 23, std::string("<MQTT_Broker_Port>") + port + "</MQTT_Broker_Port>");
        ASSERT_FALSE(r.ok);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->index, 523) << "Port must be between 0 and 65535";
        EXPECT_FALSE(fs::exists(p.dir / "bin" / "mqttBroker.json"));
    }
    // Blanks around a number are dropped and leading zeros read as decimal, everywhere alike.
    for (const char *port : {" 1884 ", "01884"}) {
        SCOPED_TRACE(std::string("\"") + port + "\"");
        settings::ParGen shown = settings::parseParGen(
            std::string("<Par_Gen><MQTT_Broker_Port>") + port + "</MQTT_Broker_Port></Par_Gen>", 23);
        EXPECT_EQ(shown.text("MQTT_Broker_Port"), "1884") << "what the editor shows";
        test::Project p("reading_number_ok");
        project::CompileOutcome r =
            compileWith(p, 23, std::string("<MQTT_Broker_Port>") + port + "</MQTT_Broker_Port>");
        ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");
        EXPECT_NE(p.bin("mqttBroker.json").find("\"port\":1884,"), std::string::npos);
    }
}

TEST(SettingsReading, NumbersOutsideTheirPlaceAreRefusedNotWrapped) {
    // A BACnet/IP device: a port past 16 bits and a negative instance would wrap in the record.
    const char *code = "<Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code>";
    for (const char *element :
         {"<BACnet_PORT>65536</BACnet_PORT>", "<BACnet_PORT>-5</BACnet_PORT>",
          "<BACnet_DEV_IDE>-1</BACnet_DEV_IDE>", "<BACnet_DEV_IDE>4194304</BACnet_DEV_IDE>"}) {
        SCOPED_TRACE(element);
        test::Project p("reading_wrap");
        project::CompileOutcome r = compileWith(p, 9, std::string(code) + element);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(fs::exists(p.dir / "bin" / "bank1.bin"));
    }
}
