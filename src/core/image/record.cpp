#include "core/image/record.hpp"
#include "core/image/record_layout.hpp"

#include "core/common/text.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/profile.hpp"

#include <algorithm>

namespace velmoran::image {

namespace {

using namespace record_layout;

template <std::size_t N>
std::uint32_t fromList(const std::uint32_t (&list)[N], long long index, std::uint32_t other) {
    return index >= 0 && index < static_cast<long long>(N) ? list[index] : other;
}

std::array<std::uint8_t, 4> octets(const settings::ParGenTexts &p, const std::string &name,
                                   std::array<std::uint8_t, 4> def) {
    std::array<std::uint8_t, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(p.number(name + char('1' + i), def[i]));
    return out;
}

// Prefix of the elements holding the field-side address; empty for none.
std::string fieldAddressPrefix(int type, std::string_view protocol, bool bacnetIp) {
    using shell::RecordPart;
    if (shell::fillsRecord(type, RecordPart::ProfinetAddress, protocol))
        return "PROFINET_";
    const shell::Capabilities &caps = shell::capabilitiesOf(type);
    if (caps.fills(RecordPart::ModbusTcpMasterAddress))
        return "Modbus_TCP_Master_";
    if (caps.fills(RecordPart::ModbusTcpSlaveAddress))
        return "Modbus_TCP_Slave_";
    if (caps.fills(RecordPart::BacnetAddress) && bacnetIp)
        return "BACnet_";
    if (caps.fills(RecordPart::EthernetAddress))
        return "Ethernet_";
    return {};
}

void fillFieldAddress(ParameterRecord &r, const settings::ParGenTexts &p, int type, std::string_view protocol,
                      bool bacnetIp) {
    if (shell::capabilitiesOf(type).fills(shell::RecordPart::LinkLocalField)) {
        // The serial gateways talk to their field side over a fixed link-local address.
        r.putBytes(kFieldIp, {169, 254, 0, 2});
        r.putBytes(kFieldMask, {255, 255, 255, 0});
        r.putBytes(kFieldGateway, {255, 255, 255, 255});
        return;
    }
    std::string prefix = fieldAddressPrefix(type, protocol, bacnetIp);
    if (prefix.empty())
        return;
    std::array<std::uint8_t, 4> ipDefault = prefix == "Ethernet_"
                                                ? std::array<std::uint8_t, 4>{192, 168, 0, 10}
                                                : std::array<std::uint8_t, 4>{192, 168, 0, 5};
    r.putBytes(kFieldIp, octets(p, prefix + "IP", ipDefault));
    r.putBytes(kFieldMask, octets(p, prefix + "SM", {255, 255, 255, 0}));
    if (p.flag(prefix + "EN_GAT"))
        r.putBytes(kFieldGateway, octets(p, prefix + "GAT", {192, 168, 0, 1}));
    else
        r.putBytes(kFieldGateway, {255, 255, 255, 255});
}

// Serial line of the Modbus master and slave gateways.
void fillModbusSerial(ParameterRecord &r, const settings::ParGenTexts &p, const std::string &prefix,
                      std::uint8_t &flags) {
    if (p.text(prefix + "SERIAL", "0") != "0")
        flags |= 0x01;
    r.put32(kBaud, fromList(kModbusBauds, p.number(prefix + "BAUDRATE", 7), 9600));
    r.put8(kParity, static_cast<std::uint8_t>(p.number(prefix + "PARITY", 0)));
    r.put8(kStopBits, p.number(prefix + "STOPBITS", 0) == 1 ? 2 : 0);
    r.put8(kDataBits, 8);
}

void fillBacnet(ParameterRecord &r, const settings::ParGenTexts &p, bool ip) {
    r.put32(kBank2Capacity9, ParameterRecord::kBank2Capacity);
    r.putText(kBacnetName, 16, p.text(ip ? "BACnet_NAME_STA" : "BACnet_Ser_NAME_STA", "devicename1"), 15);
    if (ip) {
        r.put16(kBacnetPort, static_cast<std::uint16_t>(p.number("BACnet_PORT", 47808)));
        r.put32(kBacnetIpInstance, static_cast<std::uint32_t>(p.number("BACnet_DEV_IDE", 1)));
        return;
    }
    r.put8(kMstpMac, static_cast<std::uint8_t>(p.number("BACnet_Ser_ID", 0)));
    r.put8(kMstpMaxMaster, static_cast<std::uint8_t>(p.number("BACnet_Ser_Max_Master", 1)));
    r.put8(kMstpMaxInfo, static_cast<std::uint8_t>(p.number("BACnet_Ser_Max_Info_Frames", 1)));
    r.put16(kBacnetNetwork, static_cast<std::uint16_t>(p.number("BACnet_Ser_Network", 1)));
    r.put32(kMstpInstance, static_cast<std::uint32_t>(p.number("BACnet_Ser_DEV_IDE", 1)));
    std::uint32_t baud = fromList(kMstpBauds, p.number("BACnet_Ser_Baudrate", 3), 9600);
    r.put32(kMstpBaud, baud);
    r.put32(kBaud, baud);
    // The parity index goes to 427 and, with index 1 stored as 2, to the serial parity at 424.
    auto parity = static_cast<std::uint8_t>(p.number("BACnet_Ser_Parity", 0));
    r.put8(kMstpParity, parity);
    r.put8(kParity, parity == 1 ? 2 : parity);
}

void fillMeter(ParameterRecord &r, const settings::ParGenTexts &p) {
    r.put32(kMeterBaud,
            fromList(kMeterBauds, p.number("Meter_Baud", text::toInt64Def(p.editorDefault("Meter_Baud"), 0)),
                     2400));
    r.put8(kMeterParity, static_cast<std::uint8_t>(p.number("Meter_Par", 2)));
    r.put8(kMeterFlag, 1);
    r.put8(kMeterDataBits, 8);
    r.put32(kBank2Capacity400, ParameterRecord::kBank2Capacity);
    r.put32(kMeterTimeout, static_cast<std::uint32_t>(p.number("Meter_Extention_TimeOut", 0)));
    r.put8(kMeterFlag2, 1);
}

void fillEthernetConnection(ParameterRecord &r, const settings::ParGenTexts &p, int type) {
    std::uint16_t flags = 0;
    if (p.flag("Eth_Conn_DHCP_Cable"))
        flags |= 0x01;
    if (shell::capabilitiesOf(type).fills(shell::RecordPart::WifiDhcpFlag) && p.flag("Eth_Conn_DHCP_WiFi"))
        flags |= 0x02;
    r.put16(kConnectionFlags, flags);
    r.putText(kHostName, 32, p.text("Eth_Conn_Device_Name"), 31);
    if (p.flag("Eth_Conn_Enable_DNS")) {
        r.putBytes(kSecondaryDns, octets(p, "Eth_Conn_Secondary_DNS", {8, 8, 4, 4}));
        r.putBytes(kPrimaryDns, octets(p, "Eth_Conn_Primary_DNS", {8, 8, 8, 8}));
    }
}

} // namespace

void ParameterRecord::reset() {
    m_bytes.fill(0);
    put32(0, 250000);
    put32(4, 250000);
    put32(12, 9600);
    putBytes(44, {255, 255, 255, 0});
    putBytes(48, {255, 255, 255, 255});
    put16(52, 10000);
    put16(54, 10001);
    put16(56, 10001);
    for (std::size_t i = 436; i <= 443; ++i)
        m_bytes[i] = 8;
}

void ParameterRecord::put16(std::size_t offset, std::uint16_t v) {
    m_bytes.at(offset) = static_cast<std::uint8_t>(v);
    m_bytes.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

void ParameterRecord::put32(std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m_bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void ParameterRecord::putBytes(std::size_t offset, std::array<std::uint8_t, 4> v) {
    for (int i = 0; i < 4; ++i)
        m_bytes.at(offset + i) = v[i];
}

void ParameterRecord::putText(std::size_t offset, std::size_t width, std::string_view utf8,
                              std::size_t maxChars) {
    std::string low = text::lowBytes(utf8);
    std::size_t n = std::min({low.size(), maxChars, width});
    for (std::size_t i = 0; i < width; ++i)
        m_bytes.at(offset + i) = i < n ? static_cast<std::uint8_t>(low[i]) : 0;
}

std::uint32_t ParameterRecord::get32(std::size_t offset) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_bytes.at(offset + i);
    return v;
}

std::uint32_t ParameterRecord::computeChecksum() const {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kChecksumOffset; ++i)
        sum += m_bytes[i];
    return sum;
}

ProductOptions compilerProductOptions(std::string_view productCode) {
    ProductOptions o;
    std::string rest = text::upper(text::trim(productCode));
    auto dropThroughDash = [&] {
        size_t dash = rest.find('-');
        rest = dash == std::string::npos ? std::string() : text::trim(rest.substr(dash + 1));
    };
    if (rest.find('-') == std::string::npos)
        return o;
    dropThroughDash();
    if (!text::startsWith(rest, "G43"))
        return o;
    o.g43 = true;
    dropThroughDash();
    if (text::startsWith(rest, "E")) {
        o.e = true;
        dropThroughDash();
    }
    o.vpn = text::startsWith(rest, "VPN");
    return o;
}

void fillRecord(ParameterRecord &r, const settings::ParGenTexts &p, int type) {
    if (!p.exists)
        return;
    auto profile = shell::profileFor(type);
    r.putText(kVersion, 8, profile ? profile->softwareVersion : std::string(), 8);

    std::string code = text::upper(p.text("Select_Product_Code"));
    bool bacnetIp = code.find("-IP-") != std::string::npos;
    std::string protocol = p.text("Select_Protocol_Name");
    using shell::RecordPart;
    auto fills = [&](RecordPart part) { return shell::fillsRecord(type, part, protocol); };

    fillFieldAddress(r, p, type, protocol, bacnetIp);

    std::uint8_t serialFlags = 0;
    if (fills(RecordPart::ModbusSerialMaster)) {
        fillModbusSerial(r, p, "ModbusM_", serialFlags);
        r.put32(kTimeout, static_cast<std::uint32_t>(p.number("ModbusM_TIMEOUT", 1000)));
        r.put32(kCyclic, static_cast<std::uint32_t>(p.number("ModbusM_CYCLIC", 100)));
    }
    if (fills(RecordPart::ModbusSerialSlave)) {
        fillModbusSerial(r, p, "MODBUS_SLAVE_", serialFlags);
        r.put32(kSlaveId, static_cast<std::uint32_t>(p.number("MODBUS_SLAVE_IDDEVICE", 10)));
        if (p.editorFlag("MODBUS_SLAVE_READ_INPUT_REGISTER"))
            serialFlags |= 0x40;
    }
    if (fills(RecordPart::ModbusTcpMaster)) {
        r.put32(kTimeout, static_cast<std::uint32_t>(p.number("Modbus_TCP_Master_TimeOut", 1000)));
        r.put32(kCyclic, static_cast<std::uint32_t>(p.number("Modbus_TCP_Master_Cyclic", 100)));
    }
    if (fills(RecordPart::ModbusTcpSlave)) {
        auto port = static_cast<std::uint16_t>(p.number("Modbus_TCP_Slave_Port", 502));
        r.put16(kTcpPort, port);
        r.put16(kUdpPort, port);
        if (p.flag("Modbus_TCP_Slave_Read_Input_Register"))
            serialFlags |= 0x40;
    }
    if (fills(RecordPart::EthernetPorts)) {
        r.put16(kTcpPort, static_cast<std::uint16_t>(p.number("Ethernet_TCP_Port", 10001)));
        r.put16(kUdpPort, static_cast<std::uint16_t>(p.number("Ethernet_UDP_Port", 10001)));
    }
    r.put8(kSerialFlags, serialFlags);
    if (fills(RecordPart::Bank2Capacity))
        r.put32(kBank2Capacity4, ParameterRecord::kBank2Capacity);
    if (fills(RecordPart::Bacnet))
        fillBacnet(r, p, bacnetIp);
    if (fills(RecordPart::Meter))
        fillMeter(r, p);
    if (fills(RecordPart::Profinet)) {
        r.put32(kProfinetIn, static_cast<std::uint32_t>(p.number("PROFINET_NB_IN", 1438)));
        r.put32(kProfinetOut, static_cast<std::uint32_t>(p.number("PROFINET_NB_OUT", 1438)));
        r.putText(kStationName, 32, p.text("PROFINET_NAME_STA", "devicename1"), 31);
    }
    if (fills(RecordPart::EthernetConnection))
        fillEthernetConnection(r, p, type);
}

} // namespace velmoran::image
