/*
 * Tests Start_Program, which launches an update program with an argument list and waits for it up
 * to a time limit. Each test makes scratch folders with UpdateFolders and, through fakeProgram, a
 * shell script whose first argument picks what it does: exit with code 3, write its second
 * argument to the file named by its third, or replace itself with a 30-second sleep. The tests
 * check that the exit code is reported but not treated as an error, that arguments arrive
 * unchanged and uninterpreted, that a program still running at the limit is left running in its
 * own process group, and that missing, non-executable or unrunnable files give started false with
 * a message.
 */
#include "core/common/files.hpp"
#include "core/update/program.hpp"
#include "update_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

using namespace velmoran;
using namespace velmoran::update;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One small fake update program; its first argument selects what it does.
fs::path fakeProgram(const test::UpdateFolders &f) {
    // The script takes the update program's name, without an extension, in the application folder.
    fs::path p = f.app / "Ethernet_Update_Https";
    files::writeFileAtomic(p, "#!/bin/sh\n"
                              "case \"$1\" in\n"
                              "  exit3) exit 3 ;;\n"
                              "  echo) printf '%s' \"$2\" > \"$3\" ;;\n"
                              "  linger) exec sleep 30 ;;\n"
                              "esac\n");
    ::chmod(p.c_str(), 0755);
    return p;
}

// Signal 0 sends nothing; kill only tests whether the process exists and may be signalled.
bool alive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

} // namespace

TEST(StartProgram, WaitsForTheEndAndIgnoresTheExitCode) {
    test::UpdateFolders f("prog_exit");
    ProgramRun r = Start_Program(fakeProgram(f), {"exit3"});
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exitCode, 3);
    // A nonzero exit code on its own leaves error empty.
    EXPECT_TRUE(r.error.empty());
}

TEST(StartProgram, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    test::UpdateFolders f("prog_args");
    fs::path out = f.root / "out.txt";
    // Shell metacharacters: if a shell parsed this argument, touch would create the file checked
    // below and the recorded text would differ.
    std::string tricky = "a; touch \"" + files::toUtf8(f.root / "pwned") + "\" $(id) *";
    ProgramRun r = Start_Program(fakeProgram(f), {"echo", tricky, out.string()});
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(files::readFile(out), tricky);
    EXPECT_FALSE(fs::exists(f.root / "pwned"));
}

TEST(StartProgram, AProgramOutlivingTheWaitIsLeftRunning) {
    test::UpdateFolders f("prog_linger");
    ProgramTiming timing;
    timing.limit = 150ms;
    auto start = std::chrono::steady_clock::now();
    // The 150 ms limit is far below the script's 30-second sleep, so the run returns with ended
    // false.
    ProgramRun r = Start_Program(fakeProgram(f), {"linger"}, timing);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.ended);
    EXPECT_TRUE(alive(r.pid));
    EXPECT_EQ(::getpgid(r.pid), r.pid) << "runs in its own process group";
    ::kill(-r.pid, SIGKILL);
}

TEST(StartProgram, AMissingOrUnusableProgramIsReported) {
    test::UpdateFolders f("prog_missing");
    // This path does not exist; the message must name the file.
    ProgramRun missing = Start_Program(f.app / "Ethernet_Update_Https.exe", {});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("Ethernet_Update_Https.exe"), std::string::npos);
    EXPECT_NE(missing.error.find("could not be started"), std::string::npos);

    fs::path plain = f.app / "not_executable";
    files::writeFileAtomic(plain, "#!/bin/sh\n");
    ::chmod(plain.c_str(), 0644);
    // Mode 0644 grants no execute permission.
    ProgramRun refused = Start_Program(plain, {});
    EXPECT_FALSE(refused.started);
    EXPECT_NE(refused.error.find("not_executable"), std::string::npos);

    fs::path noFormat = f.app / "no_format";
    files::writeFileAtomic(noFormat, "just text\n");
    ::chmod(noFormat.c_str(), 0755);
    // Executable, but neither a binary nor a script with a #! line, so the system cannot run it.
    ProgramRun bad = Start_Program(noFormat, {});
    EXPECT_FALSE(bad.started);
    EXPECT_FALSE(bad.error.empty());
}
