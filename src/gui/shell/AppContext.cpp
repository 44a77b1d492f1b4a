/*
 * Builds the per-run context from the product type and application folder, and handles opening and
 * closing a project and showing messages for it.
 */
#include "shell/AppContext.h"

#include "common/files.hpp"

namespace velmoran::gui {

AppContext::AppContext(int type, const std::filesystem::path &appDir, Prompts &p)
    : productType(type)
    , profile(*shell::profileFor(type))
    , folders(shell::AppFolders::forApp(appDir, type))
    , prompts(p) {}

// Records the name and joins it under the projects folder without checking that the folder exists.
// The file set is recomputed afterwards because it derives from projectFolder.
void AppContext::openProject(const std::string &name) {
    projectName = name;
    projectFolder = folders.projects / files::u8path(name);
    Set_Files();
}

// An empty projectFolder is what makes hasProject return false.
void AppContext::closeProject() {
    projectName.clear();
    projectFolder.clear();
    Set_Files();
}

// Message texts are looked up in the language table, and each icon maps to the matching prompt
// icon.
void AppContext::show(const Message &m) {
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
