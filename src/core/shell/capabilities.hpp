#pragma once
// What each product type has: one row per defined type with its family and
// groups, step layout, project documents and the editors that own them, the
// device image's steps, the update variant and the smaller per-model
// differences of the editors. This is the only place that compares product
// type numbers; everything else asks its row.

#include "core/shell/profile.hpp"

#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

namespace velmoran::shell {

/// Project files, one per editor (file names: core/project/documents).
enum class Document {
    ParGen,
    MqttBroker,
    MqttSetTopic,
    MqttBridges,
    ProfinetMasterNetwork,
    ModbusMasterAccess,
    ModbusTcpMasterAccess,
    BacnetSlave,
    HttpRestClient,
    HttpRestServer,
    FtpClient,
    MBus,
};

/// What a step button does for a product type.
enum class StepAction {
    None, ///< the models with this button have no editor for it
    NewProject,
    OpenProject,
    EditDocument, ///< opens the editor of stepDocument()
    ExportProfinet,
    ExportBacnetEde,
    ScanDecode,
    Update,
    UserPassword,
};

/// Steps of the device image compilation, in the order they run.
enum class ImageStep {
    Network,
    Broker,
    Client,
    Record,
    ModbusMasterTable,
    ModbusTcpMasterTable,
    BacnetTable,
    HttpServer, ///< httpServerConverter.json and webserver.json
    HttpClient,
    FtpClient,
    SandBox,
    MBusTable,
};

/// Field-side panels of the communication settings editor.
enum class FieldPanels {
    None,
    ModbusMaster,
    ModbusSlave,
    ModbusTcpMaster,
    ModbusTcpSlave,
    BacnetSlave,
    Profinet,
    ProfinetMaster,
    Programmable, ///< protocol selector, then the panels of the chosen protocol
    MBus,
};

/// Parts of the parameter record (bank 1) a product type fills.
enum class RecordPart {
    LinkLocalField,  ///< fixed field-side address of the serial gateways
    ProfinetAddress, ///< field address from PROFINET_ (with the programmable unit's protocol)
    ModbusTcpMasterAddress,
    ModbusTcpSlaveAddress,
    BacnetAddress, ///< only with a BACnet/IP product code
    EthernetAddress,
    ModbusSerialMaster,
    ModbusSerialSlave,
    ModbusTcpMaster,
    ModbusTcpSlave,
    EthernetPorts,
    Bank2Capacity,
    Bacnet,
    Meter,
    Profinet,
    EthernetConnection,
    WifiDhcpFlag, ///< the connection flags carry DHCP on Wi-Fi
    Count
};

/// Where the update's hardware name takes its serial-interface suffix from.
enum class SerialSuffix { None, ModbusMaster, ModbusSlave };

/// How the update treats a product type.
struct UpdateVariant {
    bool bank2Travels = false; ///< bank 2 goes with the update: no restart before it arrives
    bool bacnetType = false;   ///< the update dialog's BACnet variant is read from the product code
    bool serialInName = false; ///< the hardware name carries the serial suffix
    SerialSuffix serialSource = SerialSuffix::None;
    bool protocolInName = false;       ///< programmable unit: -PNS / -MQB after the hardware code
    bool programmableFirmware = false; ///< one firmware file for every programmable unit
};

/// Small per-model differences of the MQTT editors.
struct MqttLook {
    bool channel = false;          ///< publish grid's channel column shown
    bool swap = false;             ///< swap column shown
    bool subscribe = true;         ///< subscribe page present
    bool subscribeTemplate = true; ///< subscribe template cells open the template dialog
    bool broker2Prefix = false;    ///< the broker document reads the MQTT_Broker2_ elements
    bool keywordsNoFc = false;     ///< Modbus master keywords: no $FC$, the register keywords instead
};

/// Per-model details of the field-side access tables and their exports.
struct FieldTablesLook {
    std::string_view modbusMasterVersion = "1.001";    ///< SW_VERSION of ModbusM_SetAccess.xml
    std::string_view modbusTcpMasterVersion = "1.000"; ///< SW_VERSION of ModbusTCPM_SetAccess.xml
    bool edeHardwareCode = false; ///< the EDE file's project name carries the hardware code
};

/// One row of the table. Constant data; any thread.
struct Capabilities {
    int productType = -1;
    std::optional<Family> family; ///< nullopt for an undefined number
    std::string_view softwareVersion = "1.000";
    std::bitset<std::size_t(Group::Count)>
        groups;                ///< fixed memberships (the programmable unit's PROFINET one: inGroup())
    bool programmable = false; ///< layout, documents and image steps follow the stored protocol
    /// Rows 3 and following of the main window (update last); nullopt: no layout.
    std::optional<std::vector<StepButton>> laterRows;
    bool scanDecode = false;     ///< Scan && Decode beside the configuration box
    bool catalogFolder = false;  ///< application folder PROFINET_Catalog
    bool keyFolder = false;      ///< application folder SSH_Keygen
    bool bacnetSettings = false; ///< BACnet elements in ParGen.xml and the BACnet access table
    bool mbusFtp = false;        ///< Ethernet and meter elements in ParGen.xml
    FieldPanels fieldPanels = FieldPanels::None;
    std::bitset<std::size_t(RecordPart::Count)> record;
    std::vector<ImageStep> imageSteps; ///< empty: no device image (programmable: by protocol)
    UpdateVariant update;
    MqttLook mqtt;
    bool aboutWide = false; ///< About box's wide description field
    /// The M-Bus network editor shows and keeps wireless nodes.
    bool wirelessMBus = false;
    /// The HTTP/REST client's rules show the OnCMD column.
    bool httpClientOnCommand = true;
    FieldTablesLook fieldTables;

    bool in(Group g) const { return groups.test(std::size_t(g)); }
    bool fills(RecordPart p) const { return record.test(std::size_t(p)); }
    bool hasDeviceImage() const { return in(Group::DeviceImage); }
};

/// Row of a product type; an undefined number gets an empty row.
const Capabilities &capabilitiesOf(int productType);

/// What a step button does for the product type.
StepAction stepAction(int productType, StepButton b);
/// Document whose editor a step opens (EditDocument only).
std::optional<Document> stepDocument(int productType, StepButton b);

/// Documents of the product type's project (protocol: Select_Protocol_Name, used by the programmable unit).
std::vector<Document> documentsOf(int productType, std::string_view protocol);

/// Image steps of the product type; empty when it has no image.
std::vector<ImageStep> imageStepsOf(int productType, std::string_view protocol);

/// Record parts in force (the programmable unit's by its protocol).
bool fillsRecord(int productType, RecordPart p, std::string_view protocol);

/// Protocol names of the programmable unit that change what it has.
inline constexpr std::string_view kProgrammableProfinet = "PROFINET Slave";
inline constexpr std::string_view kProgrammableBroker = "MQTT Broker";

} // namespace velmoran::shell
