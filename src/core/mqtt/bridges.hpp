#pragma once
// Bridges from the device's broker to remote brokers, kept in
// MQTT_Bridges.xml: the records, the list that always holds a bridge, the
// check on OK, and the file's reader and writer.

#include "core/common/message.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::mqtt {

/// The entries of a bridge topic's Direction and QoS and of a bridge's
/// Version, written once: the editor offers them, the check matches a cell
/// against them (trimmed, letter case ignored) and the image sends the entry.
inline constexpr std::array<std::string_view, 3> kBridgeDirections{"IN", "OUT", "BOTH"};
inline constexpr std::array<std::string_view, 3> kBridgeQoS{"QoS0", "QoS1", "QoS2"};
inline constexpr std::array<std::string_view, 3> kBridgeVersions{"MQTTV31", "MQTTV311", "MQTTV50"};
/// The entry of list a cell names; nullopt for any other text.
std::optional<std::size_t> bridgeChoice(std::span<const std::string_view> list, std::string_view cell);

/// One topic forwarded over a bridge.
struct TBridgeTopic {
    bool fEnable = true;
    std::string fLocalTopic;  ///< on the device's broker
    std::string fRemoteTopic; ///< on the remote broker
    std::string fDirection = "IN";
    std::string fQoS = "QoS0";
    std::string fMnemonic;
    bool operator==(const TBridgeTopic &) const = default;
};

/// One bridge: the connection to a remote broker; owns its topics.
struct TBridge {
    std::string fAddress;
    std::string fPort;
    std::string fVersion; ///< "MQTTV31", "MQTTV311" or "MQTTV50"
    bool fCleanSession = false;
    std::string fKeepAlive;
    bool fRetain = false;
    bool fUnsecure = false; ///< accept the remote certificate unverified
    std::string fRemoteIDClient;
    std::string fUser;
    std::string fPassword; ///< in clear: the device needs it to log in
    bool fEnTLS = false;
    std::string fCACert; ///< file names in the project's Certificates folder
    std::string fClientCert;
    std::string fPrivateKey;
    std::string fMnemonic;
    std::vector<TBridgeTopic> Topics_List;
    bool operator==(const TBridge &) const = default;
};

inline constexpr const char *kBridgesFileName = "MQTT_Bridges.xml";
/// Rows of the bridge topics table, so topics per bridge.
inline constexpr int kMaxBridgeTopics = 512;

/// The bridges of one editing session; never empty (the editor offers no way
/// to add or remove a bridge, but a file with several keeps them all).
/// Owned by the editor (or a reader); not shared between threads.
class BridgeList {
public:
    BridgeList() { reset(); }

    std::vector<TBridge> &Bridge_List() { return m_bridges; }
    const std::vector<TBridge> &Bridge_List() const { return m_bridges; }
    int count() const { return int(m_bridges.size()); }
    TBridge &bridge(int index) { return m_bridges.at(std::size_t(index)); }
    const TBridge &bridge(int index) const { return m_bridges.at(std::size_t(index)); }

    /// Back to one bridge with initial values.
    void reset();

    /// The check on OK, bridges numbered from 1 in list order; a bridge
    /// without an address is skipped. With TLS, certificate and key names
    /// must be names of files in the Certificates folder (one path
    /// component). Only the first error is reported.
    CheckResult Check_Data() const;

    /// The file's bridges: the first fills the bridge already in the list,
    /// further ones are appended. A missing file leaves one initial bridge.
    /// Throws files::FileError (the list is then reset) when the file cannot be
    /// read, is not well-formed, lacks an element or attribute the writer
    /// always writes, or has more topics on a bridge than the table can hold.
    void Load_Configuration(const std::filesystem::path &file);
    /// Writes the whole file anew, atomically: bridges with an address only.
    /// Throws files::FileError.
    void Save_Configuration(const std::filesystem::path &file, int productType) const;
    /// The file's text as Save_Configuration writes it.
    std::string toXml(int productType) const;

private:
    std::vector<TBridge> m_bridges;
};

} // namespace velmoran::mqtt
