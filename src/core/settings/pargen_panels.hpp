#pragma once
// Which category panels the communication settings editor shows on each of
// its tabs, in which order and under which numbers, and the rules that tie
// the mobile-internet options to the Ethernet interfaces.

#include "core/settings/product_codes.hpp"

#include <string_view>
#include <vector>

namespace velmoran::settings {

/// The editor's category panels; panelName() gives the widget name.
enum class Panel {
    // general tab
    Select_Product_Code,
    Ethernet_Interfaces,
    MQTT_Broker,
    HTTP_REST,
    HTTP_REST_Client,
    SandBox,
    NTP,
    GSM_GPRS,
    VPN,
    // field-side tab
    Select_Protocol,
    Ethernet_Connection,
    PROFINET,
    PROFINET_Master,
    Modbus_TCP_Slave,
    Modbus_TCP_Master,
    Modbus_Slave,
    Modbus_Master,
    BACnet_Slave,
    Ethernet,
    MBus,
    MQTT_Broker2,
};

/// "CP_" + the panel's name.
std::string_view panelName(Panel p);

/// One panel as the editor stacks it. Value type.
struct PanelSlot {
    Panel panel;
    int number;      ///< shown before the caption ("3. MQTT Broker")
    int captionText; ///< language-table index of the caption
    bool visible;    ///< hidden panels keep their number: numbering does not close up
};

/// Panels of the general tab, top-down.
std::vector<PanelSlot> generalPanels(int productType, const ProductOptions &options);
/// Panels of the field-side tab, top-down; protocol only matters for type 300.
std::vector<PanelSlot> fieldPanels(int productType, std::string_view protocol);

/// With the mobile-internet panel shown and a SIM in use the device has one
/// Ethernet interface: the configuration is forced to a single interface.
bool simForcesSingleInterface(const ProductOptions &options, bool physicalSim, bool eSim);

} // namespace velmoran::settings
