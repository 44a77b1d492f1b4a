#pragma once
// Program-wide state of one run, owned by the main window and handed to every
// form: product profile, folders, language table, settings, active project,
// prompts and the row clipboard. User-interface thread only.

#include "common/prompts.hpp"
#include "shell/language.hpp"
#include "shell/profile.hpp"
#include "shell/project.hpp"
#include "shell/settings.hpp"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace velmoran::gui {

struct AppContext {
    AppContext(int productType, const std::filesystem::path &appDir, Prompts &prompts);

    int productType;
    shell::Profile profile;
    shell::AppFolders folders;
    shell::LanguageTable lang;
    shell::AppSettings settings;
    Prompts &prompts;

    std::string projectName;             ///< may stay set while the folder is gone
    std::filesystem::path projectFolder; ///< empty while no project is open
    shell::ProjectFiles files;

    std::vector<std::string> rowClipboard;
    int updateOptionIndex = 0;
    bool readBack = true;

    bool hasProject() const { return !projectFolder.empty(); }
    /// Language-table text as a QString.
    QString tr(int index) const { return QString::fromStdString(lang.text(index)); }
    std::string text(int index) const { return lang.text(index); }
    /// Makes projects/name the open project and recomputes the file set.
    void openProject(const std::string &name);
    void closeProject();
    /// Recomputes the file set from the project folder.
    void Set_Files() { files = shell::ProjectFiles::in(projectFolder); }
    /// Shows an error box with a rendered message.
    void show(const Message &m);
};

} // namespace velmoran::gui
