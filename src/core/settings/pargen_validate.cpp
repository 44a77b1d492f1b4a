// The checks made on the communication settings before they are written.

#include "core/common/checks.hpp"
#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/settings/pargen.hpp"
#include "core/settings/pargen_rules.hpp"
#include "core/settings/product_codes.hpp"
#include "core/shell/profile.hpp"

#include <algorithm>

namespace velmoran::settings {

namespace {

constexpr int kMaxProfinetBytes = 1438;

bool inRange(int n, int lo, int hi) {
    return n >= lo && n <= hi;
}

/// A number element that must lie in lo..hi, else textIndex is reported.
struct Range {
    const char *name;
    int lo, hi, textIndex;
};

CheckResult ranges(const ParGen &s, std::string &at, std::initializer_list<Range> list) {
    for (const Range &r : list)
        if (!inRange(s.number(r.name), r.lo, r.hi)) {
            at = r.name;
            return Message::text(r.textIndex);
        }
    return std::nullopt;
}

/// The four octets of prefix1..prefix4; the first one out of 0..255 is
/// reported with firstText + its position.
CheckResult octets(const ParGen &s, std::string &at, const std::string &prefix, int firstText) {
    auto a = s.address(prefix);
    for (int i = 0; i < 4; ++i)
        if (!inRange(a[i], 0, 255)) {
            at = prefix + std::to_string(i + 1);
            return Message::text(firstText + i);
        }
    return std::nullopt;
}

/// The field-side address must differ from both interface addresses; the
/// second interface counts as 255.255.255.255 while it is not in use.
bool clashesWithInterfaces(const ParGen &s, const std::string &prefix) {
    auto a = s.address(prefix);
    auto eth1 =
        s.separateInterfaces() ? s.address("Ethernet_Interfaces_Eth1_IP") : std::array{255, 255, 255, 255};
    return a == s.address("Ethernet_Interfaces_Eth0_IP") || a == eth1;
}

/// Address, mask and (when EN_GAT is set) gateway of a field-side group,
/// whose texts follow each other in blocks of four. With a clashText the
/// address must also differ from the interface addresses.
CheckResult fieldAddress(const ParGen &s, std::string &at, const std::string &prefix, int addressText,
                         int maskText, int gatewayText, int clashText = 0) {
    if (auto r = octets(s, at, prefix + "IP", addressText))
        return r;
    if (clashText && clashesWithInterfaces(s, prefix + "IP")) {
        at = prefix + "IP1";
        return Message::text(clashText);
    }
    if (auto r = octets(s, at, prefix + "SM", maskText))
        return r;
    if (s.flag(prefix + "EN_GAT"))
        return octets(s, at, prefix + "GAT", gatewayText);
    return std::nullopt;
}

/// One Ethernet interface; texts start at base (address), then mask +4,
/// gateway +8, DNS +12, host name +16.
CheckResult interface(const ParGen &s, std::string &at, int n, int base, int subnetText) {
    std::string p = "Ethernet_Interfaces_Eth" + std::to_string(n) + "_";
    if (auto r = octets(s, at, p + "IP", base))
        return r;
    if (auto r = octets(s, at, p + "SM", base + 4))
        return r;
    if (s.flag(p + "En_DHCP")) {
        if (text::trim(s.text(p + "HostName")).empty()) {
            at = p + "HostName";
            return Message::text(base + 16);
        }
        return std::nullopt;
    }
    if (s.flag(p + "En_GAT")) {
        if (auto r = octets(s, at, p + "GAT", base + 8))
            return r;
        auto ip = s.address(p + "IP"), sm = s.address(p + "SM"), gat = s.address(p + "GAT");
        for (int i = 0; i < 4; ++i)
            if ((ip[i] & sm[i]) != (gat[i] & sm[i])) {
                at = p + "GAT1";
                return Message::text(subnetText);
            }
    }
    if (s.flag(p + "En_DNS"))
        return octets(s, at, p + "DNS", base + 12);
    return std::nullopt;
}

CheckResult broker(const ParGen &s, std::string &at, const std::string &p) {
    if (!inRange(s.number(p + "Port"), 0, 65535)) {
        at = p + "Port";
        return Message::text(523);
    }
    bool cert = !text::trim(s.text(p + "Client_Certificate")).empty();
    bool key = !text::trim(s.text(p + "Client_Key")).empty();
    if (cert != key) {
        at = p + (cert ? "Client_Key" : "Client_Certificate");
        return Message::text(765);
    }
    if (!inRange(s.number(p + "Client_Persistence"), 0, 2000000000)) {
        at = p + "Client_Persistence";
        return Message::text(524);
    }
    return std::nullopt;
}

CheckResult stopBits(const ParGen &s, std::string &at, const std::string &p, int textIndex) {
    if (s.choiceIndex(p + "STOPBITS") == 1 && s.choiceIndex(p + "PARITY") != 0) {
        at = p + "STOPBITS";
        return Message::text(textIndex);
    }
    return std::nullopt;
}

bool validProfinetStationName(const std::string &name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '.';
    });
}

