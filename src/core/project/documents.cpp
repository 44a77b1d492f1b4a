#include "core/project/documents.hpp"

#include "core/mqtt/bridges.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"
#include "core/profinet/network.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/profile.hpp"

#include <algorithm>

namespace velmoran::project {

namespace fs = std::filesystem;
using shell::Document;

namespace {

struct ParGenModel : TypedModel<settings::ParGen> {
    using TypedModel::TypedModel;
    CheckResult validate() const override { return settings::validateParGen(value); }
    void write(const fs::path &file) const override { settings::writeParGen(value, file); }
};

struct BrokerModel : TypedModel<mqtt::BrokerUsers> {
    explicit BrokerModel(int productType)
        : m_type(productType) {}
    CheckResult validate() const override { return value.Check_data(); }
    void write(const fs::path &file) const override { value.Save_Configuration(file, m_type); }
    int m_type;
};

struct TopicsModel : TypedModel<mqtt::TopicTables> {
    explicit TopicsModel(int productType)
        : TypedModel(productType)
        , m_type(productType) {}
    CheckResult validate() const override { return mqtt::Controllo_dati(value, m_type); }
    void write(const fs::path &file) const override { mqtt::Save_Configuration(file, value, m_type); }
    int m_type;
};

struct BridgesModel : TypedModel<mqtt::BridgeList> {
    explicit BridgesModel(int productType)
        : m_type(productType) {}
    CheckResult validate() const override { return value.Check_Data(); }
    void write(const fs::path &file) const override { value.Save_Configuration(file, m_type); }
    int m_type;
};

struct ProfinetNetworkModel : TypedModel<profinet::PROFINET_Network> {
    explicit ProfinetNetworkModel(int productType)
        : m_type(productType) {}
    CheckResult validate() const override { return value.validate(); }
    void write(const fs::path &file) const override {
        auto profile = shell::profileFor(m_type);
        profinet::saveNetwork(value, file, profile ? profile->softwareVersion : "1.000");
    }
    int m_type;
};

const std::vector<DocumentType> &table() {
    static const std::vector<DocumentType> t = {
        {Document::ParGen, "ParGen.xml", "Set Communication",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             return std::make_unique<ParGenModel>(settings::readParGen(file, type));
         },
         [](int type) -> std::unique_ptr<DocumentModel> { return std::make_unique<ParGenModel>(type); }},
        {Document::MqttBroker, "MQTTBroker.xml", "Set MQTT Broker",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<BrokerModel>(type);
             m->value.Load_Configuration(file);
             return m;
         },
         [](int type) -> std::unique_ptr<DocumentModel> { return std::make_unique<BrokerModel>(type); }},
        {Document::MqttSetTopic, "MQTT_Set_Topic.xml", "MQTT Set Topic",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<TopicsModel>(type);
             mqtt::Load_Configuration(file, m->value);
             return m;
         },
         [](int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<TopicsModel>(type);
             mqtt::blankTopicTables(m->value.ACG_Pub, m->value.ACG_Sub, m->value.allowCrLf);
             return m;
         }},
        {Document::MqttBridges, "MQTT_Bridges.xml", "MQTT Set Bridges",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<BridgesModel>(type);
             m->value.Load_Configuration(file);
             return m;
         },
         [](int type) -> std::unique_ptr<DocumentModel> { return std::make_unique<BridgesModel>(type); }},
        {Document::ProfinetMasterNetwork, "PROFINET_Master_Network.xml", "PROFINET Access",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<ProfinetNetworkModel>(type);
             m->value = profinet::loadNetwork(file, file.parent_path() / profinet::kProjectGsdmlFolder);
             return m;
         },
         [](int type) -> std::unique_ptr<DocumentModel> {
             return std::make_unique<ProfinetNetworkModel>(type);
         }},
    };
    return t;
}

} // namespace

const std::vector<DocumentType> &documentTypes() {
    return table();
}

const DocumentType *documentType(Document id) {
    for (const auto &d : table())
        if (d.id == id)
            return &d;
    return nullptr;
}

std::string_view fileNameOf(Document id) {
    switch (id) {
    case Document::ParGen:
        return "ParGen.xml";
    case Document::MqttBroker:
        return "MQTTBroker.xml";
    case Document::MqttSetTopic:
        return "MQTT_Set_Topic.xml";
    case Document::MqttBridges:
        return "MQTT_Bridges.xml";
    case Document::ProfinetMasterNetwork:
        return "PROFINET_Master_Network.xml";
    case Document::ModbusMasterAccess:
        return "ModbusM_SetAccess.xml";
    case Document::ModbusTcpMasterAccess:
        return "ModbusTCPM_SetAccess.xml";
    case Document::BacnetSlave:
        return "BACnet_Slave.xml";
    case Document::HttpRestClient:
        return "HTTP_REST_Client.xml";
    case Document::HttpRestServer:
        return "HTTP_REST_Server.xml";
    case Document::FtpClient:
        return "FTP_Client.xml";
    case Document::MBus:
        return "M_Bus.xml";
    }
    return {};
}

bool presentFor(Document id, int productType, std::string_view protocol) {
    auto docs = shell::documentsOf(productType, protocol);
    return std::find(docs.begin(), docs.end(), id) != docs.end();
}

Loaded loadOrDefaults(const DocumentType &type, const fs::path &file, int productType) {
    Loaded l;
    try {
        l.model = type.load(file, productType);
    } catch (const files::FileError &e) {
        l.damaged = e;
        l.model = type.defaults(productType);
    }
    return l;
}

void save(const DocumentModel &model, const fs::path &file, files::DamagedFileGuard &guard) {
    guard.beforeSave();
    model.write(file);
    guard.clear();
}

} // namespace velmoran::project
