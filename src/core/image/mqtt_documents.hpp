#pragma once
// mqttBroker.json and mqttClientConverter.json of the device image, read from
// the project's MQTT editor files with the image's own reading rules (which
// differ from the editors': lower-cased permissions, mapped QoS and data types,
// users and bridges without enabled rights dropped).

#include "core/common/json.hpp"
#include "core/settings/pargen.hpp"

#include "core/common/files.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::image {

struct TMQTT_ParGen {
    std::string Port = "1883";
    std::string BindInterface;
    std::string CertFile, KeyFile, CAFile;
    std::string PersistentClient = "10000";
};

struct TMQTT_Broker_Topic {
    std::string Permission;
    std::string Topic;
};

struct TMQTT_Broker_User {
    std::string Username, Password;
    std::vector<TMQTT_Broker_Topic> Topic_List;
};

struct TMQTT_Broker {
    TMQTT_Broker_User AnonymousUser;
    std::vector<TMQTT_Broker_User> User_List;
};

struct TMQTT_Bridges_Topic {
    std::string LocalTopic, RemoteTopic, Direction, QoS, Description;
};

struct TMQTT_Bridges_Bridge {
    std::string Address, Port, Version;
    bool CleanSession = false;
    std::string KeepAliveInterval;
    bool Retain = false;
    bool Unsecure = false;
    std::string RemoteIDClient, Username, Password;
    bool EnableTLS = false;
    std::string CAFile, CertFile, KeyFile;
    std::vector<TMQTT_Bridges_Topic> Topic_List;
};

struct TMQTT_Bridges {
    std::vector<TMQTT_Bridges_Bridge> Bridge_List;
};

struct TMQTT_Publish {
    std::string Topic;
    bool Retained = false;
    std::string QoS, DataType, Size, Position, Template;
    bool OnChange = false;
    bool OnCommand = false;
    std::string OnTimer;
};

struct TMQTT_Subscribe {
    std::string Topic, QoS, DataType, Size, Position, Template, TemplateType;
};

struct TMQTT_Client {
    std::vector<TMQTT_Publish> Publish_List;
    std::vector<TMQTT_Subscribe> Subscribe_List;
};

/// A project file the image cannot use (not XML, elements missing).
struct UnreadableFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Certificate or key as JSON-ready text: the file's content from the
/// Certificates folder (CR removed, LF as backslash + "n"), or the name itself
/// when there is no such file; empty for an empty name. Throws
/// files::FileError naming the folder when it exists but cannot be read.
std::string certificateText(const std::filesystem::path &certificatesFolder, const std::string &name);

/// Collects, while it lives on this thread, the names certificateText passes
/// on as they are because the project has no such file (the device may hold
/// one of that name, so it is not an error; the user is told).
class CertificatesByName {
public:
    CertificatesByName();
    ~CertificatesByName();
    CertificatesByName(const CertificatesByName &) = delete;
    CertificatesByName &operator=(const CertificatesByName &) = delete;
    const std::vector<std::string> &names() const { return m_names; }
    void add(const std::string &name);
    /// The first Certificates folder that could not be read, if any (sections may turn the error into
    /// their own message).
    const std::optional<files::FileError> &unreadableFolder() const { return m_unreadable; }
    void folderUnreadable(const files::FileError &e);

private:
    std::vector<std::string> m_names;
    std::optional<files::FileError> m_unreadable;
    CertificatesByName *m_outer;
};

/// Broker elements of ParGen.xml (MQTT_Broker2_ for the programmable unit).
TMQTT_ParGen readBrokerSettings(const settings::ParGen &parGen, int productType,
                                const std::filesystem::path &certificatesFolder);
/// The project files as the device gets them, read by the editors' own readers
/// (a file the editor refuses is not compiled either). They throw
/// UnreadableFile; a missing file gives the empty defaults.
TMQTT_Broker readBroker(const std::filesystem::path &file);
TMQTT_Bridges readBridges(const std::filesystem::path &file, const std::filesystem::path &certificatesFolder);
TMQTT_Client readClient(const std::filesystem::path &file, int productType);

/// "EXAMPLE" data type names to the device's numbers ("FLOAT" -> "2"; others "0").
std::string dataTypeCode(std::string_view name);

json::Value brokerJson(const TMQTT_ParGen &settings, const TMQTT_Broker &broker,
                       const TMQTT_Bridges &bridges);
json::Value clientJson(const TMQTT_Client &client);

} // namespace velmoran::image
