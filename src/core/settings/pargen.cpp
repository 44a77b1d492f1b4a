#include "core/settings/pargen.hpp"
#include "core/settings/pargen_texts.hpp"

#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/settings/product_codes.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/profile.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace velmoran::settings {

namespace fs = std::filesystem;

namespace {

using List = std::span<const std::string_view>;

constexpr std::string_view kInterfaceConfigs[] = {kSeparateInterfaces, kSingleInterface};
constexpr std::string_view kEthernetPorts[] = {"Ethernet 0", "Ethernet 1"};
constexpr std::string_view kBrokerInterfaces[] = {"All", "Ethernet 0", "Ethernet 1"};
constexpr std::string_view kHttpProtocols[] = {"HTTPS", "HTTP + HTTPS"};
constexpr std::string_view kNetworkModes[] = {"All", "4G Only"};
constexpr std::string_view kSerialLines[] = {"RS232", "RS485"};
constexpr std::string_view kModbusBauds[] = {"1200",  "2400",  "4800",  "9600",
                                             "19200", "38400", "57600", "115200"};
constexpr std::string_view kParities[] = {"NONE", "ODD", "EVEN"};
constexpr std::string_view kStopBits[] = {"1 Stop Bits", "2 Stop Bits"};
constexpr std::string_view kBacnetBauds[] = {"9600", "19200", "38400", "57600", "76800", "115200"};
constexpr std::string_view kProtocols[] = {kProtocolNone, kProtocolProfinetSlave, kProtocolMqttBroker};
// Shared upper bound: PROFINET_NB_IN/NB_OUT and HTTP_REST_Client_Diagnostic go up to it, and
// PROFINET_DIAGNOSTIC_ADDRESS goes up to 8 less (1430).
constexpr long long kMaxProfinetBytes = 1438;
// Upper bound for both BACnet_DEV_IDE and BACnet_Ser_DEV_IDE.
constexpr long long kMaxBacnetInstance = 4194303;
// The record keeps 15 characters of a BACnet device name.
constexpr std::size_t kBacnetNameChars = 15;
constexpr std::string_view kMeterBauds[] = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"};

/// Builds the element table once; names made up of a prefix and a suffix
/// live in a deque for the whole run so the string_views stay valid.
class TableBuilder {
public:
    // Entries appear in the order of the builder calls, and that order is the file order used by
    // elements() and the writer.
    std::vector<ElementDef> defs;

