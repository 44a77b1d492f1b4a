#include "core/image/network.hpp"

#include "image_test_support.h"

#include <gtest/gtest.h>

using namespace velmoran;
using namespace velmoran::image;
using test::Texts;

namespace {

std::string network(Texts t) {
    return networkJson(readNetwork(test::parGenFile(std::move(t)))).dump();
}
std::string vpn(Texts t) {
    return vpnJson(readNetwork(test::parGenFile(std::move(t)))).dump();
}

} // namespace

TEST(Network, NoFileDefaults) {
    TNetwork n = readNetwork(settings::ParGen(23));
    EXPECT_EQ(n.Interface_Conf, 1);
    EXPECT_EQ(n.Eth0.IP, "192.168.2.206");
    EXPECT_EQ(n.Eth1.IP, "192.168.2.207");
    EXPECT_FALSE(n.Eth0.EnGAT);
    EXPECT_EQ(n.Eth0.GAT, "") << "a gateway not in use is not sent";
    EXPECT_EQ(
        networkJson(n).dump(),
        R"({"interface_combination":{"interfaces":{"eth0-eth1":{"dhcp":false,"gateway_metric":5,"hostname":"",)"
        R"("if_name":"br0","dns":"","gateway":"","ip_addresses":[{"ip":"192.168.2.206","sm":"255.255.255.0"}],)"
        R"("name":"Ethernet","type":"ethernet"}},"name":"Single Ethernet interface"},"ntp_server":"pool.ntp.org"})");
    EXPECT_EQ(vpnJson(n).dump(), R"({"vpn_enabled":false,"vpn_lan_interface":"br0"})");
}

TEST(Network, SeparateInterfacesWithDhcpOnEth0) {
    std::string doc = network({{"Ethernet_Interfaces_Configuration", "  separate ethernet interfaces "},
                               {"Ethernet_Interfaces_Eth0_En_DHCP", "1"},
                               {"Ethernet_Interfaces_Eth0_IP4", "77"},
                               {"Ethernet_Interfaces_Eth0_HostName", "plant"},
                               {"Ethernet_Interfaces_Eth1_En_GAT", "1"},
                               {"Ethernet_Interfaces_Eth1_En_DNS", "1"},
                               {"NTP_Server_URL", "ntp.example/x"}});
    EXPECT_EQ(
        doc,
        R"({"interface_combination":{"interfaces":{)"
        R"("eth0":{"address_methods":[],"cellular":null,"dhcp":true,"dns":"","gateway":"","gateway_metric":5,)"
        R"("hostname":"plant","if_name":"eth0","ip_addresses":[],)"
        R"("ip_if_no_lease":{"ip":"192.168.0.77","sm":"255.255.255.0"},"name":"Ethernet 0","type":"ethernet"},)"
        R"("eth1":{"address_methods":[],"cellular":null,"dhcp":false,"dns":"8.8.8.8","gateway":"192.168.0.1",)"
        R"("gateway_metric":5,"hostname":"","if_name":"eth1",)"
        R"("ip_addresses":[{"ip":"192.168.0.11","sm":"255.255.255.0"}],"name":"Ethernet 1","type":"ethernet"}},)"
        R"("name":"Separate Ethernet interfaces"},"ntp_server":"ntp.example\/x"})");
    // Any other text, also a misspelt one, reads as a single interface.
    EXPECT_NE(network({{"Ethernet_Interfaces_Configuration", "Separate"}}).find("eth0-eth1"),
              std::string::npos);
}

