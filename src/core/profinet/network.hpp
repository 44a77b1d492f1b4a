#pragma once
// The PROFINET controller's network: at most ten devices, each built from a
// GSDML file kept in the project's GSDML folder, and the project file
// PROFINET_Master_Network.xml that stores them with the user's choices.
//
// Loading matches saved slots and subslots to the device's description by
// their numbers, and parameters by record index, byte and bit offset and
// name; what no longer fits is left at the defaults and named in `notApplied`.
// A saved send clock and reduction ratio are kept as saved; `check` refuses
// a pair the device does not list.
// A file without its root or Network element, a missing attribute or a
// non-number where a number is read throws files::FileError naming the device
// and the attribute (the project's damaged-file rule). A device whose GSDML is
// missing or does not decode is left out and named in `dropped`.

#include "core/common/message.hpp"
#include "core/profinet/device.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmoran::profinet {

/// Largest network file the loader reads.
inline constexpr std::uintmax_t kMaxNetworkFileBytes = std::uintmax_t(64) << 20;
/// Devices a network holds at most.
inline constexpr std::size_t kMaxNetworkDevices = 10;
/// The project's folder of the devices' GSDML files.
inline constexpr const char *kProjectGsdmlFolder = "GSDML";

/// A saved device that was left out on loading, and why.
struct DroppedDevice {
    int position = 0; ///< 0-based position in the file
    std::string name; ///< DeviceName as saved
    std::string nameOfStation;
    std::string gsdmlFile;
    std::string reason;
};

/// The network of one project. Owns its devices; one thread at a time.
struct PROFINET_Network {
    std::vector<std::unique_ptr<TPROFINET_Device>> devices;
    std::vector<DroppedDevice> dropped; ///< left out by the last load
    /// Saved choices the devices' descriptions no longer take, in words
    /// ("Device #0 (\"name\"): slot 3: ..."); left out by the last load.
    std::vector<std::string> notApplied;
    /// The folder the devices' GSDML files are read from (set by loadNetwork).
    std::filesystem::path gsdmlFolder;

    /// The first problem `velmoran-cli check` reports: a dropped device, a
    /// saved choice not applied, then each device's name of station, IP
    /// address, update and answer time and parameter values, then two
    /// devices sharing an IP address or name of station.
    CheckResult validate() const;
    /// What `check` tells without refusing: the first chosen PROFIsafe
    /// submodule and what this controller does with it, named by device,
    /// slot and subslot.
    CheckResult warning() const;
};

/// Why a network of that many bytes is not written: the loader would refuse it.
std::string networkTooLarge(std::size_t bytes, std::uintmax_t maxBytes);

/// Another device of the network with that IP address or name of station
/// (an empty argument is not compared), in words; empty when none.
std::string sameAddressOrName(const PROFINET_Network &network, const TPROFINET_Device &device,
                              std::string_view ip, std::string_view nameOfStation);

/// Makes a device's name of station one that no other device of the network
/// has, by a number added at its end ("io-2", "io-3", ...).
void makeNameOfStationUnique(const PROFINET_Network &network, TPROFINET_Device &device);

/// "Device N (name): reason" for the editor's message about dropped devices.
std::string describeDropped(const DroppedDevice &d);

/// Reads the network file; the devices' GSDML files are looked up in
/// gsdmlFolder. A missing file gives an empty network. Throws files::FileError.
PROFINET_Network loadNetwork(const std::filesystem::path &file, const std::filesystem::path &gsdmlFolder);
/// A copy of the network: its devices as the file would hold them (sharing
/// their decoded descriptions), its dropped devices and unapplied choices.
PROFINET_Network copyNetwork(const PROFINET_Network &network);
/// The file's bytes for a network (version: the build's software version).
std::string networkXml(const PROFINET_Network &network, std::string_view version);
/// Writes the file atomically. Throws files::FileError.
/// A network larger than maxBytes (what the loader takes) is not written:
/// FileError, and the old file stays.
void saveNetwork(const PROFINET_Network &network, const std::filesystem::path &file, std::string_view version,
                 std::uintmax_t maxBytes = kMaxNetworkFileBytes);

/// Decodes fileName of gsdmlFolder; null (and reason set) when it is missing,
/// not a plain file name, or does not decode.
std::shared_ptr<TGSDML> decodeProjectGsdml(const std::filesystem::path &gsdmlFolder,
                                           const std::string &fileName, std::string &reason);

/// A new device over a decoded file: the access point with ID accessPointID
/// (empty: the first one with that name and category), its default name of
/// station, templates and slots built, the first usable update time and every
/// parameter at its default.
std::unique_ptr<TPROFINET_Device> newDevice(std::shared_ptr<TGSDML> gsdml, std::string accessPointID,
                                            std::string deviceNameID, std::string deviceName,
                                            std::string categoryRef);
/// A new device of one access point of the file, named as the catalog names it.
std::unique_ptr<TPROFINET_Device> newDevice(std::shared_ptr<TGSDML> gsdml, const TDeviceAccessPointItem &dap);

/// Copies the catalog's file into the project's GSDML folder (replacing a
/// file of that name) and decodes the copy. Null with reason on failure.
std::shared_ptr<TGSDML> copyIntoProject(const std::filesystem::path &source,
                                        const std::filesystem::path &gsdmlFolder, std::string &reason);

} // namespace velmoran::profinet
