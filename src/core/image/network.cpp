#include "core/image/network.hpp"

#include "core/common/text.hpp"
#include "core/image/record.hpp"

namespace velmoran::image {

namespace {

using json::Value;

std::string dotted(const settings::ParGenTexts &p, const std::string &name, const std::string &def) {
    auto parts = text::split(def, '.');
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (i)
            out += '.';
        out += p.text(name + char('1' + i), parts[i]);
    }
    return out;
}

TEthernet readEthernet(const settings::ParGenTexts &p, int n) {
    std::string prefix = "Ethernet_Interfaces_Eth" + std::to_string(n) + "_";
    TEthernet e;
    e.EnDHCP = p.flag(prefix + "En_DHCP");
    e.IP = dotted(p, prefix + "IP", n == 0 ? "192.168.0.10" : "192.168.0.11");
    e.SM = dotted(p, prefix + "SM", "255.255.255.0");
    e.EnDNS = p.flag(prefix + "En_DNS");
    if (e.EnDNS)
        e.DNS = dotted(p, prefix + "DNS", "8.8.8.8");
    e.EnGAT = p.flag(prefix + "En_GAT");
    if (e.EnGAT)
        e.GAT = dotted(p, prefix + "GAT", "192.168.0.1");
    e.HostName = p.text(prefix + "HostName", "Host_Eth" + std::to_string(n));
    return e;
}

TSimStruct readSim(const settings::ParGenTexts &p, const std::string &prefix, const std::string &enable) {
    TSimStruct s;
    s.EnabledSim = p.flag(enable);
    s.Pin = p.text(prefix + "PIN");
    s.APN = p.text(prefix + "APN");
    s.User = p.text(prefix + "USERNAME");
    s.Password = p.text(prefix + "PASSWORD");
    s.NetMode = p.text(prefix + "NETWORK_MODE") == "4G Only" ? "lte_only" : "all";
    return s;
}

Value address(const TEthernet &e) {
    return Value(Value::Object{{"ip", e.IP}, {"sm", e.SM}});
}

Value addresses(const TEthernet &e) {
    Value a = Value::array();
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
    o.add("gateway_metric", n == 0 && cellular ? 10 : 5);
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
    if (cellular)
        o.add("cellular", Value::null());
    o.add("dhcp", e.EnDHCP);
    o.add("gateway_metric", cellular ? 10 : 5);
    o.add("hostname", e.EnDHCP ? e.HostName : std::string());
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
    cellular.add("active_sim", n.eSimPresent && n.eSim.EnabledSim ? 1 : 0);
    cellular.add("sim", std::move(sims));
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

TNetwork readNetwork(const settings::ParGenTexts &p) {
    TNetwork n;
    if (!p.exists) {
        // A project that was never saved: the device's factory addresses, nothing switched on.
        n.Interface_Conf = 1;
        for (auto [e, ip] : {std::pair{&n.Eth0, "192.168.2.206"}, std::pair{&n.Eth1, "192.168.2.207"}}) {
            e->IP = ip;
            e->SM = "255.255.255.0";
            e->GAT = "192.168.2.1";
            e->DNS = "8.8.8.8";
        }
        n.Ntp_Server = "pool.ntp.org";
        return n;
    }
    n.Interface_Conf = text::upper(text::trim(p.editorText("Ethernet_Interfaces_Configuration"))) ==
                               "SEPARATE ETHERNET INTERFACES"
                           ? 0
                           : 1;
    n.Eth0 = readEthernet(p, 0);
    n.Eth1 = readEthernet(p, 1);
    n.Ntp_Server = p.text("NTP_Server_URL", "pool.ntp.org");
    ProductOptions options = compilerProductOptions(p.text("Select_Product_Code"));
    n.SimPresent = options.g43;
    n.eSimPresent = options.e;
    n.VPNPresent = options.vpn;
    if (n.SimPresent) {
        n.Sim = readSim(p, "GSM_GPRS_", "GSM_GPRS_ENABLE_PHYSICAL_SIM");
        n.eSim = readSim(p, "GSM_GPRS_E_SIM_", "GSM_GPRS_ENABLE_E_SIM");
    }
    if (n.VPNPresent) {
        n.VPN.Enable_VPN = p.flag("VPN_Enable");
        n.VPN.Associate_Interface = p.text("VPN_Associated_Interface");
    }
    return n;
}

json::Value networkJson(const TNetwork &n) {
    bool cellular = n.cellularInUse();
    Value interfaces = Value::object();
    std::string name;
    if (n.Interface_Conf == 0) {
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
    if (n.Interface_Conf == 1 || n.cellularInUse())
        lan = "br0";
    else if (n.VPN.Associate_Interface == "Ethernet 1")
        lan = "eth1";
    doc.add("vpn_enabled", n.VPN.Enable_VPN);
    doc.add("vpn_lan_interface", lan);
    return doc;
}

} // namespace velmoran::image