TEST(Network, Cellular) {
    Texts t{{"Select_Product_Code", "ZR48C23-G43-E-VPN"},
            {"Ethernet_Interfaces_Configuration", "Single Ethernet Interface"},
            {"GSM_GPRS_ENABLE_PHYSICAL_SIM", "1"},
            {"GSM_GPRS_APN", "apn.example"},
            {"GSM_GPRS_PIN", "1234"},
            {"GSM_GPRS_NETWORK_MODE", "4G Only"},
            {"GSM_GPRS_E_SIM_APN", "e.apn"},
            {"VPN_Enable", "1"},
            {"VPN_Associated_Interface", "Ethernet 1"}};
    std::string doc = network(t);
    EXPECT_NE(doc.find(R"("eth0-eth1":{"cellular":null,"dhcp":false,"gateway_metric":10,)"),
              std::string::npos);
    EXPECT_NE(
        doc.find(R"("usb0":{"name":"Cellular","type":"cellular","if_name":"usb0","ip_addresses":[],)"
                 R"("ip_if_no_lease":{"ip":"","sm":""},"dhcp":true,"hostname":"","cellular":{"active_sim":0,)"
                 R"("sim":[{"type":"card","apn":"apn.example","pin":"1234","username":"","password":""},)"
                 R"({"type":"esim","apn":"e.apn","pin":"","username":"","password":""}],)"
                 R"("network_mode":"lte_only"},"gateway_metric":5})"),
        std::string::npos)
        << doc;
    EXPECT_NE(doc.find(R"("name":"Mobile Internet")"), std::string::npos);
    EXPECT_EQ(vpn(t), R"({"vpn_enabled":true,"vpn_lan_interface":"br0"})");

    // Only the eSIM enabled: it is the active one.
    t["GSM_GPRS_ENABLE_PHYSICAL_SIM"] = "0";
    t["GSM_GPRS_ENABLE_E_SIM"] = "1";
    EXPECT_NE(network(t).find(R"("active_sim":1)"), std::string::npos);

    // Separate interfaces in the file with a SIM in use: the editor shows the single
    // interface it forces, and that is what the device gets, plus usb0.
    t["Ethernet_Interfaces_Configuration"] = "Separate Ethernet Interfaces";
    doc = network(t);
    EXPECT_EQ(doc.find(R"("eth0":{)"), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"("eth0-eth1":{"cellular":null,"dhcp":false,"gateway_metric":10,)"),
              std::string::npos);
    EXPECT_NE(doc.find(R"("usb0":{)"), std::string::npos);

    // The SIM options of a code whose G43 does not follow the first dash (BACnet codes
    // name IP or MS/TP first): the editor shows the SIM panel, the device gets usb0.
    t["Select_Product_Code"] = "ZR48C09-IP-G43-E-VPN-B2";
    EXPECT_NE(network(t).find(R"("usb0":{)"), std::string::npos);

    // With DHCP the gateway and DNS rows are hidden: none is sent, whatever the boxes hold.
    doc = network({{"Ethernet_Interfaces_Configuration", "Single Ethernet Interface"},
                   {"Ethernet_Interfaces_Eth0_En_DHCP", "1"},
                   {"Ethernet_Interfaces_Eth0_En_GAT", "1"},
                   {"Ethernet_Interfaces_Eth0_GAT3", "+1"},
                   {"Ethernet_Interfaces_Eth0_En_DNS", "1"}});
    EXPECT_NE(doc.find(R"("dns":"","gateway":"")"), std::string::npos) << doc;

    // A SIM enabled in the file but no SIM option in the code: no cellular at all.
    EXPECT_EQ(network({{"Select_Product_Code", "ZR48C23"},
                       {"Ethernet_Interfaces_Configuration", "Single Ethernet Interface"},
                       {"GSM_GPRS_ENABLE_PHYSICAL_SIM", "1"}})
                  .find("cellular"),
              std::string::npos);
    // A file without the layout element: the settings editor shows separate interfaces.
    EXPECT_NE(network({{"Select_Product_Code", "ZR48C23"}}).find(R"("eth0":{)"), std::string::npos);
}

TEST(Network, VpnLanInterface) {
    Texts t{{"Select_Product_Code", "ZR48C23-G43-E-VPN"},
            {"Ethernet_Interfaces_Configuration", "Separate Ethernet Interfaces"},
            {"VPN_Enable", "1"},
            {"VPN_Associated_Interface", "Ethernet 1"}};
    EXPECT_EQ(vpn(t), R"({"vpn_enabled":true,"vpn_lan_interface":"eth1"})");
    t["VPN_Associated_Interface"] = "Ethernet 0";
    t["VPN_Enable"] = "0";
    EXPECT_EQ(vpn(t), R"({"vpn_enabled":false,"vpn_lan_interface":"eth0"})");
    t["Select_Product_Code"] = "ZR48C23-G43";
    t["VPN_Enable"] = "1";
    EXPECT_EQ(vpn(t), R"({"vpn_enabled":false,"vpn_lan_interface":"br0"})");
}
