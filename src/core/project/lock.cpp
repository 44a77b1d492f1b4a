/*
 * Takes one advisory flock per project folder for the whole process. A mutex-guarded map, keyed by
 * the folder's canonical path, records the open lock file and how many holders there are. The
 * first holder opens the file and polls a non-blocking flock until a deadline; nested holders only
 * raise the count. The destructor lowers the count and closes the file at zero, which drops the
 * flock.
 */
#include "core/project/lock.hpp"

#include "core/shell/project.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace velmoran::project {

namespace fs = std::filesystem;

namespace {

struct Held {
    // An unlockable folder is still entered in the map with fd -1, so nested holders and the
    // destructor count it like a real lock.
    int fd = -1; ///< -1: a folder that could not take a lock file
    int count = 0;
};

std::mutex g_mutex;
std::map<fs::path, Held> g_held;

// Different spellings of one folder, such as "p" and "p/../p", map to one key and so to one lock.
// If canonicalisation fails, the absolute path is used instead.
fs::path keyOf(const fs::path &folder) {
    std::error_code ec;
    fs::path k = fs::weakly_canonical(folder, ec);
    return ec ? fs::absolute(folder, ec) : k;
}

} // namespace

ProjectLock::ProjectLock(const fs::path &projectFolder, std::chrono::milliseconds wait)
    : m_key(keyOf(projectFolder)) {
    std::lock_guard guard(g_mutex);
    if (auto it = g_held.find(m_key); it != g_held.end()) {
        ++it->second.count;
        return;
    }
    const fs::path file = m_key / shell::kLockFile;
    // Never through a link: the lock file is the project's own.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        // These errors mean no file can be created in the folder. The lock proceeds without a
        // file, and any other error throws.
        if (err != EACCES && err != EROFS && err != EPERM && err != ENOENT)
            throw files::FileError(file, std::strerror(err));
        g_held[m_key] = Held{-1, 1};
        return;
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    // The flock is non-blocking and retried every 20 ms until the deadline. EINTR counts as busy
    // rather than as an error.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            int err = errno;
            ::close(fd);
            throw files::FileError(file, std::strerror(err));
        }
        if (std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            throw files::FileError(m_key, "another program is writing this project (it holds " +
                                              files::toUtf8(file.filename()) +
                                              "); try again when it has finished");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    g_held[m_key] = Held{fd, 1};
}

ProjectLock::~ProjectLock() {
    std::lock_guard guard(g_mutex);
    auto it = g_held.find(m_key);
    // Only the last nested holder gets past this line and releases the lock.
    if (it == g_held.end() || --it->second.count > 0)
        return;
    if (it->second.fd >= 0)
        ::close(it->second.fd); // closing drops the flock
    g_held.erase(it);
}

std::string changedOnDiskReason() {
    return "it was changed on disk by another program since it was loaded; it was not saved over, "
           "so that the other program's changes are not lost";
}

} // namespace velmoran::project
