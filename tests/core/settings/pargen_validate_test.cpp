/*
 * Table-driven tests of validateParGen: each case builds a ParGen for one product type from its
 * new-project defaults, applies string edits by element name, and expects either acceptance or the
 * language index of the refusal together with its arguments. The numbered sections of the table
 * group the checks by feature; several cases show that an earlier check wins over a later one or
 * that a disabled feature's fields are not checked. Other tests check the element reported as at
 * fault, the texts rendered through the language table, new projects of every defined type, and
 * certificate names that would leave their folder.
 */
#include "core/settings/pargen.hpp"
#include "core/shell/language.hpp"
#include "core/shell/profile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmoran::settings {
namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

// One table row: the label printed on failure, the product type, the edits applied in order, the
// expected index, the expected text arguments, and which optional fields count as shown.
struct Case {
    const char *what;
    int type;
    Edits edits;
    int expected; ///< language index, 0 = accepted
    // Compared exactly with the refusal's arguments, so a case that gives none expects an empty
    // list.
    std::vector<std::string> args = {};
    // Defaults to ShownFields{}; some checks, such as the tunneling port and the diagnostic
    // address, only apply with kAllShown, which is why the same edit can be accepted in one row
    // and refused in another.
    ShownFields shown = {};
};

/// Eth0 192.168.0.10 / 255.255.255.0 with separate interfaces, so that each
/// case only has to state what it breaks.
Edits separate() {
    // The configuration text is given in mixed case here, while other tests store it in lower
    // case.
    return {{"Ethernet_Interfaces_Configuration", "Separate Ethernet Interfaces"},
            {"Ethernet_Interfaces_Eth0_IP3", "0"},
            {"Ethernet_Interfaces_Eth0_IP4", "10"}};
}

