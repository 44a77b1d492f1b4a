/*
 * Fills the 2048-byte parameter record at the start of bank 1 from the settings' typed values,
 * little-endian, with bounds-checked byte access. fillRecord asks the shell capabilities which
 * parts the product type and protocol fill, and hands each part to a helper in the anonymous
 * namespace. The helpers share the record and, for the Modbus gateways, one serial-flags byte that
 * is written only after all parts ran. The record should come from reset() first, and
 * storeChecksum() belongs after fillRecord, since computeChecksum sums bytes 0..2043 as they stand
 * then.
 */
#include "core/image/record.hpp"
#include "core/image/record_layout.hpp"

#include "core/common/text.hpp"
#include "core/settings/product_codes.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/profile.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velmoran::image {

namespace {

using namespace record_layout;

// Maps a settings list index to its entry, or to other when out of range: kModbusBauds at index 3
// gives 9600, while index -1 or 8 gives other.
template <std::size_t N>
std::uint32_t fromList(const std::uint32_t (&list)[N], long long index, std::uint32_t other) {
    return index >= 0 && index < static_cast<long long>(N) ? list[index] : other;
}

/// A checked number in the width the record gives it. The check refuses
/// what does not fit before the compile runs; should one come through, the
/// compile stops rather than wrap it.
template <class T> T fit(const settings::ParGen &p, const std::string &name) {
    // Negative values are refused first, so the cast to unsigned long long in the bound check
    // cannot turn them large; for std::uint8_t, 255 passes and 256 throws.
    long long v = p.number(name);
    if (v < 0 || static_cast<unsigned long long>(v) > std::numeric_limits<T>::max())
        throw std::out_of_range(name + " \"" + p.text(name) +
                                "\" does not fit its place in the device record");
    return static_cast<T>(v);
}

// Reads the four elements prefix+"1" to prefix+"4" (for example "PROFINET_IP1".."PROFINET_IP4"),
// each checked to fit one byte.
std::array<std::uint8_t, 4> octets(const settings::ParGen &p, const std::string &prefix) {
    std::array<std::uint8_t, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[std::size_t(i)] = fit<std::uint8_t>(p, prefix + char('1' + i));
    return out;
}

// Prefix of the elements holding the field-side address; empty for none.
std::string fieldAddressPrefix(int type, std::string_view protocol, bool bacnetIp) {
    using shell::RecordPart;
    // The first matching part wins; only the PROFINET test depends on the protocol, and the BACnet
    // prefix is used only for BACnet/IP codes.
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

void fillFieldAddress(ParameterRecord &r, const settings::ParGen &p, int type, std::string_view protocol,
                      bool bacnetIp) {
    // Returns before the prefix lookup, so no address elements are read for these types.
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
    r.putBytes(kFieldIp, octets(p, prefix + "IP"));
    r.putBytes(kFieldMask, octets(p, prefix + "SM"));
    // Without a gateway the field is all 255, the same value reset() puts at 48.
    if (p.flag(prefix + "EN_GAT"))
        r.putBytes(kFieldGateway, octets(p, prefix + "GAT"));
    else
        r.putBytes(kFieldGateway, {255, 255, 255, 255});
}

// Serial line of the Modbus master and slave gateways.
void fillModbusSerial(ParameterRecord &r, const settings::ParGen &p, const std::string &prefix,
                      std::uint8_t &flags) {
    // flags is shared by the master and slave parts and written to kSerialFlags by fillRecord; bit
    // 0x01 marks a nonzero serial choice.
    if (p.choiceIndex(prefix + "SERIAL") != 0)
        flags |= 0x01;
    r.put32(kBaud, fromList(kModbusBauds, p.choiceIndex(prefix + "BAUDRATE"), 9600));
    r.put8(kParity, fit<std::uint8_t>(p, prefix + "PARITY"));
    // Stop-bit index 1 is stored as 2, and any other index as 0.
    r.put8(kStopBits, p.choiceIndex(prefix + "STOPBITS") == 1 ? 2 : 0);
    r.put8(kDataBits, 8);
}

void fillBacnet(ParameterRecord &r, const settings::ParGen &p, bool ip) {
    r.put32(kBank2Capacity9, ParameterRecord::kBank2Capacity);
    // The name element depends on IP versus MS/TP; at most 15 characters in 16 bytes, so at least
    // one zero byte follows.
    r.putText(kBacnetName, 16, p.text(ip ? "BACnet_NAME_STA" : "BACnet_Ser_NAME_STA"), 15);
    if (ip) {
        r.put16(kBacnetPort, fit<std::uint16_t>(p, "BACnet_PORT"));
        r.put32(kBacnetIpInstance, fit<std::uint32_t>(p, "BACnet_DEV_IDE"));
        return;
    }
    r.put8(kMstpMac, fit<std::uint8_t>(p, "BACnet_Ser_ID"));
    r.put8(kMstpMaxMaster, fit<std::uint8_t>(p, "BACnet_Ser_Max_Master"));
    r.put8(kMstpMaxInfo, fit<std::uint8_t>(p, "BACnet_Ser_Max_Info_Frames"));
    r.put16(kBacnetNetwork, fit<std::uint16_t>(p, "BACnet_Ser_Network"));
    r.put32(kMstpInstance, fit<std::uint32_t>(p, "BACnet_Ser_DEV_IDE"));
    std::uint32_t baud = fromList(kMstpBauds, p.choiceIndex("BACnet_Ser_Baudrate"), 9600);
    r.put32(kMstpBaud, baud);
    // The MS/TP baud also goes to the shared serial baud at 400.
    r.put32(kBaud, baud);
    // The parity index goes to 427 and, with index 1 stored as 2, to the serial parity at 424.
    auto parity = fit<std::uint8_t>(p, "BACnet_Ser_Parity");
    r.put8(kMstpParity, parity);
    r.put8(kParity, parity == 1 ? 2 : parity);
}

void fillMeter(ParameterRecord &r, const settings::ParGen &p) {
    // An out-of-range index falls back to 2400.
    r.put32(kMeterBaud, fromList(kMeterBauds, p.choiceIndex("Meter_Baud"), 2400));
    r.put8(kMeterParity, fit<std::uint8_t>(p, "Meter_Par"));
    r.put8(kMeterFlag, 1);
    r.put8(kMeterDataBits, 8);
    r.put32(kBank2Capacity400, ParameterRecord::kBank2Capacity);
    r.put32(kMeterTimeout, fit<std::uint32_t>(p, "Meter_Extention_TimeOut"));
    r.put8(kMeterFlag2, 1);
}

void fillEthernetConnection(ParameterRecord &r, const settings::ParGen &p, int type) {
    // Bit 0x01 is cable DHCP; bit 0x02 (WiFi DHCP) is set only when the type fills that flag.
    std::uint16_t flags = 0;
    if (p.flag("Eth_Conn_DHCP_Cable"))
        flags |= 0x01;
    if (shell::capabilitiesOf(type).fills(shell::RecordPart::WifiDhcpFlag) && p.flag("Eth_Conn_DHCP_WiFi"))
        flags |= 0x02;
    r.put16(kConnectionFlags, flags);
    r.putText(kHostName, 32, p.text("Eth_Conn_Device_Name"), 31);
    // Without DNS enabled both DNS fields keep what reset() left (zero).
    if (p.flag("Eth_Conn_Enable_DNS")) {
        r.putBytes(kSecondaryDns, octets(p, "Eth_Conn_Secondary_DNS"));
        r.putBytes(kPrimaryDns, octets(p, "Eth_Conn_Primary_DNS"));
    }
}

} // namespace

// Bytes 436..443 all become 8, which covers kDataBits and kMeterDataBits; the checksum is not
// stored here.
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

// Low byte first: put16(52, 10000) writes 0x10 then 0x27.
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

// With width 16 and maxChars 15, a 20-character name gives 15 bytes then a zero; every byte up to
// width is rewritten, so no longer earlier text remains.
void ParameterRecord::putText(std::size_t offset, std::size_t width, std::string_view utf8,
                              std::size_t maxChars) {
    std::string low = text::lowBytes(utf8);
    std::size_t n = std::min({low.size(), maxChars, width});
    for (std::size_t i = 0; i < width; ++i)
        m_bytes.at(offset + i) = i < n ? static_cast<std::uint8_t>(low[i]) : 0;
}

// Builds the value from byte 3 down to byte 0, the inverse of put32.
std::uint32_t ParameterRecord::get32(std::size_t offset) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_bytes.at(offset + i);
    return v;
}

