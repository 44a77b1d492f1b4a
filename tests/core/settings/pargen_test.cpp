/*
 * Tests the ParGen settings file and model. filled gives every element a type writes a value
 * chosen per format, and the round trip formats it, parses it back and compares both values and
 * element order against per-type runs and forbidden prefixes. Other tests cover the document shape
 * and escaping, elements foreign to a type or its chosen protocol, and a table of reading rules
 * per format. They also cover the different defaults for a missing file and a missing element, the
 * WiFi DHCP flag, parse errors through readParGen, and accessor errors. Helpers elementNames,
 * names and positionOf turn file text and element lists into name vectors for comparison.
 */
#include "core/settings/pargen.hpp"

#include "core/common/xml.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace velmoran::settings {
namespace {

namespace fs = std::filesystem;

/// A value unlike every default, valid for the element's format.
std::string unusual(const ElementDef &d, int productType, int position) {
    // Flags take the opposite of their missing-element default. Octets use position % 250 to stay
    // within a byte, so position 253 gives 3. Choices take their last entry, as text or as its
    // index. Numbers get 1000 plus the position, and file names get the element name with ".pem".
    switch (d.format) {
    case Format::Flag:
        return d.missingDefault == "1" ? "0" : "1";
    case Format::Octet:
        return std::to_string(position % 250);
    case Format::ChoiceText:
    case Format::ChoiceIndex: {
        auto list = choicesOf(d, productType);
        // For an empty list last is -1, so a ChoiceIndex element gets "-1" and a ChoiceText
        // element gets "".
        int last = int(list.size()) - 1;
        return d.format == Format::ChoiceText ? (list.empty() ? "" : list.back()) : std::to_string(last);
    }
    case Format::Number:
        return std::to_string(1000 + position);
    case Format::Text:
        // The angle brackets, ampersand and quotes require the writer to escape the value and the
        // reader to restore it.
        return "t<" + std::string(d.name) + "> & \"x\"";
    case Format::FileName:
        return std::string(d.name) + ".pem";
    }
    // Reached only for a format value outside the cases above.
    return {};
}

/// Settings of a type with every element it writes set to an unusual value.
ParGen filled(int productType, std::string_view protocol = {}) {
    // For type 300 the element list differs by protocol: the round trip expects 61, 92 or 67
    // elements. The protocol is therefore set before elements() is taken.
    ParGen s(productType);
    if (!protocol.empty())
        s.set("Select_Protocol_Name", protocol);
    int position = 0;
    for (const ElementDef *d : s.elements()) {
        // The protocol is skipped so the chosen one stays. The WiFi DHCP flag always reads as
        // clear, so any value set there would not survive the round trip.
        if (d->name == "Select_Protocol_Name" || d->name == "Eth_Conn_DHCP_WiFi")
            continue;
        // Positions start at 1, so every number differs from the next and octets run 1 to 249
        // before wrapping to 0.
        s.set(d->name, unusual(*d, productType, ++position));
    }
    return s;
}

/// Names of the root's child elements, in order.
std::vector<std::string> elementNames(const std::string &xmlText) {
    auto doc = xml::loadString(xmlText, "ParGen.xml");
    std::vector<std::string> names;
    for (pugi::xml_node n : xml::root(doc).children())
        names.push_back(n.name());
    return names;
}

std::vector<std::string> names(const std::vector<const ElementDef *> &defs) {
    std::vector<std::string> v;
    for (const ElementDef *d : defs)
        v.emplace_back(d->name);
    return v;
}

std::size_t positionOf(const std::vector<std::string> &v, const std::string &name) {
    // Returns v.size() when the name is absent; callers treat that as not found.
    return std::size_t(std::find(v.begin(), v.end(), name) - v.begin());
}

// One round-trip expectation: a type, its protocol (nullptr when none is set), the element count
// written, runs of names that must sit next to each other in file order, and prefixes no written
// name may start with.
struct RoundTrip {
    int type;
    const char *protocol;
    std::size_t elementCount;
    /// Consecutive names that show the groups in file order.
    std::vector<std::vector<std::string>> runs;
    /// Prefixes that must not appear.
    std::vector<std::string> absent;
};

TEST(ParGenFile, WriteThenReadKeepsEveryValueInFileOrder) {
    // These name lists are shared between trips whose files contain the same consecutive groups.
    const std::vector<std::string> start = {
        "Select_Product_Code", "Ethernet_Interfaces_Configuration", "Ethernet_Interfaces_Internet",
        "Ethernet_Interfaces_Eth0_En_DHCP", "Ethernet_Interfaces_Eth0_IP1"};
    const std::vector<std::string> eth0Tail = {
        "Ethernet_Interfaces_Eth0_DNS4", "Ethernet_Interfaces_Eth0_En_DNS",
        "Ethernet_Interfaces_Eth0_HostName", "Ethernet_Interfaces_Eth1_En_DHCP"};
    const std::vector<std::string> internet = {"NTP_Server_URL",
                                               "GSM_GPRS_ENABLE_PHYSICAL_SIM",
                                               "GSM_GPRS_PIN",
                                               "GSM_GPRS_APN",
                                               "GSM_GPRS_USERNAME",
                                               "GSM_GPRS_PASSWORD",
                                               "GSM_GPRS_NETWORK_MODE",
                                               "GSM_GPRS_ENABLE_E_SIM",
                                               "GSM_GPRS_E_SIM_PIN",
                                               "GSM_GPRS_E_SIM_APN",
                                               "GSM_GPRS_E_SIM_USERNAME",
                                               "GSM_GPRS_E_SIM_PASSWORD",
                                               "GSM_GPRS_E_SIM_NETWORK_MODE",
                                               "VPN_Enable",
                                               "VPN_Associated_Interface"};
    const std::vector<std::string> ethConn = {"VPN_Associated_Interface", "Eth_Conn_Device_Name",
                                              "Eth_Conn_DHCP_Cable",      "Eth_Conn_DHCP_WiFi",
                                              "Eth_Conn_Enable_DNS",      "Eth_Conn_Primary_DNS1"};
    const std::vector<std::string> profinetTail = {"PROFINET_EN_GAT",
                                                   "PROFINET_PORT",
                                                   "PROFINET_NAME_STA",
                                                   "PROFINET_NB_IN",
                                                   "PROFINET_NB_OUT",
                                                   "PROFINET_ENABLE_DIAGNOSTIC",
                                                   "PROFINET_DIAGNOSTIC_ADDRESS"};
    // Each trip fixes both which groups a type writes and where they sit. For example, type 300
    // with "PROFINET Slave" must write the Eth_Conn group and the PROFINET tail, followed by
    // Select_Protocol_Name.
    const std::vector<RoundTrip> trips = {
        {23,
         nullptr,
         95,
         {start,
          eth0Tail,
          {"Ethernet_Interfaces_Eth1_HostName", "MQTT_Broker_Port", "MQTT_Broker_Associated_Interface",
           "MQTT_Broker_Client_Certificate", "MQTT_Broker_Client_Key", "MQTT_Broker_CA_Certificate",
           "MQTT_Broker_Client_Persistence", "NTP_Server_URL"},
          internet,
          ethConn,
          {"Eth_Conn_Secondary_DNS4", "PROFINET_IP1"},
          profinetTail},
         {"ModbusM_", "BACnet_", "Meter_", "MQTT_Broker2_", "HTTP_", "SandBox_", "Select_Protocol"}},
        {4,
         nullptr,
         70,
         {{"VPN_Associated_Interface", "ModbusM_SERIAL", "ModbusM_BAUDRATE", "ModbusM_PARITY",
           "ModbusM_STOPBITS", "ModbusM_TIMEOUT", "ModbusM_CYCLIC"}},
         {"Eth_Conn_", "PROFINET"}},
        {9,
         nullptr,
         101,
         {ethConn,
          {"Eth_Conn_Secondary_DNS4", "BACnet_IP1"},
          {"BACnet_EN_GAT", "BACnet_PORT", "BACnet_NAME_STA", "BACnet_DEV_IDE", "BACnet_Ser_Baudrate",
           "BACnet_Ser_Parity", "BACnet_Ser_ID", "BACnet_Ser_NAME_STA", "BACnet_Ser_Max_Master",
           "BACnet_Ser_Max_Info_Frames", "BACnet_Ser_DEV_IDE", "BACnet_Ser_Network",
           "BACnet_Desc_Chars_Limit"}},
         {"PROFINET"}},
        {300,
         "None",
         61,
         {{"Ethernet_Interfaces_Eth1_HostName", "SandBox_Public_SSH_Key", "SandBox_Init_Script",
           "NTP_Server_URL"},
          {"VPN_Associated_Interface", "Select_Protocol_Name"}},
         {"Eth_Conn_", "PROFINET", "MQTT_Broker"}},
        {300,
         "PROFINET Slave",
         92,
         {ethConn, profinetTail, {"PROFINET_DIAGNOSTIC_ADDRESS", "Select_Protocol_Name"}},
         {"MQTT_Broker"}},
        {300,
         "MQTT Broker",
         67,
         {{"VPN_Associated_Interface", "Select_Protocol_Name", "MQTT_Broker2_Port",
           "MQTT_Broker2_Associated_Interface", "MQTT_Broker2_Client_Certificate", "MQTT_Broker2_Client_Key",
           "MQTT_Broker2_CA_Certificate", "MQTT_Broker2_Client_Persistence"}},
         {"Eth_Conn_", "PROFINET", "MQTT_Broker_"}},
        {400,
         nullptr,
         88,
         {{"Eth_Conn_Secondary_DNS4", "Ethernet_IP1"},
          {"Ethernet_GAT4", "Ethernet_EN_GAT", "Meter_Baud", "Meter_Par", "Meter_Req_Delay",
           "Meter_NS_Error_Code", "Meter_Extention_TimeOut"}},
         {"MQTT_Broker", "PROFINET"}},
        {100,
         nullptr,
         77,
         {{"Ethernet_Interfaces_Eth1_HostName", "HTTP_REST_En_User_Pass", "HTTP_REST_Username",
           "HTTP_REST_Password", "HTTP_REST_Protocol", "HTTP_REST_Use_Custom_Cert",
           "HTTP_REST_TLS_Certificate", "HTTP_REST_TLS_Key", "NTP_Server_URL"},
          {"VPN_Associated_Interface", "Eth_Conn_Device_Name"}},
         {"MQTT_Broker", "HTTP_REST_Client"}},
        {222,
         nullptr,
         91,
         {{"Ethernet_Interfaces_Eth1_HostName", "HTTP_REST_Client_En_Diagnostic",
           "HTTP_REST_Client_Diagnostic", "NTP_Server_URL"},
          profinetTail},
         {"MQTT_Broker", "HTTP_REST_En"}},
    };

    for (const RoundTrip &trip : trips) {
        SCOPED_TRACE(std::to_string(trip.type) + " " + (trip.protocol ? trip.protocol : ""));
        // A nullptr protocol becomes an empty view, so filled sets no protocol for that type.
        ParGen written = filled(trip.type, trip.protocol ? trip.protocol : "");
        std::string text = formatParGen(written);
        ParGen read = parseParGen(text, trip.type);
        for (const ElementDef *d : written.elements())
            EXPECT_EQ(read.text(d->name), written.text(d->name)) << d->name;
        // Besides the texts of written elements, the whole model must compare equal.
        EXPECT_TRUE(read == written);

        auto order = elementNames(text);
        // The file's child order must match the model's element order exactly.
        EXPECT_EQ(order, names(written.elements()));
        EXPECT_EQ(order.size(), trip.elementCount);
        for (const auto &run : trip.runs) {
            // A run is found by its first name, and its remaining names must follow one by one.
            // Past the end of the file the comparison uses "", so a short file fails instead of
            // indexing out of range.
            std::size_t at = positionOf(order, run.front());
            ASSERT_LT(at, order.size()) << run.front();
            for (std::size_t i = 0; i < run.size(); ++i)
                EXPECT_EQ(at + i < order.size() ? order[at + i] : "", run[i]);
        }
        // rfind(prefix, 0) returns 0 only when the name starts with the prefix.
        for (const std::string &prefix : trip.absent)
            for (const std::string &name : order)
                EXPECT_NE(name.rfind(prefix, 0), 0u) << name;
    }
}

TEST(ParGenFile, DocumentShape) {
    // The file starts directly with the root element and ends with a version comment after it.
    // Type 23 writes 1.000, while types 222 and 4 write 1.001.
    std::string text = formatParGen(ParGen(23));
    EXPECT_EQ(text.rfind("<Par_Gen>", 0), 0u) << "no declaration before the root";
    EXPECT_NE(text.find("</Par_Gen>\n<!--SW_VERSION = 1.000-->"), std::string::npos) << text;
    EXPECT_NE(formatParGen(ParGen(222)).find("<!--SW_VERSION = 1.001-->"), std::string::npos);
    EXPECT_NE(formatParGen(ParGen(4)).find("<!--SW_VERSION = 1.001-->"), std::string::npos);
    // Values are escaped, not spliced into the markup.
    ParGen s(23);
    // The value imitates a closing tag followed by a new element. Splicing it into the markup
    // would give a second Select_Product_Code child.
    s.set("PROFINET_NAME_STA", "a</PROFINET_NAME_STA><Select_Product_Code>x");
    auto order = elementNames(formatParGen(s));
    EXPECT_EQ(std::count(order.begin(), order.end(), "Select_Product_Code"), 1);
    EXPECT_EQ(parseParGen(formatParGen(s), 23).text("PROFINET_NAME_STA"), s.text("PROFINET_NAME_STA"));
}

TEST(ParGenFile, ForeignElementsAreIgnored) {
    // A type 4 file read by type 23 and the reverse: only own elements count.
    ParGen modbus = filled(4);
    // A type 4 file read as type 23 keeps the shared host name. PROFINET_NB_IN takes its
    // missing-element default of 1438, and no ModbusM_ element is written back.
    ParGen profinet = parseParGen(formatParGen(modbus), 23);
    EXPECT_EQ(profinet.text("Ethernet_Interfaces_Eth0_HostName"),
              modbus.text("Ethernet_Interfaces_Eth0_HostName"));
    EXPECT_EQ(profinet.text("PROFINET_NB_IN"), "1438");
    auto order = elementNames(formatParGen(profinet));
    EXPECT_EQ(std::count_if(order.begin(), order.end(), [](auto &n) { return n.rfind("ModbusM_", 0) == 0; }),
              0);

    // The unit's closed groups are foreign too while their protocol is not chosen.
    std::string text = formatParGen(filled(300, "PROFINET Slave"));
    // The 14 characters replaced are "PROFINET Slave". With protocol None, the PROFINET and
    // Eth_Conn groups of type 300 are not read, so the filled values give way to defaults: 1438,
    // and 8 as the first octet of 8.8.8.8.
    text = text.replace(text.find("PROFINET Slave"), 14, "None");
    ParGen none = parseParGen(text, 300);
    EXPECT_EQ(none.protocol(), "None");
    EXPECT_EQ(none.text("PROFINET_NB_IN"), "1438");
    EXPECT_EQ(none.text("Eth_Conn_Secondary_DNS1"), "8");
}

// One stored text and how it must read: the text shown and saved next, whether it is readable, and
// the choice index. An index of -2 skips the index check.
struct ReadCase {
    const char *what;
    const char *element;
    const char *stored;
    const char *expectedText; ///< what the editor shows and the next save writes
    bool readable;
    int expectedIndex; ///< choices only; -2 = not a choice
};

// One reading for every consumer: a text is read by its element's kind, or
// kept as written (unreadable) for the check to refuse; never a default.
TEST(ParGenFile, ReadingRules) {
    // Flags read as set only for exactly "1"; any other text reads as "0" yet stays readable.
    // Choices trim blanks, leading zeros and letter case, and anything else outside the list is
    // unreadable with index -1. Octets accept only plain decimal 0 to 255. Numbers trim blanks and
    // leading zeros but refuse signs, decimals, hex, blank-only text and values past 64 bits.
    const ReadCase cases[] = {
        {"flag 1", "Ethernet_Interfaces_Eth0_En_DHCP", "1", "1", true, -2},
        {"flag true", "Ethernet_Interfaces_Eth0_En_DHCP", "true", "0", true, -2},
        {"flag 01", "Ethernet_Interfaces_Eth0_En_DHCP", "01", "0", true, -2},
        {"flag TRUE", "VPN_Enable", "TRUE", "0", true, -2},
        {"baud rate outside the list", "ModbusM_BAUDRATE", "9", "9", false, -1},
        {"baud rate not a number", "ModbusM_BAUDRATE", "x", "x", false, -1},
        {"baud rate empty", "ModbusM_BAUDRATE", "", "", false, -1},
        {"baud rate with a sign", "ModbusM_BAUDRATE", "+3", "+3", false, -1},
        {"baud rate with a leading zero", "ModbusM_BAUDRATE", "03", "3", true, 3},
        {"baud rate with blanks", "ModbusM_BAUDRATE", " 3 ", "3", true, 3},
        {"negative index", "ModbusM_PARITY", "-1", "-1", false, -1},
        {"unknown interface text", "Ethernet_Interfaces_Configuration", "Dual", "Dual", false, -1},
        {"known interface text", "Ethernet_Interfaces_Configuration", "Single Ethernet Interface",
         "Single Ethernet Interface", true, 1},
        {"interface text in other letter case", "Ethernet_Interfaces_Configuration",
         " single ETHERNET interface", "Single Ethernet Interface", true, 1},
        {"product code of another type", "Select_Product_Code", "ZR48C04-B2", "ZR48C04-B2", false, -1},
        {"product code in small letters", "Select_Product_Code", "zr48c23-g43-b2", "ZR48C23-G43-B2", true, 1},
        {"protocol in small letters", "HTTP_REST_Protocol", "https", "HTTPS", true, 0},
        {"protocol capitalised", "HTTP_REST_Protocol", "Https", "HTTPS", true, 0},
        {"protocol with a trailing blank", "HTTP_REST_Protocol", "HTTPS ", "HTTPS", true, 0},
        {"octet", "PROFINET_IP1", "12", "12", true, -2},
        {"octet zero", "PROFINET_IP1", "0", "0", true, -2},
        {"octet with a blank", "PROFINET_IP1", " 12", " 12", false, -2},
        {"octet with a leading zero", "PROFINET_IP1", "010", "010", false, -2},
        {"octet with a sign", "PROFINET_IP1", "+0", "+0", false, -2},
        {"octet past a byte", "PROFINET_IP1", "256", "256", false, -2},
        {"number", "PROFINET_NB_IN", "12", "12", true, -2},
        {"number with blanks and a leading zero", "PROFINET_NB_IN", " 012 ", "12", true, -2},
        {"number with a plus", "PROFINET_NB_IN", "+5", "+5", false, -2},
        {"number with decimals", "PROFINET_NB_IN", "5.0", "5.0", false, -2},
        {"number in hex", "PROFINET_NB_IN", "0x10", "0x10", false, -2},
        {"number past 64 bits", "PROFINET_NB_IN", "99999999999999999999", "99999999999999999999", false, -2},
        {"number of blanks", "PROFINET_NB_IN", "  ", "  ", false, -2},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string_view element = c.element;
        // The prefix picks a type that writes the element: ModbusM_ gives 4, HTTP_REST_ gives 103,
        // and anything else gives 23.
        int type = element.starts_with("ModbusM_") ? 4 : element.starts_with("HTTP_REST_") ? 103 : 23;
        std::string text =
            "<Par_Gen><" + std::string(c.element) + ">" + c.stored + "</" + c.element + "></Par_Gen>";
        ParGen s = parseParGen(text, type);
        EXPECT_EQ(s.text(c.element), c.expectedText);
        EXPECT_EQ(s.readable(c.element), c.readable);
        if (c.expectedIndex != -2) {
            EXPECT_EQ(s.choiceIndex(c.element), c.expectedIndex);
        }
        if (!c.readable) {
            // An unreadable value gives -1 from number(), so it falls outside every allowed range.
            EXPECT_EQ(s.number(c.element), -1) << "outside every range";
        }
        // What the next save writes: an unreadable text unchanged.
        auto doc = xml::loadString(formatParGen(s), "ParGen.xml");
        // The saved file holds the shown text, which for an unreadable value is the stored text
        // unchanged.
        EXPECT_EQ(xml::childText(xml::root(doc), c.element), c.expectedText);
        EXPECT_EQ(parseParGen(formatParGen(s), type), s) << "a save reads back as it was";
    }
    // An unreadable choice has no choice text.
    EXPECT_EQ(parseParGen("<Par_Gen><ModbusM_BAUDRATE>x</ModbusM_BAUDRATE></Par_Gen>", 4)
                  .choiceText("ModbusM_BAUDRATE"),
              "");
}

TEST(ParGenFile, MissingElementAndMissingFileDefaultsDiffer) {
    fs::path dir = fs::path(testing::TempDir()) / "pargen_defaults";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ParGen none = readParGen(dir / "ParGen.xml", 23);
    ParGen empty = parseParGen("<Par_Gen/>", 23);
    ParGen wrongRoot = parseParGen("<Other><Ethernet_Interfaces_Configuration>Single Ethernet "
                                   "Interface</Ethernet_Interfaces_Configuration></Other>",
                                   23);
    EXPECT_EQ(none.text("Ethernet_Interfaces_Configuration"), "Single Ethernet Interface");
    EXPECT_EQ(empty.text("Ethernet_Interfaces_Configuration"), "Separate Ethernet Interfaces");
    EXPECT_TRUE(wrongRoot == empty);

    EXPECT_EQ(none.address("Ethernet_Interfaces_Eth0_IP"), (std::array{192, 168, 2, 206}));
    EXPECT_EQ(none.address("Ethernet_Interfaces_Eth1_IP"), (std::array{192, 168, 2, 207}));
    EXPECT_EQ(none.address("Ethernet_Interfaces_Eth1_GAT"), (std::array{192, 168, 2, 1}));
    EXPECT_EQ(empty.address("Ethernet_Interfaces_Eth0_IP"), (std::array{192, 168, 0, 10}));
    EXPECT_EQ(empty.address("Ethernet_Interfaces_Eth1_IP"), (std::array{192, 168, 0, 11}));
    EXPECT_EQ(empty.address("Ethernet_Interfaces_Eth0_GAT"), (std::array{192, 168, 0, 1}));
    EXPECT_EQ(none.address("Eth_Conn_Secondary_DNS"), (std::array{8, 8, 4, 4}));
    EXPECT_EQ(empty.address("Eth_Conn_Secondary_DNS"), (std::array{8, 8, 8, 8}));
    EXPECT_EQ(none.text("Select_Product_Code"), "ZR48C23-B2");
    EXPECT_EQ(empty.text("Ethernet_Interfaces_Eth1_HostName"), "Host_Eth1");
    EXPECT_EQ(empty.text("MQTT_Broker_Client_Persistence"), "10000");
    EXPECT_EQ(empty.text("PROFINET_NAME_STA"), "devicename1");

    // Missing-element defaults for choices and flags of other types.
    ParGen slave = parseParGen("<Par_Gen/>", 5);
    EXPECT_TRUE(slave.flag("MODBUS_SLAVE_READ_INPUT_REGISTER"));
    EXPECT_TRUE(slave.flag("MODBUS_SLAVE_READ_END_LINE_RES"));
    EXPECT_EQ(slave.choiceText("MODBUS_SLAVE_BAUDRATE"), "115200");
    ParGen meter = parseParGen("<Par_Gen/>", 400);
    EXPECT_EQ(meter.choiceText("Meter_Baud"), "300");
    EXPECT_EQ(meter.choiceText("Meter_Par"), "EVEN");
    ParGen bacnet = parseParGen("<Par_Gen/>", 9);
    EXPECT_EQ(bacnet.choiceText("BACnet_Ser_Baudrate"), "57600");

    // A new unit has no protocol, so its PROFINET group keeps the missing-element values.
    ParGen unit = readParGen(dir / "ParGen.xml", 300);
    EXPECT_EQ(unit.protocol(), "None");
    EXPECT_EQ(unit.address("Eth_Conn_Secondary_DNS"), (std::array{8, 8, 8, 8}));
}

TEST(ParGenFile, MissingNumbersTakeTheirDefaults) {
    struct Case {
        int type;
        const char *element;
        const char *value;
    };
    // Each number element paired with the type that writes it and its missing-element default.
    const Case cases[] = {
        {23, "MQTT_Broker_Port", "1883"},
        {23, "MQTT_Broker_Client_Persistence", "10000"},
        {23, "PROFINET_PORT", "2000"},
        {23, "PROFINET_NB_IN", "1438"},
        {23, "PROFINET_NB_OUT", "1438"},
        {23, "PROFINET_DIAGNOSTIC_ADDRESS", "0"},
        {201, "HTTP_REST_Client_Diagnostic", "0"}, // a number, so that new settings pass the check
        {4, "ModbusM_TIMEOUT", "1000"},
        {4, "ModbusM_CYCLIC", "100"},
        {5, "MODBUS_SLAVE_IDDEVICE", "10"},
        {6, "Modbus_TCP_Master_TimeOut", "1000"},
        {6, "Modbus_TCP_Master_Cyclic", "100"},
        {7, "Modbus_TCP_Slave_Port", "502"},
        {9, "BACnet_PORT", "47808"},
        {9, "BACnet_DEV_IDE", "1"},
        {9, "BACnet_Ser_ID", "0"},
        {9, "BACnet_Ser_Max_Master", "1"},
        {9, "BACnet_Ser_Max_Info_Frames", "1"},
        {9, "BACnet_Ser_DEV_IDE", "1"},
        {9, "BACnet_Ser_Network", "1"},
        {300, "MQTT_Broker2_Port", "1883"},
        {300, "MQTT_Broker2_Client_Persistence", "10000"},
        {400, "Meter_Req_Delay", "100"},
        {400, "Meter_NS_Error_Code", "0"},
        {400, "Meter_Extention_TimeOut", "0"},
    };
    std::set<std::string> covered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        covered.insert(c.element);
        // The file exists and names the protocol of the unit, but not the element.
        ParGen s = parseParGen("<Par_Gen><Select_Protocol_Name>MQTT Broker</Select_Protocol_Name></Par_Gen>",
                               c.type);
        EXPECT_TRUE(s.present(c.element));
        EXPECT_FALSE(s.stored(c.element));
        EXPECT_EQ(s.text(c.element), c.value);
    }
    // Every Number element must appear in the table, so a newly added number element fails here
    // until its default is listed.
    for (const ElementDef &d : allElements()) {
        if (d.format == Format::Number) {
            EXPECT_TRUE(covered.contains(std::string(d.name))) << d.name << " has no case";
        }
    }
}