// a is taken by value, so the base list is copied and b's edits are appended after it; separate()
// + Edits{...} therefore applies the base edits first.
Edits operator+(Edits a, const Edits &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both flags set, so every optional field counts as shown.
const ShownFields kAllShown{true, true};

// Refusals come one at a time: with an unreadable eth0 byte and DHCP on with an empty host name,
// 492 is reported, yet an empty host name (505) still beats a bad gateway byte. DHCP skips gateway
// and DNS, and a clear enable flag skips its bytes. Eth1 is only checked with separate interfaces.
std::vector<Case> cases() {
    // The MS/TP product code switches the BACnet checks of type 9 from the IP rows to the serial
    // rows, so an edit to a row of the other kind is accepted.
    const Edits mstp = {{"Select_Product_Code", "ZR48C09-MSTP-B2"}};
    // Limits are shown from both sides, for example slave ID 247 accepted and 248 refused,
    // persistence 2000000000 accepted and 2000000001 refused, tunneling port 4999 accepted and 0,
    // 5000 and 34963 refused when shown.
    return {
        // 1. Ethernet 0 address and mask
        {"eth0 address byte 3", 23, {{"Ethernet_Interfaces_Eth0_IP3", "256"}}, 491},
        {"eth0 address not a number", 23, {{"Ethernet_Interfaces_Eth0_IP1", "x"}}, 489},
        {"eth0 mask byte 1", 23, {{"Ethernet_Interfaces_Eth0_SM1", "-1"}}, 493},
        {"eth0 address beats DHCP host name",
         23,
         {{"Ethernet_Interfaces_Eth0_IP4", "999"},
          {"Ethernet_Interfaces_Eth0_En_DHCP", "1"},
          {"Ethernet_Interfaces_Eth0_HostName", ""}},
         492},
        // 2. Ethernet 0 gateway, subnet, DNS, host name
        {"DHCP with empty host name beats bad gateway",
         23,
         {{"Ethernet_Interfaces_Eth0_En_DHCP", "1"},
          {"Ethernet_Interfaces_Eth0_HostName", "  "},
          {"Ethernet_Interfaces_Eth0_En_GAT", "1"},
          {"Ethernet_Interfaces_Eth0_GAT1", "300"}},
         505},
        {"DHCP skips gateway and DNS",
         23,
         {{"Ethernet_Interfaces_Eth0_En_DHCP", "1"},
          {"Ethernet_Interfaces_Eth0_En_GAT", "1"},
          {"Ethernet_Interfaces_Eth0_GAT1", "300"},
          {"Ethernet_Interfaces_Eth0_En_DNS", "1"},
          {"Ethernet_Interfaces_Eth0_DNS1", "300"}},
         0},
        {"gateway byte 4 when set",
         23,
         {{"Ethernet_Interfaces_Eth0_En_GAT", "1"}, {"Ethernet_Interfaces_Eth0_GAT4", "256"}},
         500},
        {"gateway in another subnet", 23,
         separate() + Edits{{"Ethernet_Interfaces_Eth0_En_GAT", "1"},
                            {"Ethernet_Interfaces_Eth0_GAT3", "1"},
                            {"Ethernet_Interfaces_Eth0_GAT4", "1"}},
         766},
        {"gateway in another subnet but clear", 23,
         separate() + Edits{{"Ethernet_Interfaces_Eth0_GAT3", "1"}, {"Ethernet_Interfaces_Eth0_GAT4", "1"}},
         0},
        {"gateway in the same subnet", 23,
         separate() + Edits{{"Ethernet_Interfaces_Eth0_En_GAT", "1"}, {"Ethernet_Interfaces_Eth0_GAT3", "0"}},
         0},
        {"DNS byte 2 when set",
         23,
         {{"Ethernet_Interfaces_Eth0_En_DNS", "1"}, {"Ethernet_Interfaces_Eth0_DNS2", "256"}},
         502},
        {"DNS ignored when clear", 23, {{"Ethernet_Interfaces_Eth0_DNS2", "256"}}, 0},
        // 3. Ethernet 1, only with separate interfaces
        {"eth1 ignored with a single interface", 23, {{"Ethernet_Interfaces_Eth1_IP1", "256"}}, 0},
        {"eth1 address", 23, separate() + Edits{{"Ethernet_Interfaces_Eth1_IP1", "256"}}, 506},
        {"eth1 mask", 23, separate() + Edits{{"Ethernet_Interfaces_Eth1_SM4", "256"}}, 513},
        {"eth1 host name", 23,
         separate() +
             Edits{{"Ethernet_Interfaces_Eth1_En_DHCP", "1"}, {"Ethernet_Interfaces_Eth1_HostName", ""}},
         522},
        {"eth1 gateway", 23,
         separate() +
             Edits{{"Ethernet_Interfaces_Eth1_En_GAT", "1"}, {"Ethernet_Interfaces_Eth1_GAT2", "256"}},
         515},
        {"eth1 subnet", 23,
         separate() + Edits{{"Ethernet_Interfaces_Eth1_En_GAT", "1"}, {"Ethernet_Interfaces_Eth1_GAT3", "9"}},
         767},
        {"eth1 DNS", 23,
         separate() +
             Edits{{"Ethernet_Interfaces_Eth1_En_DNS", "1"}, {"Ethernet_Interfaces_Eth1_DNS4", "256"}},
         521},
        // 4. broker
        {"broker port", 23, {{"MQTT_Broker_Port", "65536"}}, 523},
        {"broker port empty", 23, {{"MQTT_Broker_Port", ""}}, 523},
        {"certificate without key", 23, {{"MQTT_Broker_Client_Certificate", "c.pem"}}, 765},
        {"key without certificate",
         23,
         {{"MQTT_Broker_Client_Key", "k.pem"}, {"MQTT_Broker_Client_Certificate", " "}},
         765},
        {"CA alone is not checked", 23, {{"MQTT_Broker_CA_Certificate", "ca.pem"}}, 0},
        {"persistence", 23, {{"MQTT_Broker_Client_Persistence", "2000000001"}}, 524},
        {"persistence at its limit", 23, {{"MQTT_Broker_Client_Persistence", "2000000000"}}, 0},
        // 5. HTTP/REST server
        {"server user", 100, {{"HTTP_REST_En_User_Pass", "1"}, {"HTTP_REST_Password", "p"}}, 842},
        {"server password", 100, {{"HTTP_REST_En_User_Pass", "1"}, {"HTTP_REST_Username", "u"}}, 843},
        {"server user unchecked when off", 100, {{"HTTP_REST_Username", ""}}, 0},
        {"server certificate", 100, {{"HTTP_REST_Use_Custom_Cert", "1"}, {"HTTP_REST_TLS_Key", "k"}}, 844},
        {"server key", 100, {{"HTTP_REST_Use_Custom_Cert", "1"}, {"HTTP_REST_TLS_Certificate", "c"}}, 845},
        // 6. HTTP/REST client
        {"client diagnostic position",
         200,
         {{"HTTP_REST_Client_En_Diagnostic", "1"}, {"HTTP_REST_Client_Diagnostic", "1439"}},
         873,
         {"1438"}},
        {"client diagnostic empty",
         200,
         {{"HTTP_REST_Client_En_Diagnostic", "1"}, {"HTTP_REST_Client_Diagnostic", ""}},
         873,
         {"1438"}},
        {"client diagnostic off", 200, {{"HTTP_REST_Client_Diagnostic", "1439"}}, 0},
        // 7. sandbox
        {"sandbox key blank", 300, {{"SandBox_Public_SSH_Key", " \r\n"}}, 903},
        {"sandbox key", 300, {{"SandBox_Public_SSH_Key", "ssh-ed25519 AAAA sandbox"}}, 0},
        // 8. Modbus master
        {"master two stop bits with parity", 4, {{"ModbusM_STOPBITS", "1"}, {"ModbusM_PARITY", "2"}}, 962},
        {"master two stop bits without parity", 4, {{"ModbusM_STOPBITS", "1"}}, 0},
        {"master timeout", 4, {{"ModbusM_TIMEOUT", "100001"}}, 963},
        {"master cyclic", 201, {{"ModbusM_CYCLIC", "-1"}}, 964},
        // 9. Modbus slave
        {"slave two stop bits", 5, {{"MODBUS_SLAVE_STOPBITS", "1"}, {"MODBUS_SLAVE_PARITY", "1"}}, 947},
        {"slave id 0", 102, {{"MODBUS_SLAVE_IDDEVICE", "0"}}, 948},
        {"slave id 248", 5, {{"MODBUS_SLAVE_IDDEVICE", "248"}}, 948},
        {"slave id 247", 5, {{"MODBUS_SLAVE_IDDEVICE", "247"}}, 0},
        // 10. Modbus TCP master
        {"tcp master address", 6, {{"Modbus_TCP_Master_IP2", "256"}}, 812},
        {"tcp master mask", 103, {{"Modbus_TCP_Master_SM1", "x"}}, 815},
        {"tcp master gateway",
         6,
         {{"Modbus_TCP_Master_EN_GAT", "1"}, {"Modbus_TCP_Master_GAT4", "256"}},
         822},
        {"tcp master timeout", 6, {{"Modbus_TCP_Master_TimeOut", "100001"}}, 823},
        {"tcp master cyclic", 6, {{"Modbus_TCP_Master_Cyclic", "10001"}}, 824},
        // 11. Modbus TCP slave
        {"tcp slave address", 7, {{"Modbus_TCP_Slave_IP1", "256"}}, 546},
        {"tcp slave equal to eth0", 7, {{"Modbus_TCP_Slave_IP3", "2"}, {"Modbus_TCP_Slave_IP4", "206"}}, 768},
        {"tcp slave equal to eth1 while single",
         104,
         {{"Modbus_TCP_Slave_IP3", "2"}, {"Modbus_TCP_Slave_IP4", "207"}},
         0},
        {"tcp slave broadcast while single",
         7,
         {{"Modbus_TCP_Slave_IP1", "255"},
          {"Modbus_TCP_Slave_IP2", "255"},
          {"Modbus_TCP_Slave_IP3", "255"},
          {"Modbus_TCP_Slave_IP4", "255"}},
         768},
        {"tcp slave port 10000", 7, {{"Modbus_TCP_Slave_Port", "10000"}}, 558},
        {"tcp slave gateway", 7, {{"Modbus_TCP_Slave_EN_GAT", "1"}, {"Modbus_TCP_Slave_GAT1", "256"}}, 554},
        // 12. BACnet
        {"bacnet/IP port 10001", 9, {{"BACnet_PORT", "10001"}}, 858},
        {"bacnet/IP name", 9, {{"BACnet_NAME_STA", "dev_1"}}, 859},
        {"bacnet/IP identifier", 106, {{"BACnet_DEV_IDE", "4194304"}}, 860},
        {"bacnet/IP skips MS/TP rows", 9, {{"BACnet_Ser_ID", "128"}}, 0},
        {"bacnet/IP gateway", 9, {{"BACnet_EN_GAT", "1"}, {"BACnet_GAT3", "256"}}, 856},
        {"MS/TP skips IP rows", 9, mstp + Edits{{"BACnet_PORT", "10000"}}, 0},
        {"MS/TP name", 9, mstp + Edits{{"BACnet_Ser_NAME_STA", "dev 1"}}, 861},
        {"MS/TP empty name", 9, mstp + Edits{{"BACnet_Ser_NAME_STA", ""}}, 0},
        {"MS/TP MAC", 9, mstp + Edits{{"BACnet_Ser_ID", "128"}}, 862},
        {"MS/TP max master", 9, mstp + Edits{{"BACnet_Ser_Max_Master", "0"}}, 863},
        {"MS/TP info frames", 9, mstp + Edits{{"BACnet_Ser_Max_Info_Frames", "101"}}, 864},
        {"MS/TP instance", 9, mstp + Edits{{"BACnet_Ser_DEV_IDE", "4194304"}}, 865},
        {"MS/TP network", 9, mstp + Edits{{"BACnet_Ser_Network", "65535"}}, 866},
        // 13. PROFINET device
        {"profinet address", 23, {{"PROFINET_IP4", "256"}}, 752},
        {"profinet broadcast with single interface",
         23,
         {{"PROFINET_IP1", "255"}, {"PROFINET_IP2", "255"}, {"PROFINET_IP3", "255"}, {"PROFINET_IP4", "255"}},
         868},
        {"profinet equal to eth0", 222, {{"PROFINET_IP3", "2"}, {"PROFINET_IP4", "206"}}, 868},
        {"profinet equal to eth1 with separate interfaces", 23,
         separate() + Edits{{"PROFINET_IP3", "2"}, {"PROFINET_IP4", "207"}}, 868},
        {"profinet mask", 23, {{"PROFINET_SM2", "256"}}, 754},
        {"profinet gateway", 122, {{"PROFINET_EN_GAT", "1"}, {"PROFINET_GAT2", "256"}}, 758},
        {"tunneling port 5000 hidden", 23, {{"PROFINET_PORT", "5000"}}, 0},
        {"tunneling port 5000 shown", 23, {{"PROFINET_PORT", "5000"}}, 761, {}, kAllShown},
        {"tunneling port 0 shown", 23, {{"PROFINET_PORT", "0"}}, 761, {}, kAllShown},
        {"tunneling port 34963 shown", 23, {{"PROFINET_PORT", "34963"}}, 761, {}, kAllShown},
        {"tunneling port 4999 shown", 23, {{"PROFINET_PORT", "4999"}}, 0, {}, kAllShown},
        {"input bytes", 23, {{"PROFINET_NB_IN", "1439"}}, 762, {"1438"}},
        {"output bytes", 23, {{"PROFINET_NB_OUT", "-1"}}, 763, {"1438"}},
        {"diagnostic hidden", 23, {{"PROFINET_NB_OUT", "7"}, {"PROFINET_ENABLE_DIAGNOSTIC", "1"}}, 0},
        {"output 8 allows address 0",
         23,
         {{"PROFINET_NB_OUT", "8"},
          {"PROFINET_ENABLE_DIAGNOSTIC", "1"},
          {"PROFINET_DIAGNOSTIC_ADDRESS", "0"}},
         0,
         {},
         kAllShown},
        {"output 8 refuses address 1",
         23,
         {{"PROFINET_NB_OUT", "8"},
          {"PROFINET_ENABLE_DIAGNOSTIC", "1"},
          {"PROFINET_DIAGNOSTIC_ADDRESS", "1"}},
         764,
         {"0"},
         kAllShown},
        {"output 7 refuses every address",
         23,
         {{"PROFINET_NB_OUT", "7"},
          {"PROFINET_ENABLE_DIAGNOSTIC", "1"},
          {"PROFINET_DIAGNOSTIC_ADDRESS", "0"}},
         764,
         {"-1"},
         kAllShown},
        {"diagnostic off", 23, {{"PROFINET_NB_OUT", "7"}}, 0, {}, kAllShown},
        {"unit with PROFINET slave",
         300,
         {{"SandBox_Public_SSH_Key", "k"},
          {"Select_Protocol_Name", "PROFINET Slave"},
          {"PROFINET_NB_IN", "2000"}},
         762,
         {"1438"}},
        {"unit without PROFINET", 300, {{"SandBox_Public_SSH_Key", "k"}, {"PROFINET_NB_IN", "2000"}}, 0},
        // 14. PROFINET controller
        {"controller address", 27, {{"PROFINET_Master_IP1", "256"}}, 776},
        {"controller gateway", 121, {{"PROFINET_Master_EN_GAT", "1"}, {"PROFINET_Master_GAT4", "256"}}, 787},
        {"controller name empty", 27, {{"PROFINET_Master_NAME_STA", ""}}, 788},
        {"controller name upper case", 27, {{"PROFINET_Master_NAME_STA", "Device"}}, 789},
        {"controller name with dots", 27, {{"PROFINET_Master_NAME_STA", "plc-1.line2"}}, 0},
        // 15. second broker of the programmable unit
        {"unit broker port",
         300,
         {{"SandBox_Public_SSH_Key", "k"},
          {"Select_Protocol_Name", "MQTT Broker"},
          {"MQTT_Broker2_Port", "-5"}},
         523},
        {"unit broker certificate",
         300,
         {{"SandBox_Public_SSH_Key", "k"},
          {"Select_Protocol_Name", "MQTT Broker"},
          {"MQTT_Broker2_Client_Key", "k.pem"}},
         765},
        {"unit broker persistence",
         300,
         {{"SandBox_Public_SSH_Key", "k"},
          {"Select_Protocol_Name", "MQTT Broker"},
          {"MQTT_Broker2_Client_Persistence", "x"}},
         524},
        // 16. M-Bus gateway
        {"ethernet address", 400, {{"Ethernet_IP2", "256"}}, 918},
        {"ethernet gateway", 400, {{"Ethernet_EN_GAT", "1"}, {"Ethernet_GAT1", "256"}}, 925},
        {"meter delay", 400, {{"Meter_Req_Delay", "65536"}}, 931},
        {"meter node state", 400, {{"Meter_NS_Error_Code", "256"}}, 932},
        {"meter timeout", 400, {{"Meter_Extention_TimeOut", "5001"}}, 933},
    };
}

TEST(ValidateParGen, EachStepWithItsTextAndValues) {
    for (const Case &c : cases()) {
        // Labels any failure in this iteration with the case name, since all cases share one test.
        SCOPED_TRACE(c.what);
        // Starts from the type's new-project values, so each case states only what it changes.
        ParGen s(c.type);
        for (const auto &[name, value] : c.edits)
            s.set(name, value);
        std::string fault;
        // The third argument receives the name of the element the refusal points at.
        CheckResult r = validateParGen(s, c.shown, fault);
        if (c.expected == 0) {
            // Prints the unexpected index, or 0 when there is none.
            EXPECT_FALSE(r.has_value()) << (r ? r->index : 0);
            continue;
        }
        // An ASSERT failure returns from the whole test body, so the cases after a missing refusal
        // are not run.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->index, c.expected);
        // For 8 output bytes with diagnostics on, the argument is "0", and for 7 it is "-1", the
        // upper bound of the allowed diagnostic address; byte-count refusals carry "1438".
        EXPECT_EQ(r->args, c.args);
        EXPECT_FALSE(fault.empty()) << "every refusal names the field the editor shows";
    }
}

// Each refusal must name the element it blames, taken from the third argument of validateParGen.
TEST(ValidateParGen, NamesTheFieldAtFault) {
    struct FaultCase {
        int type;
        std::vector<std::pair<std::string, std::string>> edits;
        std::string element;
    };
    // For a key without a certificate on the second broker, the certificate element is named, not
    // the key that was set.
    const FaultCase cases[] = {
        {300, {}, "SandBox_Public_SSH_Key"},
        {400, {{"Ethernet_IP2", "256"}}, "Ethernet_IP2"},
        {400, {{"Meter_Req_Delay", "65536"}}, "Meter_Req_Delay"},
        {300,
         {{"SandBox_Public_SSH_Key", "k"},
          {"Select_Protocol_Name", "MQTT Broker"},
          {"MQTT_Broker2_Client_Key", "k.pem"}},
         "MQTT_Broker2_Client_Certificate"},
        {27, {{"PROFINET_Master_NAME_STA", "Device"}}, "PROFINET_Master_NAME_STA"},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.element);
        // Default values only; in the first row they already fail for type 300, whose sandbox key
        // starts empty.
        ParGen s(c.type);
        for (const auto &[name, value] : c.edits)
            s.set(name, value);
        std::string fault;
        // The shown flags come from shownFields for the type instead of a fixed set.
        ASSERT_TRUE(validateParGen(s, shownFields(c.type), fault));
        EXPECT_EQ(fault, c.element);
    }
}