    // Every add after this call gets group g until the next group() call.
    void group(ElementGroup g) { m_group = g; }
    // Every text goes through keep() so the ElementDef views outlive the temporary strings built
    // from prefixes; an absent noFile stays nullopt.
    void add(std::string_view name, Format f, std::string_view def,
             std::optional<std::string_view> noFile = std::nullopt) {
        defs.push_back(
            {keep(name), f, m_group, {}, keep(def), noFile ? std::optional(keep(*noFile)) : noFile});
    }
    /// A number the device takes within [min, max].
    void number(std::string_view name, std::string_view def, long long min, long long max) {
        add(name, Format::Number, def);
        // Range and character limits are set on the entry add() just appended, through
        // defs.back().
        defs.back().min = min;
        defs.back().max = max;
    }
    /// A text of which the device keeps the first deviceChars characters.
    void text(std::string_view name, std::string_view def, std::size_t deviceChars) {
        add(name, Format::Text, def);
        defs.back().deviceChars = deviceChars;
    }
    // The choices span points into one of the namespace-scope constexpr arrays above, which have
    // static storage and so outlast the table.
    void choice(std::string_view name, Format f, List choices, std::string_view def,
                std::optional<std::string_view> noFile = std::nullopt) {
        add(name, f, def, noFile);
        defs.back().choices = choices;
    }
    /// name1..name4 holding the bytes of a dotted address.
    void octets(std::string_view name, std::string_view dotted,
                std::optional<std::string_view> noFileDotted = std::nullopt) {
        // The dotted texts passed here must have four dot-separated parts, because bytes[i] and
        // noFile[i] are indexed for i from 0 to 3.
        auto bytes = text::split(dotted, '.');
        auto noFile = noFileDotted ? text::split(*noFileDotted, '.') : std::vector<std::string>{};
        for (int i = 0; i < 4; ++i) {
            std::optional<std::string_view> nf;
            if (noFileDotted)
                nf = keep(noFile[i]);
            add(std::string(name) + char('1' + i), Format::Octet, bytes[i], nf);
        }
    }
    /// IP, SM and GAT quartets and the gateway flag of a field-side address.
    void fieldAddress(std::string_view prefix, std::string_view ip, std::string_view gateway,
                      std::string_view gatewayFlag) {
        std::string p(prefix);
        octets(p + "IP", ip);
        octets(p + "SM", "255.255.255.0");
        octets(p + "GAT", gateway);
        add(p + std::string(gatewayFlag), Format::Flag, "0");
    }
    void broker(std::string_view prefix) {
        std::string p(prefix);
        number(p + "Port", "1883", 0, 65535);
        choice(p + "Associated_Interface", Format::ChoiceText, kBrokerInterfaces, "All");
        add(p + "Client_Certificate", Format::FileName, "");
        add(p + "Client_Key", Format::FileName, "");
        add(p + "CA_Certificate", Format::FileName, "");
        number(p + "Client_Persistence", "10000", 0, 2000000000);
    }
    // Prefix "Ethernet_Interfaces_Eth0_" for n=0. Only the IP and gateway quartets get no-file
    // defaults (192.168.2.x) that differ from their missing-element defaults.
    void interface(int n, std::string_view ip, std::string_view noFileIp) {
        std::string p = "Ethernet_Interfaces_Eth" + std::to_string(n) + "_";
        add(p + "En_DHCP", Format::Flag, "0");
        octets(p + "IP", ip, noFileIp);
        octets(p + "SM", "255.255.255.0");
        octets(p + "GAT", "192.168.0.1", "192.168.2.1");
        add(p + "En_GAT", Format::Flag, "0");
        octets(p + "DNS", "8.8.8.8");
        add(p + "En_DNS", Format::Flag, "0");
        add(p + "HostName", Format::Text, "Host_Eth" + std::to_string(n));
    }
    /// Serial line, baud rate, parity and stop bits of a Modbus group.
    void modbusSerial(std::string_view prefix) {
        std::string p(prefix);
        choice(p + "SERIAL", Format::ChoiceIndex, kSerialLines, "0");
        choice(p + "BAUDRATE", Format::ChoiceIndex, kModbusBauds, "7");
        choice(p + "PARITY", Format::ChoiceIndex, kParities, "0");
        choice(p + "STOPBITS", Format::ChoiceIndex, kStopBits, "0");
    }

private:
    // One function-static deque serves every builder. A deque's emplace_back never moves existing
    // elements, so views into strings kept earlier stay valid.
    std::string_view keep(std::string_view s) {
        static std::deque<std::string> names;
        return names.emplace_back(s);
    }
    ElementGroup m_group = ElementGroup::Interfaces;
};

// The order of the group() and add() calls below is the order elements are written to the file.
std::vector<ElementDef> buildTable() {
    TableBuilder b;
    using G = ElementGroup;
    using F = Format;

    b.group(G::Interfaces);
    // Empty default: listDefault turns it into the type's first product code, or an empty text
    // when the type has none.
    b.add("Select_Product_Code", F::ChoiceText, "");
    // A file lacking this element reads as separate interfaces, while a project with no file
    // starts with a single interface.
    b.choice("Ethernet_Interfaces_Configuration", F::ChoiceText, kInterfaceConfigs, kSeparateInterfaces,
             kSingleInterface);
    b.choice("Ethernet_Interfaces_Internet", F::ChoiceText, kEthernetPorts, "Ethernet 0");
    b.interface(0, "192.168.0.10", "192.168.2.206");
    b.interface(1, "192.168.0.11", "192.168.2.207");

    b.group(G::Broker);
    b.broker("MQTT_Broker_");

    b.group(G::HttpRestServer);
    b.add("HTTP_REST_En_User_Pass", F::Flag, "0");
    b.add("HTTP_REST_Username", F::Text, "");
    b.add("HTTP_REST_Password", F::Text, "");
    b.choice("HTTP_REST_Protocol", F::ChoiceText, kHttpProtocols, "HTTPS");
    b.add("HTTP_REST_Use_Custom_Cert", F::Flag, "0");
    b.add("HTTP_REST_TLS_Certificate", F::FileName, "");
    b.add("HTTP_REST_TLS_Key", F::FileName, "");

    b.group(G::HttpRestClient);
    b.add("HTTP_REST_Client_En_Diagnostic", F::Flag, "0");
    // "0", not empty: a new project's settings hold only values of their kind.
    b.number("HTTP_REST_Client_Diagnostic", "0", 0, kMaxProfinetBytes);

    b.group(G::SandBox);
    b.add("SandBox_Public_SSH_Key", F::Text, "");
    b.add("SandBox_Init_Script", F::Flag, "0");

    b.group(G::Internet);
    b.add("NTP_Server_URL", F::Text, "pool.ntp.org");
    // Runs twice: the physical SIM uses prefix "GSM_GPRS_" and the eSIM uses "GSM_GPRS_E_SIM_".
    // Their enable flags do not follow the prefix, hence the explicit names.
    for (std::string_view sim : {"", "E_SIM_"}) {
        std::string p = "GSM_GPRS_" + std::string(sim);
        b.add(sim.empty() ? "GSM_GPRS_ENABLE_PHYSICAL_SIM" : "GSM_GPRS_ENABLE_E_SIM", F::Flag, "0");
        for (const char *field : {"PIN", "APN", "USERNAME", "PASSWORD"})
            b.add(p + field, F::Text, "");
        b.choice(p + "NETWORK_MODE", F::ChoiceText, kNetworkModes, "All");
    }
    b.add("VPN_Enable", F::Flag, "0");
    b.choice("VPN_Associated_Interface", F::ChoiceText, kEthernetPorts, "Ethernet 0");

    b.group(G::EthernetConnection);
    b.text("Eth_Conn_Device_Name", "", 31);
    b.add("Eth_Conn_DHCP_Cable", F::Flag, "0");
    b.add("Eth_Conn_DHCP_WiFi", F::Flag, "0");
    b.add("Eth_Conn_Enable_DNS", F::Flag, "0");
    b.octets("Eth_Conn_Primary_DNS", "8.8.8.8");
    b.octets("Eth_Conn_Secondary_DNS", "8.8.8.8", "8.8.4.4");

    b.group(G::ModbusMaster);
    b.modbusSerial("ModbusM_");
    b.number("ModbusM_TIMEOUT", "1000", 0, 100000);
    b.number("ModbusM_CYCLIC", "100", 0, 10000);

    b.group(G::ModbusSlave);
    b.modbusSerial("MODBUS_SLAVE_");
    b.number("MODBUS_SLAVE_IDDEVICE", "10", 1, 247);
    b.add("MODBUS_SLAVE_READ_INPUT_REGISTER", F::Flag, "1");
    b.add("MODBUS_SLAVE_READ_END_LINE_RES", F::Flag, "1");

    b.group(G::ModbusTcpMaster);
    b.fieldAddress("Modbus_TCP_Master_", "192.168.0.5", "192.168.0.1", "EN_GAT");
    b.number("Modbus_TCP_Master_TimeOut", "1000", 0, 100000);
    b.number("Modbus_TCP_Master_Cyclic", "100", 0, 10000);

    b.group(G::ModbusTcpSlave);
    b.fieldAddress("Modbus_TCP_Slave_", "192.168.0.5", "192.168.0.1", "EN_GAT");
    b.number("Modbus_TCP_Slave_Port", "502", 0, 65535);
    b.add("Modbus_TCP_Slave_Read_Input_Register", F::Flag, "0");

    b.group(G::Bacnet);
    b.fieldAddress("BACnet_", "192.168.0.5", "192.168.0.1", "EN_GAT");
    b.number("BACnet_PORT", "47808", 0, 65535);
    b.text("BACnet_NAME_STA", "devicename1", kBacnetNameChars);
    b.number("BACnet_DEV_IDE", "1", 0, kMaxBacnetInstance);
    b.choice("BACnet_Ser_Baudrate", F::ChoiceIndex, kBacnetBauds, "3");
    b.choice("BACnet_Ser_Parity", F::ChoiceIndex, kParities, "0");
    b.number("BACnet_Ser_ID", "0", 0, 127);
    b.text("BACnet_Ser_NAME_STA", "devicename1", kBacnetNameChars);
    b.number("BACnet_Ser_Max_Master", "1", 1, 127);
    b.number("BACnet_Ser_Max_Info_Frames", "1", 1, 100);
    b.number("BACnet_Ser_DEV_IDE", "1", 0, kMaxBacnetInstance);
    b.number("BACnet_Ser_Network", "1", 1, 65534);
    b.add("BACnet_Desc_Chars_Limit", F::Flag, "0");

    b.group(G::Profinet);
    b.fieldAddress("PROFINET_", "192.168.0.5", "192.168.0.1", "EN_GAT");
    b.number("PROFINET_PORT", "2000", 1, 65535);
    b.text("PROFINET_NAME_STA", "devicename1", 31);
    b.number("PROFINET_NB_IN", "1438", 0, kMaxProfinetBytes);
    b.number("PROFINET_NB_OUT", "1438", 0, kMaxProfinetBytes);
    b.add("PROFINET_ENABLE_DIAGNOSTIC", F::Flag, "0");
    b.number("PROFINET_DIAGNOSTIC_ADDRESS", "0", 0, kMaxProfinetBytes - 8);

    b.group(G::ProfinetMaster);
    b.fieldAddress("PROFINET_Master_", "192.168.0.10", "192.168.0.1", "EN_GAT");
    b.add("PROFINET_Master_NAME_STA", F::Text, "devicename1");

    b.group(G::Protocol);
    b.choice("Select_Protocol_Name", F::ChoiceText, kProtocols, kProtocolNone);

    b.group(G::Broker2);
    b.broker("MQTT_Broker2_");

    b.group(G::Ethernet);
    b.fieldAddress("Ethernet_", "192.168.0.10", "192.168.0.1", "EN_GAT");

    b.group(G::Meter);
    // Indices into the lists: Meter_Baud "0" is "300" and Meter_Par "2" is "EVEN".
    b.choice("Meter_Baud", F::ChoiceIndex, kMeterBauds, "0");
    b.choice("Meter_Par", F::ChoiceIndex, kParities, "2");
    b.number("Meter_Req_Delay", "100", 0, 65535);
    b.number("Meter_NS_Error_Code", "0", 0, 255);
    b.number("Meter_Extention_TimeOut", "0", 0, 5000);
    return std::move(b.defs);
}

// The function-local static is built once on first use, and C++ makes that initialisation
// thread-safe.
const std::vector<ElementDef> &table() {
    static const std::vector<ElementDef> t = buildTable();
    return t;
}

// Precedence: a no-file default, when asked for and declared, wins. Next, a ChoiceText with an
// empty default takes the first entry of choicesOf(), or "" for an empty list. Otherwise the
// missing-element default applies. For example, Ethernet_Interfaces_Configuration gives "Single
// Ethernet Interface" with noFile and "Separate Ethernet Interfaces" without.
std::string listDefault(const ElementDef &def, int productType, bool noFile) {
    if (noFile && def.noFileDefault)
        return std::string(*def.noFileDefault);
    if (def.format == Format::ChoiceText && def.missingDefault.empty()) {
        auto list = choicesOf(def, productType);
        return list.empty() ? std::string() : list.front();
    }
    return std::string(def.missingDefault);
}

[[noreturn]] void unknownElement(std::string_view name, int productType) {
    throw std::invalid_argument("ParGen.xml of product type " + std::to_string(productType) +
                                " has no element " + std::string(name));
}

} // namespace

