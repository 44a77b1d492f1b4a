#include "core/image/mqtt_documents.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/project.hpp"

#include <algorithm>

namespace velmoran::image {

namespace fs = std::filesystem;
using json::Value;

namespace {

bool isTrue(const pugi::xml_node &n, const char *attribute) {
    return text::upper(n.attribute(attribute).value()) == "TRUE";
}

bool isTrueTrimmed(const pugi::xml_node &n, const char *attribute) {
    return text::upper(text::trim(n.attribute(attribute).value())) == "TRUE";
}

bool isY(const pugi::xml_node &n, const char *attribute) {
    return text::upper(n.attribute(attribute).value()) == "Y";
}

std::string attr(const pugi::xml_node &n, const char *attribute, const char *def = "") {
    return xml::attr(n, attribute, def);
}

std::vector<pugi::xml_node> elements(const pugi::xml_node &parent) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c : parent.children())
        if (c.type() == pugi::node_element)
            out.push_back(c);
    return out;
}

// Loads a project file for the image; a missing file is nullopt, any other failure UnreadableFile.
std::optional<pugi::xml_document> load(const fs::path &file) {
    std::error_code ec;
    if (!fs::exists(file, ec))
        return std::nullopt;
    try {
        return xml::loadFile(file);
    } catch (const files::FileError &e) {
        throw UnreadableFile(files::toUtf8(file) + ": " + e.reason());
    }
}

pugi::xml_node need(const pugi::xml_node &parent, const char *name, const fs::path &file) {
    pugi::xml_node n = parent.child(name);
    if (!n)
        throw UnreadableFile(files::toUtf8(file) + ": element " + name + " is missing");
    return n;
}

std::vector<TMQTT_Broker_Topic> enabledRights(const pugi::xml_node &user) {
    std::vector<TMQTT_Broker_Topic> rights;
    for (pugi::xml_node t : elements(user.child("MQTT_Topics")))
        if (isTrue(t, "Enable"))
            rights.push_back({text::lower(attr(t, "AccessType")), attr(t, "Topic")});
    return rights;
}

std::string bridgeQos(std::string_view qos) {
    std::string q = text::upper(qos);
    if (q == "QOS1")
        return "1";
    if (q == "QOS2")
        return "2";
    return "0";
}

Value topicList(const std::vector<TMQTT_Broker_Topic> &rights) {
    Value list = Value::array();
    for (const auto &r : rights)
        list.push(Value(Value::Object{{"permission", r.Permission}, {"topic", r.Topic}}));
    return Value(Value::Object{{"topic_list", std::move(list)}});
}

// Members publish and subscribe rules share: QoS, where the value lies in the data array, its template.
void addValueLayout(Value &o, const std::string &qos, const std::string &dataType, const std::string &size,
                    const std::string &position, const std::string &templ) {
    o.add("qos", Value::number(qos));
    o.add("data_type", Value::number(dataType));
    o.add("size", Value::number(size));
    o.add("position", Value::number(position));
    o.add("template_string", templ);
}

} // namespace

namespace {
thread_local CertificatesByName *t_byName = nullptr;
} // namespace

CertificatesByName::CertificatesByName()
    : m_outer(t_byName) {
    t_byName = this;
}

CertificatesByName::~CertificatesByName() {
    t_byName = m_outer;
}

void CertificatesByName::add(const std::string &name) {
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
        m_names.push_back(name);
}

std::vector<std::string> certificatesPassedByName(const fs::path &projectFolder, int productType) {
    CertificatesByName byName;
    const fs::path certificates = projectFolder / shell::kCertificatesFolder;
    const auto files = shell::ProjectFiles::in(projectFolder);
    try {
        auto parGen = settings::readParGenTextsLenient(files.parGen);
        auto docs = shell::documentsOf(productType, parGen.text("Select_Protocol_Name"));
        auto has = [&](shell::Document d) { return std::find(docs.begin(), docs.end(), d) != docs.end(); };
        if (has(shell::Document::MqttBroker))
            readBrokerSettings(parGen, productType, certificates);
        if (has(shell::Document::MqttBridges))
            readBridges(files.mqttBridges, certificates);
    } catch (const std::exception &) {
        // A file that cannot be read is the check's own error.
    }
    return byName.names();
}

std::string certificateText(const fs::path &folder, const std::string &name) {
    if (name.empty())
        return {};
    std::string content = name;
    // Only an ordinary file directly in the folder is read: neither a name in a
    // project file nor a link put into the folder may pull other files of the
    // machine into the image.
    if (auto data = files::readOrdinaryFileIn(folder, name)) {
        content.clear();
        for (const auto &line : text::splitLines(*data))
            content += line + "\r\n";
    } else if (t_byName) {
        t_byName->add(name);
    }
    content = text::replaceAll(content, "\r", "");
    return text::replaceAll(content, "\n", "\\n");
}

