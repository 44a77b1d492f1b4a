#pragma once
// network.json and vpn.json of the device image: how the device brings up its
// Ethernet interfaces, the optional cellular modem and the VPN.

#include "core/common/json.hpp"
#include "core/settings/pargen.hpp"

#include <string>

namespace velmoran::image {

struct TEthernet {
    bool EnDHCP = false;
    std::string IP;
    std::string SM;
    bool EnDNS = false;
    std::string DNS;
    bool EnGAT = false;
    std::string GAT;
    std::string HostName;
};

struct TSimStruct {
    bool EnabledSim = false;
    std::string Pin, APN, User, Password;
    std::string NetMode = "all";
};

struct TVPNStruct {
    bool Enable_VPN = false;
    std::string Associate_Interface;
};

struct TNetwork {
    int Interface_Conf = 1; ///< 0 separate interfaces, 1 single interface
    TEthernet Eth0, Eth1;
    std::string Ntp_Server;
    bool SimPresent = false;
    TSimStruct Sim;
    bool eSimPresent = false;
    TSimStruct eSim;
    bool VPNPresent = false;
    TVPNStruct VPN;

    /// A SIM option and an enabled SIM or eSIM.
    bool cellularInUse() const { return SimPresent && (Sim.EnabledSim || eSim.EnabledSim); }
};

/// Network settings from the settings' typed values.
TNetwork readNetwork(const settings::ParGen &parGen);

json::Value networkJson(const TNetwork &n);
json::Value vpnJson(const TNetwork &n);

} // namespace velmoran::image