std::span<const ElementDef> allElements() {
    return table();
}

// Linear search by exact name. The returned pointer points into the static table and stays valid
// for the whole run.
const ElementDef *findElement(std::string_view name) {
    for (const ElementDef &d : table())
        if (d.name == name)
            return &d;
    return nullptr;
}

// Only Select_Product_Code takes its entries from the product type; every other element copies its
// fixed choices.
std::vector<std::string> choicesOf(const ElementDef &def, int productType) {
    if (def.name == "Select_Product_Code")
        return productCodes(productType);
    return {def.choices.begin(), def.choices.end()};
}

// The protocol argument matters only for EthernetConnection, Profinet and Broker2. Interfaces and
// Internet are present for every type.
bool groupPresent(ElementGroup g, int t, std::string_view protocol) {
    const shell::Capabilities &caps = shell::capabilitiesOf(t);
    auto family = caps.family;
    switch (g) {
    case ElementGroup::Interfaces:
    case ElementGroup::Internet:
        return true;
    case ElementGroup::Broker:
        return family == shell::Family::Broker;
    case ElementGroup::HttpRestServer:
        return family == shell::Family::Server;
    case ElementGroup::HttpRestClient:
        return family == shell::Family::Client;
    case ElementGroup::SandBox:
    case ElementGroup::Protocol:
        return caps.programmable;
    case ElementGroup::EthernetConnection:
        return shell::fillsRecord(t, shell::RecordPart::EthernetConnection, protocol);
    case ElementGroup::ModbusMaster:
        return caps.in(shell::Group::ModbusSerialMaster);
    case ElementGroup::ModbusSlave:
        return caps.in(shell::Group::ModbusSerialSlave);
    case ElementGroup::ModbusTcpMaster:
        return caps.in(shell::Group::ModbusTcpMaster);
    case ElementGroup::ModbusTcpSlave:
        return caps.in(shell::Group::ModbusTcpSlave);
    case ElementGroup::Bacnet:
        return caps.bacnetSettings;
    case ElementGroup::Profinet:
        return shell::inGroup(shell::Group::ProfinetDevice, t, protocol);
    case ElementGroup::ProfinetMaster:
        return caps.in(shell::Group::ProfinetController);
    case ElementGroup::Broker2:
        // Both conditions are required, so a programmable unit with "None" or "PROFINET Slave"
        // leaves out the second broker.
        return caps.programmable && protocol == kProtocolMqttBroker;
    case ElementGroup::Ethernet:
    case ElementGroup::Meter:
        return caps.mbusFtp;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// Tries each of the three protocols in kProtocols; a group present under any of them belongs to
// the type.
bool groupPossible(ElementGroup g, int productType) {
    for (std::string_view p : kProtocols)
        if (groupPresent(g, productType, p))
            return true;
    return false;
}

// ---- ParGen ---------------------------------------------------------------

ParGen::ParGen(int productType)
    : m_type(productType) {
    // Matches what protocol() reports for a new programmable project: Select_Protocol_Name's
    // missing default is "None".
    std::string protocol = programmable() ? std::string(kProtocolNone) : std::string();
    for (const ElementDef &d : table()) {
        if (!groupPossible(d.group, m_type))
            continue;
        // Groups a protocol opens start from their missing-element values: a
        // new project has no protocol yet.
        bool noFile = groupPresent(d.group, m_type, protocol);
        // Every element starts as Missing, so stored() is false until a file or a setter provides
        // a text.
        m_values.emplace(std::string(d.name), Stored{field::State::Missing, listDefault(d, m_type, noFile)});
    }
}

// Compares entries pairwise in key order, which the sorted map gives both sides. State counts only
// as unreadable versus not, so Missing "0" equals Read "0", and m_fromFile is ignored.
bool ParGen::operator==(const ParGen &o) const {
    if (m_type != o.m_type || m_values.size() != o.m_values.size())
        return false;
    auto same = [](const auto &a, const auto &b) {
        return a.first == b.first && a.second.text == b.second.text &&
               (a.second.state == field::State::Unreadable) == (b.second.state == field::State::Unreadable);
    };
    return std::equal(m_values.begin(), m_values.end(), o.m_values.begin(), same);
}

// Gatekeeper for the setters: a name the table lacks, or whose group no protocol opens for this
// type, throws. This keeps m_values free of foreign keys.
const ElementDef &ParGen::own(std::string_view name) const {
    const ElementDef *d = findElement(name);
    if (!d || !groupPossible(d->group, m_type))
        unknownElement(name, m_type);
    return *d;
}

// Returns a reference, so the fallback text must live beyond the call. It is stored in a
// function-static map shared by all objects and guarded by the mutex; std::map nodes do not move
// on insertion.
const std::string &ParGen::text(std::string_view name) const {
    auto it = m_values.find(name);
    if (it != m_values.end())
        return it->second.text;
    const ElementDef *d = findElement(name);
    if (!d)
        unknownElement(name, m_type);
    // Elements of other product types: their defaults, kept for the run.
    static std::map<std::string, std::string, std::less<>> foreign;
    static std::mutex lock;
    std::lock_guard guard(lock);
    // The cache is keyed by name alone. The type affects listDefault only for Select_Product_Code,
    // which every type holds in m_values, so one entry per name holds for all types.
    return foreign.try_emplace(std::string(name), listDefault(*d, m_type, false)).first->second;
}

// An element of another product type, which is never stored here, counts as Missing; an unknown
// name throws.
field::State ParGen::state(std::string_view name) const {
    auto it = m_values.find(name);
    if (it != m_values.end())
        return it->second.state;
    if (!findElement(name))
        unknownElement(name, m_type);
    return field::State::Missing;
}

bool ParGen::flag(std::string_view name) const {
    return text(name) == "1";
}

// Also -1 when the text does not parse as an integer, for example a Text element queried by
// mistake.
long long ParGen::number(std::string_view name) const {
    if (!readable(name))
        return -1;
    // Read and default texts are canonical decimal (or empty, where a default is).
    return field::parseInteger(text(name), field::Blanks::Keep).value_or(-1);
}

// A ChoiceIndex already stores its position in decimal. A ChoiceText is looked up in the type's
// list, so "HTTP + HTTPS" in HTTP_REST_Protocol gives 1, and a text not in the list gives -1.
int ParGen::choiceIndex(std::string_view name) const {
    const ElementDef *d = findElement(name);
    if (!d)
        unknownElement(name, m_type);
    if (!readable(name))
        return -1;
    if (d->format == Format::ChoiceIndex)
        return int(number(name));
    auto list = choicesOf(*d, m_type);
    auto it = std::find(list.begin(), list.end(), text(name));
    return it == list.end() ? -1 : int(it - list.begin());
}

// A ChoiceIndex is mapped back to its entry: ModbusM_BAUDRATE "7" gives "115200", while an index
// outside the list gives "".
std::string ParGen::choiceText(std::string_view name) const {
    const ElementDef *d = findElement(name);
    if (!d)
        unknownElement(name, m_type);
    if (!readable(name))
        return {};
    if (d->format == Format::ChoiceText)
        return text(name);
    long long i = number(name);
    return i >= 0 && i < (long long)d->choices.size() ? std::string(d->choices[std::size_t(i)])
                                                      : std::string();
}

// Each octet comes from number(), so an unreadable box shows as -1 at its position.
std::array<int, 4> ParGen::address(std::string_view prefix) const {
    std::array<int, 4> a{};
    for (int i = 0; i < 4; ++i)
        a[std::size_t(i)] = int(number(std::string(prefix) + char('1' + i)));
    return a;
}

std::optional<std::string> ParGen::dotted(std::string_view prefix) const {
    std::string out;
    for (int v : address(prefix)) {
        if (v < 0)
            return std::nullopt;
        out += (out.empty() ? "" : ".") + std::to_string(v);
    }
    return out;
}

namespace {

/// An element's text read by its kind: the canonical text, or the text as written when unreadable.
std::pair<field::State, std::string> readAs(const ElementDef &d, int productType, std::string_view value) {
    using field::State;
    // Built once and returned by every branch that rejects the text, keeping the value exactly as
    // written.
    const std::pair<State, std::string> unreadable{State::Unreadable, std::string(value)};
    switch (d.format) {
    case Format::Flag:
        // A flag is never unreadable: anything but exactly "1", including "", "true" or " 1", is
        // stored as "0".
        return {State::Read, value == "1" ? "1" : "0"};
    case Format::ChoiceText: {
        auto list = choicesOf(d, productType);
        // With no entries to match, such as a type without product codes, any text is accepted as
        // read.
        if (list.empty()) // no entries to choose from (models without product codes)
            return {State::Read, std::string(value)};
        std::vector<std::string_view> entries(list.begin(), list.end());
        auto i = field::matchChoice(entries, value, d.match);
        // The canonical entry from the list is stored rather than the input, so a text matched
        // under the element's rule is saved in the list's own spelling.
        return i ? std::pair{State::Read, list[*i]} : unreadable;
    }
    case Format::ChoiceIndex: {
        // The range 0..size-1 makes, for example, parity "3" unreadable because kParities has
        // three entries.
        auto i = field::parseInteger(value, 0, (long long)d.choices.size() - 1);
        return i ? std::pair{State::Read, std::to_string(*i)} : unreadable;
    }
    case Format::Octet: {
        auto o = field::parseOctet(value);
        return o ? std::pair{State::Read, std::to_string(*o)} : unreadable;
    }
    case Format::Number: {
        // The range is the check's: a number outside it is read and refused with its message.
        auto n = field::parseInteger(value);
        return n ? std::pair{State::Read, std::to_string(*n)} : unreadable;
    }
    case Format::Text:
    case Format::FileName:
        return {State::Read, std::string(value)};
    }
    // Reached only for a Format value outside the listed enumerators.
    return unreadable;
}

} // namespace

// own() throws before anything is stored. operator[] then creates or replaces the entry with the
// state readAs chose.
void ParGen::set(std::string_view name, std::string_view value) {
    const ElementDef &d = own(name);
    auto [state, text] = readAs(d, m_type, value);
    m_values[std::string(name)] = Stored{state, std::move(text)};
}

void ParGen::setFlag(std::string_view name, bool on) {
    set(name, on ? "1" : "0");
}

// For a ChoiceIndex the index is written in decimal, so -1 fails readAs's range and leaves the
// element unreadable.
void ParGen::setChoice(std::string_view name, int index) {
    const ElementDef &d = own(name);
    if (d.format == Format::ChoiceIndex) {
        set(name, std::to_string(index));
        return;
    }
    // For a ChoiceText an index outside the list sets an empty text, and the state is whatever
    // readAs makes of "".
    auto list = choicesOf(d, m_type);
    set(name, index >= 0 && index < int(list.size()) ? list[std::size_t(index)] : std::string());
}

// own() runs first only to throw for a name this type cannot hold. If from lacks the element, this
// object keeps its own value.
void ParGen::keep(std::string_view name, const ParGen &from) {
    own(name);
    auto it = from.m_values.find(name);
    if (it != from.m_values.end())
        m_values[std::string(name)] = it->second;
}

bool ParGen::programmable() const {
    return shell::capabilitiesOf(m_type).programmable;
}

std::string ParGen::protocol() const {
    // Every type other than a programmable one returns an empty text, which groupPresent ignores.
    return programmable() ? text("Select_Protocol_Name") : std::string();
}

bool ParGen::separateInterfaces() const {
    return text("Ethernet_Interfaces_Configuration") == kSeparateInterfaces;
}

// Uses findElement rather than own(), so an unknown name gives false instead of throwing.
bool ParGen::present(std::string_view name) const {
    const ElementDef *d = findElement(name);
    return d && groupPresent(d->group, m_type, protocol());
}

// The protocol is computed once so that every group is judged against the same value, and table
// order keeps file order.
std::vector<const ElementDef *> ParGen::elements() const {
    std::vector<const ElementDef *> out;
    std::string p = protocol();
    for (const ElementDef &d : table())
        if (groupPresent(d.group, m_type, p))
            out.push_back(&d);
    return out;
}

// ---- file ------------------------------------------------------------------

struct ParGenReader {
    // Friend access lets it set m_fromFile and change entry states directly, bypassing set().
    static ParGen fromTexts(const ParGenTexts &file, int productType);
};

// A file that does not exist yields the constructor's no-file defaults, with fromFile() false.
ParGen ParGenReader::fromTexts(const ParGenTexts &file, int productType) {
    ParGen s(productType);
    if (!file.exists)
        return s;
    s.m_fromFile = true;
    // Start from the missing-element values, not the new-project ones.
    std::string protocol;
    // The protocol is read before anything else because groupPresent needs it to choose which
    // other elements to take from the file.
    if (s.programmable()) {
        auto p = file.get("Select_Protocol_Name");
        // A missing protocol is set to "None" and then marked Missing, so stored() is false while
        // protocol() still reports "None".
        s.set("Select_Protocol_Name", p ? *p : std::string(kProtocolNone));
        if (!p)
            s.m_values["Select_Protocol_Name"].state = field::State::Missing;
        protocol = s.protocol();
    }
    // Overwrites every possible element, so the constructor's no-file defaults never survive when
    // a file exists.
    for (const ElementDef &d : allElements()) {
        if (!groupPossible(d.group, productType) || d.name == "Select_Protocol_Name")
            continue;
        // An element in the file but outside the groups present under the stored protocol is not
        // read; it falls back to its missing default.
        auto stored = groupPresent(d.group, productType, protocol) ? file.get(d.name) : std::nullopt;
        if (stored)
            s.set(d.name, *stored);
        else
            s.m_values[std::string(d.name)] = {field::State::Missing, listDefault(d, productType, false)};
    }
    // The editor always clears the Wi-Fi DHCP box when it shows the file.
    if (groupPossible(ElementGroup::EthernetConnection, productType))
        s.setFlag("Eth_Conn_DHCP_WiFi", false);
    return s;
}

// The three entry points differ only in how the ParGenTexts are obtained, and share the same
// reading rules.
ParGen parseParGen(std::string_view xmlText, int productType, const fs::path &nameForErrors) {
    return ParGenReader::fromTexts(parseParGenTexts(xmlText, nameForErrors), productType);
}

ParGen readParGen(const fs::path &file, int productType) {
    return ParGenReader::fromTexts(readParGenTexts(file), productType);
}

ParGen readParGenLenient(const fs::path &file, int productType) {
    return ParGenReader::fromTexts(readParGenTextsLenient(file), productType);
}

namespace {

// The root carries the profile's software version, or "1.000" when the type has no profile. The
// elements written are those of elements() under the current protocol.
pugi::xml_document toDocument(const ParGen &s) {
    pugi::xml_document doc;
    auto profile = shell::profileFor(s.productType());
    pugi::xml_node root = xml::beginDocument(doc, "Par_Gen", profile ? profile->softwareVersion : "1.000");
    for (const ElementDef *d : s.elements())
        xml::addText(root, std::string(d->name).c_str(), s.text(d->name)); // unreadable: as written
    return doc;
}

} // namespace

std::string formatParGen(const ParGen &s) {
    return xml::toString(toDocument(s));
}

// Writes the same document that formatParGen renders, so the saved file and the formatted text
// match element for element.
void writeParGen(const ParGen &s, const fs::path &file) {
    // Passwords of the SIM cards and the HTTP/REST login are kept in clear.
    xml::saveAtomic(toDocument(s), file, false, files::Readers::OwnerOnly);
}

} // namespace velmoran::settings
