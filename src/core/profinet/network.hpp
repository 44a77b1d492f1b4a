#pragma once
// The PROFINET controller's network: at most ten devices, each built from a
// GSDML file kept in the project's GSDML folder, and the project file
// PROFINET_Master_Network.xml that stores them with the user's choices.
//
// Loading matches saved slots, subslots and parameter groups to the device's
// description by position and ignores a level whose count no longer fits.
// A file without its root or Network element, a missing attribute or a
// non-number where a number is read throws files::FileError naming the device
// and the attribute (the project's damaged-file rule). A device whose GSDML is
// missing or does not decode is left out and named in `dropped`.

#include "core/common/message.hpp"
#include "core/profinet/device.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmoran::profinet {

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

    /// The first problem `velmoran-cli check` reports: a dropped device, then
    /// each device's name of station, IP address, update and answer time.
    CheckResult validate() const;
};

/// "Device N (name): reason" for the editor's message about dropped devices.
std::string describeDropped(const DroppedDevice &d);

/// Reads the network file; the devices' GSDML files are looked up in
/// gsdmlFolder. A missing file gives an empty network. Throws files::FileError.
PROFINET_Network loadNetwork(const std::filesystem::path &file, const std::filesystem::path &gsdmlFolder);
/// The file's bytes for a network (version: the build's software version).
std::string networkXml(const PROFINET_Network &network, std::string_view version);
/// Writes the file atomically. Throws files::FileError.
void saveNetwork(const PROFINET_Network &network, const std::filesystem::path &file,
                 std::string_view version);

/// Decodes fileName of gsdmlFolder; null (and reason set) when it is missing,
/// not a plain file name, or does not decode.
std::shared_ptr<TGSDML> decodeProjectGsdml(const std::filesystem::path &gsdmlFolder,
                                           const std::string &fileName, std::string &reason);

/// A new device from a catalog selection over a decoded file: name of
/// station from the access point, templates and slots built, timing at its
/// defaults (update time 0, answer 0, send clock 32, ratio 2).
std::unique_ptr<TPROFINET_Device> newDevice(std::shared_ptr<TGSDML> gsdml, std::string deviceNameID,
                                            std::string deviceName, std::string categoryRef);

/// Copies the catalog's file into the project's GSDML folder (replacing a
/// file of that name) and decodes the copy. Null with reason on failure.
std::shared_ptr<TGSDML> copyIntoProject(const std::filesystem::path &source,
                                        const std::filesystem::path &gsdmlFolder, std::string &reason);

} // namespace velmoran::profinet
