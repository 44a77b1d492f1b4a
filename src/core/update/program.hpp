#pragma once
// Start_Program: starts the external update program and waits, bounded, for
// it to end. The program is started from an argument vector in its own
// process group, never through a shell.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmoran::update {

/// How long to wait; tests shorten it.
struct ProgramTiming {
    std::chrono::milliseconds limit{150000}; ///< stop waiting after this; the program keeps running
    std::chrono::milliseconds step{10};      ///< pause between looks at the program
};

/// What became of one start. Value type.
struct ProgramRun {
    bool started = false;
    std::string error;  ///< why the program could not be started, for the user
    bool ended = false; ///< it ended within the limit
    int exitCode = -1;  ///< when ended; not interpreted by the configurator
    pid_t pid = -1;     ///< when started
};

/// Starts program with the parameters and waits until it ends or the limit
/// passes. A program still running at the limit is left running (and reaped
/// when it ends). Blocks the calling thread; any thread.
ProgramRun Start_Program(const std::filesystem::path &program, const std::vector<std::string> &parameters,
                         const ProgramTiming &timing = {});

/// True while an update program that outlived its wait is still running.
bool programStillRunning();

} // namespace velmoran::update
