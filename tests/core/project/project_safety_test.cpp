// A project as one safe unit: one writer at a time, no save over a file another
// program changed, the model it belongs to, the files an export must not hit.

#include "core/common/files.hpp"
#include "core/project/actions.hpp"
#include "core/project/documents.hpp"
#include "core/project/lock.hpp"
#include "core/project/model.hpp"
#include "core/shell/project.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace velmoran::project {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Folder {
    explicit Folder(const std::string &tag) {
        dir = fs::temp_directory_path() / ("velmoran_" + tag + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "P" / "bin");
    }
    ~Folder() { fs::remove_all(dir); }
    fs::path dir;
};

// A child process that takes the lock, says so through a pipe, and waits to be killed.
pid_t holdLockInChild(const fs::path &project) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ProjectLock lock(project);
        (void)!::write(ready[1], "x", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    return pid;
}

TEST(ProjectLock, OneWriterAtATimeAndACrashedHolderFreesIt) {
    Folder f("lock");
    const fs::path project = f.dir / "P";
    pid_t holder = holdLockInChild(project);
    try {
        ProjectLock second(project, 100ms);
        ADD_FAILURE() << "a second writer got the lock";
    } catch (const files::FileError &e) {
        EXPECT_NE(std::string(e.what()).find("another program is writing this project"), std::string::npos)
            << e.what();
    }
    // The compile waits for the holder the same way, and says why it did not run.
    // (The holder is killed, as a crash would end it: the lock goes with it.)
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ProjectLock lock(project, 2000ms);
    ProjectLock nested(project, 0ms); // the same process takes it again while it holds it
    EXPECT_TRUE(fs::is_regular_file(project / shell::kLockFile));

    // A link in the lock file's place is never followed.
    Folder g("lock_link");
    files::writeFileAtomic(g.dir / "outside", "precious");
    fs::create_symlink(g.dir / "outside", g.dir / "P" / shell::kLockFile);
    EXPECT_THROW(ProjectLock(g.dir / "P", 0ms), files::FileError);
    EXPECT_EQ(files::readFile(g.dir / "outside"), "precious");
}

TEST(ProjectLock, ASaveOverAFileChangedSinceItWasLoadedIsRefusedNamingIt) {
    Folder f("changed");
    const DocumentType &type = *documentType(shell::Document::ModbusMasterAccess);
    const fs::path file = f.dir / "P" / std::string(type.fileName);
    auto model = type.defaults(1);
    model->write(file);
    files::DamagedFileGuard guard;
    guard.markLoaded(file);
    auto loaded = type.load(file, 1);
    // Another program saves in between (a new file, as every save makes).
    files::writeFileAtomic(file, files::readFile(file) + " ");
    const std::string theirs = files::readFile(file);
    try {
        save(*loaded, file, guard);
        ADD_FAILURE() << "saved over the other program's file";
    } catch (const files::FileError &e) {
        EXPECT_EQ(e.file(), file);
        EXPECT_NE(e.reason().find("changed on disk"), std::string::npos) << e.reason();
    }
    EXPECT_EQ(files::readFile(file), theirs);
    // Loaded again, the save goes through.
    guard.markLoaded(file);
    EXPECT_NO_THROW(save(*type.load(file, 1), file, guard));
}

TEST(ProjectModel, TheRecordOrTheProductCodeTellsTheModel) {
    Folder f("model");
    const fs::path p = f.dir / "P";
    auto code = [&](const std::string &c) {
        files::writeFileAtomic(p / "ParGen.xml",
                               "<Par_Gen><Select_Product_Code>" + c + "</Select_Product_Code></Par_Gen>");
    };
    using S = ProjectModel::Source;
    struct Case {
        const char *code; ///< nullptr: no ParGen.xml
        int running;
        S source;
        bool fits;
    };
    const Case cases[] = {
        {nullptr, 23, S::Undecided, true},
        {"ZR48C23-B2", 23, S::ProductCode, true},
        {"ZR48C23-B2", 400, S::ProductCode, false}, // a model-23 project in the model-400 window
        {"zr48l31-b2 ", 23, S::ProductCode, false}, // trimmed, any letter case
        {"ZR48L31-G43-B2", 400, S::ProductCode, true},
        {"ZR48C23-G43-B2", 4, S::Undecided, true}, // 4, 5, 7 and 23 offer one list
        {"ZR48C04-B2", 23, S::Undecided, true},
        {"NOT-A-CODE", 23, S::Undecided, true}, // the settings check's own error
    };
    for (const Case &c : cases) {
        fs::remove(p / "ParGen.xml");
        if (c.code)
            code(c.code);
        ProjectModel m = projectModelOf(p, c.running);
        EXPECT_EQ(m.source, c.source) << (c.code ? c.code : "none") << " in " << c.running;
        EXPECT_EQ(m.fits(c.running), c.fits) << (c.code ? c.code : "none") << " in " << c.running;
        EXPECT_EQ(otherModelRefusal(p, c.running).has_value(), !c.fits);
    }

    // The refusal names both models.
    code("ZR48C23-B2");
    std::string refused = otherModelRefusal(p, 400).value_or("");
    EXPECT_NE(refused.find("model 23"), std::string::npos) << refused;
    EXPECT_NE(refused.find("model 400"), std::string::npos) << refused;

    // The record wins over the code, and is written once.
    recordModel(p, 400);
    EXPECT_EQ(recordedModel(p), 400);
    EXPECT_EQ(projectModelOf(p, 23).source, S::Recorded);
    EXPECT_FALSE(projectModelOf(p, 23).fits(23));
    EXPECT_TRUE(projectModelOf(p, 400).fits(400));
    recordModelIfMissing(p, 23);
    EXPECT_EQ(recordedModel(p), 400);
    EXPECT_EQ(modelLabel(projectModelOf(p, 23)), "model 400");
    // A damaged record says nothing; the code decides again.
    files::writeFileAtomic(p / shell::kModelRecordFile, "<Velmoran_Project><Product_Type>x");
    EXPECT_EQ(projectModelOf(p, 23).source, S::ProductCode);
}

TEST(ProjectFiles, AnExportMayNotLandOnAFileOfTheProject) {
    Folder f("owned");
    const fs::path p = f.dir / "P";
    files::writeFileAtomic(p / "ModbusM_SetAccess.xml", "x");
    fs::create_symlink(p / "ModbusM_SetAccess.xml", f.dir / "link.csv");
    for (const fs::path &owned :
         {p / "ModbusM_SetAccess.xml", p / "parGen.XML", p / "M_Bus.xml.damaged", p / shell::kModelRecordFile,
          p / "bin", p / "bin" / "x.csv", f.dir / "link.csv", p / ".." / "P" / "FTP_Client.xml"})
        EXPECT_TRUE(shell::ownedByProject(p, owned)) << owned;
    for (const fs::path &free :
         {f.dir / "out.csv", p / "table.csv", p / "Certificates" / "ModbusM_SetAccess.xml"})
        EXPECT_FALSE(shell::ownedByProject(p, free)) << free;
}

TEST(Actions, TheDeviceAddressIsSentAsTheCheckReadIt) {
    UpdateInputs in;
    in.productType = 23;
    in.projectFolder = "P";
    in.settings = settings::ParGen(23);
    for (const char *typed : {"127.0.0.1 ", " 127.0.0.1", "127. 0 .0.1"}) {
        in.deviceAddress = typed;
        EXPECT_EQ(prepareUpdate(in).deviceAddress, "127.0.0.1") << typed;
    }
}

} // namespace
} // namespace velmoran::project