CheckResult bacnet(const ParGen &s, std::string &at, const EditorRules &rules) {
    if (rules.bacnetIp) {
        if (auto r = fieldAddress(s, at, "BACnet_", 846, 850, 854))
            return r;
        int port = s.number("BACnet_PORT");
        if (!inRange(port, 0, 65535) || port == 10000 || port == 10001) {
            at = "BACnet_PORT";
            return Message::text(858);
        }
        if (!checks::isLettersAndDigits(s.text("BACnet_NAME_STA"))) {
            at = "BACnet_NAME_STA";
            return Message::text(859);
        }
        return ranges(s, at, {{"BACnet_DEV_IDE", 0, 4194303, 860}});
    }
    if (!checks::isLettersAndDigits(s.text("BACnet_Ser_NAME_STA"))) {
        at = "BACnet_Ser_NAME_STA";
        return Message::text(861);
    }
    return ranges(s, at,
                  {{"BACnet_Ser_ID", 0, 127, 862},
                   {"BACnet_Ser_Max_Master", 1, 127, 863},
                   {"BACnet_Ser_Max_Info_Frames", 1, 100, 864},
                   {"BACnet_Ser_DEV_IDE", 0, 4194303, 865},
                   {"BACnet_Ser_Network", 1, 65534, 866}});
}

CheckResult profinet(const ParGen &s, std::string &at, const ShownFields &shown) {
    if (auto r = fieldAddress(s, at, "PROFINET_", 749, 753, 757, 868))
        return r;
    if (shown.profinetTunnelingPort) {
        // 5000 is taken on the device too, although the message does not say so.
        int port = s.number("PROFINET_PORT");
        constexpr int kTaken[] = {5000, 10000, 10001, 34962, 34963, 34964};
        if (!inRange(port, 1, 65535) ||
            std::find(std::begin(kTaken), std::end(kTaken), port) != std::end(kTaken)) {
            at = "PROFINET_PORT";
            return Message::text(761);
        }
    }
    const std::string max = std::to_string(kMaxProfinetBytes);
    if (!inRange(s.number("PROFINET_NB_IN"), 0, kMaxProfinetBytes)) {
        at = "PROFINET_NB_IN";
        return Message::text(762, {max});
    }
    int out = s.number("PROFINET_NB_OUT");
    if (!inRange(out, 0, kMaxProfinetBytes)) {
        at = "PROFINET_NB_OUT";
        return Message::text(763, {max});
    }
    if (shown.profinetDiagnostic && s.flag("PROFINET_ENABLE_DIAGNOSTIC") &&
        !inRange(s.number("PROFINET_DIAGNOSTIC_ADDRESS"), 0, out - 8)) {
        at = "PROFINET_DIAGNOSTIC_ADDRESS";
        return Message::text(764, {std::to_string(out - 8)});
    }
    return std::nullopt;
}

/// Certificate and key names are joined to the project's Certificates
/// folder by every reader; a name that would lead elsewhere is refused.
CheckResult certificateNames(const ParGen &s, std::string &at) {
    for (const ElementDef *d : s.elements()) {
        if (d->format != Format::FileName)
            continue;
        const std::string &name = s.text(d->name);
        if (!name.empty() && !files::isSinglePathComponent(name)) {
            Message m = Message::lit("Error Certificates!! \"%s\" (%s) must be the name of a file in the "
                                     "Certificates folder");
            m.args = {name, std::string(d->name)};
            at = d->name;
            return m;
        }
    }
    return std::nullopt;
}

} // namespace

ShownFields shownFields(int) {
    return {};
}

