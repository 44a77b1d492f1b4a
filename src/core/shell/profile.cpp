/*
 * Derives the naming profile of each defined product type from constant tables. Broker types take
 * their kBroker row by number, types 100 + i and 200 + i take row i of kPairs as server and
 * client, and two more types are built from fixed texts. make() turns a suffix and a function text
 * into the software, hardware and document codes, the description line and the window title, and
 * reads the version from capabilitiesOf(). definedProductTypes() lists the numbers in ascending
 * order, which isDefinedProductType() and profileFor() rely on before any table is indexed.
 * buttonName() and familyName() map enums to fixed texts.
 */
#include "core/shell/profile.hpp"

#include "core/shell/capabilities.hpp"

#include <algorithm>
#include <array>

namespace velmoran::shell {

namespace {

// A kBroker row's position must equal its type, since profileFor() indexes the array by the type
// number.
struct Row {
    int type;
    const char *suffix; ///< software code without "QM48"
    const char *function;
};

// Broker family.
constexpr std::array<Row, 28> kBroker = {{
    {0, "C00", "MQTT Broker"},
    {1, "C01", "Ethernet / MQTT Broker"},
    {2, "C02", "M-Bus Master / MQTT Broker"},
    {3, "C03", "Serial / MQTT Broker"},
    {4, "C04", "Modbus Master / MQTT Broker"},
    {5, "C05", "Modbus Slave / MQTT Broker"},
    {6, "C06", "Modbus TCP Master / MQTT Broker"},
    {7, "C07", "Modbus TCP Slave / MQTT Broker"},
    {8, "C08", "BACnet Master / MQTT Broker"},
    {9, "C09", "BACnet Slave / MQTT Broker"},
    {10, "C10", "CAN / MQTT Broker"},
    {11, "C11", "CANopen / MQTT Broker"},
    {12, "C12", "DALI / MQTT Broker"},
    {13, "C13", "DeviceNet Master / MQTT Broker"},
    {14, "C14", "DeviceNet Slave / MQTT Broker"},
    {15, "C15", "DMX / MQTT Broker"},
    {16, "C16", "EtherNet/IP / MQTT Broker"},
    {17, "C17", "J1939 / MQTT Broker"},
    {18, "C18", "KNX / MQTT Broker"},
    {19, "C19", "NMEA0183 / MQTT Broker"},
    {20, "C20", "NMEA2000 / MQTT Broker"},
    {21, "C21", "PROFIBUS Master / MQTT Broker"},
    {22, "C22", "PROFIBUS Slave / MQTT Broker"},
    {23, "C23", "PROFINET / MQTT Broker"},
    {24, "C24", "SNMP Manager / MQTT Broker"},
    {25, "C25", "SNMP Agent / MQTT Broker"},
    {26, "C26", "EtherNet/IP Master / MQTT Broker"},
    {27, "C27", "PROFINET Master / MQTT Broker"},
}};

// Server type 100 + i and client type 200 + i share the protocol text.
struct PairRow {
    // The suffixes follow QM48, ZR48 and DK48 in make(). Row 1 gives type 101 the code QM48G06
    // with "Modbus Master / HTTP/REST Server", and type 201 the code QM48G05.
    const char *serverSuffix;
    const char *clientSuffix;
    const char *serverProtocol;
    const char *clientProtocol;
};

// Row order fixes the type numbers: 32 rows give 100 to 131 and 200 to 231, and inserting a row
// renumbers every later type.
constexpr std::array<PairRow, 32> kPairs = {{
    {"G04", "G03", "Serial", "Serial"},
    {"G06", "G05", "Modbus Master", "Modbus Master"},
    {"G08", "G07", "Modbus Slave + SNIFFER", "Modbus Slave + SNIFFER"},
    {"G10", "G09", "Modbus TCP Master", "Modbus TCP Master"},
    {"G12", "G11", "Modbus TCP Slave", "Modbus TCP Slave"},
    {"G14", "G13", "BACnet Master", "BACnet Master"},
    {"G16", "G15", "BACnet Slave", "BACnet Slave"},
    {"G21", "G20", "CAN", "CAN"},
    {"G23", "G22", "CANopen", "CANopen"},
    {"G25", "G24", "DALI", "DALI"},
    {"G27", "G26", "DeviceNet Master", "DeviceNet Master"},
    {"G29", "G28", "DeviceNet Slave", "DeviceNet Slave"},
    {"G31", "G30", "DMX", "DMX"},
    {"G33", "G32", "EtherNet/IP Master", "EtherNet/IP Master"},
    {"G35", "G34", "EtherNet/IP Slave", "EtherNet/IP Slave"},
    {"G37", "G36", "J1939", "J1939"},
    {"G39", "G38", "KNX", "KNX"},
    {"G41", "G40", "NMEA0183", "NMEA0183"},
    {"G43", "G42", "NMEA2000", "NMEA2000"},
    {"G45", "G44", "PROFIBUS Master", "PROFIBUS Master"},
    {"G47", "G46", "PROFIBUS Slave", "PROFIBUS Slave"},
    {"G49", "G48", "PROFINET Master", "PROFINET Master"},
    {"G51", "G50", "PROFINET Slave", "PROFINET Slave"},
    {"G53", "G52", "SNMP Manager", "SNMP Manager"},
    {"G55", "G54", "SNMP Agent", "SNMP Agent"},
    {"G57", "G56", "OPC UA Client", "OPC UA Client"},
    {"G59", "G58", "OPC UA Server", "OPC UA Server"},
    {"G61", "G60", "Ethernet", "Ethernet"},
    {"G63", "G62", "IEC61850 Client", "IEC61850 Client"},
    {"G65", "G64", "IEC61850 Server", "IEC61850 Server"},
    // The server's text keeps a trailing blank, so its function text has two
    // blanks before the slash.
    {"G67", "G66", "MQTT ", "MQTT"},
    {"G69", "G68", "MQTT Broker", "MQTT Broker"},
}};

// Description lines that are not the function text + " - Converter" (nullptr: the function text).
struct DescriptionLine {
    int type;
    const char *line;
};
// A null line makes the description the bare function text, so type 0 gets "MQTT Broker". Type 230
// is row 30, the client whose protocol is "MQTT".
constexpr DescriptionLine kDescriptionLines[] = {
    {0, nullptr},
    {300, nullptr},
    {400, nullptr},
    // Two blanks before the slash, although the function text has one.
    {230, "MQTT  / HTTP/REST Client - Converter"},
};

// For type 4 this gives QM48C04, ZR48C04 and DK48C04, the description "Modbus Master / MQTT Broker
// - Converter", and a window title ending in the function text and one blank.
Profile make(int type, Family family, const std::string &suffix, const std::string &function) {
    Profile p;
    p.productType = type;
    p.family = family;
    p.softwareCode = "QM48" + suffix;
    p.hardwareCode = "ZR48" + suffix;
    p.documentCode = "DK48" + suffix;
    p.functionText = function;
    p.descriptionLine = function + " - Converter";
    // The loop does not stop at a match, so a later entry for the same type would win.
    for (const auto &o : kDescriptionLines)
        if (o.type == type)
            p.descriptionLine = o.line ? o.line : function;
    // The version is read from the type's capabilities row rather than kept in these tables.
    p.softwareVersion = std::string(capabilitiesOf(type).softwareVersion);
    p.windowTitle = std::string(kMakerDomain) + " - Configurator " + p.softwareCode + " - " + function + " ";
    return p;
}

} // namespace

std::string makerUrl(std::string_view pathAndQuery) {
    return "http://" + std::string(kMakerDomain) + std::string(pathAndQuery);
}

// Lower-case names; a value outside the enum gives an empty view.
std::string_view familyName(Family f) {
    switch (f) {
    case Family::Broker:
        return "broker";
    case Family::Server:
        return "server";
    case Family::Client:
        return "client";
    case Family::Programmable:
        return "programmable";
    case Family::Ftp:
        return "ftp";
    }
    return "";
}

const std::vector<int> &definedProductTypes() {
    // Built once in ascending order (0-27, 100-131, 200-231, 300, 400), which the binary search of
    // isDefinedProductType() requires. Adding a type out of order breaks lookups.
    static const std::vector<int> types = [] {
        std::vector<int> v;
        for (const auto &r : kBroker)
            v.push_back(r.type);
        for (int i = 0; i < int(kPairs.size()); ++i)
            v.push_back(100 + i);
        for (int i = 0; i < int(kPairs.size()); ++i)
            v.push_back(200 + i);
        v.push_back(300);
        v.push_back(400);
        return v;
    }();
    return types;
}

bool isDefinedProductType(int t) {
    const auto &v = definedProductTypes();
    return std::binary_search(v.begin(), v.end(), t);
}

std::optional<Profile> profileFor(int t) {
    auto family = familyOf(t);
    // The definedness test keeps t inside the tables before any indexing: 231 passes and uses row
    // 31 ("MQTT Broker / HTTP/REST Client", suffix G68), while 232 is rejected.
    if (!family || !isDefinedProductType(t))
        return std::nullopt;
    // Rows of the server and client tables are numbered from the family's first type.
    switch (*family) {
    case Family::Broker:
        // Broker types are their own row index, so type 27 reads kBroker[27].
        return make(t, *family, kBroker[t].suffix, kBroker[t].function);
    case Family::Server:
        // t % 100 maps both 101 and 201 to row 1.
        return make(t, *family, kPairs[t % 100].serverSuffix,
                    std::string(kPairs[t % 100].serverProtocol) + " / HTTP/REST Server");
    case Family::Client:
        return make(t, *family, kPairs[t % 100].clientSuffix,
                    std::string(kPairs[t % 100].clientProtocol) + " / HTTP/REST Client");
    case Family::Programmable:
        return make(t, *family, "H98", "Programmable unit");
    case Family::Ftp:
        return make(t, *family, "L31", "M-Bus Master / FTP Client");
    }
    // Reached only for a family value outside the enum.
    return std::nullopt;
}

// Captions of the step buttons; "Scan && Decode" keeps its ampersand doubled.
std::string_view buttonName(StepButton b) {
    switch (b) {
    case StepButton::NewConfiguration:
        return "New Configuration";
    case StepButton::OpenConfiguration:
        return "Open Configuration";
    case StepButton::SetCommunication:
        return "Set Communication";
    case StepButton::SetMqttBroker:
        return "Set MQTT Broker";
    case StepButton::MqttSetTopic:
        return "MQTT Set Topic";
    case StepButton::MqttSetBridges:
        return "MQTT Set Bridges";
    case StepButton::ProfinetXml:
        return "PROFINET XML";
    case StepButton::ProfinetAccess:
        return "PROFINET Access";
    case StepButton::ModbusSetAccess:
        return "Modbus Set Access";
    case StepButton::SetBacnetAccess:
        return "Set BACnet Access";
    case StepButton::BacnetEdeFile:
        return "BACnet EDE File";
    case StepButton::SetHttpRest:
        return "Set HTTP/REST";
    case StepButton::ReceiveFrames:
        return "Receive Frames";
    case StepButton::SendFrames:
        return "Send Frames";
    case StepButton::SetSdoServer:
        return "Set SDO Server";
    case StepButton::SetSdoClient:
        return "Set SDO Client";
    case StepButton::SetPdoAccess:
        return "Set PDO Access";
    case StepButton::EdsFile:
        return "EDS File";
    case StepButton::DaliAccess:
        return "DALI Access";
    case StepButton::DeviceNetNetwork:
        return "DeviceNet Network";
    case StepButton::DefineOffset:
        return "Define Offset";
    case StepButton::DmxDefaultValue:
        return "DMX Default Value";
    case StepButton::KnxAccess:
        return "KNX Access";
    case StepButton::ProfibusGsd:
        return "PROFIBUS GSD";
    case StepButton::SnmpManager:
        return "SNMP Manager";
    case StepButton::SetSnmpAccess:
        return "Set SNMP Access";
    case StepButton::SnmpMib:
        return "SNMP MIB";
    case StepButton::SetFtpClient:
        return "Set FTP Client";
    case StepButton::MBusAccess:
        return "M-Bus Access";
    case StepButton::ScanDecode:
        return "Scan && Decode";
    case StepButton::Update:
        return "Update";
    case StepButton::UserPassword:
        return "User / Password";
    }
    return "";
}

} // namespace velmoran::shell
