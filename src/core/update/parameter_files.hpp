#pragma once
// What the configurator hands to the external update program: the boot
// parameter file bin/Ethernet_Update.xml (firmware and banks for the device's
// boot loader) and the updater parameter file Ethernet_Update_Sitara.xml in
// the application folder (what to send to which endpoint of the device).

#include "core/settings/pargen.hpp"
#include "core/shell/profile.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::update {

/// Update options of the main window: 0 "Firmware + Configuration",
/// 1 "Firmware", 2 "Configuration".
inline constexpr int kOptionFirmwareAndConfiguration = 0;
inline constexpr int kOptionFirmware = 1;
inline constexpr int kOptionConfiguration = 2;

inline constexpr const char *kBootFileName = "Ethernet_Update.xml";
inline constexpr const char *kUpdaterFileName = "Ethernet_Update_Sitara.xml";

/// Product variant of the project (GetProductCode). Value type.
struct ProductVariant {
    int index = 0;            ///< position of the chosen code in the product-code list, 0 when unknown
    std::string serialSuffix; ///< "-2" / "-5" for the serial Modbus models, else empty
    bool vpn = false;         ///< the chosen code contains "-VPN"
};

/// Variant, serial suffix and VPN flag from the project's ParGen.xml; the
/// defaults when the file is missing or unreadable.
ProductVariant GetProductCode(const std::filesystem::path &parGenFile, int productType);
ProductVariant GetProductCode(const settings::ParGen &parGen, int productType);

/// name + "-G43", "-G43-E", "-G43-VPN" or "-G43-E-VPN" for variant 1 to 4.
std::string GetModelType(const std::string &name, int variantIndex);

/// The programmable unit's name + "-PNS" / "-MQB" by the project's protocol.
std::string GetNameModelType_H98(const std::string &name, const settings::ParGen &parGen);

/// HardwareName of the updater file: hardware code, serial or protocol
/// suffix, variant suffix.
std::string hardwareName(int productType, const ProductVariant &variant,
                         const std::filesystem::path &parGenFile);
std::string hardwareName(int productType, const ProductVariant &variant, const settings::ParGen &parGen);

/// BACnet variant of the types 8, 9, 105, 106: true (MS/TP) when ParGen.xml
/// exists and its Select_Product_Code does not contain "-IP-".
bool GetBacknetType(const std::filesystem::path &parGenFile, int productType);
bool GetBacknetType(const settings::ParGen &parGen);
/// The update dialog's BACnet variant: GetBacknetType for the types that have one, else false.
bool bacnetVariant(int productType, const settings::ParGen &parGen);

/// Firmware folder of the update program: the PROGRAMDATA value (nullopt or
/// shorter than 2 characters: empty) + separator + "Trevik/SitaraFW/".
std::string GetPathToTestExe(const std::optional<std::string> &programData);
/// The same from the process environment.
std::string GetPathToTestExe();

/// Everything one update's parameter files depend on.
struct UpdateRequest {
    int productType = 0;
    std::filesystem::path appFolder;     ///< Ethernet_Update_Sitara.xml goes here
    std::filesystem::path mastersFolder; ///< firmware images Sim48<code>.sim
    std::filesystem::path projectFolder;
    std::string deviceAddress; ///< the four address boxes joined with "."
    int optionIndex = kOptionFirmwareAndConfiguration;
    bool readBack = true;
    bool bacnetType = false;    ///< BACnetType of the update dialog
    std::string firmwareFolder; ///< PathFirmwareSitara (GetPathToTestExe)
    /// The project's settings when the caller has read them already (the
    /// compile just before an update); else they are read from the project.
    std::optional<settings::ParGen> parGen;
    /// Names of the image files the compile just wrote; only these are named
    /// and encoded (a file left in bin by an earlier compile of another model
    /// is never sent). nullopt: the model's usual set.
    std::optional<std::vector<std::string>> imageFiles;
};

/// The decisions derived from a request, shared by both writers. Value type.
struct UpdatePlan {
    UpdateRequest request;
    shell::Profile profile;
    std::string protocolName; ///< product type 300 only
    bool needKinetis = true;  ///< the field-side processor is updated: boot file and OperationsKinetis
    ProductVariant variant;
    std::string hardwareName;
    std::string protection;
    std::filesystem::path firmwareFile;
    std::filesystem::path bootFile;
    std::filesystem::path updaterFile;
};

/// Reads the project's settings once and decides; the plan's project folder
/// is absolute. Throws std::invalid_argument for a product type without a
/// profile.
UpdatePlan planUpdate(const UpdateRequest &request);

/// Writes bin/Ethernet_Update.xml atomically. Throws files::FileError.
void Compile_XML_Parameter_New_Boot(const UpdatePlan &plan);
/// Writes Ethernet_Update_Sitara.xml atomically. Throws files::FileError.
void Compile_XML_Ethernet_Update_Sitara(const UpdatePlan &plan);

/// Every file whose content or name the two files pass on: the firmware and
/// the banks of the boot file, the documents of the updater file.
std::vector<std::filesystem::path> filesSent(const UpdatePlan &plan);

/// Both files as the update dialog writes them (the boot file only when
/// needKinetis). Returns the plan; throws files::FileError, also for a
/// project bin folder that is a symbolic link (nothing is written then).
UpdatePlan writeUpdateFiles(const UpdateRequest &request);

/// Path of the external update program in the application folder:
/// "Ethernet_Update_Https.exe", or the same name without ".exe" where only
/// that exists.
std::filesystem::path updateProgramPath(const std::filesystem::path &appFolder);

} // namespace velmoran::update
