/*
 * Derives, from one set of settings, which editor rows apply, which boxes are locked and a few
 * decoded flags, all gathered in an EditorRules value. editorRules reads the settings once and
 * fills the rows and locked maps by key. Any key it never writes counts as applying and editable.
 * applyForcedValues and chooseSim write back into the settings the values these rules tie
 * together.
 */
#include "core/settings/pargen_rules.hpp"

#include "core/settings/pargen_panels.hpp"

namespace velmoran::settings {

namespace {

// chooseSim compares this by text, so a caller may pass any string holding the same name.
constexpr const char *kPhysicalSim = "GSM_GPRS_ENABLE_PHYSICAL_SIM";
constexpr const char *kESim = "GSM_GPRS_ENABLE_E_SIM";

} // namespace

bool EditorRules::rowApplies(std::string_view row) const {
    // Only an explicit false hides a row.
    auto it = rows.find(row);
    return it == rows.end() || it->second;
}

bool EditorRules::editable(std::string_view control) const {
    // A control is locked only when a rule stored true for it.
    auto it = locked.find(control);
    return it == locked.end() || !it->second;
}

EditorRules editorRules(const ParGen &s) {
    EditorRules r;
    r.options = productOptions(s.text("Select_Product_Code"));
    r.singleInterfaceForced = simForcesSingleInterface(r.options, s.flag(kPhysicalSim), s.flag(kESim));
    // Forcing wins over the file: with a SIM in use on a G43 model the interfaces count as single,
    // even when the file asks for separate ones.
    r.singleInterface = r.singleInterfaceForced || !s.separateInterfaces();
    // The configuration choice is locked exactly while it is forced, so the user cannot undo what
    // applyForcedValues writes.
    r.locked["Ethernet_Interfaces_Configuration"] = r.singleInterfaceForced;

    r.rows["Ethernet_Interfaces_Internet"] = !r.singleInterface;
    for (int n = 0; n < 2; ++n) {
        const std::string e = "Ethernet_Interfaces_Eth" + std::to_string(n) + "_";
        // Interface 0 is always shown; interface 1 is shown only with separate interfaces.
        // Example: with separate interfaces and Eth0 on DHCP, Eth0 shows HostName and hides GAT
        // and DNS, while Eth1 without DHCP shows GAT and DNS but no HostName.
        const bool shown = n == 0 || !r.singleInterface;
        r.dhcp[std::size_t(n)] = s.flag(e + "En_DHCP");
        const bool dhcp = r.dhcp[std::size_t(n)];
        for (const char *row : {"En_DHCP", "IP", "SM"})
            r.rows[e + row] = shown;
        r.rows[e + "GAT"] = shown && !dhcp;
        r.rows[e + "DNS"] = shown && !dhcp;
        r.rows[e + "HostName"] = shown && dhcp;
    }
    r.rows["MQTT_Broker_Associated_Interface"] = !r.singleInterface;
    r.rows["MQTT_Broker2_Associated_Interface"] = !r.singleInterface;

    r.httpUser = s.flag("HTTP_REST_En_User_Pass");
    r.httpTls = s.flag("HTTP_REST_Use_Custom_Cert");
    r.rows["HTTP_REST_Username"] = r.httpUser;
    r.rows["HTTP_REST_Password"] = r.httpUser;
    r.rows["HTTP_REST_TLS_Certificate"] = r.httpTls;
    r.rows["HTTP_REST_TLS_Key"] = r.httpTls;

    // The eSIM box appears only while r.options.e is set.
    r.rows[kESim] = r.options.e;
    // The eSIM keeps its own access data in the file, but the device takes
    // them from the physical-SIM fields; they are never shown.
    for (const char *f : {"PIN", "APN", "USERNAME", "PASSWORD", "NETWORK_MODE"})
        r.rows[std::string("GSM_GPRS_E_SIM_") + f] = false;
    r.rows["VPN_Associated_Interface"] = s.flag("VPN_Enable") && !r.singleInterface;

    // The editor always shows the Wi-Fi DHCP box cleared and locked.
    r.locked["Eth_Conn_DHCP_WiFi"] = true;
    r.cableDhcp = s.flag("Eth_Conn_DHCP_Cable");
    // With cable DHCP the address, mask and gateway bytes of these three groups are locked. For
    // example "PROFINET_" locks PROFINET_IP1..4, PROFINET_SM1..4 and PROFINET_GAT1..4, but not
    // PROFINET_EN_GAT.
    for (const std::string prefix : {"PROFINET_", "PROFINET_Master_", "Ethernet_"}) {
        for (const char *kind : {"IP", "SM", "GAT"})
            for (int i = 1; i <= 4; ++i)
                r.locked[prefix + kind + std::to_string(i)] = r.cableDhcp;
        // The controller and the M-Bus gateway also lock their gateway box.
        if (prefix != "PROFINET_")
            r.locked[prefix + "EN_GAT"] = r.cableDhcp;
    }

    const auto shown = shownFields(s.productType());
    r.rows["PROFINET_PORT"] = shown.profinetTunnelingPort;
    r.rows["PROFINET_ENABLE_DIAGNOSTIC"] = shown.profinetDiagnostic;
    r.rows["PROFINET_DIAGNOSTIC_ADDRESS"] = shown.profinetDiagnostic;

    // The BACnet rows split by product code: the IP rows apply to a BACnet/IP code and the serial
    // rows to any other code.
    r.bacnetIp = isBacnetIpCode(s.text("Select_Product_Code"));
    for (const char *row :
         {"BACnet_IP", "BACnet_SM", "BACnet_GAT", "BACnet_PORT", "BACnet_NAME_STA", "BACnet_DEV_IDE"})
        r.rows[row] = r.bacnetIp;
    for (const char *row :
         {"BACnet_Ser_Baudrate", "BACnet_Ser_Parity", "BACnet_Ser_NAME_STA", "BACnet_Ser_ID",
          "BACnet_Ser_Max_Master", "BACnet_Ser_Max_Info_Frames", "BACnet_Ser_DEV_IDE", "BACnet_Ser_Network"})
        r.rows[row] = !r.bacnetIp;
    r.rows["MODBUS_SLAVE_READ_END_LINE_RES"] = false;
    return r;
}

void applyForcedValues(ParGen &s) {
    // Builds the full rules only to read the forced flag. Settings with no SIM in use on a G43
    // model are left unchanged.
    if (editorRules(s).singleInterfaceForced)
        s.set("Ethernet_Interfaces_Configuration", kSingleInterface);
}

void chooseSim(ParGen &s, std::string_view simElement, bool on) {
    s.setFlag(simElement, on);
    // Switching a SIM off touches only that SIM. Switching one on clears the other, so at most one
    // stays on through this path.
    if (on)
        s.setFlag(simElement == kPhysicalSim ? kESim : kPhysicalSim, false);
}

} // namespace velmoran::settings
