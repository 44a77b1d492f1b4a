/*
 * Builds the device image's network.json and vpn.json from the project settings in two stages.
 * readNetwork first reads the settings into a TNetwork, taking the Ethernet addresses, the SIM and
 * eSIM data and the VPN choice, and reading the SIM and VPN parts only when the product code
 * offers them. networkJson and vpnJson then turn that one TNetwork into the two documents. The
 * helpers in the anonymous namespace build each interface object, and cellularInUse decides
 * whether the separate cellular interface appears. Both writers read the same Interface_Conf and
 * cellular state, so the two files agree on which LAN interface exists.
 */
#include "core/image/network.hpp"

#include "core/common/text.hpp"
#include "core/image/record.hpp"
#include "core/settings/pargen_rules.hpp"
#include "core/settings/product_codes.hpp"

namespace velmoran::image {

namespace {

using json::Value;

/// The address in dotted form from its typed octets; an unreadable one (the
/// check refuses it where it is used) gives an empty text, never the file's.
std::string dotted(const settings::ParGen &p, const std::string &prefix) {
    return p.dotted(prefix).value_or(std::string());
}

TEthernet readEthernet(const settings::ParGen &p, int n) {
    // Each interface's keys share a prefix such as "Ethernet_Interfaces_Eth0_", followed by the
    // field name.
    std::string prefix = "Ethernet_Interfaces_Eth" + std::to_string(n) + "_";
    TEthernet e;
    e.EnDHCP = p.flag(prefix + "En_DHCP");
    e.IP = dotted(p, prefix + "IP");
    e.SM = dotted(p, prefix + "SM");
    // With DHCP the editor hides the gateway and DNS rows and the check passes
    // over them: a value the user cannot see is not sent.
    e.EnDNS = p.flag(prefix + "En_DNS") && !e.EnDHCP;
    // When DNS is off, or DHCP forces it off, DNS stays empty and the writers send an empty text
    // for it.
    if (e.EnDNS)
        e.DNS = dotted(p, prefix + "DNS");
    e.EnGAT = p.flag(prefix + "En_GAT") && !e.EnDHCP;
    if (e.EnGAT)
        e.GAT = dotted(p, prefix + "GAT");
    e.HostName = p.text(prefix + "HostName");
    return e;
}

TSimStruct readSim(const settings::ParGen &p, const std::string &prefix, const std::string &enable) {
    TSimStruct s;
    s.EnabledSim = p.flag(enable);
    s.Pin = p.text(prefix + "PIN");
    s.APN = p.text(prefix + "APN");
    s.User = p.text(prefix + "USERNAME");
    s.Password = p.text(prefix + "PASSWORD");
    // Only the choice shown as "4G Only" gives "lte_only"; any other or unknown choice gives
    // "all".
    s.NetMode = p.choiceText(prefix + "NETWORK_MODE") == "4G Only" ? "lte_only" : "all";
    return s;
}

Value address(const TEthernet &e) {
    return Value(Value::Object{{"ip", e.IP}, {"sm", e.SM}});
}

Value addresses(const TEthernet &e) {
    Value a = Value::array();
    // With DHCP the list stays empty; the static address then goes to ip_if_no_lease instead.
    if (!e.EnDHCP)
        a.push(address(e));
    return a;
}

Value separateInterface(const TEthernet &e, int n, bool cellular) {
    std::string ifName = "eth" + std::to_string(n);
    Value o = Value::object();
    o.add("address_methods", Value::array());
    o.add("cellular", Value::null());
    o.add("dhcp", e.EnDHCP);
    o.add("dns", e.EnDNS ? e.DNS : std::string());
    o.add("gateway", e.EnGAT ? e.GAT : std::string());
    // Only eth0 gets 10, and only while the cellular interface is in use (its own metric is 5);
    // eth1, and eth0 without cellular, get 5.
    o.add("gateway_metric", n == 0 && cellular ? 10 : 5);
    // The host name is sent only with DHCP and is empty for a static address.
    o.add("hostname", e.EnDHCP ? e.HostName : std::string());
    o.add("if_name", ifName);
    o.add("ip_addresses", addresses(e));
    if (e.EnDHCP)
        o.add("ip_if_no_lease", address(e));
    o.add("name", "Ethernet " + std::to_string(n));
    o.add("type", "ethernet");
    return o;
}

Value singleInterface(const TEthernet &e, bool cellular) {
    Value o = Value::object();
    // Unlike the separate layout, which always writes a null "cellular" key, this key is present
    // only while cellular is in use.
    if (cellular)
        o.add("cellular", Value::null());
    o.add("dhcp", e.EnDHCP);
    o.add("gateway_metric", cellular ? 10 : 5);
    o.add("hostname", e.EnDHCP ? e.HostName : std::string());
    // Both ports appear as one bridged interface named br0, which is also the name vpnJson uses
    // for the single layout.
    o.add("if_name", "br0");
    o.add("dns", e.EnDNS ? e.DNS : std::string());
    o.add("gateway", e.EnGAT ? e.GAT : std::string());
    o.add("ip_addresses", addresses(e));
    if (e.EnDHCP)
        o.add("ip_if_no_lease", address(e));
    o.add("name", "Ethernet");
    o.add("type", "ethernet");
    return o;
}

Value simEntry(const char *type, const TSimStruct &s) {
    return Value(Value::Object{
        {"type", type}, {"apn", s.APN}, {"pin", s.Pin}, {"username", s.User}, {"password", s.Password}});
}

Value cellularInterface(const TNetwork &n) {
    Value sims = Value::array();
    sims.push(simEntry("card", n.Sim));
    if (n.eSimPresent)
        sims.push(simEntry("esim", n.eSim));
    Value cellular = Value::object();
    // Index 1 selects the eSIM entry, which is pushed second, only when an eSIM exists and is
    // enabled; otherwise index 0, the physical card.
    cellular.add("active_sim", n.eSimPresent && n.eSim.EnabledSim ? 1 : 0);
    cellular.add("sim", std::move(sims));
    // The network mode always comes from the physical SIM's settings, even when the eSIM is
    // active.
    cellular.add("network_mode", n.Sim.NetMode);

    Value o = Value::object();
    o.add("name", "Cellular");
    o.add("type", "cellular");
    o.add("if_name", "usb0");
    o.add("ip_addresses", Value::array());
    o.add("ip_if_no_lease", Value(Value::Object{{"ip", ""}, {"sm", ""}}));
    o.add("dhcp", true);
    o.add("hostname", "");
    o.add("cellular", std::move(cellular));
    o.add("gateway_metric", 5);
    return o;
}

} // namespace

TNetwork readNetwork(const settings::ParGen &p) {
    // A project that was never saved holds the device's factory addresses (the no-file defaults).
    TNetwork n;
    // As the editor shows it: a SIM in use forces the single interface.
    n.Interface_Conf = settings::editorRules(p).singleInterface ? 1 : 0;
    n.Eth0 = readEthernet(p, 0);
    n.Eth1 = readEthernet(p, 1);
    n.Ntp_Server = p.text("NTP_Server_URL");
    // The options the editor shows its SIM, eSIM and VPN panels for.
    settings::ProductOptions options = settings::productOptions(p.text("Select_Product_Code"));
    n.SimPresent = options.g43;
    n.eSimPresent = options.e;
    n.VPNPresent = options.vpn;
    // Without the SIM option, Sim and eSim keep their defaults (not enabled), so cellularInUse
    // stays false.
    if (n.SimPresent) {
        n.Sim = readSim(p, "GSM_GPRS_", "GSM_GPRS_ENABLE_PHYSICAL_SIM");
        n.eSim = readSim(p, "GSM_GPRS_E_SIM_", "GSM_GPRS_ENABLE_E_SIM");
    }
    if (n.VPNPresent) {
        n.VPN.Enable_VPN = p.flag("VPN_Enable");
        n.VPN.Associate_Interface = p.choiceText("VPN_Associated_Interface");
    }
    return n;
}

json::Value networkJson(const TNetwork &n) {
    bool cellular = n.cellularInUse();
    Value interfaces = Value::object();
    std::string name;
    if (n.Interface_Conf == 0) {
        // Any product with the SIM option gets the name "Mobile Internet" in both layouts, whether
        // or not a SIM is enabled.
        name = n.SimPresent ? "Mobile Internet" : "Separate Ethernet interfaces";
        interfaces.add("eth0", separateInterface(n.Eth0, 0, cellular));
        interfaces.add("eth1", separateInterface(n.Eth1, 1, cellular));
    } else {
        name = n.SimPresent ? "Mobile Internet" : "Single Ethernet interface";
        interfaces.add("eth0-eth1", singleInterface(n.Eth0, cellular));
    }
    if (cellular)
        interfaces.add("usb0", cellularInterface(n));
    Value combination = Value::object();
    combination.add("interfaces", std::move(interfaces));
    combination.add("name", name);
    Value doc = Value::object();
    doc.add("interface_combination", std::move(combination));
    doc.add("ntp_server", n.Ntp_Server);
    return doc;
}

json::Value vpnJson(const TNetwork &n) {
    Value doc = Value::object();
    if (!n.VPNPresent) {
        doc.add("vpn_enabled", false);
        doc.add("vpn_lan_interface", "br0");
        return doc;
    }
    std::string lan = "eth0";
    // A bridge (single layout or cellular in use) always gives br0; otherwise only the exact
    // choice "Ethernet 1" gives eth1, and anything else gives eth0.
    if (n.Interface_Conf == 1 || n.cellularInUse())
        lan = "br0";
    else if (n.VPN.Associate_Interface == "Ethernet 1")
        lan = "eth1";
    doc.add("vpn_enabled", n.VPN.Enable_VPN);
    doc.add("vpn_lan_interface", lan);
    return doc;
}

} // namespace velmoran::image
