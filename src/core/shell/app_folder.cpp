/*
 * Decides the folder the program works in from a set of gathered inputs. appFolderInputs reads the
 * executable's location, the environment and the password database into AppFolderInputs;
 * chooseAppFolder then applies the rule, touching only the file system and the writable callback,
 * so tests can feed it any inputs.
 */
#include "core/shell/app_folder.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace velmoran::shell {

namespace fs = std::filesystem;

namespace {

// An installed copy keeps its shared files in <prefix>/share/velmoran beside <prefix>/bin.
fs::path installedDataFolder(const fs::path &programDir) {
    // Example: /usr/bin gives /usr/share/velmoran, but only if that folder exists; any other last
    // component gives an empty path.
    if (programDir.filename() != "bin")
        return {};
    fs::path data = programDir.parent_path() / "share" / kDataFolderName;
    std::error_code ec;
    return fs::is_directory(data, ec) ? data : fs::path();
}

fs::path userDataFolder(const AppFolderInputs &in) {
    // Relative values of XDG variables are to be ignored.
    if (!in.xdgDataHome.empty() && in.xdgDataHome.front() == '/')
        return fs::path(in.xdgDataHome) / kDataFolderName;
    // HOME is the fallback when XDG_DATA_HOME is unset or relative; with neither, the result is
    // empty.
    if (!in.home.empty())
        return fs::path(in.home) / ".local" / "share" / kDataFolderName;
    return {};
}

std::string environment(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

} // namespace

AppFolderChoice chooseAppFolder(const AppFolderInputs &in) {
    AppFolderChoice c;
    // shippedData is filled even when a folder was chosen.
    c.shippedData = installedDataFolder(in.programDir);
    if (in.chosen) {
        c.app = *in.chosen;
        c.mode = AppFolderMode::Chosen;
        return c;
    }
    std::error_code ec;
    bool marker = fs::exists(in.programDir / kPortableMarker, ec);
    // Writability is asked only when there is no installed data folder and a callback is set; a
    // missing callback counts as not writable.
    bool portable = marker || (c.shippedData.empty() && in.writable && in.writable(in.programDir));
    fs::path user = userDataFolder(in);
    // When no user folder can be derived, the program folder is used even if it is read-only.
    // Example: /usr/bin with /usr/share/velmoran and HOME=/home/u gives
    // /home/u/.local/share/velmoran in User mode.
    if (portable || user.empty()) {
        c.app = in.programDir;
        c.mode = AppFolderMode::Portable;
    } else {
        c.app = user;
        c.mode = AppFolderMode::User;
    }
    return c;
}

fs::path programDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current directory is used instead, and an empty path if that
    // fails too.
    return ec ? fs::current_path(ec) : exe.parent_path();
}

bool folderWritable(const fs::path &dir) {
    // AT_EACCESS makes the check use the effective user and group IDs.
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0;
}

AppFolderInputs appFolderInputs(std::optional<fs::path> chosen) {
    AppFolderInputs in;
    in.programDir = programDir();
    in.chosen = std::move(chosen);
    in.xdgDataHome = environment("XDG_DATA_HOME");
    in.home = environment("HOME");
    if (in.home.empty()) {
        if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            in.home = pw->pw_dir;
    }
    in.writable = folderWritable;
    return in;
}

const char *modeName(AppFolderMode mode) {
    switch (mode) {
    case AppFolderMode::Chosen:
        return "chosen";
    case AppFolderMode::Portable:
        return "portable";
    case AppFolderMode::User:
        return "user";
    }
    // Reached only for values outside the enumerators.
    return "portable";
}

} // namespace velmoran::shell
