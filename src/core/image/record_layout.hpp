#pragma once
// Where each field of the parameter record sits: shared by the compile, which
// writes it, and the image reader, which reads it back.

#include <cstddef>
#include <cstdint>

namespace velmoran::image::record_layout {

// Field offsets of the record.
enum Offset : std::size_t {
    kSlaveId = 24,
    kTimeout = 32,
    kCyclic = 36,
    kFieldIp = 40,
    kFieldMask = 44,
    kFieldGateway = 48,
    kTcpPort = 54,
    kUdpPort = 56,
    kBacnetPort = 58,
    kBacnetName = 80,
    kSerialFlags = 97,
    kProfinetIn = 116,
    kProfinetOut = 120,
    kBank2Capacity4 = 196,
    kBank2Capacity9 = 248,
    kMstpMac = 256,
    kMstpMaxMaster = 257,
    kMstpMaxInfo = 258,
    kBacnetNetwork = 270,
    kMstpInstance = 300,
    kBacnetIpInstance = 308,
    kBaud = 400,
    kMeterBaud = 408,
    kMstpBaud = 412,
    kParity = 424,
    kMeterParity = 426,
    kMstpParity = 427,
    kStopBits = 430,
    kMeterFlag = 432,
    kDataBits = 436,
    kMeterDataBits = 438,
    kStationName = 1012,
    kConnectionFlags = 1256,
    kHostName = 1300,
    kSecondaryDns = 1340,
    kPrimaryDns = 1420,
    kBank2Capacity400 = 1548,
    kVersion = 1644,
    kMeterTimeout = 1768,
    kMeterFlag2 = 1774,
};

// Baud rates by the settings' list index.
inline constexpr std::uint32_t kModbusBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr std::uint32_t kMeterBauds[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
inline constexpr std::uint32_t kMstpBauds[] = {9600, 19200, 38400, 57600, 76800, 115200};

} // namespace velmoran::image::record_layout
