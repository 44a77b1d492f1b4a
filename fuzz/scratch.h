#pragma once
// The project readers take paths, so a fuzz target writes each input to a
// file in one scratch folder of its own, removed when the run ends.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace velmoran::fuzz {

/// The run's scratch folder (created on first use); tag names the target.
inline const std::filesystem::path &scratchFolder(const char *tag) {
    static std::filesystem::path folder;
    if (folder.empty()) {
        folder = std::filesystem::temp_directory_path() /
                 ("velmoran_fuzz_" + std::string(tag) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
    }
    return folder;
}

} // namespace velmoran::fuzz
