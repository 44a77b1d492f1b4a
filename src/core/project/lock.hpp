#pragma once
// One writer at a time: every writer of a project's files (an editor's OK, a
// scan's save, a table import, the compile into bin, the update files) holds
// the project's lock while it loads what it changes and writes it back. The
// lock is an advisory lock (flock) on the file Velmoran_Project.lock in the
// project folder: the system drops it when its holder ends, crashed or not.

#include "core/common/files.hpp"

#include <chrono>
#include <filesystem>

namespace velmoran::project {

/// Holds the lock of one project folder for its lifetime. Taking it again in
/// the same process while it is held nests (the process keeps it until the
/// last holder ends). Any thread; threads of one process share it.
class ProjectLock {
public:
    /// How long a writer waits for another one to finish by default.
    static constexpr std::chrono::milliseconds kWait{10000};

    /// Takes the lock, waiting up to wait while another program holds it.
    /// Throws files::FileError naming the project folder when the wait ends
    /// first, or naming the lock file when it cannot be opened. A folder
    /// nobody may create files in is not locked: every write there fails on
    /// its own with its reason.
    explicit ProjectLock(const std::filesystem::path &projectFolder, std::chrono::milliseconds wait = kWait);
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

private:
    std::filesystem::path m_key;
};

/// Why a writer refuses to save over a file changed on disk since it loaded it.
std::string changedOnDiskReason();

} // namespace velmoran::project
