/*
 * Tests how the program picks its writable application folder and where it finds shipped data.
 * Precedence is checked in this order: an explicit folder, then the portable marker, then an
 * installed copy (a bin folder beside share/velmoran). After that come a writable program folder,
 * then XDG_DATA_HOME, then ~/.local/share. Language files are searched in the user's folders
 * before the shipped ones, and the first match wins for texts and flags.
 */
#include "core/common/files.hpp"
#include "core/shell/app_folder.hpp"
#include "core/shell/language_file.hpp"
#include "core/shell/project.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmoran;
using namespace velmoran::shell;
namespace fs = std::filesystem;

namespace {

// The folder name includes the process id, so parallel test processes do not collide. Any leftover
// from an earlier run with the same id is removed before use.
struct TempDir {
    fs::path path;
    TempDir()
        : path(fs::temp_directory_path() / ("velmoran_appdir_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are restored first because RealAccessCheck makes the folder read-only,
        // which would make remove_all fail. The error_code overloads keep the destructor from
        // throwing.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

// Parent folders are created first so that nested paths such as user/Deutsch.lng can be written in
// one call.
void touch(const fs::path &file, const std::string &content = "") {
    fs::create_directories(file.parent_path());
    files::writeFileAtomic(file, content);
}

} // namespace

TEST(AppFolder, Rule) {
    TempDir t;
    const fs::path plain = t.path / "unpacked";           // a folder the program was unpacked into
    const fs::path marked = t.path / "usb";               // holds the portable marker
    const fs::path installed = t.path / "prefix" / "bin"; // beside prefix/share/velmoran
    const fs::path bareBin = t.path / "noshare" / "bin";  // a bin folder without shared files
    for (const auto &d : {plain, marked, installed, bareBin})
        fs::create_directories(d);
    touch(marked / kPortableMarker);
    // The presence of share/velmoran beside prefix/bin is what makes the installed folder count as
    // an installed copy. The bareBin folder has no such sibling.
    fs::create_directories(t.path / "prefix" / "share" / "velmoran" / "LANGUAGE");
    const fs::path xdg = t.path / "xdg";
    const fs::path home = t.path / "home";

    struct Case {
        const char *name;
        fs::path programDir;
        bool writable;
        std::optional<fs::path> chosen;
        std::string xdgDataHome;
        std::string home;
        AppFolderMode mode;
        fs::path app;
    };
    // The rows run from the highest precedence down. The last row shows that a read-only folder
    // with neither XDG_DATA_HOME nor HOME falls back to portable rather than failing.
    const Case cases[] = {
        {"writable folder is portable",
         plain,
         true,
         {},
         xdg.string(),
         home.string(),
         AppFolderMode::Portable,
         plain},
        {"read-only folder uses XDG_DATA_HOME",
         plain,
         false,
         {},
         xdg.string(),
         home.string(),
         AppFolderMode::User,
         xdg / "velmoran"},
        {"without XDG_DATA_HOME, ~/.local/share",
         plain,
         false,
         {},
         "",
         home.string(),
         AppFolderMode::User,
         home / ".local/share/velmoran"},
        {"a relative XDG_DATA_HOME is ignored",
         plain,
         false,
         {},
         "rel/data",
         home.string(),
         AppFolderMode::User,
         home / ".local/share/velmoran"},
        {"marker keeps a read-only folder portable",
         marked,
         false,
         {},
         xdg.string(),
         home.string(),
         AppFolderMode::Portable,
         marked},
        {"--app-dir wins over everything", marked, false, t.path / "mine", xdg.string(), home.string(),
         AppFolderMode::Chosen, t.path / "mine"},
        {"installed copy uses the user's folder even when writable",
         installed,
         true,
         {},
         xdg.string(),
         home.string(),
         AppFolderMode::User,
         xdg / "velmoran"},
        {"a bin folder without share/velmoran is not an installed copy",
         bareBin,
         true,
         {},
         xdg.string(),
         home.string(),
         AppFolderMode::Portable,
         bareBin},
        {"no user folder known: stay portable", plain, false, {}, "", "", AppFolderMode::Portable, plain},
    };
    for (const auto &c : cases) {
        AppFolderInputs in;
        in.programDir = c.programDir;
        in.chosen = c.chosen;
        in.xdgDataHome = c.xdgDataHome;
        in.home = c.home;
        // A stub access check replaces the real one, so read-only cases can be tested without
        // changing permissions on disk.
        in.writable = [&c](const fs::path &) { return c.writable; };
        AppFolderChoice got = chooseAppFolder(in);
        EXPECT_EQ(got.mode, c.mode) << c.name;
        EXPECT_EQ(got.app, c.app) << c.name;
        // In this table only the installed copy reports shipped data. Every other program folder
        // leaves the path empty.
        EXPECT_EQ(got.shippedData.empty(), c.programDir != installed) << c.name;
    }

    // An installed copy with the marker stays portable but still finds its shipped files.
    touch(installed / kPortableMarker);
    // Aggregate order is programDir, chosen, xdgDataHome, home, writable. Here the real
    // folderWritable check is used.
    AppFolderInputs in{installed, {}, xdg.string(), home.string(), folderWritable};
    AppFolderChoice got = chooseAppFolder(in);
    EXPECT_EQ(got.mode, AppFolderMode::Portable);
    EXPECT_EQ(got.shippedData, t.path / "prefix" / "share" / "velmoran");
    // The folder beside the program comes first and the shipped folder second, so files placed
    // next to the program override the shipped ones.
    EXPECT_EQ(AppFolders::forApp(got.app, 23, got.shippedData).languageFolders(),
              (std::vector<fs::path>{installed / "LANGUAGE", got.shippedData / "LANGUAGE"}));
}

TEST(AppFolder, RealAccessCheck) {
    TempDir t;
    // HOME is empty, so when the folder turns read-only the only user folder left is the XDG one.
    AppFolderInputs in{t.path, {}, (t.path / "xdg").string(), "", folderWritable};
    EXPECT_EQ(chooseAppFolder(in).mode, AppFolderMode::Portable);
    ::chmod(t.path.c_str(), 0555);
    // Root bypasses the 0555 mode, so the read-only half cannot be observed and is skipped.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder; the read-only case is covered by the rule table";
    EXPECT_FALSE(folderWritable(t.path));
    EXPECT_EQ(chooseAppFolder(in).app, t.path / "xdg" / "velmoran");
}

TEST(AppFolder, UserLanguageFilesWinOverShippedOnes) {
    TempDir t;
    const fs::path user = t.path / "user", shipped = t.path / "shipped";
    touch(shipped / "English.lng", "STR18 = shipped English\n");
    touch(shipped / "Deutsch.lng", "STR18 = shipped Deutsch\n");
    touch(user / "Deutsch.lng", "STR18 = user Deutsch\n");
    touch(user / "Italiano.lng", "STR18 = user Italiano\n");
    touch(shipped / "Deutsch.bmp");
    touch(shipped / "DefaultFlag.bmp");
    touch(user / "Italiano.bmp");
    // The user folder is listed first, which gives it priority on lookup.
    const std::vector<fs::path> folders{user, shipped};

    // The list is merged across both folders, de-duplicated and sorted. Deutsch appears once even
    // though it exists in both folders.
    EXPECT_EQ(listLanguages(folders), (std::vector<std::string>{"Deutsch", "English", "Italiano"}));
    struct Case {
        const char *language, *effective, *text;
    };
    const Case cases[] = {
        {"Deutsch", "Deutsch", "user Deutsch"},
        {"English", "English", "shipped English"},
        {"Italiano", "Italiano", "user Italiano"},
        {"Klingon", "English", "shipped English"},
        {"../shipped/Deutsch", "English", "shipped English"},
    };
    for (const auto &c : cases) {
        LanguageTable table;
        LanguageLoad load = loadLanguage(table, folders, c.language);
        EXPECT_EQ(load.language, c.effective) << c.language;
        EXPECT_EQ(table.text(18), c.text) << c.language;
    }
    EXPECT_EQ(languageFlag(folders, "Deutsch"), shipped / "Deutsch.bmp");
    EXPECT_EQ(languageFlag(folders, "Italiano"), user / "Italiano.bmp");
    // English has no flag of its own, so the shipped DefaultFlag.bmp is used.
    EXPECT_EQ(languageFlag(folders, "English"), shipped / "DefaultFlag.bmp");
    // With no flag and no default in the given folders, the result is an empty path.
    EXPECT_EQ(languageFlag({user}, "English"), fs::path());
}
