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

bool inRange(long long n, long long lo, long long hi) {
    return n >= lo && n <= hi;
}

/// A number within the range its declaration gives (an unreadable one is not).
bool inDeclaredRange(const ParGen &s, std::string_view name) {
    const ElementDef *d = findElement(name);
    return d && inRange(s.number(name), d->min, d->max);
}

/// A number element that must lie in its declared range, else textIndex is reported.
struct Range {
    const char *name;
    int textIndex;
};

CheckResult ranges(const ParGen &s, std::string &at, std::initializer_list<Range> list) {
    for (const Range &r : list)
        if (!inDeclaredRange(s, r.name)) {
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
    if (!inDeclaredRange(s, p + "Port")) {
        at = p + "Port";
        return Message::text(523);
    }
    bool cert = !text::trim(s.text(p + "Client_Certificate")).empty();
    bool key = !text::trim(s.text(p + "Client_Key")).empty();
    if (cert != key) {
        at = p + (cert ? "Client_Key" : "Client_Certificate");
        return Message::text(765);
    }
    if (!inDeclaredRange(s, p + "Client_Persistence")) {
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
        long long port = s.number("BACnet_PORT");
        if (!inDeclaredRange(s, "BACnet_PORT") || port == 10000 || port == 10001) {
            at = "BACnet_PORT";
            return Message::text(858);
        }
        if (!checks::isLettersAndDigits(s.text("BACnet_NAME_STA"))) {
            at = "BACnet_NAME_STA";
            return Message::text(859);
        }
        return ranges(s, at, {{"BACnet_DEV_IDE", 860}});
    }
    if (!checks::isLettersAndDigits(s.text("BACnet_Ser_NAME_STA"))) {
        at = "BACnet_Ser_NAME_STA";
        return Message::text(861);
    }
    return ranges(s, at,
                  {{"BACnet_Ser_ID", 862},
                   {"BACnet_Ser_Max_Master", 863},
                   {"BACnet_Ser_Max_Info_Frames", 864},
                   {"BACnet_Ser_DEV_IDE", 865},
                   {"BACnet_Ser_Network", 866}});
}

CheckResult profinet(const ParGen &s, std::string &at, const ShownFields &shown) {
    if (auto r = fieldAddress(s, at, "PROFINET_", 749, 753, 757, 868))
        return r;
    if (shown.profinetTunnelingPort) {
        // 5000 is taken on the device too, although the message does not say so.
        long long port = s.number("PROFINET_PORT");
        constexpr long long kTaken[] = {5000, 10000, 10001, 34962, 34963, 34964};
        if (!inDeclaredRange(s, "PROFINET_PORT") ||
            std::find(std::begin(kTaken), std::end(kTaken), port) != std::end(kTaken)) {
            at = "PROFINET_PORT";
            return Message::text(761);
        }
    }
    const std::string max = std::to_string(kMaxProfinetBytes);
    if (!inDeclaredRange(s, "PROFINET_NB_IN")) {
        at = "PROFINET_NB_IN";
        return Message::text(762, {max});
    }
    long long out = s.number("PROFINET_NB_OUT");
    if (!inDeclaredRange(s, "PROFINET_NB_OUT")) {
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

/// The gateway or DNS of an address group is used only while its box is checked.
std::optional<std::string> addressSwitch(std::string_view prefix) {
    auto ends = [&](std::string_view tail) { return prefix.ends_with(tail); };
    std::string_view head = prefix.substr(0, prefix.rfind('_') + 1);
    if (head.starts_with("Ethernet_Interfaces_Eth"))
        return ends("_GAT")   ? std::optional(std::string(head) + "En_GAT")
               : ends("_DNS") ? std::optional(std::string(head) + "En_DNS")
                              : std::nullopt;
    if (head.starts_with("Eth_Conn_"))
        return std::string("Eth_Conn_Enable_DNS");
    if (ends("_GAT"))
        return std::string(head) + "EN_GAT";
    return std::nullopt;
}

/// True when the device (and so the check) takes the element: its row is
/// shown and the box it depends on is checked. An unreadable element that is
/// not used is kept as written and refused only once it is.
bool used(const ParGen &s, const EditorRules &rules, const ShownFields &shown, const ElementDef &d) {
    std::string_view name = d.name;
    if (d.format == Format::Octet) {
        std::string_view prefix = name.substr(0, name.size() - 1);
        if (!rules.rowApplies(prefix))
            return false;
        auto onlyWith = addressSwitch(prefix);
        return !onlyWith || s.flag(*onlyWith);
    }
    if (name == "HTTP_REST_Client_Diagnostic")
        return s.flag("HTTP_REST_Client_En_Diagnostic");
    if (name == "PROFINET_DIAGNOSTIC_ADDRESS")
        return shown.profinetDiagnostic && s.flag("PROFINET_ENABLE_DIAGNOSTIC");
    return rules.rowApplies(name);
}

/// The first used element whose text is not a value of its kind, named with its text.
CheckResult unreadable(const ParGen &s, std::string &at, const EditorRules &rules, const ShownFields &shown) {
    for (const ElementDef *d : s.elements()) {
        if (s.readable(d->name) || !used(s, rules, shown, *d))
            continue;
        const char *what = "is not one of its entries";
        if (d->format == Format::Number)
            what = "is not a whole number (decimal digits with an optional minus)";
        else if (d->format == Format::Octet)
            what = "is not an address byte (0 to 255 in decimal digits, without leading zeros)";
        else if (d->format == Format::ChoiceIndex)
            what = "is not the position of one of its entries";
        Message m = Message::lit(std::string("Error Communication Settings!! %s: \"%s\" ") + what);
        m.args = {std::string(d->name), s.text(d->name)};
        at = d->name;
        return m;
    }
    return std::nullopt;
}

/// Characters of a UTF-8 text.
std::size_t characters(std::string_view utf8) {
    return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

} // namespace

CheckResult parGenWarning(const ParGen &s) {
    const EditorRules rules = editorRules(s);
    for (const ElementDef *d : s.elements()) {
        if (!d->deviceChars || !rules.rowApplies(d->name))
            continue;
        const std::string &value = s.text(d->name);
        if (characters(value) <= d->deviceChars)
            continue;
        Message m = Message::lit("Warning! %s \"%s\" has %s characters: the device keeps the first %s");
        m.args = {std::string(d->name), value, std::to_string(characters(value)),
                  std::to_string(d->deviceChars)};
        return m;
    }
    return std::nullopt;
}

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
        !inDeclaredRange(s, "HTTP_REST_Client_Diagnostic"))
        return fault("HTTP_REST_Client_Diagnostic", Message::text(873, {std::to_string(kMaxProfinetBytes)}));
    if (has(ElementGroup::SandBox) && text::trim(s.text("SandBox_Public_SSH_Key")).empty())
        return fault("SandBox_Public_SSH_Key", Message::text(903));
    if (has(ElementGroup::ModbusMaster)) {
        if (auto r = stopBits(s, at, "ModbusM_", 962))
            return r;
        if (auto r = ranges(s, at, {{"ModbusM_TIMEOUT", 963}, {"ModbusM_CYCLIC", 964}}))
            return r;
    }
    if (has(ElementGroup::ModbusSlave)) {
        if (auto r = stopBits(s, at, "MODBUS_SLAVE_", 947))
            return r;
        if (auto r = ranges(s, at, {{"MODBUS_SLAVE_IDDEVICE", 948}}))
            return r;
    }
    if (has(ElementGroup::ModbusTcpMaster)) {
        if (auto r = fieldAddress(s, at, "Modbus_TCP_Master_", 811, 815, 819))
            return r;
        if (auto r = ranges(s, at, {{"Modbus_TCP_Master_TimeOut", 823}, {"Modbus_TCP_Master_Cyclic", 824}}))
            return r;
    }
    if (has(ElementGroup::ModbusTcpSlave)) {
        if (auto r = fieldAddress(s, at, "Modbus_TCP_Slave_", 546, 550, 554, 768))
            return r;
        if (!inDeclaredRange(s, "Modbus_TCP_Slave_Port") || s.number("Modbus_TCP_Slave_Port") == 10000)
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
        if (auto r = ranges(
                s, at,
                {{"Meter_Req_Delay", 931}, {"Meter_NS_Error_Code", 932}, {"Meter_Extention_TimeOut", 933}}))
            return r;
    }
    // A text that is not a value of its kind is never taken for a default. Numbers
    // and address bytes were refused above with their ranges (an unreadable one is
    // outside every range); this names what remains, the choices.
    if (auto r = unreadable(s, at, rules, shown))
        return r;
    return certificateNames(s, at);
}

CheckResult validateParGen(const ParGen &s, const ShownFields &shown) {
    std::string at;
    return validateParGen(s, shown, at);
}

} // namespace velmoran::settings
