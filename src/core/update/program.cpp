/*
 * Starts the external update program from an argument vector and polls without blocking until it
 * ends or the time limit passes. A program still running at the limit is handed to a detached
 * thread that waits for it, and g_leftRunning counts those threads so programStillRunning can tell
 * whether one is still outstanding.
 */
#include "core/update/program.hpp"

#include "core/common/files.hpp"
#include "core/common/process.hpp"

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmoran::update {

namespace fs = std::filesystem;

namespace {

std::string cannotStart(const fs::path &program, const std::string &why) {
    return "The update program " + files::toUtf8(program) + " could not be started: " + why;
}

std::atomic<int> g_leftRunning{0};

// A program left running must not stay a zombie once it ends; until then a
// second update would rewrite the parameter files it is reading.
void reapLater(pid_t pid) {
    // The count rises before the thread starts, so programStillRunning is already true when
    // Start_Program returns.
    ++g_leftRunning;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        --g_leftRunning;
    }).detach();
}

} // namespace

bool programStillRunning() {
    return g_leftRunning.load() > 0;
}

ProgramRun Start_Program(const fs::path &program, const std::vector<std::string> &parameters,
                         const ProgramTiming &timing) {
    ProgramRun run;
    std::error_code ec;
    if (!fs::is_regular_file(program, ec)) {
        run.error = cannotStart(program, "the file does not exist.");
        return run;
    }
    if (::access(program.c_str(), X_OK) != 0) {
        run.error = cannotStart(program, std::string(std::strerror(errno)) + ".");
        return run;
    }

    pid_t pid = -1;
    // spawn reports failure as a non-zero error number, which becomes the message text through
    // strerror.
    int rc = process::spawn(program, parameters, false, pid);
    if (rc != 0) {
        run.error = cannotStart(program, std::string(std::strerror(rc)) + ".");
        return run;
    }
    run.started = true;
    run.pid = pid;

    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.ended = true;
            // A program ended by a signal has no exit status and is reported as -1.
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return run;
        }
        if (done < 0 && errno != EINTR) {
            run.ended = true; // someone else reaped it: it is gone either way
            return run;
        }
        // The limit is checked only between pauses, so the wait can overrun it by about one step.
        if (std::chrono::steady_clock::now() - start >= timing.limit) {
            reapLater(pid);
            return run;
        }
        std::this_thread::sleep_for(timing.step);
    }
}

} // namespace velmoran::update
