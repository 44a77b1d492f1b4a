#pragma once
// Where the configurator keeps its projects, firmware, languages and settings:
// next to the program when it runs from a folder it may write (portable, as on
// its first platform), else in the user's data folder, as a Linux program is
// expected to. The GUI and the command-line program both ask chooseAppFolder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmoran::shell {

/// A file of this name in the program's folder keeps the program portable.
inline constexpr const char *kPortableMarker = "portable";
/// Name of the program's folder under the user's data folder and under share/.
inline constexpr const char *kDataFolderName = "velmoran";

/// Everything the choice depends on, gathered once so tests can set each part.
struct AppFolderInputs {
    std::filesystem::path programDir;            ///< folder of the running executable
    std::optional<std::filesystem::path> chosen; ///< --app-dir, when given
    std::string xdgDataHome;                     ///< $XDG_DATA_HOME (may be empty)
    std::string home;                            ///< the user's home folder
    /// May the program create files in this folder?
    std::function<bool(const std::filesystem::path &)> writable;
};

enum class AppFolderMode {
    Chosen,   ///< --app-dir
    Portable, ///< the program's own folder
    User,     ///< <user data folder>/velmoran
};

struct AppFolderChoice {
    std::filesystem::path app;
    AppFolderMode mode = AppFolderMode::Portable;
    /// share/velmoran of an installed copy (shipped language files); empty when
    /// the program does not run from an installed layout.
    std::filesystem::path shippedData;
};

/// The rule: --app-dir wins; a portable marker keeps the program's folder; an
/// installed copy (a bin folder beside share/velmoran) uses the user's data
/// folder even when its folder is writable (root, a user-owned prefix); else a
/// writable program folder is portable and a read-only one gives the user's
/// data folder ($XDG_DATA_HOME/velmoran, by default ~/.local/share/velmoran).
AppFolderChoice chooseAppFolder(const AppFolderInputs &in);

/// The inputs of this process: the executable's folder, the environment, the
/// home folder from the password database when HOME is unset, the real access check.
AppFolderInputs appFolderInputs(std::optional<std::filesystem::path> chosen = std::nullopt);

/// Folder of the running executable.
std::filesystem::path programDir();

/// True when the process may create files in the folder.
bool folderWritable(const std::filesystem::path &dir);

/// Name of the mode for messages and JSON ("chosen", "portable", "user").
const char *modeName(AppFolderMode mode);

} // namespace velmoran::shell