CheckResult validateParGen(const ParGen &s, const ShownFields &shown, std::string &at) {
    const int t = s.productType();
    auto has = [&](ElementGroup g) { return groupPresent(g, t, s.protocol()); };
    // The rows the editor shows are the ones checked.
    const EditorRules rules = editorRules(s);
    auto fault = [&at](const char *element, Message m) {
        at = element;
        return CheckResult(std::move(m));
    };

    if (auto r = interface(s, at, 0, 489, 766))
        return r;
    if (!rules.singleInterface)
        if (auto r = interface(s, at, 1, 506, 767))
            return r;
    if (has(ElementGroup::Broker))
        if (auto r = broker(s, at, "MQTT_Broker_"))
            return r;
    if (has(ElementGroup::HttpRestServer)) {
        if (rules.httpUser) {
            if (s.text("HTTP_REST_Username").empty())
                return fault("HTTP_REST_Username", Message::text(842));
            if (s.text("HTTP_REST_Password").empty())
                return fault("HTTP_REST_Password", Message::text(843));
        }
        if (rules.httpTls) {
            if (s.text("HTTP_REST_TLS_Certificate").empty())
                return fault("HTTP_REST_TLS_Certificate", Message::text(844));
            if (s.text("HTTP_REST_TLS_Key").empty())
                return fault("HTTP_REST_TLS_Key", Message::text(845));
        }
    }
    if (has(ElementGroup::HttpRestClient) && s.flag("HTTP_REST_Client_En_Diagnostic") &&
        !inRange(s.number("HTTP_REST_Client_Diagnostic"), 0, kMaxProfinetBytes))
        return fault("HTTP_REST_Client_Diagnostic", Message::text(873, {std::to_string(kMaxProfinetBytes)}));
    if (has(ElementGroup::SandBox) && text::trim(s.text("SandBox_Public_SSH_Key")).empty())
        return fault("SandBox_Public_SSH_Key", Message::text(903));
    if (has(ElementGroup::ModbusMaster)) {
        if (auto r = stopBits(s, at, "ModbusM_", 962))
            return r;
        if (auto r = ranges(s, at, {{"ModbusM_TIMEOUT", 0, 100000, 963}, {"ModbusM_CYCLIC", 0, 10000, 964}}))
            return r;
    }
    if (has(ElementGroup::ModbusSlave)) {
        if (auto r = stopBits(s, at, "MODBUS_SLAVE_", 947))
            return r;
        if (auto r = ranges(s, at, {{"MODBUS_SLAVE_IDDEVICE", 1, 247, 948}}))
            return r;
    }
    if (has(ElementGroup::ModbusTcpMaster)) {
        if (auto r = fieldAddress(s, at, "Modbus_TCP_Master_", 811, 815, 819))
            return r;
        if (auto r = ranges(
                s, at,
                {{"Modbus_TCP_Master_TimeOut", 0, 100000, 823}, {"Modbus_TCP_Master_Cyclic", 0, 10000, 824}}))
            return r;
    }
    if (has(ElementGroup::ModbusTcpSlave)) {
        if (auto r = fieldAddress(s, at, "Modbus_TCP_Slave_", 546, 550, 554, 768))
            return r;
        int port = s.number("Modbus_TCP_Slave_Port");
        if (!inRange(port, 0, 65535) || port == 10000)
            return fault("Modbus_TCP_Slave_Port", Message::text(558));
    }
    if (has(ElementGroup::Bacnet))
        if (auto r = bacnet(s, at, rules))
            return r;
    if (has(ElementGroup::Profinet))
        if (auto r = profinet(s, at, shown))
            return r;
    if (has(ElementGroup::ProfinetMaster)) {
        if (auto r = fieldAddress(s, at, "PROFINET_Master_", 776, 780, 784))
            return r;
        const std::string &name = s.text("PROFINET_Master_NAME_STA");
        if (name.empty() || !validProfinetStationName(name))
            return fault("PROFINET_Master_NAME_STA", Message::text(name.empty() ? 788 : 789));
    }
    if (has(ElementGroup::Broker2))
        if (auto r = broker(s, at, "MQTT_Broker2_"))
            return r;
    if (has(ElementGroup::Ethernet)) {
        if (auto r = fieldAddress(s, at, "Ethernet_", 917, 921, 925))
            return r;
        if (auto r = ranges(s, at,
                            {{"Meter_Req_Delay", 0, 65535, 931},
                             {"Meter_NS_Error_Code", 0, 255, 932},
                             {"Meter_Extention_TimeOut", 0, 5000, 933}}))
            return r;
    }
    return certificateNames(s, at);
}

CheckResult validateParGen(const ParGen &s, const ShownFields &shown) {
    std::string at;
    return validateParGen(s, shown, at);
}

} // namespace velmoran::settings