TMQTT_ParGen readBrokerSettings(const settings::ParGenTexts &p, int productType,
                                const fs::path &certificates) {
    TMQTT_ParGen s;
    std::string prefix =
        shell::capabilitiesOf(productType).mqtt.broker2Prefix ? "MQTT_Broker2_" : "MQTT_Broker_";
    s.Port = p.text(prefix + "Port", "1883");
    s.PersistentClient = p.text(prefix + "Client_Persistence", "10000");
    s.CertFile = certificateText(certificates, p.text(prefix + "Client_Certificate"));
    s.KeyFile = certificateText(certificates, p.text(prefix + "Client_Key"));
    s.CAFile = certificateText(certificates, p.text(prefix + "CA_Certificate"));
    std::string bind = text::lower(p.text(prefix + "Associated_Interface"));
    s.BindInterface = bind == "eth0" || bind == "eth1" ? bind : std::string();
    return s;
}

TMQTT_Broker readBroker(const fs::path &file) {
    TMQTT_Broker b;
    auto doc = load(file);
    if (!doc)
        return b;
    pugi::xml_node users = need(need(*doc, "MQTT_Users_Topics", file), "MQTT_Users", file);
    auto list = elements(users);
    for (size_t i = 0; i < list.size(); ++i) {
        if (i == 0) {
            // The first entry is always the anonymous user; its name and password are not used.
            b.AnonymousUser.Topic_List = enabledRights(list[0]);
            continue;
        }
        if (!isTrue(list[i], "Enable"))
            continue;
        TMQTT_Broker_User u;
        u.Username = attr(list[i], "UserName");
        u.Password = attr(list[i], "Password");
        u.Topic_List = enabledRights(list[i]);
        if (!u.Topic_List.empty())
            b.User_List.push_back(std::move(u));
    }
    return b;
}

TMQTT_Bridges readBridges(const fs::path &file, const fs::path &certificates) {
    TMQTT_Bridges b;
    auto doc = load(file);
    if (!doc)
        return b;
    pugi::xml_node bridges = need(need(*doc, "MQTT_Bridges_Topics", file), "MQTT_Bridges", file);
    for (pugi::xml_node n : elements(bridges)) {
        TMQTT_Bridges_Bridge br;
        br.Address = attr(n, "Address");
        br.Port = attr(n, "Port");
        br.Version = text::lower(attr(n, "Version"));
        br.CleanSession = isTrueTrimmed(n, "CleanSession");
        br.Retain = isTrueTrimmed(n, "Retain");
        br.Unsecure = isTrueTrimmed(n, "Unsecure");
        br.EnableTLS = isTrueTrimmed(n, "EnTLS");
        br.KeepAliveInterval = attr(n, "KeepAlive");
        br.RemoteIDClient = attr(n, "RemoteIDClient");
        br.Username = attr(n, "User");
        br.Password = attr(n, "Password");
        br.CAFile = certificateText(certificates, attr(n, "CACert"));
        br.CertFile = certificateText(certificates, attr(n, "ClientCert"));
        br.KeyFile = certificateText(certificates, attr(n, "PrivateKey"));
        for (pugi::xml_node t : elements(n.child("MQTT_Topics"))) {
            if (!isTrue(t, "Enable"))
                continue;
            br.Topic_List.push_back({attr(t, "LocalTopic"), attr(t, "RemoteTopic"),
                                     text::lower(attr(t, "Direction")), bridgeQos(attr(t, "QoS")),
                                     attr(t, "Mnemonic")});
        }
        if (!br.Topic_List.empty())
            b.Bridge_List.push_back(std::move(br));
    }
    return b;
}

std::string dataTypeCode(std::string_view name) {
    static const std::pair<const char *, const char *> codes[] = {
        {"SINT", "1"}, {"FLOAT", "2"}, {"STRING", "3"}, {"BINARY", "4"}, {"HEX", "5"}, {"BASE64", "6"}};
    std::string up = text::upper(name);
    for (auto [n, code] : codes)
        if (up == n)
            return code;
    return "0";
}

TMQTT_Client readClient(const fs::path &file) {
    TMQTT_Client c;
    auto doc = load(file);
    if (!doc)
        return c;
    pugi::xml_node root = xml::root(*doc);
    for (pugi::xml_node n : elements(need(root, "MQTT_Publish", file))) {
        TMQTT_Publish p;
        p.Topic = attr(n, "Topic");
        p.Retained = isY(n, "Retained");
        p.QoS = attr(n, "QoS");
        p.DataType = dataTypeCode(attr(n, "DataType"));
        p.Size = attr(n, "Dimension", "4");
        p.Position = attr(n, "Position", "0");
        p.Template = attr(n, "Template", "$VALUE$");
        p.OnChange = isY(n, "OnChange");
        p.OnCommand = isY(n, "OnCMD");
        p.OnTimer = isY(n, "OnTimer") ? attr(n, "Time", "0") : "0";
        c.Publish_List.push_back(std::move(p));
    }
    for (pugi::xml_node n : elements(need(root, "MQTT_Subscribe", file))) {
        TMQTT_Subscribe s;
        s.Topic = attr(n, "Topic");
        s.QoS = attr(n, "QoS");
        s.DataType = dataTypeCode(attr(n, "DataType"));
        s.Size = attr(n, "Dimension", "4");
        s.Position = attr(n, "Position", "0");
        s.TemplateType = attr(n, "TemplateType", "raw");
        s.Template = attr(n, "Template", "$VALUE$");
        c.Subscribe_List.push_back(std::move(s));
    }
    return c;
}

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
    doc.add("clients", Value(Value::Array{std::move(client)}));
    return doc;
}

} // namespace velmoran::image