// The sum wraps modulo 2^32 in std::uint32_t.
std::uint32_t ParameterRecord::computeChecksum() const {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kChecksumOffset; ++i)
        sum += m_bytes[i];
    return sum;
}

void fillRecord(ParameterRecord &r, const settings::ParGen &p, int type) {
    // Settings not read from a file leave even the version untouched.
    if (!p.fromFile())
        return;
    auto profile = shell::profileFor(type);
    // Up to 8 characters in 8 bytes, so a full-length version has no terminating zero; without a
    // profile the field is zero-filled.
    r.putText(kVersion, 8, profile ? profile->softwareVersion : std::string(), 8);

    // The product code as the editor and the check read it (its list entry).
    bool bacnetIp = settings::isBacnetIpCode(p.text("Select_Product_Code"));
    std::string protocol = p.protocol();
    using shell::RecordPart;
    auto fills = [&](RecordPart part) { return shell::fillsRecord(type, part, protocol); };

    fillFieldAddress(r, p, type, protocol, bacnetIp);

    // Collects bits from the serial and TCP slave parts; written once below, so 0 when no part
    // sets one.
    std::uint8_t serialFlags = 0;
    if (fills(RecordPart::ModbusSerialMaster)) {
        fillModbusSerial(r, p, "ModbusM_", serialFlags);
        r.put32(kTimeout, fit<std::uint32_t>(p, "ModbusM_TIMEOUT"));
        r.put32(kCyclic, fit<std::uint32_t>(p, "ModbusM_CYCLIC"));
    }
    if (fills(RecordPart::ModbusSerialSlave)) {
        fillModbusSerial(r, p, "MODBUS_SLAVE_", serialFlags);
        r.put32(kSlaveId, fit<std::uint32_t>(p, "MODBUS_SLAVE_IDDEVICE"));
        if (p.flag("MODBUS_SLAVE_READ_INPUT_REGISTER"))
            serialFlags |= 0x40;
    }
    // Shares the timeout and cyclic offsets with the serial master; if both parts apply, these
    // values win.
    if (fills(RecordPart::ModbusTcpMaster)) {
        r.put32(kTimeout, fit<std::uint32_t>(p, "Modbus_TCP_Master_TimeOut"));
        r.put32(kCyclic, fit<std::uint32_t>(p, "Modbus_TCP_Master_Cyclic"));
    }
    if (fills(RecordPart::ModbusTcpSlave)) {
        auto port = fit<std::uint16_t>(p, "Modbus_TCP_Slave_Port");
        r.put16(kTcpPort, port);
        r.put16(kUdpPort, port);
        if (p.flag("Modbus_TCP_Slave_Read_Input_Register"))
            serialFlags |= 0x40;
    }
    // Runs after the TCP slave part, so if both apply the ports become 10001.
    if (fills(RecordPart::EthernetPorts)) {
        // The settings have no port fields for these: the device's own ports.
        r.put16(kTcpPort, 10001);
        r.put16(kUdpPort, 10001);
    }
    r.put8(kSerialFlags, serialFlags);
    if (fills(RecordPart::Bank2Capacity))
        r.put32(kBank2Capacity4, ParameterRecord::kBank2Capacity);
    if (fills(RecordPart::Bacnet))
        fillBacnet(r, p, bacnetIp);
    if (fills(RecordPart::Meter))
        fillMeter(r, p);
    if (fills(RecordPart::Profinet)) {
        r.put32(kProfinetIn, fit<std::uint32_t>(p, "PROFINET_NB_IN"));
        r.put32(kProfinetOut, fit<std::uint32_t>(p, "PROFINET_NB_OUT"));
        r.putText(kStationName, 32, p.text("PROFINET_NAME_STA"), 31);
    }
    if (fills(RecordPart::EthernetConnection))
        fillEthernetConnection(r, p, type);
}

} // namespace velmoran::image