TEST(ParGenFile, WifiDhcpIsAlwaysReadClear) {
    // A stored 1 for WiFi DHCP still reads as clear, while the cable flag beside it keeps its
    // stored value.
    ParGen s = parseParGen("<Par_Gen><Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi>"
                           "<Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable></Par_Gen>",
                           23);
    EXPECT_FALSE(s.flag("Eth_Conn_DHCP_WiFi"));
    EXPECT_TRUE(s.flag("Eth_Conn_DHCP_Cable"));
}

TEST(ParGenFile, WriteReadThroughTheFileAndErrors) {
    fs::path dir = fs::path(testing::TempDir()) / "pargen_file";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "ParGen.xml";
    ParGen s = filled(23);
    writeParGen(s, file);
    EXPECT_TRUE(readParGen(file, 23) == s);

    std::ofstream(file) << "<Par_Gen><VPN_Enable>1</Par_Gen>";
    try {
        readParGen(file, 23);
        // Reached only when readParGen returns instead of throwing.
        FAIL() << "a malformed file must not read as defaults";
    } catch (const xml::ParseError &e) {
        EXPECT_EQ(e.file(), file);
        EXPECT_EQ(e.line(), 1);
    }
}

TEST(ParGenModel, AccessorsAndUnknownNames) {
    ParGen s(23);
    // An unknown name throws. Setting an element that type 23 does not write also throws, though
    // reading it does not.
    EXPECT_THROW(s.text("No_Such_Element"), std::invalid_argument);
    EXPECT_THROW(s.set("ModbusM_TIMEOUT", "5"), std::invalid_argument);
    EXPECT_EQ(s.text("ModbusM_TIMEOUT"), "1000") << "foreign elements read as their defaults";
    // set accepts a text that is not a number; number() then gives -1.
    s.set("PROFINET_NB_IN", "12a");
    EXPECT_EQ(s.number("PROFINET_NB_IN"), -1);
    // setChoice stores the text of the given index, and choiceIndex maps it back to 4.
    s.setChoice("Select_Product_Code", 4);
    EXPECT_EQ(s.text("Select_Product_Code"), "ZR48C23-G43-E-VPN-B2");
    EXPECT_EQ(s.choiceIndex("Select_Product_Code"), 4);
    // Type 23 has no protocol element, while PROFINET_NB_OUT is one it writes.
    EXPECT_FALSE(s.present("Select_Protocol_Name"));
    EXPECT_TRUE(s.present("PROFINET_NB_OUT"));
}

} // namespace
} // namespace velmoran::settings
