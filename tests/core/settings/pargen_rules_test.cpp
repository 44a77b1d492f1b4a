// The rules that tie settings together are the editor's and the check's alike.

#include "core/settings/pargen_rules.hpp"

#include <gtest/gtest.h>

namespace velmoran::settings {
namespace {

// With a G43 product code, choosing the physical SIM forces a single interface. The interface
// choice stops being editable, and the Eth1 and VPN interface rows no longer apply.
// applyForcedValues then writes the forced choice into the settings themselves.
TEST(PargenRules, ASimOnAG43ModelForcesOneInterface) {
    ParGen s(23);
    s.set("Select_Product_Code", "ZR48C23-G43-B2");
    // Before any SIM is chosen, separate interfaces are allowed and the Eth1 rows apply.
    s.set("Ethernet_Interfaces_Configuration", std::string(kSeparateInterfaces));
    EXPECT_FALSE(editorRules(s).singleInterface);
    EXPECT_TRUE(editorRules(s).rowApplies("Ethernet_Interfaces_Eth1_IP"));

    chooseSim(s, "GSM_GPRS_ENABLE_PHYSICAL_SIM", true);
    EditorRules r = editorRules(s);
    EXPECT_TRUE(r.singleInterfaceForced);
    EXPECT_FALSE(r.editable("Ethernet_Interfaces_Configuration"));
    EXPECT_FALSE(r.rowApplies("Ethernet_Interfaces_Eth1_IP"));
    EXPECT_FALSE(r.rowApplies("VPN_Associated_Interface"));
    applyForcedValues(s);
    EXPECT_FALSE(s.separateInterfaces());

    // One SIM at a time.
    chooseSim(s, "GSM_GPRS_ENABLE_E_SIM", true);
    // Setting one SIM flag through chooseSim clears the other.
    EXPECT_TRUE(s.flag("GSM_GPRS_ENABLE_E_SIM"));
    EXPECT_FALSE(s.flag("GSM_GPRS_ENABLE_PHYSICAL_SIM"));
}

// With DHCP on Eth0, the host name row applies and the gateway row does not. The MS/TP product
// code hides the BACnet IP rows and keeps the serial ones.
TEST(PargenRules, RowsFollowDhcpAndTheBacnetVariant) {
    ParGen s(9);
    s.set("Select_Product_Code", "ZR48C09-MSTP-B2");
    s.setFlag("Ethernet_Interfaces_Eth0_En_DHCP", true);
    EditorRules r = editorRules(s);
    EXPECT_TRUE(r.rowApplies("Ethernet_Interfaces_Eth0_HostName"));
    EXPECT_FALSE(r.rowApplies("Ethernet_Interfaces_Eth0_GAT"));
    EXPECT_FALSE(r.bacnetIp);
    EXPECT_FALSE(r.rowApplies("BACnet_IP"));
    EXPECT_TRUE(r.rowApplies("BACnet_Ser_ID"));
    // DHCP on the cable makes only the Ethernet gateway enable read-only. The PROFINET gateway
    // enable stays editable.
    s.setFlag("Eth_Conn_DHCP_Cable", true);
    EXPECT_FALSE(editorRules(s).editable("Ethernet_EN_GAT"));
    EXPECT_TRUE(editorRules(s).editable("PROFINET_EN_GAT"));
}

// A value in a row the editor hides is not what refuses the file.
TEST(PargenRules, TheCheckLooksOnlyAtRowsInForce) {
    // An empty user name is refused only while user and password are enabled. The refusal then
    // names the row by its index, 842.
    ParGen s(100);
    s.setFlag("HTTP_REST_En_User_Pass", false);
    s.set("HTTP_REST_Username", "");
    EXPECT_FALSE(validateParGen(s));
    s.setFlag("HTTP_REST_En_User_Pass", true);
    ASSERT_TRUE(validateParGen(s));
    EXPECT_EQ(validateParGen(s)->index, 842);

    ParGen b(9);
    b.set("Select_Product_Code", "ZR48C09-MSTP-B2");
    // An octet of 999 in a hidden IP row passes the check. Once the IP product code shows the row,
    // the same value is refused.
    b.set("BACnet_IP1", "999");
    EXPECT_FALSE(validateParGen(b)) << "the IP rows are hidden for MS/TP";
    b.set("Select_Product_Code", "ZR48C09-IP-B2");
    EXPECT_TRUE(validateParGen(b));
}

} // namespace
} // namespace velmoran::settings