TEST(ValidateParGen, RenderedTextsReadAsTheEditorShowsThem) {
    shell::LanguageTable lang;
    // render dereferences the result, so it may only be given a refusal; the lookup maps each
    // index to the language table's text.
    auto render = [&](const CheckResult &r) { return r->render([&](int i) { return lang.text(i); }); };
    ParGen s(23);
    s.set("PROFINET_NB_OUT", "7");
    s.setFlag("PROFINET_ENABLE_DIAGNOSTIC", true);
    // Seven output bytes leave no valid address, so the rendered upper bound reads -1; the
    // diagnostic flag only takes effect because every field counts as shown.
    EXPECT_EQ(render(validateParGen(s, kAllShown)),
              "Error PROFINET!! Diagnosis Address must be between 0 and -1");
    ParGen client(200);
    client.setFlag("HTTP_REST_Client_En_Diagnostic", true);
    client.set("HTTP_REST_Client_Diagnostic", "");
    // An empty diagnostic position is refused like an out-of-range one, with 1438 as the bound.
    EXPECT_EQ(render(validateParGen(client)),
              "Error HTTP/REST Client!! Diagnostic Position must be between 0 and 1438");
}

TEST(ValidateParGen, NewProjectsPassExceptTheSandboxKey) {
    // Covers every type the profile defines, so a new type must pass validation with its default
    // values.
    for (int type : shell::definedProductTypes()) {
        SCOPED_TRACE(type);
        CheckResult r = validateParGen(ParGen(type));
        // Only type 300 needs a value that has no default, the sandbox public key, refused with
        // 903.
        if (type == 300) {
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->index, 903);
        } else {
            // gtest evaluates the streamed message only when the check fails, that is when a
            // refusal exists, so r->index is then valid.
            EXPECT_FALSE(r.has_value()) << r->index;
        }
    }
}

TEST(ValidateParGen, CertificateNamesMustStayInTheCertificatesFolder) {
    // Parent references, a subfolder, an absolute path, a bare ".." and a drive prefix would each
    // point outside the Certificates folder.
    for (const char *name : {"../ca.pem", "sub/ca.pem", "/etc/ssl/key.pem", "..", "C:ca.pem"}) {
        SCOPED_TRACE(name);
        ParGen s(23);
        s.set("MQTT_Broker_CA_Certificate", name);
        CheckResult r = validateParGen(s);
        ASSERT_TRUE(r.has_value());
        // Refused with index -1 rather than a language index; the name and the element travel as
        // arguments.
        EXPECT_EQ(r->index, -1);
        // at() throws if fewer arguments came back, turning a short list into a test failure
        // rather than an out-of-range read.
        EXPECT_EQ(r->args.at(0), name);
        EXPECT_EQ(r->args.at(1), "MQTT_Broker_CA_Certificate");
    }
    ParGen ok(23);
    // A blank inside a plain file name is accepted, so only path forms are refused.
    ok.set("MQTT_Broker_CA_Certificate", "ca cert.pem");
    EXPECT_FALSE(validateParGen(ok).has_value());
}

} // namespace
} // namespace velmoran::settings
