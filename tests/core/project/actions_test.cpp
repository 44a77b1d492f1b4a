// The shared actions: what a compile refuses, and what an update sends.

#include "core/common/files.hpp"
#include "core/project/actions.hpp"
#include "core/shell/project.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace velmoran::project {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    Scratch() {
        dir = fs::temp_directory_path() / ("velmoran_actions_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app" / "MASTER");
        fs::create_directories(dir / "P" / "bin");
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path dir;
};

// Every model with a device image compiles through the shared action, field-side families included.
TEST(Actions, EveryFamilyCompilesItsWholeImage) {
    Scratch s;
    struct Case {
        int type;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {4,
         {"network.json", "vpn.json", "mqttBroker.json", "mqttClientConverter.json", "bank1.bin",
          "bank2.bin"}},
        {9,
         {"network.json", "vpn.json", "mqttBroker.json", "mqttClientConverter.json", "bank1.bin",
          "bank2.bin"}},
        {103,
         {"network.json", "vpn.json", "httpServerConverter.json", "webserver.json", "bank1.bin",
          "bank2.bin"}},
        {122, {"network.json", "vpn.json", "httpServerConverter.json", "webserver.json", "bank1.bin"}},
        {222, {"network.json", "vpn.json", "httpClientConverter.json", "bank1.bin"}},
        {300, {"network.json", "vpn.json", "SandBox.json", "bank1.bin"}},
        {400, {"network.json", "vpn.json", "ftpClientConverter.json", "bank1.bin", "bank2.bin"}},
    };
    for (const Case &c : cases) {
        CompileOutcome r = compileProject(s.dir / "P", c.type);
        ASSERT_TRUE(r.ok) << c.type << ": " << (r.error ? r.error->literal : "");
        std::vector<std::string> names;
        for (const auto &f : r.written)
            names.push_back(f.filename().string());
        EXPECT_EQ(names, c.written) << c.type;
    }
    EXPECT_TRUE(compileProject(s.dir / "P", 23).ok);
    EXPECT_FALSE(compileProject(s.dir / "P", 1).hasImage);
}

// A bank left in bin by an earlier compile of another model is never sent.
TEST(Actions, OnlyWhatTheCompileWroteIsSent) {
    Scratch s;
    files::writeFileAtomic(s.dir / "app" / "MASTER" / "Sim48C00.sim", "firmware");
    files::writeFileAtomic(s.dir / "P" / "bin" / "bank1.bin", "STALE-BANK");
    CompileOutcome c = compileProject(s.dir / "P", 0);
    ASSERT_TRUE(c.ok);
    UpdateInputs in;
    in.productType = 0;
    in.appFolder = s.dir / "app";
    in.mastersFolder = s.dir / "app" / "MASTER";
    in.projectFolder = s.dir / "P";
    in.deviceAddress = "127.0.0.1";
    in.settings = c.settings;
    in.compiled = c.written;
    UpdateFilesOutcome u = writeUpdateParameters(prepareUpdate(in));
    ASSERT_TRUE(u.ok) << (u.error ? u.error->literal : "");
    const std::string stale = "U1RBTEUtQkFOSw=="; // Base64 of the stale bank
    EXPECT_EQ(files::readFile(u.plan.bootFile).find(stale), std::string::npos);
    std::string updater = files::readFile(u.plan.updaterFile);
    EXPECT_NE(updater.find("mqttBroker.json"), std::string::npos);

    in.compiled.reset(); // without the compile's list: the model's usual set, stale bank included
    u = writeUpdateParameters(prepareUpdate(in));
    ASSERT_TRUE(u.ok);
    EXPECT_NE(files::readFile(u.plan.bootFile).find(stale), std::string::npos);
}

} // namespace
} // namespace velmoran::project
