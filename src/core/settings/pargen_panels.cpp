/*
 * Decides which category panels each tab of the settings editor stacks, in what order and under
 * which numbers. generalPanels starts with the product-code and Ethernet-interface panels, adds at
 * most one panel chosen by the product family, then NTP, mobile internet and VPN. fieldPanels
 * picks a fixed list from the product's field-panel capability. panelName maps a Panel to its
 * widget name through a table indexed by the enumerator value.
 */
#include "core/settings/pargen_panels.hpp"

#include "core/settings/pargen.hpp"
#include "core/shell/capabilities.hpp"

#include <array>

namespace velmoran::settings {

namespace {

// Indexed by the Panel value, so the order must match the enumerators exactly, with one entry for
// each of the 21.
constexpr std::array<std::string_view, 21> kNames = {
    "CP_Select_Product_Code",
    "CP_Ethernet_Interfaces",
    "CP_MQTT_Broker",
    "CP_HTTP_REST",
    "CP_HTTP_REST_Client",
    "CP_SandBox",
    "CP_NTP",
    "CP_GSM_GPRS",
    "CP_VPN",
    "CP_Select_Protocol",
    "CP_Ethernet_Connection",
    "CP_PROFINET",
    "CP_PROFINET_Master",
    "CP_Modbus_TCP_Slave",
    "CP_Modbus_TCP_Master",
    "CP_Modbus_Slave",
    "CP_Modbus_Master",
    "CP_BACnet_Slave",
    "CP_Ethernet",
    "CP_MBus",
    "CP_MQTT_Broker2",
};

struct Entry {
    Panel panel;
    int captionText;
};

/// Panels listed in order get numbers 1, 2, 3 ...; all are visible.
std::vector<PanelSlot> numbered(std::initializer_list<Entry> entries) {
    std::vector<PanelSlot> slots;
    int n = 0;
    for (const Entry &e : entries)
        slots.push_back({e.panel, ++n, e.captionText, true});
    return slots;
}

constexpr Entry kEthernetConnection{Panel::Ethernet_Connection, 651};
constexpr Entry kProfinet{Panel::PROFINET, 721};

} // namespace

std::string_view panelName(Panel p) {
    return kNames[static_cast<std::size_t>(p)];
}

std::vector<PanelSlot> generalPanels(int productType, const ProductOptions &options) {
    auto family = shell::familyOf(productType);
    std::vector<PanelSlot> slots =
        numbered({{Panel::Select_Product_Code, 700}, {Panel::Ethernet_Interfaces, 406}});
    // Numbers continue from the current length, so with the two fixed panels in place the first
    // added panel is number 3.
    auto add = [&](Panel p, int caption) { slots.push_back({p, int(slots.size()) + 1, caption, true}); };
    // At most one family panel is added. A family outside these four adds none, so NTP becomes
    // number 3.
    if (family == shell::Family::Broker)
        add(Panel::MQTT_Broker, 473);
    else if (family == shell::Family::Server)
        add(Panel::HTTP_REST, 825);
    else if (family == shell::Family::Client)
        add(Panel::HTTP_REST_Client, 869);
    else if (family == shell::Family::Programmable)
        add(Panel::SandBox, 894);
    add(Panel::NTP, 470);
    add(Panel::GSM_GPRS, 670);
    // A hidden panel keeps its number. For a Broker product NTP is 4, GSM_GPRS is 5 and VPN is 6,
    // even when GSM_GPRS is hidden.
    slots.back().visible = options.g43;
    add(Panel::VPN, 695);
    slots.back().visible = options.vpn;
    return slots;
}

std::vector<PanelSlot> fieldPanels(int t, std::string_view protocol) {
    using F = shell::FieldPanels;
    switch (shell::capabilitiesOf(t).fieldPanels) {
    case F::ModbusMaster:
        return numbered({{Panel::Modbus_Master, 949}});
    case F::ModbusSlave:
        return numbered({{Panel::Modbus_Slave, 934}});
    case F::ModbusTcpMaster:
        return numbered({kEthernetConnection, {Panel::Modbus_TCP_Master, 790}});
    case F::ModbusTcpSlave:
        return numbered({kEthernetConnection, {Panel::Modbus_TCP_Slave, 525}});
    case F::BacnetSlave:
        return numbered({kEthernetConnection, {Panel::BACnet_Slave, 559}});
    case F::Profinet:
        return numbered({kEthernetConnection, kProfinet});
    case F::ProfinetMaster:
        return numbered({kEthernetConnection, {Panel::PROFINET_Master, 702}});
    case F::Programmable:
        // The chosen protocol appends panels after Select_Protocol. Any other protocol text leaves
        // Select_Protocol alone as panel 1.
        if (protocol == kProtocolProfinetSlave)
            return numbered({{Panel::Select_Protocol, 875}, kEthernetConnection, kProfinet});
        if (protocol == kProtocolMqttBroker)
            return numbered({{Panel::Select_Protocol, 875}, {Panel::MQTT_Broker2, 877}});
        return numbered({{Panel::Select_Protocol, 875}});
    case F::MBus:
        return numbered({kEthernetConnection, {Panel::Ethernet, 602}, {Panel::MBus, 906}});
    // None leaves the switch and returns the empty list, so that tab gets no panels.
    case F::None:
        break;
    }
    return {};
}

bool simForcesSingleInterface(const ProductOptions &options, bool physicalSim, bool eSim) {
    // Both conditions are needed: a SIM switched on without the g43 option forces nothing.
    return options.g43 && (physicalSim || eSim);
}

} // namespace velmoran::settings
