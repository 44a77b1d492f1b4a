/*
 * Builds the application's folder set and a project's fixed file paths, and creates, lists,
 * preselects and guards projects on disk. AppFolders::forApp derives every folder from the
 * application folder and the product type's capabilities, and create() then makes them.
 * ProjectFiles takes its file names from the document registry. ownedByProject accepts the same
 * twelve documents plus the model record, the lock file and anything in bin. The two readers at
 * the end both go through the settings module's lenient reader.
 */
#include "core/shell/project.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/project/documents.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/capabilities.hpp"

#include <algorithm>

namespace velmoran::shell {

namespace fs = std::filesystem;

// The catalog and key folders stay empty paths unless the product type's capabilities ask for
// them; create() skips empty paths, and languageFolders() only adds shippedLanguage when it is
// set.
AppFolders AppFolders::forApp(const fs::path &appDir, int productType, const fs::path &shippedData) {
    AppFolders f;
    f.app = appDir;
    f.masters = appDir / "MASTER";
    f.projects = appDir / "PROJECTS";
    f.language = appDir / "LANGUAGE";
    const Capabilities &caps = capabilitiesOf(productType);
    if (caps.catalogFolder)
        f.catalog = appDir / "PROFINET_Catalog";
    if (caps.keyFolder)
        f.keys = appDir / "SSH_Keygen";
    if (!shippedData.empty())
        f.shippedLanguage = shippedData / "LANGUAGE";
    return f;
}

std::vector<fs::path> AppFolders::languageFolders() const {
    std::vector<fs::path> folders{language};
    // The shipped folder is added second, and only when it differs from the user's, so the same
    // folder is never searched twice.
    if (!shippedLanguage.empty() && shippedLanguage != language)
        folders.push_back(shippedLanguage);
    return folders;
}

void AppFolders::create() const {
    // app and shippedLanguage are not in this list. An empty catalog or keys path is skipped, and
    // each error code is dropped, so one failing folder does not stop the others.
    for (const auto *p : {&masters, &projects, &language, &catalog, &keys}) {
        std::error_code ec;
        if (!p->empty())
            fs::create_directories(*p, ec);
    }
}

ProjectFiles ProjectFiles::in(const fs::path &d) {
    ProjectFiles f;
    // Each path is the project folder joined with the registry's file name. The twelve documents
    // set here are the same ones ownedByProject accepts.
    auto in = [&d](Document doc) { return d / std::string(project::fileNameOf(doc)); };
    f.parGen = in(Document::ParGen);
    f.mqttBroker = in(Document::MqttBroker);
    f.mqttSetTopic = in(Document::MqttSetTopic);
    f.mqttBridges = in(Document::MqttBridges);
    f.profinetMasterNetwork = in(Document::ProfinetMasterNetwork);
    f.modbusTcpMasterAccess = in(Document::ModbusTcpMasterAccess);
    f.httpRestServer = in(Document::HttpRestServer);
    f.bacnetSlave = in(Document::BacnetSlave);
    f.httpRestClient = in(Document::HttpRestClient);
    f.mBus = in(Document::MBus);
    f.ftpClient = in(Document::FtpClient);
    f.modbusMasterAccess = in(Document::ModbusMasterAccess);
    return f;
}

fs::path ProjectFiles::of(const fs::path &projectFolder, Document document) {
    return projectFolder / std::string(project::fileNameOf(document));
}

CheckResult createProject(const fs::path &projectsFolder, const std::string &name) {
    if (name.empty())
        return Message::text(107);
    // The name becomes one folder under PROJECTS, never a path leading elsewhere.
    if (!files::isSinglePathComponent(name))
        return Message::text(105);
    // Folder names compare without letter case on the device's home platform;
    // a case-sensitive file system must not let "plant" sit beside "Plant".
    if (!files::findEntryIgnoreCase(projectsFolder, name).empty())
        return Message::text(106);
    // The checks run in this order: empty gives 107, not one path component gives 105, an existing
    // entry gives 106. create_directory then reports false for a folder that appeared in the
    // meantime, which also gives 105.
    fs::path folder = projectsFolder / files::u8path(name);
    std::error_code ec;
    if (!fs::create_directory(folder, ec) || ec)
        return Message::text(105);
    // A failure to create bin is not reported, because the project folder already exists and
    // counts as created.
    fs::create_directory(folder / kBinFolder, ec);
    return std::nullopt;
}

std::vector<std::string> listProjects(const fs::path &projectsFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable projects folder leaves the iterator at its end, so the list comes back empty.
    // An entry whose type cannot be read counts as not a directory and is skipped.
    for (const auto &e : fs::directory_iterator(projectsFolder, ec)) {
        std::error_code dec;
        if (e.is_directory(dec))
            names.push_back(files::toUtf8(e.path().filename()));
    }
    return names;
}

// Example: names {"Alpha","Plant"} with current "plant" give 1, and current "Other" gives 0, so a
// non-empty list always has a selection.
int preselectProject(const std::vector<std::string> &names, const std::string &current) {
    if (names.empty())
        return -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text::upper(names[i]) == text::upper(current))
            return int(i);
    return 0;
}

bool ownedByProject(const fs::path &projectFolder, const fs::path &path) {
    std::error_code ec;
    // Both paths are made canonical first, so links and ".." segments cannot hide a path that lies
    // inside the project. A failure on either path answers false.
    const fs::path folder = fs::weakly_canonical(projectFolder, ec);
    if (ec)
        return false;
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    // In bin, at any depth.
    const fs::path bin = folder / kBinFolder;
    // mismatch walks bin's components against full's; reaching bin's end means full starts with
    // every component of bin. Example: folder /p/A with path /p/A/bin/x/y gives true, while
    // /p/A/binary does not, since whole components are compared.
    auto [b, f] = std::mismatch(bin.begin(), bin.end(), full.begin(), full.end());
    if (b == bin.end())
        return true;
    // Outside bin, only direct children of the project folder can belong to it.
    if (full.parent_path() != folder)
        return false;
    // Names compare without letter case, as on the device's home platform.
    std::string name = files::toUtf8(full.filename());
    // A name ending in ".damaged" in any letter case is compared without that suffix, so
    // "X.DAMAGED" is matched as "X".
    if (text::upper(name).ends_with(".DAMAGED"))
        name.resize(name.size() - std::string_view(".damaged").size());
    for (Document d : {Document::ParGen, Document::MqttBroker, Document::MqttSetTopic, Document::MqttBridges,
                       Document::ProfinetMasterNetwork, Document::ModbusTcpMasterAccess,
                       Document::HttpRestServer, Document::BacnetSlave, Document::HttpRestClient,
                       Document::MBus, Document::FtpClient, Document::ModbusMasterAccess})
        if (text::equalsIgnoreCase(name, project::fileNameOf(d)))
            return true;
    return text::equalsIgnoreCase(name, kModelRecordFile) || text::equalsIgnoreCase(name, kLockFile);
}

std::optional<std::string> readProductCode(const fs::path &parGenFile, int productType) {
    // stored() tells a missing element apart from an empty one, so nullopt means the element is
    // absent rather than blank.
    settings::ParGen s = settings::readParGenLenient(parGenFile, productType);
    if (!s.stored("Select_Product_Code"))
        return std::nullopt;
    return s.text("Select_Product_Code");
}

std::string readProtocolName(const fs::path &parGenFile, int productType) {
    return settings::readParGenLenient(parGenFile, productType).protocol();
}

} // namespace velmoran::shell
