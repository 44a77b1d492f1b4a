/*
 * Exercises project folders, the ParGen.xml readers and the application settings file against real
 * files in a per-process temporary directory. TempDir clears and recreates its folder on
 * construction and removes it on destruction, so each test starts empty and leaves nothing behind.
 * createProject reports failure as a CheckResult holding a message index, which indexOf reduces to
 * an int, with 0 meaning success.
 */
#include "core/common/files.hpp"
#include "core/shell/project.hpp"
#include "core/shell/settings.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmoran;
using namespace velmoran::shell;
namespace fs = std::filesystem;

namespace {
// The process id in the name keeps concurrent test processes apart, and remove_all first discards
// leftovers from an earlier interrupted run.
struct TempDir {
    fs::path path;
    explicit TempDir(const char *tag)
        : path(fs::temp_directory_path() / (std::string(tag) + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};
// An empty CheckResult means success and maps to 0, which no expected message index uses.
int indexOf(const CheckResult &r) {
    return r ? r->index : 0;
}
} // namespace

TEST(Project, CreateRefusesEmptyUnsafeAndExistingNames) {
    TempDir d("velmoran_proj_");
    // Message indexes: 107 for an empty name, 105 for a name with a separator of either kind or a
    // parent reference, 106 for a name that already exists.
    EXPECT_EQ(indexOf(createProject(d.path, "")), 107);
    for (const char *bad : {"..", "a/b", "../escape", "x\\y"})
        EXPECT_EQ(indexOf(createProject(d.path, bad)), 105) << bad;
    // Confirms the ../escape attempt created nothing beside the temporary folder.
    EXPECT_FALSE(fs::exists(d.path.parent_path() / "escape"));

    // A successful create returns an empty result and also makes the project's bin subfolder.
    EXPECT_FALSE(createProject(d.path, "Plant1"));
    EXPECT_TRUE(fs::is_directory(d.path / "Plant1" / "bin"));
    // Existing names are matched ignoring case, so PLANT1 is refused after Plant1, and the listing
    // keeps the original spelling.
    EXPECT_EQ(indexOf(createProject(d.path, "PLANT1")), 106);
    EXPECT_EQ(listProjects(d.path), std::vector<std::string>{"Plant1"});
}

TEST(Project, PreselectIgnoresCase) {
    std::vector<std::string> names{"alpha", "Beta", "gamma"};
    // Returns the index of the case-insensitive match, 0 when nothing matches, and -1 only for an
    // empty list.
    EXPECT_EQ(preselectProject(names, "BETA"), 1);
    EXPECT_EQ(preselectProject(names, "none"), 0);
    EXPECT_EQ(preselectProject({}, "x"), -1);
}

TEST(Project, ProtocolAndProductCodeReaders) {
    TempDir d("velmoran_pg_");
    fs::path f = d.path / "ParGen.xml";
    // A file that does not exist reads as protocol None and no product code for type 300.
    EXPECT_EQ(readProtocolName(f, 300), "None") << "a new project";
    EXPECT_FALSE(readProductCode(f, 300));
    // Read as the settings editor reads them: the list entry, whatever the letter case.
    files::writeFileAtomic(f, "<Par_Gen><Select_Protocol_Name>mqtt broker </Select_Protocol_Name>"
                              "<Select_Product_Code>zr48h98-b2</Select_Product_Code></Par_Gen>");
    // The trailing space and lower case are normalised to the list spelling, and the product code
    // comes back upper-cased.
    EXPECT_EQ(readProtocolName(f, 300), "MQTT Broker");
    EXPECT_EQ(readProductCode(f, 300).value_or(""), "ZR48H98-B2");
    EXPECT_EQ(readProtocolName(f, 23), "") << "only the programmable unit has a protocol";
    // Truncated XML falls back to None rather than to a partial read.
    files::writeFileAtomic(f, "<Par_Gen><Select_Protocol_Name>broken");
    EXPECT_EQ(readProtocolName(f, 300), "None");
    // Every reader of the file takes only a Par_Gen root.
    files::writeFileAtomic(f, "<ParGen><Select_Protocol_Name>MQTT Broker</Select_Protocol_Name></ParGen>");
    // The protocol element is present and spelled correctly, but the wrong root name alone forces
    // None.
    EXPECT_EQ(readProtocolName(f, 300), "None");
}

TEST(Settings, DefaultsRoundTripAndValueByValueReading) {
    TempDir d("velmoran_set_");
    fs::path f = d.path / AppSettings::kFileName;
    // A missing file yields the defaults, which write then persists.
    AppSettings def = AppSettings::read(f);
    EXPECT_EQ(def.language, "English");
    EXPECT_EQ(def.deviceAddress, "192.168.2.205");
    EXPECT_TRUE(def.projectName.empty());
    def.write(f);
    std::string written = files::readFile(f);
    // rfind starting at position 0 only matches at the very start, so this checks that the text
    // begins with the root element.
    EXPECT_EQ(written.rfind("<Conf_Settings>", 0), 0u) << "no declaration, root first";
    const char *order[] = {"<lastproj>",
                           "<projectname",
                           "<lastipadd>",
                           "<ipaddress>",
                           "<lastlang>",
                           "<language>",
                           "<lastinternet>",
                           "<enable_internet>0",
                           "<enable_update>0",
                           "<enable_jump_field_tables>0",
                           "<Double_Click_Auto_Size>0"};
    // Each search starts at the previous hit, so the elements must appear in this order, and by
    // default all four flags are written as 0.
    size_t pos = 0;
    for (const char *e : order) {
        size_t at = written.find(e, pos);
        ASSERT_NE(at, std::string::npos) << e;
        pos = at;
    }

    files::writeFileAtomic(f, "<Conf_Settings><lastlang><language>Deutsch</language></lastlang>"
                              "<lastinternet><enable_internet>1</enable_internet>"
                              "<enable_update>true</enable_update></lastinternet></Conf_Settings>");
    // Values are read one by one, so the address missing from this file keeps its default while
    // language and internet are taken from the file.
    AppSettings s = AppSettings::read(f);
    EXPECT_EQ(s.language, "Deutsch");
    EXPECT_EQ(s.deviceAddress, "192.168.2.205");
    EXPECT_TRUE(s.internet);
    EXPECT_FALSE(s.update) << "only \"1\" sets a flag";

    // Without lastinternet the flags are off and every other value is still read.
    files::writeFileAtomic(f, "<Conf_Settings><lastproj><projectname>Line 1</projectname></lastproj>"
                              "<lastipadd><ipaddress>127.0.0.9</ipaddress></lastipadd></Conf_Settings>");
    s = AppSettings::read(f);
    EXPECT_EQ(s.projectName, "Line 1");
    EXPECT_EQ(s.deviceAddress, "127.0.0.9");
    EXPECT_EQ(s.language, "English");
    EXPECT_FALSE(s.internet || s.update || s.jumpField || s.autoSize);

    // A truncated file still yields the default language.
    files::writeFileAtomic(f, "<Conf_Settings><lastproj>");
    EXPECT_EQ(AppSettings::read(f).language, "English");
}
