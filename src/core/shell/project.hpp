#pragma once
// Projects: the application folders, the project folder with its fixed file
// set, creating and listing projects, and the two small readers other
// subsystems use to look into a project's communication settings.

#include "core/common/message.hpp"
#include "core/shell/capabilities.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::shell {

/// Folders of the application folder (see app_folder.hpp). Value type.
struct AppFolders {
    std::filesystem::path app;
    std::filesystem::path masters;
    std::filesystem::path projects;
    std::filesystem::path language;
    std::filesystem::path catalog; ///< product type 27 only, else empty
    std::filesystem::path keys;    ///< product type 300 only, else empty
    /// Language files shipped with an installed copy; empty when there are none.
    std::filesystem::path shippedLanguage;

    /// shippedData is share/velmoran of an installed copy (may be empty).
    static AppFolders forApp(const std::filesystem::path &appDir, int productType,
                             const std::filesystem::path &shippedData = {});
    /// Where language files and flags are looked up: the user's language
    /// folder first, so its files win over shipped ones of the same name.
    std::vector<std::filesystem::path> languageFolders() const;
    /// Creates the folders that do not exist; failures are ignored (later file
    /// operations in them report their own errors).
    void create() const;
};

/// The twelve files of a project, recomputed whenever the folder changes.
struct ProjectFiles {
    std::filesystem::path parGen;
    std::filesystem::path mqttBroker;
    std::filesystem::path mqttSetTopic;
    std::filesystem::path mqttBridges;
    std::filesystem::path profinetMasterNetwork;
    std::filesystem::path modbusTcpMasterAccess;
    std::filesystem::path httpRestServer;
    std::filesystem::path bacnetSlave;
    std::filesystem::path httpRestClient;
    std::filesystem::path mBus;
    std::filesystem::path ftpClient;
    std::filesystem::path modbusMasterAccess;

    /// File names from the document registry (core/project/documents).
    static ProjectFiles in(const std::filesystem::path &projectFolder);
    /// Path of any document of the project.
    static std::filesystem::path of(const std::filesystem::path &projectFolder, Document document);
};

/// Sub-folders of the project folder.
inline constexpr const char *kBinFolder = "bin";
inline constexpr const char *kCertificatesFolder = "Certificates";
inline constexpr const char *kGsdmlFolder = "GSDML";
/// The project's own small files: which model it belongs to, and the lock its writers take.
inline constexpr const char *kModelRecordFile = "Velmoran_Project.xml";
inline constexpr const char *kLockFile = "Velmoran_Project.lock";

/// True when path (its links resolved) is a file the project keeps: one of the
/// file set, its ".damaged" copy, the model record or the lock file, or lies in
/// bin. An export there would destroy the project's own data.
bool ownedByProject(const std::filesystem::path &projectFolder, const std::filesystem::path &path);

/// Creates projects/name and its bin folder. Returns the message to show when
/// the name is refused: 107 empty, 105 not a single folder name or not
/// creatable, 106 an entry of that name exists (letter case ignored).
CheckResult createProject(const std::filesystem::path &projectsFolder, const std::string &name);

/// Names of the sub-folders of the projects folder, in enumeration order.
std::vector<std::string> listProjects(const std::filesystem::path &projectsFolder);

/// Entry of names equal to current ignoring ASCII case; else 0 (first entry);
/// -1 for an empty list.
int preselectProject(const std::vector<std::string> &names, const std::string &current);

/// The programmable unit's protocol as the settings editor reads it (its list
/// entry); empty for other product types. A missing or damaged file gives
/// the protocol of a new project.
std::string readProtocolName(const std::filesystem::path &parGenFile, int productType);
/// Select_Product_Code as the settings editor reads it (its list entry, or
/// the text as written when it names none); nullopt when the file or the
/// element is missing or the file is damaged.
std::optional<std::string> readProductCode(const std::filesystem::path &parGenFile, int productType);

} // namespace velmoran::shell
