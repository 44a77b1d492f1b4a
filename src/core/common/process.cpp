/*
 * Starts a helper program with posix_spawn from an explicit argument vector, optionally with its
 * standard streams on /dev/null, in a new process group.
 */
#include "core/common/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

extern char **environ;

namespace velmoran::process {

int spawn(const std::filesystem::path &program, const std::vector<std::string> &args, bool nullStreams,
          pid_t &pid) {
    // argv takes pointers into strings, so strings is fully built first and must live until
    // posix_spawn returns.
    std::vector<std::string> strings{program.string()};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (nullStreams)
        for (int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // An empty mask means the child does not inherit signals that the caller's thread blocks.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Group 0 makes the child's group id its own pid, so the group can be signalled apart from
    // this program.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    // rc is posix_spawn's own error number; pid is set only when it is 0.
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

} // namespace velmoran::process
