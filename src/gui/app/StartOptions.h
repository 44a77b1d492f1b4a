#pragma once
// The configurator's own command-line options (--product-type, --app-dir,
// --help, --version), read before the application object exists so help works
// without a display. Qt keeps its single-dash options.

#include <filesystem>
#include <optional>
#include <string>

namespace velmoran::gui {

class QtPrompts;

struct StartOptions {
    enum class Action { Run, Help, Version, BadUsage };
    Action action = Action::Run;
    int productType = 0; ///< the build's model unless --product-type names another
    std::optional<std::filesystem::path> appDir;
    std::string error; ///< for BadUsage: what was wrong, without the program name
};

/// Reads argv; --help or a usage error ends the reading.
StartOptions readStartOptions(int argc, const char *const *argv, int buildProductType);

/// Program-wide Qt settings for a run as model productType. Window captions
/// stay exactly the texts the windows set: no application display name is set,
/// which the window system would append to each of them.
void setUpApplication(int productType, QtPrompts &prompts);

} // namespace velmoran::gui
