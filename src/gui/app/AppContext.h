#pragma once
// Program-wide state of one run, owned by the main window and handed to every
// form: product profile, folders, language table, settings, active project,
// prompts and the row clipboard. User-interface thread only.

#include "core/common/prompts.hpp"
#include "core/shell/language.hpp"
#include "core/shell/profile.hpp"
#include "core/shell/project.hpp"
#include "core/shell/settings.hpp"

#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmoran::gui {

struct AppContext {
    /// shippedData: share/velmoran of an installed copy, whose language files
    /// back up the user's (see core/shell/app_folder.hpp).
    AppContext(int productType, const std::filesystem::path &appDir, Prompts &prompts,
               const std::filesystem::path &shippedData = {});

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
    /// Tells where an export was written: "<what> was written to <file>" and, when given, a note.
    void showWritten(const std::string &what, const std::filesystem::path &file,
                     const std::string &note = {});

    /// Opens a link with the system's default handler (tests replace it).
    std::function<void(const std::string &url)> openUrl;
    /// Asks the maker's version service; true when a newer version exists (tests replace it).
    std::function<bool()> versionCheck;
    /// Starts the configurator anew as another model and ends this run (tests replace it; empty: not
    /// offered).
    std::function<void(int productType)> restartAs;
    /// Re-applies the texts of every window (set by the main window).
    std::function<void()> changeLanguage;
    /// Closes the main window (which may refuse) and starts the program again (tests replace it).
    std::function<void()> restartProgram;

    /// A window that re-applies its texts on a language change. `form` is its
    /// form name, which fixes its place in the order of the change.
    void registerLanguageWindow(const std::string &form, QObject *owner, std::function<void()> setLang);
    /// Calls the registered windows' text updates in the program's fixed order.
    void applyLanguageToWindows();

private:
    struct LanguageWindow {
        std::string form;
        QPointer<QObject> owner;
        std::function<void()> setLang;
    };
    std::vector<LanguageWindow> m_languageWindows;
};

} // namespace velmoran::gui
