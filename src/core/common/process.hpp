#pragma once
// Starting helper programs: always from an argument vector (never through a
// shell, so no argument can change what runs), in a process group of their own.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmoran::process {

/// Starts program with args (argv[0] is the program itself). With nullStreams
/// its standard streams go to /dev/null. Returns 0 and sets pid, or the error
/// number of the failed start.
int spawn(const std::filesystem::path &program, const std::vector<std::string> &args, bool nullStreams,
          pid_t &pid);

} // namespace velmoran::process
