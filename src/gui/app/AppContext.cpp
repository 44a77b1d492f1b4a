/*
 * Holds the state of one run and its helpers: opening and closing the active project, showing
 * messages through the prompts, and re-applying language texts to registered windows. Windows
 * register a callback with their form name; the list stays sorted by that name's place in
 * kLanguageOrder and is pruned of destroyed windows when a change is applied.
 */
#include "gui/app/AppContext.h"

#include "core/common/files.hpp"
#include "core/shell/version_check.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

namespace velmoran::gui {

// The profile lookup is dereferenced without a check, so the product type must have a profile;
// versionCheck captures this and reads this object's profile.
AppContext::AppContext(int type, const std::filesystem::path &appDir, Prompts &p,
                       const std::filesystem::path &shippedData)
    : productType(type)
    , profile(*shell::profileFor(type))
    , folders(shell::AppFolders::forApp(appDir, type, shippedData))
    , prompts(p) {
    openUrl = [](const std::string &url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    versionCheck = [this] { return shell::Check_Version(profile); };
}

namespace {
// Order in which the dialogs re-apply their texts after a language change.
constexpr const char *kLanguageOrder[] = {
    "TFNew_Project",
    "TFOpenConf",
    "TFSoftOptions",
    "TFMQTT_Broker",
    "TFMQTT_Set_Topic",
    "TFMQTT_Bridges",
    "TFModbus_TCP_Master_Set_Access",
    "TFHTTPREST_Server",
    "TFBACnetSlaveSetAccess",
    "TFBACnet_Eng_Unit",
    "TFHTTPREST_Client",
    "TFHTTPREST_Client_Add_Modify",
    "TFHTTPREST_Client_Header_Params",
    "TFProfinetFileName",
    "TFChangeUserPassword",
    "TFInsertKeyWireless",
    "TFModbusStartAdd_SD",
    "TFScanDecode",
    "TFScanModbusStart",
    "TFMeter_Bus",
    "TFNewIDNode",
    "TFFtp_Client",
    "TFFTP_Client_Add_Modify_Server",
    "TFSetAccess",
};

// Returns the form's index in kLanguageOrder, or the array's length (24) for an unlisted form, so
// unlisted forms sort after every listed one.
int languageRank(const std::string &form) {
    auto it = std::find_if(std::begin(kLanguageOrder), std::end(kLanguageOrder),
                           [&](const char *n) { return form == n; });
    return int(it - std::begin(kLanguageOrder));
}
} // namespace

void AppContext::registerLanguageWindow(const std::string &form, QObject *owner,
                                        std::function<void()> setLang) {
    m_languageWindows.push_back({form, owner, std::move(setLang)});
    // The stable sort keeps windows of equal rank, such as unlisted ones, in the order they
    // registered.
    std::stable_sort(m_languageWindows.begin(), m_languageWindows.end(), [](const auto &a, const auto &b) {
        return languageRank(a.form) < languageRank(b.form);
    });
}

void AppContext::applyLanguageToWindows() {
    std::erase_if(m_languageWindows, [](const auto &w) { return w.owner.isNull(); });
    // Owners are checked again inside the loop because an earlier callback may have destroyed a
    // later window.
    auto windows = m_languageWindows; // a text update may create or destroy windows
    for (const auto &w : windows)
        if (!w.owner.isNull())
            w.setLang();
}

void AppContext::openProject(const std::string &name) {
    projectName = name;
    // The file set is recomputed right after the folder changes; closeProject recomputes it from
    // an empty folder.
    projectFolder = folders.projects / files::u8path(name);
    Set_Files();
}

void AppContext::closeProject() {
    projectName.clear();
    projectFolder.clear();
    Set_Files();
}

void AppContext::showWritten(const std::string &what, const std::filesystem::path &file,
                             const std::string &note) {
    prompts.info(what + " was written to " + files::toUtf8(file) + (note.empty() ? "" : "\n" + note));
}

void AppContext::show(const Message &m) {
    // Language-table indices in the message are resolved through this run's table before the text
    // goes to the prompts.
    std::string t = m.render([this](int i) { return lang.text(i); });
    switch (m.icon) {
    case Message::Icon::Information:
        prompts.message(Prompts::Icon::Information, t);
        break;
    case Message::Icon::Warning:
        prompts.message(Prompts::Icon::Warning, t);
        break;
    case Message::Icon::Error:
        prompts.message(Prompts::Icon::Error, t);
        break;
    }
}

} // namespace velmoran::gui
