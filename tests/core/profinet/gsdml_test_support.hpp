/*
 * Supplies the helpers that the GSDML reader, catalog and network tests share: a lookup of the
 * shared corpus folder, with a macro that skips a test when the folder is absent; a scratch folder
 * that lasts as long as its object; a raw byte writer; and a builder that splices editable
 * fragments into a minimal GSDML document. A test typically makes a TempDir, writes
 * GsdmlDoc::str() into it with writeFile and passes the path to the code under test.
 */
#pragma once
// Shared pieces of the GSDML reader and catalog tests: the shared corpus,
// temporary folders and small hand-made device descriptions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace velmoran::profinet::test {

namespace fs = std::filesystem;

/// The shared corpus folder (VELMORAN_CORPUS, else ../shared/corpus from the
/// repository root); empty when it is not there.
inline fs::path corpusDir() {
    // A set, non-empty variable always wins, even when it names no folder: the result is then
    // empty and the repository fallback is not tried.
    if (const char *env = std::getenv("VELMORAN_CORPUS"); env && *env)
        return fs::is_directory(env) ? fs::path(env) : fs::path();
    // VELMORAN_FIXTURES must be defined by the build; the fallback climbs three levels up from it.
    fs::path p = fs::path(VELMORAN_FIXTURES) / ".." / ".." / ".." / "shared" / "corpus";
    // The error_code overload turns a permission or I/O failure into "absent" instead of throwing,
    // and weakly_canonical removes the ".." parts from the returned path.
    std::error_code ec;
    return fs::is_directory(p, ec) ? fs::weakly_canonical(p) : fs::path();
}

// Declares a const local with the given name, so it can be used once per scope and only as a
// statement; the caller's semicolon ends GTEST_SKIP, which returns from the test body.
#define VELMORAN_REQUIRE_CORPUS(dir)                                                                         \
    const fs::path dir = ::velmoran::profinet::test::corpusDir();                                            \
    if (dir.empty())                                                                                         \
    GTEST_SKIP() << "shared corpus not found (set VELMORAN_CORPUS or place it at ../shared/corpus)"

// Each instance creates a fresh folder under the system temp folder, named by process id and a
// counter, so several instances in one test or in parallel test processes get distinct paths.
struct TempDir {
    TempDir() {
        path = fs::temp_directory_path() /
               ("gsdml_reader_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are added back first so that remove_all can still delete a folder a
        // test made unreadable or read-only; errors are swallowed so the destructor never throws.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
    static inline int n = 0;
};

inline void writeFile(const fs::path &p, const std::string &bytes) {
    // The temporary stream is flushed and closed at the end of the statement; binary mode keeps
    // line endings exactly as given, and a failure to open is not reported.
    std::ofstream(p, std::ios::binary) << bytes;
}

/// A small device description; the parts are spliced in as given.
struct GsdmlDoc {
    // Only goes into the XML declaration; str() does not convert the text of the other fragments.
    std::string encoding = "iso-8859-1";
    std::string vendor = "Trevik";
    std::string mainFamily = "Gateway";
    std::string productFamily = "Test";
    // One access point with physical slots 0..1 and the access point fixed in slot 0; its name and
    // info text point at T_Dap and T_Info in texts.
    std::string daps =
        R"(<DeviceAccessPointItem ID="DAP 1" ModuleIdentNumber="0x00000001" PhysicalSlots="0..1"
        MinDeviceInterval="32" FixedInSlots="0">
      <ModuleInfo><Name TextId="T_Dap"/><InfoText TextId="T_Info"/></ModuleInfo>
      <IOConfigData MaxInputLength="8" MaxOutputLength="8"/>
    </DeviceAccessPointItem>)";
    std::string process; ///< elements after DeviceAccessPointList (ModuleList, ValueList, ...)
    // A fragment that refers to any other TextId needs a matching entry added here.
    std::string texts = R"(<Text TextId="T_Dap" Value="Gateway DAP"/><Text TextId="T_Info" Value="Info"/>)";

    // Plain concatenation with no escaping, so every fragment must already be well-formed XML; the
    // fragments land in a fixed order: header, identity, family, access points, process, then
    // texts.
    std::string str() const {
        return "<?xml version=\"1.0\" encoding=\"" + encoding +
               "\"?>\n<ISO15745Profile xmlns=\"http://www.profibus.com/GSDML/2003/11/DeviceProfile\">\n"
               "<ProfileHeader><ProfileIdentification>PROFINET Device Profile</ProfileIdentification>"
               "<ProfileRevision>1.00</ProfileRevision></ProfileHeader>\n<ProfileBody>\n"
               "<DeviceIdentity VendorID=\"0x0472\" DeviceID=\"0x0023\"><InfoText TextId=\"T_Info\"/>"
               "<VendorName Value=\"" +
               vendor + "\"/></DeviceIdentity>\n<DeviceFunction><Family MainFamily=\"" + mainFamily +
               "\" ProductFamily=\"" + productFamily +
               "\"/></DeviceFunction>\n<ApplicationProcess>\n<DeviceAccessPointList>" + daps +
               "</DeviceAccessPointList>\n" + process + "\n<ExternalTextList><PrimaryLanguage>" + texts +
               "</PrimaryLanguage></ExternalTextList>\n</ApplicationProcess>\n</ProfileBody>\n</"
               "ISO15745Profile>\n";
    }
};

} // namespace velmoran::profinet::test
