/*
 * Builds the registry of project documents, one DocumentType per file, each pairing an id, a file
 * name and an editor label with two plain function pointers: load reads the file into a model and
 * defaults builds one with no file. Each model wraps its editor's value type and routes validate,
 * warning and write to that value's own check and save functions, most of them passing along the
 * product type kept at construction. checkDocuments walks the table in order and stops at the
 * first failing document. loadOrDefaults falls back to the defaults on a FileError. save takes the
 * project lock, refuses a file changed on disk, then writes through the damaged-file guard.
 */
#include "core/project/documents.hpp"

#include "core/bacnet/slave.hpp"
#include "core/ftp/ftp_client.hpp"
#include "core/http/client.hpp"
#include "core/http/server.hpp"
#include "core/mbus/network.hpp"
#include "core/modbus/access.hpp"
#include "core/mqtt/bridges.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"
#include "core/profinet/network.hpp"
#include "core/project/lock.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/profile.hpp"
#include "core/shell/project.hpp"

#include <algorithm>

namespace velmoran::project {

namespace fs = std::filesystem;
using shell::Document;

namespace {

// The value is built from whatever the table passes: the readParGen result on load, or the product
// type alone for the defaults. This is one of three models with a warning check.
struct ParGenModel : TypedModel<settings::ParGen> {
    using TypedModel::TypedModel;
    CheckResult validate() const override { return settings::validateParGen(value); }
    CheckResult warning() const override { return settings::parGenWarning(value); }
    void write(const fs::path &file) const override { settings::writeParGen(value, file); }
};

// The value starts default-constructed and is filled by Load_Configuration on load; the product
// type is used only when saving.
struct BrokerModel : TypedModel<mqtt::BrokerUsers> {
    explicit BrokerModel(int productType)
        : m_type(productType) {}
    CheckResult validate() const override { return value.Check_data(); }
    void write(const fs::path &file) const override { value.Save_Configuration(file, m_type); }
    int m_type;
};

// The product type is used twice: once to construct the topic tables, and again for the check and
// the save.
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

// The wireless capability is computed once here. The table's load, the check and the write all
// read this same field, so they always agree on the network's kind.
struct MBusModel : TypedModel<mbus::NodeList> {
    explicit MBusModel(int productType)
        : m_wireless(shell::capabilitiesOf(productType).wirelessMBus) {}
    CheckResult validate() const override { return mbus::checkNetwork(value, m_wireless); }
    void write(const fs::path &file) const override { mbus::writeNetwork(value, file, m_wireless); }
    bool m_wireless;
};

struct HttpClientModel : TypedModel<http::HttpRestClient> {
    explicit HttpClientModel(int productType)
        : m_type(productType) {}
    CheckResult validate() const override { return value.validate(); }
    void write(const fs::path &file) const override {
        value.Save_HTTP_REST_Client_Configuration(file, m_type);
    }
    int m_type;
};

struct ProfinetNetworkModel : TypedModel<profinet::PROFINET_Network> {
    explicit ProfinetNetworkModel(int productType)
        : m_type(productType) {}
    CheckResult validate() const override { return value.validate(); }
    CheckResult warning() const override { return value.warning(); }
    void write(const fs::path &file) const override {
        // When the product type has no profile, the file is written with the software version
        // "1.000".
        auto profile = shell::profileFor(m_type);
        profinet::saveNetwork(value, file, profile ? profile->softwareVersion : "1.000");
    }
    int m_type;
};

// The value starts as the grid http::serverGrid() returns. On load, loadServer fills that grid
// rather than replacing it.
struct HttpServerModel : TypedModel<grid::Grid> {
    explicit HttpServerModel(int productType)
        : TypedModel(http::serverGrid())
        , m_type(productType) {}
    CheckResult validate() const override { return http::checkServer(value); }
    void write(const fs::path &file) const override { http::saveServer(file, value, m_type); }
    int m_type;
};

struct FtpClientModel : TypedModel<ftp::FtpClient> {
    explicit FtpClientModel(int productType)
        : m_type(productType) {}
    CheckResult validate() const override { return value.validate(); }
    void write(const fs::path &file) const override { value.Save_Configuration(file, m_type); }
    int m_type;
};

// The master kind goes into the tables' constructor, so this one model serves both the serial and
// the TCP access document.
struct ModbusAccessModel : TypedModel<modbus::AccessTables> {
    ModbusAccessModel(modbus::Master master, int productType)
        : TypedModel(master)
        , m_type(productType) {}
    CheckResult validate() const override { return modbus::Controllo_dati(value); }
    void write(const fs::path &file) const override { modbus::saveAccessTables(file, value, m_type); }
    int m_type;
};

// M is a template parameter rather than a captured value, so both lambdas stay captureless and
// convert to the plain function pointers that DocumentType holds. The same holds for every lambda
// in the table.
template <modbus::Master M> DocumentType modbusAccessDocument(Document id, std::string_view fileName) {
    return {id, fileName, "Modbus Set Access",
            [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
                auto m = std::make_unique<ModbusAccessModel>(M, type);
                modbus::loadAccessTables(file, m->value);
                return m;
            },
            [](int type) -> std::unique_ptr<DocumentModel> {
                return std::make_unique<ModbusAccessModel>(M, type);
            }};
}

struct BacnetSlaveModel : TypedModel<bacnet::SlaveTables> {
    using TypedModel::TypedModel;
    CheckResult validate() const override { return bacnet::Controllo_dati(value); }
    CheckResult warning() const override { return bacnet::objectNameWarning(value); }
    void write(const fs::path &file) const override { bacnet::saveSlaveTables(file, value); }
};

// The vector is a function-local static, built once on the first call; C++ makes that first
// initialisation thread-safe. Its order is the order checkDocuments checks and reports in. Its
// file names must match fileNameOf.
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
             // Unlike the other defaults, a new topic document gets blank publish and subscribe
             // tables filled in explicitly, rather than relying on the value's constructor alone.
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
        {Document::MBus, "M_Bus.xml", "M-Bus Access",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<MBusModel>(type);
             // readNetwork is given m_wireless, which the constructor has already set, so the load
             // reads the same network kind the check and the write use.
             m->value = mbus::readNetwork(file, m->m_wireless);
             return m;
         },
         [](int type) -> std::unique_ptr<DocumentModel> { return std::make_unique<MBusModel>(type); }},
        {Document::HttpRestClient, "HTTP_REST_Client.xml", "Set HTTP/REST Client",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<HttpClientModel>(type);
             m->value.Load_HTTP_REST_Client_Configuration(file);
             return m;
         },
         [](int type) -> std::unique_ptr<DocumentModel> { return std::make_unique<HttpClientModel>(type); }},
        {Document::HttpRestServer, "HTTP_REST_Server.xml", "Set HTTP/REST Server",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<HttpServerModel>(type);
             http::loadServer(file, m->value);
             return m;
         },
         [](int type) -> std::unique_ptr<DocumentModel> { return std::make_unique<HttpServerModel>(type); }},
        {Document::FtpClient, "FTP_Client.xml", "Set FTP Client",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<FtpClientModel>(type);
             m->value.Load_Configuration(file);
             return m;
         },
         [](int type) -> std::unique_ptr<DocumentModel> { return std::make_unique<FtpClientModel>(type); }},
        modbusAccessDocument<modbus::Master::Serial>(Document::ModbusMasterAccess, "ModbusM_SetAccess.xml"),
        modbusAccessDocument<modbus::Master::Tcp>(Document::ModbusTcpMasterAccess,
                                                  "ModbusTCPM_SetAccess.xml"),
        {Document::BacnetSlave, "BACnet_Slave.xml", "Set BACnet Access",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             // The row count follows the name length the communication settings choose.
             auto m = std::make_unique<BacnetSlaveModel>(
                 bacnet::longObjectNames(file.parent_path() / "ParGen.xml", type));
             // The size comes from the ParGen.xml saved beside this file, so a BACnet load depends
             // on the communication settings on disk. The defaults use the default constructor and
             // ignore the product type.
             bacnet::loadSlaveTables(file, m->value);
             return m;
         },
         [](int) -> std::unique_ptr<DocumentModel> { return std::make_unique<BacnetSlaveModel>(); }},
        {Document::ProfinetMasterNetwork, "PROFINET_Master_Network.xml", "PROFINET Access",
         [](const fs::path &file, int type) -> std::unique_ptr<DocumentModel> {
             auto m = std::make_unique<ProfinetNetworkModel>(type);
             // GSDML files are looked up in the project's GSDML folder, found next to the network
             // file.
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

// Returns the same static table on every call, so pointers into it, such as DocumentFailure::type,
// stay valid.
const std::vector<DocumentType> &documentTypes() {
    return table();
}

// A linear search over the table; it returns nullptr for any id the table has no entry for.
const DocumentType *documentType(Document id) {
    for (const auto &d : table())
        if (d.id == id)
            return &d;
    return nullptr;
}

// This switch is independent of the table, so each name here must equal the matching entry's
// fileName. The switch has no default case, so a compiler with switch warnings can flag an
// enumerator added without a name.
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
    // Reached only for a value outside the listed enumerators; it yields an empty name.
    return {};
}

// Membership in shell::documentsOf's list for the type, with protocol passed through unchanged.
bool presentFor(Document id, int productType, std::string_view protocol) {
    auto docs = shell::documentsOf(productType, protocol);
    return std::find(docs.begin(), docs.end(), id) != docs.end();
}

// Returns at the first failure, so later documents are not checked at all. Warnings are gathered
// only from documents checked before that point.
std::optional<DocumentFailure> checkDocuments(const fs::path &projectFolder, int productType,
                                              std::vector<DocumentFailure> *warnings) {
    for (const auto &type : table()) {
        // The path comes from shell::ProjectFiles rather than from type.fileName.
        fs::path file = shell::ProjectFiles::of(projectFolder, type.id);
        CheckResult r;
        try {
            auto model = type.load(file, productType);
            r = model->validate();
            // A CheckResult that tests true carries a message. The warning is asked only when
            // validate passed, so a failing document never adds a warning.
            if (!r && warnings)
                if (CheckResult w = model->warning())
                    warnings->push_back(DocumentFailure{&type, file, std::move(*w)});
        } catch (const files::FileError &e) {
            // A FileError becomes this document's failure, naming the file and the reason. Any
            // other exception leaves checkDocuments uncaught.
            r = Message::lit("The file " + files::toUtf8(e.file()) + " cannot be read (" + e.reason() + ")");
        }
        if (r)
            return DocumentFailure{&type, std::move(file), std::move(*r)};
    }
    return std::nullopt;
}

// Only a FileError is turned into defaults plus damaged. The caller tells the two outcomes apart
// by damaged.has_value(). Other exceptions propagate.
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

// The changed-on-disk test runs inside the lock, so no other locked writer can slip in between the
// test and the write. If write throws, clear and markLoaded do not run and the guard keeps its
// earlier state. After a successful write, markLoaded points the next change test at the file just
// written.
void save(const DocumentModel &model, const fs::path &file, files::DamagedFileGuard &guard) {
    ProjectLock lock(file.parent_path());
    if (guard.changedSinceLoaded())
        throw files::FileError(guard.loadedFile(), changedOnDiskReason());
    guard.beforeSave();
    model.write(file);
    guard.clear();
    guard.markLoaded(file);
}

} // namespace velmoran::project
