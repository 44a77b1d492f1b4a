/*
 * Turns the project's MQTT settings and editor files into the broker and client JSON documents of
 * the device image. readBrokerSettings, readBroker and readBridges fill the TMQTT_ broker structs,
 * and readClient fills the publish and subscribe rules from the topic grids. brokerJson and
 * clientJson then build the JSON values from those structs. certificateText inlines certificate
 * and key files, and the innermost CertificatesByName alive on the thread collects names that had
 * no file together with the first folder error. An editor read failure is rethrown as
 * UnreadableFile naming the file.
 */
#include "core/image/mqtt_documents.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/mqtt/bridges.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/project.hpp"

#include <algorithm>

namespace velmoran::image {

namespace fs = std::filesystem;
using json::Value;

namespace {

// Reads a project file with its editor's reader; a failure names the file.
template <class F> auto editorRead(const fs::path &file, F read) {
    // Only files::FileError is translated; any other exception passes through unchanged, and
    // read's own return type is returned.
    try {
        return read();
    } catch (const files::FileError &e) {
        throw UnreadableFile(files::toUtf8(file) + ": " + e.reason());
    }
}

// Disabled topics are dropped; the permission is the text accessTypeText gives for the topic's
// access type.
std::vector<TMQTT_Broker_Topic> enabledRights(const std::vector<mqtt::TTopic> &topics) {
    std::vector<TMQTT_Broker_Topic> rights;
    for (const mqtt::TTopic &t : topics)
        if (t.fEnable)
            rights.push_back({mqtt::accessTypeText(t.fAccessType), t.fTopic});
    return rights;
}

/// A bridge choice as the bridges' check matched it ("in", "1", "mqttv311"); the check refuses other texts.
std::string bridgeEntry(std::span<const std::string_view> list, std::string_view cell) {
    // A cell that matches no entry of the list gives an empty string; a match gives that list
    // entry lower-cased.
    std::optional<std::size_t> i = mqtt::bridgeChoice(list, cell);
    return i ? text::lower(list[*i]) : std::string();
}

std::string bridgeQos(std::string_view qos) {
    // The QoS number is the index of the matching entry in kBridgeQoS, so it depends on that
    // list's order; an unmatched cell becomes "0".
    return std::to_string(mqtt::bridgeChoice(mqtt::kBridgeQoS, qos).value_or(0));
}

// Builds the object under "topic_list" that serves both as each user's "acl" and as the anonymous
// user's ACL.
Value topicList(const std::vector<TMQTT_Broker_Topic> &rights) {
    Value list = Value::array();
    for (const auto &r : rights)
        list.push(Value(Value::Object{{"permission", r.Permission}, {"topic", r.Topic}}));
    return Value(Value::Object{{"topic_list", std::move(list)}});
}

// Members publish and subscribe rules share: QoS, where the value lies in the data array, its template.
void addValueLayout(Value &o, const std::string &qos, const std::string &dataType, const std::string &size,
                    const std::string &position, const std::string &templ) {
    // The first four values are written as JSON numbers from their cell text, the template as a
    // string.
    o.add("qos", Value::number(qos));
    o.add("data_type", Value::number(dataType));
    o.add("size", Value::number(size));
    o.add("position", Value::number(position));
    o.add("template_string", templ);
}

} // namespace

namespace {
// The innermost live collector on this thread, or null when there is none, in which case
// certificateText records nothing.
thread_local CertificatesByName *t_byName = nullptr;
} // namespace

// Each constructor saves the previous collector and each destructor restores it, so collectors
// nest as a stack and must end in the reverse order of their creation, as scoped objects do.
CertificatesByName::CertificatesByName()
    : m_outer(t_byName) {
    t_byName = this;
}

CertificatesByName::~CertificatesByName() {
    t_byName = m_outer;
}

// Duplicate names are ignored; the first-seen order is kept.
void CertificatesByName::add(const std::string &name) {
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
        m_names.push_back(name);
}

void CertificatesByName::folderUnreadable(const files::FileError &e) {
    // Only the first error is kept; later folder failures leave it unchanged.
    if (!m_unreadable)
        m_unreadable = e;
}

std::string certificateText(const fs::path &folder, const std::string &name) {
    if (name.empty())
        return {};
    // The name itself is the fallback content, used when the folder holds no file of that name.
    std::string content = name;
    // Only an ordinary file directly in the folder is read: neither a name in a
    // project file nor a link put into the folder may pull other files of the
    // machine into the image.
    std::optional<std::string> data;
    try {
        // A folder that is a link would otherwise read as empty and every certificate go by name.
        if (std::error_code ec; fs::is_symlink(fs::symlink_status(folder, ec)))
            throw files::FileError(folder,
                                   "the folder is a symbolic link, which is not followed: certificates "
                                   "and keys are taken only from a folder of the project itself");
        data = files::readOrdinaryFileIn(folder, name);
    } catch (const files::FileError &e) {
        // The error is recorded with the collector and then rethrown, so the compile still fails
        // on an unreadable folder.
        if (t_byName)
            t_byName->folderUnreadable(e);
        throw;
    }
    if (data) {
        // Lines are rejoined with CRLF and then every CR is removed, so a file "A\r\nB" becomes
        // "A", LF, "B", LF, and finally A\nB\n with literal backslash-n; a name used by itself
        // gets the same escaping.
        content.clear();
        for (const auto &line : text::splitLines(*data))
            content += line + "\r\n";
    } else if (t_byName) {
        t_byName->add(name);
    }
    content = text::replaceAll(content, "\r", "");
    return text::replaceAll(content, "\n", "\\n");
}

TMQTT_ParGen readBrokerSettings(const settings::ParGen &p, int productType, const fs::path &certificates) {
    TMQTT_ParGen s;
    // The capabilities of the product type choose which set of ParGen elements is read.
    std::string prefix =
        shell::capabilitiesOf(productType).mqtt.broker2Prefix ? "MQTT_Broker2_" : "MQTT_Broker_";
    s.Port = std::to_string(p.number(prefix + "Port"));
    s.PersistentClient = std::to_string(p.number(prefix + "Client_Persistence"));
    s.CertFile = certificateText(certificates, p.text(prefix + "Client_Certificate"));
    s.KeyFile = certificateText(certificates, p.text(prefix + "Client_Key"));
    s.CAFile = certificateText(certificates, p.text(prefix + "CA_Certificate"));
    std::string bind = text::lower(p.choiceText(prefix + "Associated_Interface"));
    // Only "eth0" or "eth1" in any case binds the listener; any other choice gives an empty
    // string, which brokerJson writes as null.
    s.BindInterface = bind == "eth0" || bind == "eth1" ? bind : std::string();
    return s;
}

TMQTT_Broker readBroker(const fs::path &file) {
    mqtt::BrokerUsers users;
    editorRead(file, [&] { users.Load_Configuration(file); });
    TMQTT_Broker b;
    for (int i = 0; i < users.count(); ++i) {
        const mqtt::TUser &user = users.user(i);
        if (i == 0) {
            // The first entry is always the anonymous user; its name and password are not used.
            b.AnonymousUser.Topic_List = enabledRights(user.TopicList);
            continue;
        }
        // A disabled user, or an enabled one without enabled topic rights, is left out; the
        // anonymous entry is kept even with an empty list.
        if (!user.fEnable)
            continue;
        TMQTT_Broker_User u;
        u.Username = user.fUserName;
        u.Password = user.fPassword;
        u.Topic_List = enabledRights(user.TopicList);
        if (!u.Topic_List.empty())
            b.User_List.push_back(std::move(u));
    }
    return b;
}

TMQTT_Bridges readBridges(const fs::path &file, const fs::path &certificates) {
    mqtt::BridgeList list;
    editorRead(file, [&] { list.Load_Configuration(file); });
    TMQTT_Bridges b;
    for (const mqtt::TBridge &n : list.Bridge_List()) {
        if (n.fAddress.empty())
            continue; // an unused row, as the bridges' check reads it
        TMQTT_Bridges_Bridge br;
        br.Address = n.fAddress;
        br.Port = n.fPort;
        // A version text that matches no entry becomes an empty string.
        br.Version = bridgeEntry(mqtt::kBridgeVersions, n.fVersion);
        br.CleanSession = n.fCleanSession;
        br.Retain = n.fRetain;
        br.Unsecure = n.fUnsecure;
        br.EnableTLS = n.fEnTLS;
        br.KeepAliveInterval = n.fKeepAlive;
        br.RemoteIDClient = n.fRemoteIDClient;
        br.Username = n.fUser;
        br.Password = n.fPassword;
        br.CAFile = certificateText(certificates, n.fCACert);
        br.CertFile = certificateText(certificates, n.fClientCert);
        br.KeyFile = certificateText(certificates, n.fPrivateKey);
        // Only enabled topics are kept, with direction and QoS mapped; a bridge left without any
        // topic is dropped.
        for (const mqtt::TBridgeTopic &t : n.Topics_List)
            if (t.fEnable)
                br.Topic_List.push_back({t.fLocalTopic, t.fRemoteTopic,
                                         bridgeEntry(mqtt::kBridgeDirections, t.fDirection),
                                         bridgeQos(t.fQoS), t.fMnemonic});
        if (!br.Topic_List.empty())
            b.Bridge_List.push_back(std::move(br));
    }
    return b;
}

std::string dataTypeCode(std::string_view name) {
    // Matched as the topics' check matches it; the check refuses any other text.
    const mqtt::TopicDataType *type = mqtt::topicDataTypeOf(name);
    // A name that is not recognised gives "0".
    return std::to_string(type ? type->code : 0);
}

TMQTT_Client readClient(const fs::path &file, int productType) {
    using namespace mqtt;
    TopicTables t(productType);
    editorRead(file, [&] {
        return Load_Configuration(file, t.ACG_Pub, t.ACG_Sub, t.allowCrLf, MissingAttributes::DeviceImage);
    });
    // The rows the check checks and the editor keeps; rows past them are refused by the check.
    RowsRead rows{topicRows(t.ACG_Pub, kPubTopic),
                  topicsHaveSubscribe(productType) ? topicRows(t.ACG_Sub, kSubTopic) : 0};
    // A cell of "y" or "Y" counts as yes; anything else, empty included, is no.
    auto isY = [](const std::string &cell) { return text::upper(cell) == "Y"; };
    TMQTT_Client c;
    const grid::Grid &pub = t.ACG_Pub;
    // Rows are read from 1 up to and including the count found for the topic column.
    for (int r = 1; r <= rows.publish; ++r) {
        TMQTT_Publish p;
        p.Topic = pub.cell(r, kPubTopic);
        p.Retained = isY(pub.cell(r, kPubRetained));
        p.QoS = pub.cell(r, kPubQoS);
        p.DataType = dataTypeCode(pub.cell(r, kPubDataType));
        p.Size = pub.cell(r, kPubDimension);
        p.Position = pub.cell(r, kPubPosition);
        p.Template = pub.cell(r, kPubTemplate);
        p.OnChange = isY(pub.cell(r, kPubOnChange));
        p.OnCommand = isY(pub.cell(r, kPubOnCMD));
        // With the timer off, the interval is "0" whatever the time cell holds, so send_on_timer
        // is 0.
        p.OnTimer = isY(pub.cell(r, kPubOnTimer)) ? pub.cell(r, kPubTime) : "0";
        c.Publish_List.push_back(std::move(p));
    }
    const grid::Grid &sub = t.ACG_Sub;
    // The subscribe count is 0 for a product without subscribe topics, so this loop then adds
    // nothing.
    for (int r = 1; r <= rows.subscribe; ++r) {
        TMQTT_Subscribe s;
        s.Topic = sub.cell(r, kSubTopic);
        s.QoS = sub.cell(r, kSubQoS);
        s.DataType = dataTypeCode(sub.cell(r, kSubDataType));
        s.Size = sub.cell(r, kSubDimension);
        s.Position = sub.cell(r, kSubPosition);
        s.TemplateType = sub.cell(r, kSubTemplateType);
        s.Template = sub.cell(r, kSubTemplate);
        c.Subscribe_List.push_back(std::move(s));
    }
    return c;
}

// The broker document has exactly one listener, carrying the port, certificates and all access
// lists; each bridge goes into "bridges".
json::Value brokerJson(const TMQTT_ParGen &s, const TMQTT_Broker &broker, const TMQTT_Bridges &bridges) {
    Value users = Value::array();
    for (const auto &u : broker.User_List)
        users.push(Value(Value::Object{
            {"username", u.Username}, {"password", u.Password}, {"acl", topicList(u.Topic_List)}}));
    Value listener = Value::object();
    listener.add("port", Value::number(s.Port));
    listener.add("bind_interface", s.BindInterface.empty() ? Value::null() : Value(s.BindInterface));
    listener.add("cert_file", s.CertFile);
    listener.add("key_file", s.KeyFile);
    listener.add("client_ca_file", s.CAFile);
    listener.add("anonymous_user_acl", topicList(broker.AnonymousUser.Topic_List));
    listener.add("user_list", std::move(users));

    Value bridgeList = Value::array();
    for (const auto &b : bridges.Bridge_List) {
        Value topics = Value::array();
        for (const auto &t : b.Topic_List)
            topics.push(Value(Value::Object{{"description", t.Description},
                                            {"topic", ""},
                                            {"direction", t.Direction},
                                            {"qos", t.QoS},
                                            {"local_prefix", t.LocalTopic},
                                            {"remote_prefix", t.RemoteTopic}}));
        Value o = Value::object();
        o.add("address", b.Address);
        o.add("port", Value::number(b.Port));
        o.add("bridge_protocol_version", b.Version);
        o.add("cleansession", b.CleanSession);
        o.add("keepalive_interval", Value::number(b.KeepAliveInterval));
        o.add("remote_clientid", b.RemoteIDClient);
        o.add("remote_username", b.Username);
        o.add("remote_password", b.Password);
        o.add("bridge_outgoing_retain", b.Retain);
        o.add("bridge_insecure", b.Unsecure);
        // The CA, certificate and key texts are written only when TLS is enabled; otherwise they
        // are empty strings even though readBridges read them.
        o.add("bridge_cafile", b.EnableTLS ? b.CAFile : std::string());
        o.add("bridge_certfile", b.EnableTLS ? b.CertFile : std::string());
        o.add("bridge_keyfile", b.EnableTLS ? b.KeyFile : std::string());
        o.add("topic_list", std::move(topics));
        bridgeList.push(std::move(o));
    }

    Value doc = Value::object();
    doc.add("listeners", Value(Value::Array{std::move(listener)}));
    doc.add("persistent_client_expiration_hours", Value::number(s.PersistentClient));
    doc.add("bridges", std::move(bridgeList));
    return doc;
}

json::Value clientJson(const TMQTT_Client &c) {
    // All client settings are fixed values (empty address, ID, credentials and TLS texts,
    // 30-second keepalive, a constant will); only the publish and subscribe rules come from c.
    Value settings = Value::object();
    for (const char *k : {"broker_address", "client_id", "username", "password"})
        settings.add(k, "");
    settings.add("keepalive_seconds", 30);
    settings.add("clean_session", false);
    settings.add("will",
                 Value(Value::Object{
                     {"topic_name", "test"}, {"payload", "test payload"}, {"retained", false}, {"qos", 0}}));
    Value tls = Value::object();
    for (const char *k : {"server_certificate", "client_certificate", "client_key", "client_key_password"})
        tls.add(k, "");
    settings.add("tls", std::move(tls));

    Value publish = Value::array();
    for (const auto &p : c.Publish_List) {
        Value o = Value::object();
        o.add("topic", p.Topic);
        o.add("retained", p.Retained);
        addValueLayout(o, p.QoS, p.DataType, p.Size, p.Position, p.Template);
        o.add("send_on_change", p.OnChange);
        o.add("send_on_command", p.OnCommand);
        o.add("send_on_timer", Value::number(p.OnTimer));
        publish.push(std::move(o));
    }
    Value subscribe = Value::array();
    for (const auto &s : c.Subscribe_List) {
        Value o = Value::object();
        o.add("topic", s.Topic);
        addValueLayout(o, s.QoS, s.DataType, s.Size, s.Position, s.Template);
        o.add("template_type", s.TemplateType);
        subscribe.push(std::move(o));
    }
    Value client = Value::object();
    client.add("client_settings", std::move(settings));
    client.add("publish_rules", std::move(publish));
    client.add("subscribe_rules", std::move(subscribe));
    Value doc = Value::object();
    // The document holds a single client, whose rules keep the order of c's lists.
    doc.add("clients", Value(Value::Array{std::move(client)}));
    return doc;
}

} // namespace velmoran::image
