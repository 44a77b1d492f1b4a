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

// A model whose field-side sections this version cannot build is refused
// whole, with the sections named, and nothing lands in bin.
TEST(Actions, IncompleteImagesAreRefusedNotHalfWritten) {
    Scratch s;
    for (int type : {4, 9, 103, 122, 222, 300, 400}) {
        CompileOutcome r = compileProject(s.dir / "P", type);
        EXPECT_FALSE(r.ok) << type;
        EXPECT_TRUE(r.hasImage) << type;
        ASSERT_TRUE(r.error) << type;
        EXPECT_NE(r.error->literal.find("not built yet"), std::string::npos) << type;
        EXPECT_TRUE(fs::is_empty(s.dir / "P" / "bin")) << type;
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
