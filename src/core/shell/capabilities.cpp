/*
 * Derives a Capabilities record for each product type from fixed tables and answers the editor's
 * questions from it. build fills one record from the layout, group, record-part, field-panel and
 * image-step tables plus per-type flags; capabilitiesOf builds every defined type once into a
 * static map and hands out references. The public queries read that record, but type 300, the
 * programmable family, is special: its step rows, image steps, record parts and PROFINET group
 * membership also depend on a protocol string compared with kProgrammableBroker or
 * kProgrammableProfinet.
 */
#include "core/shell/capabilities.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>

namespace velmoran::shell {

namespace {

using B = StepButton;
using Types = std::initializer_list<int>;

// Rows 3 and following (the update button last) of the laid-out types.
struct LayoutRow {
    std::vector<int> types;
    std::vector<B> rows;
};

// Built on first call and kept for the program's life; build assigns laterRows from every matching
// row, so a type listed twice would take the last one.
const std::vector<LayoutRow> &layouts() {
    static const std::vector<LayoutRow> l = {
        {{0, 5, 7}, {B::SetMqttBroker, B::MqttSetTopic, B::MqttSetBridges, B::Update}},
        {{4}, {B::SetMqttBroker, B::MqttSetTopic, B::MqttSetBridges, B::ModbusSetAccess, B::Update}},
        {{9},
         {B::SetMqttBroker, B::MqttSetTopic, B::MqttSetBridges, B::SetBacnetAccess, B::BacnetEdeFile,
          B::Update}},
        {{23}, {B::SetMqttBroker, B::MqttSetTopic, B::MqttSetBridges, B::ProfinetXml, B::Update}},
        {{27}, {B::SetMqttBroker, B::MqttSetTopic, B::MqttSetBridges, B::ProfinetAccess, B::Update}},
        {{100, 102, 104, 111, 114, 127}, {B::SetHttpRest, B::Update}},
        {{101, 103}, {B::SetHttpRest, B::ModbusSetAccess, B::Update}},
        {{105}, {B::SetHttpRest, B::SetBacnetAccess, B::Update}},
        {{106}, {B::SetHttpRest, B::SetBacnetAccess, B::BacnetEdeFile, B::Update}},
        {{107, 115, 118}, {B::SetHttpRest, B::ReceiveFrames, B::SendFrames, B::Update}},
        {{108}, {B::SetHttpRest, B::SetSdoServer, B::SetSdoClient, B::SetPdoAccess, B::EdsFile, B::Update}},
        {{109}, {B::SetHttpRest, B::DaliAccess, B::Update}},
        {{110}, {B::SetHttpRest, B::DeviceNetNetwork, B::DefineOffset, B::Update}},
        {{112}, {B::SetHttpRest, B::DmxDefaultValue, B::Update}},
        {{116}, {B::SetHttpRest, B::KnxAccess, B::Update}},
        {{120}, {B::SetHttpRest, B::ProfibusGsd, B::Update}},
        {{122, 222}, {B::SetHttpRest, B::ProfinetXml, B::Update}},
        {{123}, {B::SetHttpRest, B::SnmpManager, B::Update}},
        {{124}, {B::SetHttpRest, B::SetSnmpAccess, B::SnmpMib, B::Update}},
        {{300}, {B::Update}},
        {{400}, {B::SetFtpClient, B::MBusAccess, B::Update}},
    };
    return l;
}

// Product-type groups, as every rule that branches on them uses them. The BACnet
// slave group includes 206 (which has no layout and so never opens its table);
// the communication settings' BACnet elements are the narrower bacnetSettings column.
struct GroupRow {
    Group group;
    Types types;
};

// A type may sit in several groups, for example 4 in ModbusSerialMaster and DeviceImage; build
// sets one bit per group, indexed by the enum value.
constexpr GroupRow kGroups[] = {
    {Group::ModbusSerialMaster, {4, 101, 201}},
    {Group::ModbusSerialSlave, {5, 102, 202}},
    {Group::ModbusTcpMaster, {6, 103}},
    {Group::ModbusTcpSlave, {7, 104}},
    {Group::BacnetMaster, {8, 105, 205}},
    {Group::BacnetSlave, {9, 106, 206}},
    {Group::ProfinetDevice, {23, 122, 222}},
    {Group::ProfinetController, {27, 121}},
    {Group::J1939, {17, 115}},
    {Group::Nmea2000, {20, 118}},
    {Group::DeviceImage, {0, 4, 5, 7, 9, 23, 103, 122, 222, 300, 400}},
};

struct RecordRow {
    RecordPart part;
    Types types;
};

// Which parts of bank 1 each imaged type fills; the programmable unit's
// PROFINET parts follow its protocol (fillsRecord()).
constexpr RecordRow kRecord[] = {
    {RecordPart::LinkLocalField, {4, 5}},
    {RecordPart::ProfinetAddress, {23, 122, 222}},
    {RecordPart::ModbusTcpMasterAddress, {6, 103}},
    {RecordPart::ModbusTcpSlaveAddress, {7}},
    {RecordPart::BacnetAddress, {9}},
    {RecordPart::EthernetAddress, {400}},
    {RecordPart::ModbusSerialMaster, {4, 101, 201}},
    {RecordPart::ModbusSerialSlave, {5, 102, 202}},
    {RecordPart::ModbusTcpMaster, {6, 103}},
    {RecordPart::ModbusTcpSlave, {7}},
    {RecordPart::EthernetPorts, {0}},
    {RecordPart::Bank2Capacity, {4, 103}},
    {RecordPart::Bacnet, {9}},
    {RecordPart::Meter, {400}},
    {RecordPart::Profinet, {23, 122, 222}},
};

struct FieldRow {
    FieldPanels panels;
    Types types;
};

// Each type gets at most one panel set: build takes the last matching row, and unlisted types keep
// the Capabilities default.
constexpr FieldRow kFieldPanels[] = {
    {FieldPanels::ModbusMaster, {4}},
    {FieldPanels::ModbusSlave, {5}},
    {FieldPanels::ModbusTcpMaster, {6, 103}},
    {FieldPanels::ModbusTcpSlave, {7, 104}},
    {FieldPanels::BacnetSlave, {9, 106}},
    {FieldPanels::Profinet, {23, 122, 222}},
    {FieldPanels::ProfinetMaster, {27, 121}},
    {FieldPanels::Programmable, {300}},
    {FieldPanels::MBus, {400}},
};

struct StepsRow {
    std::vector<int> types;
    std::vector<ImageStep> steps;
};

// Linear search, enough for these short lists.
template <class List> bool member(int t, const List &types) {
    return std::find(types.begin(), types.end(), t) != types.end();
}

// A braced list cannot deduce the template's List, so this overload lets calls like member(t, {4,
// 7}) compile.
bool member(int t, Types types) {
    return member<Types>(t, types);
}

Capabilities build(int t) {
    using S = ImageStep;
    Capabilities c;
    c.productType = t;
    // Undefined types return with only productType set, so every query on them sees default
    // values.
    if (!isDefinedProductType(t))
        return c;
    c.family = familyOf(t);
    // Versions are plain strings chosen per type: 4 gets "1.001", 5 gets "1.000".
    c.softwareVersion = member(t, {4, 7, 103, 222}) ? "1.001" : "1.000";
    for (const auto &g : kGroups)
        c.groups.set(std::size_t(g.group), member(t, g.types));
    c.programmable = c.family == Family::Programmable;
    for (const auto &l : layouts())
        if (member(t, l.types))
            c.laterRows = l.rows;
    c.scanDecode = member(t, {400});
    c.catalogFolder = member(t, {27});
    c.keyFolder = c.programmable;
    c.bacnetSettings = member(t, {9, 106});
    c.mbusFtp = member(t, {400});
    for (const auto &f : kFieldPanels)
        if (member(t, f.types))
            c.fieldPanels = f.panels;
    // Each part bit is written for every type, true or false; the two parts set after the loop are
    // not in kRecord and follow a rule instead.
    for (const auto &r : kRecord)
        c.record.set(std::size_t(r.part), member(t, r.types));
    // Every type but the serial gateways has the field-side Ethernet connection;
    // the programmable unit only as a PROFINET device (fillsRecord()).
    c.record.set(std::size_t(RecordPart::EthernetConnection), !member(t, {4, 5}) && !c.programmable);
    c.record.set(std::size_t(RecordPart::WifiDhcpFlag), !member(t, {17}));

    // Static, so the table is built only on the first call to build; types not listed, including
    // 300, keep the default steps, and imageStepsOf supplies 300's steps from its protocol.
    static const StepsRow kSteps[] = {
        {{0}, {S::Network, S::Broker, S::Client}},
        {{5, 7, 23}, {S::Network, S::Broker, S::Client, S::Record}},
        {{4}, {S::Network, S::Broker, S::Client, S::ModbusMasterTable, S::Record}},
        {{9}, {S::Network, S::Broker, S::Client, S::BacnetTable, S::Record}},
        {{103}, {S::Network, S::HttpServer, S::ModbusTcpMasterTable, S::Record}},
        {{122}, {S::Network, S::HttpServer, S::Record}},
        {{222}, {S::Network, S::HttpClient, S::Record}},
        {{400}, {S::Network, S::FtpClient, S::MBusTable, S::Record}},
    };
    for (const auto &s : kSteps)
        if (member(t, s.types))
            c.imageSteps = s.steps;

    c.update.bank2Travels = member(t, {4, 9, 103, 400});
    c.update.bacnetType = member(t, {8, 9, 105, 106});
    c.update.serialInName = member(t, {3, 4, 5, 19, 100, 101, 102, 117, 200, 201, 202, 217});
    // Serial master is tested before serial slave, and types in neither group leave serialSource
    // at its default.
    if (c.in(Group::ModbusSerialMaster))
        c.update.serialSource = SerialSuffix::ModbusMaster;
    else if (c.in(Group::ModbusSerialSlave))
        c.update.serialSource = SerialSuffix::ModbusSlave;
    c.update.protocolInName = c.programmable;
    c.update.programmableFirmware = c.programmable;

    c.mqtt.channel = member(t, {11});
    c.mqtt.swap = member(t, {4, 17, 24});
    c.mqtt.subscribe = !member(t, {14});
    c.mqtt.subscribeTemplate = !member(t, {1, 11});
    c.mqtt.broker2Prefix = c.programmable;
    c.mqtt.keywordsNoFc = member(t, {4});
    c.aboutWide = member(t, {5});
    // The type whose scan offers the wireless method.
    c.wirelessMBus = member(t, {1});
    c.httpClientOnCommand = !member(t, {222});
    // The defaults run in opposite directions: the serial master table is "1.000" only for 101 and
    // 201, while the TCP master table is "1.001" only for 103.
    c.fieldTables.modbusMasterVersion = member(t, {101, 201}) ? "1.000" : "1.001";
    c.fieldTables.modbusTcpMasterVersion = member(t, {103}) ? "1.001" : "1.000";
    c.fieldTables.edeHardwareCode = member(t, {9, 106});
    return c;
}

std::vector<B> programmableRows(std::string_view protocol) {
    // Any other protocol string, including an empty one, leaves only the update row.
    if (protocol == kProgrammableBroker)
        return {B::SetMqttBroker, B::MqttSetBridges, B::Update};
    if (protocol == kProgrammableProfinet)
        return {B::ProfinetXml, B::Update};
    return {B::Update};
}

} // namespace

// Ranges are half-open: 250 is Client, 300 alone is Programmable, and 301–399, negatives and 500
// upwards give nullopt.
std::optional<Family> familyOf(int t) {
    if (t >= 0 && t < 100)
        return Family::Broker;
    if (t >= 100 && t < 200)
        return Family::Server;
    if (t >= 200 && t < 300)
        return Family::Client;
    if (t == 300)
        return Family::Programmable;
    if (t >= 400 && t < 500)
        return Family::Ftp;
    return std::nullopt;
}

const Capabilities &capabilitiesOf(int productType) {
    // The map is filled once, on first use, from definedProductTypes, and later calls only look
    // up. Unknown types get one shared default record whose reference, like the map entries, stays
    // valid for the program's life.
    static const std::map<int, Capabilities> table = [] {
        std::map<int, Capabilities> m;
        for (int t : definedProductTypes())
            m.emplace(t, build(t));
        return m;
    }();
    auto it = table.find(productType);
    if (it != table.end())
        return it->second;
    static const Capabilities undefined;
    return undefined;
}

StepAction stepAction(int productType, StepButton b) {
    // Buttons with a fixed action are answered directly; the rest become EditDocument only when
    // stepDocument names a document for this type.
    switch (b) {
    case B::NewConfiguration:
        return StepAction::NewProject;
    case B::OpenConfiguration:
        return StepAction::OpenProject;
    case B::ProfinetXml:
        return StepAction::ExportProfinet;
    case B::BacnetEdeFile:
        return StepAction::ExportBacnetEde;
    case B::ScanDecode:
        return StepAction::ScanDecode;
    case B::Update:
        return StepAction::Update;
    case B::UserPassword:
        return StepAction::UserPassword;
    default:
        return stepDocument(productType, b) ? StepAction::EditDocument : StepAction::None;
    }
}

std::optional<Document> stepDocument(int productType, StepButton b) {
    const Capabilities &c = capabilitiesOf(productType);
    switch (b) {
    case B::SetCommunication:
        return Document::ParGen;
    case B::SetMqttBroker:
        return Document::MqttBroker;
    case B::MqttSetTopic:
        return Document::MqttSetTopic;
    case B::MqttSetBridges:
        return Document::MqttBridges;
    case B::ProfinetAccess:
        return Document::ProfinetMasterNetwork;
    case B::ModbusSetAccess:
        // Types in the serial master group (4, 101, 201) edit the serial table; any other type
        // with this button, such as 103, edits the TCP one.
        return c.in(Group::ModbusSerialMaster) ? Document::ModbusMasterAccess
                                               : Document::ModbusTcpMasterAccess;
    case B::SetBacnetAccess:
        // Only types with bacnetSettings (9 and 106) get a document, so 105's access button yields
        // none and stepAction reports None for it.
        return c.bacnetSettings ? std::optional(Document::BacnetSlave) : std::nullopt;
    case B::SetHttpRest:
        // Any family other than server gets the client document.
        return c.family == Family::Server ? Document::HttpRestServer : Document::HttpRestClient;
    case B::SetFtpClient:
        return Document::FtpClient;
    case B::MBusAccess:
        return Document::MBus;
    default:
        return std::nullopt;
    }
}

std::vector<Document> documentsOf(int productType, std::string_view protocol) {
    // ParGen is always first, and SetCommunication is skipped below so it is not listed twice.
    // Example for type 4: ParGen, MqttBroker, MqttSetTopic, MqttBridges, ModbusMasterAccess.
    std::vector<Document> docs{Document::ParGen};
    for (const auto &row : stepLayout(productType, std::string(protocol)).rows)
        for (StepButton b : row)
            if (auto d = stepDocument(productType, b); d && b != B::SetCommunication)
                docs.push_back(*d);
    return docs;
}

std::vector<ImageStep> imageStepsOf(int productType, std::string_view protocol) {
    const Capabilities &c = capabilitiesOf(productType);
    // Non-programmable types use their table entry; for 300 the broker protocol adds a Broker step
    // between SandBox and Record, and any other protocol leaves it out.
    if (!c.programmable)
        return c.imageSteps;
    if (protocol == kProgrammableBroker)
        return {ImageStep::Network, ImageStep::SandBox, ImageStep::Broker, ImageStep::Record};
    return {ImageStep::Network, ImageStep::SandBox, ImageStep::Record};
}

bool fillsRecord(int productType, RecordPart p, std::string_view protocol) {
    const Capabilities &c = capabilitiesOf(productType);
    // Under the PROFINET protocol the programmable unit also fills the PROFINET address, PROFINET
    // and Ethernet connection parts, which its table row lacks.
    if (c.programmable && protocol == kProgrammableProfinet &&
        (p == RecordPart::ProfinetAddress || p == RecordPart::Profinet ||
         p == RecordPart::EthernetConnection))
        return true;
    return c.fills(p);
}

StepLayout stepLayout(int productType, const ProtocolState &protocol) {
    const Capabilities &c = capabilitiesOf(productType);
    StepLayout layout;
    // Rows 1 and 2 are fixed; each later button gets a row of its own.
    layout.rows.push_back({B::NewConfiguration, B::OpenConfiguration});
    layout.rows.push_back({B::SetCommunication});
    std::optional<std::vector<B>> later = c.laterRows;
    // An absent protocol becomes an empty string, which programmableRows answers with the update
    // row alone, so 300 always has rows and never takes the no-layout path.
    if (c.programmable)
        later = programmableRows(protocol ? std::string_view(*protocol) : std::string_view());
    if (!later) {
        // No layout: the update button stays in row 6, without labels or tools row.
        layout.rows.resize(5);
        layout.rows.push_back({B::Update});
        return layout;
    }
    for (B b : *later)
        layout.rows.push_back({b});
    // Labels cover every row: type 4 has 2 fixed plus 5 later rows, giving 7.
    layout.stepLabels = int(layout.rows.size());
    layout.toolsRow = true;
    layout.scanDecodeShown = c.scanDecode;
    return layout;
}

bool inGroup(Group g, int productType, std::string_view protocolName) {
    const Capabilities &c = capabilitiesOf(productType);
    // The programmable unit joins the PROFINET device group only while its protocol is PROFINET;
    // all other membership comes from the table.
    if (g == Group::ProfinetDevice && c.programmable && protocolName == kProgrammableProfinet)
        return true;
    return c.in(g);
}

} // namespace velmoran::shell
