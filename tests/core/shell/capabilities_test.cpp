// Every consumer of a product-type rule answers from the capability table:
// walk all 94 types and compare what each consumer does with the row.

#include "core/bacnet/ede.hpp"
#include "core/http/client_tables.hpp"
#include "core/image/compiler.hpp"
#include "core/modbus/access.hpp"
#include "core/mqtt/mqtt_xml.hpp"
#include "core/mqtt/topics.hpp"
#include "core/settings/pargen.hpp"
#include "core/settings/pargen_panels.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/project.hpp"
#include "core/update/parameter_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmoran::shell {
namespace {

// Collects the step names the image compiler actually runs, so they can be compared with the
// capability table.
std::vector<std::string> stepNames(int t, std::string_view protocol) {
    std::vector<std::string> names;
    for (const auto &s : image::compileSteps(t, std::string(protocol)))
        names.push_back(s.name);
    return names;
}

// Translates each table step into the compiler's step name so the two lists compare directly. Any
// step not matched earlier in the chain maps to "record".
std::vector<std::string> tableStepNames(int t, std::string_view protocol) {
    std::vector<std::string> names;
    for (ImageStep s : imageStepsOf(t, protocol))
        names.push_back(s == ImageStep::Network                ? "network"
                        : s == ImageStep::Broker               ? "broker"
                        : s == ImageStep::Client               ? "client"
                        : s == ImageStep::ModbusMasterTable    ? "modbus table"
                        : s == ImageStep::ModbusTcpMasterTable ? "modbus tcp table"
                        : s == ImageStep::BacnetTable          ? "bacnet table"
                        : s == ImageStep::HttpServer           ? "http server"
                        : s == ImageStep::HttpClient           ? "http client"
                        : s == ImageStep::FtpClient            ? "ftp client"
                        : s == ImageStep::SandBox              ? "sandbox"
                        : s == ImageStep::MBusTable            ? "mbus table"
                                                               : "record");
    return names;
}

// Scans every row of the layout, because a button may sit in any row.
bool hasButton(const StepLayout &l, StepButton b) {
    for (const auto &row : l.rows)
        if (std::find(row.begin(), row.end(), b) != row.end())
            return true;
    return false;
}

TEST(Capabilities, EveryConsumerAnswersFromTheTable) {
    // The count is fixed, so adding or removing a product type must also update this test.
    ASSERT_EQ(definedProductTypes().size(), 94u);
    for (int t : definedProductTypes()) {
        SCOPED_TRACE("product type " + std::to_string(t));
        const Capabilities &c = capabilitiesOf(t);
        EXPECT_EQ(c.productType, t);
        EXPECT_EQ(c.family, familyOf(t));
        EXPECT_EQ(profileFor(t)->softwareVersion, c.softwareVersion);
        // The MQTT export comment for a type must contain the table's software version somewhere
        // in its text.
        EXPECT_NE(mqtt::detail::swVersionComment(t).find(std::string(c.softwareVersion)), std::string::npos);

        // Main window: the layout's rows are the table's.
        StepLayout l = stepLayout(t);
        // For a non-programmable type with later rows, the layout has two leading rows followed by
        // one row per table entry, each holding a single button. Programmable types are not
        // checked here.
        if (c.laterRows && !c.programmable) {
            ASSERT_EQ(l.rows.size(), c.laterRows->size() + 2);
            for (std::size_t i = 0; i < c.laterRows->size(); ++i)
                EXPECT_EQ(l.rows[i + 2], std::vector<StepButton>{(*c.laterRows)[i]});
            EXPECT_TRUE(l.toolsRow);
        } else if (!c.programmable) {
            EXPECT_FALSE(l.toolsRow);
        }
        EXPECT_EQ(l.scanDecodeShown, c.scanDecode);
        // Every group up to Group::Count must agree between inGroup and the table row.
        for (int g = 0; g < int(Group::Count); ++g)
            EXPECT_EQ(inGroup(Group(g), t), c.in(Group(g))) << "group " << g;

        // Documents follow the editor steps of the layout.
        auto docs = documentsOf(t, "");
        auto has = [&](Document d) { return std::find(docs.begin(), docs.end(), d) != docs.end(); };
        EXPECT_TRUE(has(Document::ParGen));
        EXPECT_EQ(has(Document::MqttBroker), hasButton(l, StepButton::SetMqttBroker));
        EXPECT_EQ(has(Document::MBus), hasButton(l, StepButton::MBusAccess));

        // Application folders.
        auto folders = AppFolders::forApp("/app", t);
        // A catalog or key folder is set up only when the table says the type has one.
        EXPECT_EQ(!folders.catalog.empty(), c.catalogFolder);
        EXPECT_EQ(!folders.keys.empty(), c.keyFolder);

        // Communication settings: element groups and field panels.
        using settings::ElementGroup;
        EXPECT_EQ(settings::groupPresent(ElementGroup::ModbusMaster, t, ""), c.in(Group::ModbusSerialMaster));
        EXPECT_EQ(settings::groupPresent(ElementGroup::ModbusSlave, t, ""), c.in(Group::ModbusSerialSlave));
        EXPECT_EQ(settings::groupPresent(ElementGroup::ModbusTcpMaster, t, ""), c.in(Group::ModbusTcpMaster));
        EXPECT_EQ(settings::groupPresent(ElementGroup::ModbusTcpSlave, t, ""), c.in(Group::ModbusTcpSlave));
        EXPECT_EQ(settings::groupPresent(ElementGroup::Bacnet, t, ""), c.bacnetSettings);
        EXPECT_EQ(settings::groupPresent(ElementGroup::Profinet, t, ""), c.in(Group::ProfinetDevice));
        EXPECT_EQ(settings::groupPresent(ElementGroup::ProfinetMaster, t, ""),
                  c.in(Group::ProfinetController));
        // The Meter element group follows the mbusFtp flag, not an M-Bus group.
        EXPECT_EQ(settings::groupPresent(ElementGroup::Meter, t, ""), c.mbusFtp);
        EXPECT_EQ(settings::groupPresent(ElementGroup::SandBox, t, ""), c.programmable);
        EXPECT_EQ(settings::groupPresent(ElementGroup::EthernetConnection, t, ""),
                  c.fills(RecordPart::EthernetConnection));
        // Only the empty or non-empty result is checked against FieldPanels::None; the exact panel
        // set is not compared.
        EXPECT_EQ(settings::fieldPanels(t, "").empty(), c.fieldPanels == FieldPanels::None);

        // Device image and update.
        EXPECT_EQ(stepNames(t, ""), tableStepNames(t, ""));
        EXPECT_EQ(c.hasDeviceImage(), !imageStepsOf(t, "").empty());
        update::ProductVariant serial;
        serial.serialSuffix = "-2";
        // The ParGen path does not exist on purpose, so the name comes from the type and variant
        // alone. The serial suffix "-2" ends the name only when the table puts the serial in the
        // name.
        std::string name = update::hardwareName(t, serial, "/no/such/ParGen.xml");
        EXPECT_EQ(name.ends_with("-2"), c.update.serialInName);

        // MQTT editors.
        EXPECT_EQ(mqtt::topicsHaveChannel(t), c.mqtt.channel);
        EXPECT_EQ(mqtt::topicsHaveSwap(t), c.mqtt.swap);
        EXPECT_EQ(mqtt::topicsHaveSubscribe(t), c.mqtt.subscribe);
        EXPECT_EQ(mqtt::subscribeTemplateOpensDialog(t), c.mqtt.subscribeTemplate);

        // HTTP/REST client rules.
        EXPECT_EQ(http::rulesHaveOnCommand(t), c.httpClientOnCommand);
        // The on-command column of the rules grid is hidden exactly when the table says the type
        // lacks on-command rules.
        EXPECT_EQ(http::rulesGrid(t).column(http::kRuleOnCMD).hidden, !c.httpClientOnCommand);
    }
    // Type 222 opens the HTTP/REST client editor (see StepActions) yet still has no on-command
    // rules.
    EXPECT_FALSE(capabilitiesOf(222).httpClientOnCommand);
}

// Where the rules disagreed, the table settles it once.
TEST(Capabilities, DecidedDisagreements) {
    // BACnet: the slave group (access table, update variant) holds 206; the
    // communication settings' BACnet elements and the access-table step are 9 and 106 only.
    for (int t : {9, 106, 206})
        EXPECT_TRUE(capabilitiesOf(t).in(Group::BacnetSlave)) << t;
    // BACnet communication settings belong to 9 and 106, although 206 is also in the BacnetSlave
    // group.
    for (int t : {9, 106})
        EXPECT_TRUE(capabilitiesOf(t).bacnetSettings) << t;
    EXPECT_FALSE(capabilitiesOf(206).bacnetSettings);
    // The access-table step edits a document only for 106. For 105 the same button does nothing.
    EXPECT_EQ(stepAction(106, StepButton::SetBacnetAccess), StepAction::EditDocument);
    EXPECT_EQ(stepAction(105, StepButton::SetBacnetAccess), StepAction::None);
    // The update's BACnet variant is asked for the types 8, 9, 105 and 106 only.
    std::vector<int> variant;
    for (int t : definedProductTypes())
        if (capabilitiesOf(t).update.bacnetType)
            variant.push_back(t);
    // Types are collected in the order definedProductTypes yields them, so that order must list 8,
    // 9, 105 and 106 as shown.
    EXPECT_EQ(variant, (std::vector<int>{8, 9, 105, 106}));
}

TEST(Capabilities, WirelessMBusNodesOnlyForTheWirelessScanType) {
    std::vector<int> types;
    for (int t : definedProductTypes())
        if (capabilitiesOf(t).wirelessMBus)
            types.push_back(t);
    EXPECT_EQ(types, std::vector<int>{1});
}

TEST(Capabilities, ProgrammableUnitFollowsItsProtocol) {
    // For type 300 the steps depend on the protocol: MQTT Broker adds the broker step, and
    // PROFINET Slave adds none between sandbox and record.
    EXPECT_EQ(tableStepNames(300, "MQTT Broker"),
              (std::vector<std::string>{"network", "sandbox", "broker", "record"}));
    EXPECT_EQ(tableStepNames(300, "PROFINET Slave"),
              (std::vector<std::string>{"network", "sandbox", "record"}));
    EXPECT_TRUE(inGroup(Group::ProfinetDevice, 300, "PROFINET Slave"));
    EXPECT_FALSE(inGroup(Group::ProfinetDevice, 300, "MQTT Broker"));
    EXPECT_TRUE(fillsRecord(300, RecordPart::Profinet, "PROFINET Slave"));
    // With protocol "None", type 300 fills no Ethernet connection part of the record.
    EXPECT_FALSE(fillsRecord(300, RecordPart::EthernetConnection, "None"));
    auto docs = documentsOf(300, "MQTT Broker");
    EXPECT_EQ(docs, (std::vector<Document>{Document::ParGen, Document::MqttBroker, Document::MqttBridges}));
    EXPECT_EQ(documentsOf(300, "PROFINET Slave"), std::vector<Document>{Document::ParGen});
}

TEST(Capabilities, StepActions) {
    EXPECT_EQ(stepDocument(4, StepButton::ModbusSetAccess), Document::ModbusMasterAccess);
    EXPECT_EQ(stepDocument(103, StepButton::ModbusSetAccess), Document::ModbusTcpMasterAccess);
    EXPECT_EQ(stepDocument(100, StepButton::SetHttpRest), Document::HttpRestServer);
    EXPECT_EQ(stepDocument(222, StepButton::SetHttpRest), Document::HttpRestClient);
    EXPECT_EQ(stepAction(108, StepButton::SetSdoServer), StepAction::None);
    EXPECT_EQ(stepAction(23, StepButton::ProfinetXml), StepAction::ExportProfinet);
    // An undefined type still returns a row, but that row carries no family.
    EXPECT_FALSE(capabilitiesOf(999).family.has_value());
}

TEST(Capabilities, FieldTableFilesAnswerFromTheTable) {
    // The last folder component P becomes the project name in the EDE header, giving the "-P;"
    // suffix below.
    auto dir = std::filesystem::temp_directory_path() / "velmoran_caps_ede" / "P";
    std::filesystem::create_directories(dir);
    for (int t : definedProductTypes()) {
        SCOPED_TRACE("product type " + std::to_string(t));
        const FieldTablesLook &f = capabilitiesOf(t).fieldTables;
        EXPECT_NE(modbus::accessXml(modbus::AccessTables(modbus::Master::Serial), t)
                      .find("SW_VERSION = " + std::string(f.modbusMasterVersion)),
                  std::string::npos);
        EXPECT_NE(modbus::accessXml(modbus::AccessTables(modbus::Master::Tcp), t)
                      .find("SW_VERSION = " + std::string(f.modbusTcpMasterVersion)),
                  std::string::npos);
        std::string ede = bacnet::edeContent(dir, t, {}).text;
        // rfind with start position 0 succeeds only at position 0, so this is a prefix check.
        // Without a hardware code the header holds two dashes in a row.
        EXPECT_EQ(ede.rfind("PROJECT_NAME; www.trevik.example-" +
                                (f.edeHardwareCode ? profileFor(t)->hardwareCode : std::string()) + "-P;",
                            0),
                  0u);
    }
    EXPECT_EQ(capabilitiesOf(4).fieldTables.modbusMasterVersion, "1.001");
    EXPECT_EQ(capabilitiesOf(101).fieldTables.modbusMasterVersion, "1.000");
    EXPECT_EQ(capabilitiesOf(103).fieldTables.modbusTcpMasterVersion, "1.001");
    EXPECT_TRUE(capabilitiesOf(106).fieldTables.edeHardwareCode);
    // The parent is removed so the whole velmoran_caps_ede folder goes, not just P.
    std::filesystem::remove_all(dir.parent_path());
}

} // namespace
} // namespace velmoran::shell
