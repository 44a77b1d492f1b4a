#pragma once
// Product profiles: the constant texts and codes of each device model, its
// family, the main window's step layout and the product-type groups that
// other subsystems branch on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::shell {

/// The maker's web domain; every link to the maker's pages is built from it.
inline constexpr std::string_view kMakerDomain = "www.trevik.example";
/// "http://" + domain + path.
std::string makerUrl(std::string_view pathAndQuery);

enum class Family { Broker, Server, Client, Programmable, Ftp };

/// Family by range (type < 100 broker, 100..199 server, 200..299 client, 300
/// programmable, 400..499 FTP); nullopt for other numbers.
std::optional<Family> familyOf(int productType);
/// "broker", "server", "client", "programmable", "ftp".
std::string_view familyName(Family f);

/// Constant data of one product type. Value type; any thread.
struct Profile {
    int productType = 0;
    Family family = Family::Broker;
    std::string softwareCode;
    std::string hardwareCode;
    std::string documentCode;
    std::string functionText;
    std::string descriptionLine;
    std::string softwareVersion;
    std::string windowTitle;
};

/// All 94 defined product types, ascending.
const std::vector<int> &definedProductTypes();
bool isDefinedProductType(int productType);
/// Profile of a defined product type; nullopt otherwise.
std::optional<Profile> profileFor(int productType);

/// Buttons of the main window's step rows and tools row.
enum class StepButton {
    NewConfiguration,
    OpenConfiguration,
    SetCommunication,
    SetMqttBroker,
    MqttSetTopic,
    MqttSetBridges,
    ProfinetXml,
    ProfinetAccess,
    ModbusSetAccess,
    SetBacnetAccess,
    BacnetEdeFile,
    SetHttpRest,
    ReceiveFrames,
    SendFrames,
    SetSdoServer,
    SetSdoClient,
    SetPdoAccess,
    EdsFile,
    DaliAccess,
    DeviceNetNetwork,
    DefineOffset,
    DmxDefaultValue,
    KnxAccess,
    ProfibusGsd,
    SnmpManager,
    SetSnmpAccess,
    SnmpMib,
    SetFtpClient,
    MBusAccess,
    ScanDecode,
    Update,
    UserPassword,
};

/// The button's caption-derived name ("Set MQTT Broker", "Update", ...).
std::string_view buttonName(StepButton b);

/// Step rows of the main window for one product type.
struct StepLayout {
    std::vector<std::vector<StepButton>> rows; ///< row 1 first
    int stepLabels = 0;                        ///< labels "Step 1".."Step n" shown; 0 = none
    bool toolsRow = false;                     ///< tools row and web-site label shown
    bool scanDecodeShown = false;              ///< Scan && Decode beside the configuration box
    bool laidOut() const { return toolsRow; }
};

/// What the programmable unit's layout depends on: nullopt when the project
/// has no communication settings file, else the stored protocol name (empty
/// when unreadable).
using ProtocolState = std::optional<std::string>;

/// Layout of a product type; protocol only matters for type 300.
StepLayout stepLayout(int productType, const ProtocolState &protocol = std::nullopt);

/// Named groups other subsystems test.
enum class Group {
    ModbusSerialMaster,
    ModbusSerialSlave,
    ModbusTcpMaster,
    ModbusTcpSlave,
    BacnetMaster,
    BacnetSlave,
    ProfinetDevice,
    ProfinetController,
    J1939,
    Nmea2000,
    DeviceImage,
    Count
};

/// Membership; protocolName only matters for type 300 in ProfinetDevice.
bool inGroup(Group g, int productType, std::string_view protocolName = {});

} // namespace velmoran::shell
