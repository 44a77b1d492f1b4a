#include "core/common/files.hpp"

#include "core/common/text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace velmoran::files {

namespace fs = std::filesystem;

FileError::FileError(fs::path file, std::string reason)
    : std::runtime_error(toUtf8(file) + ": " + reason)
    , m_file(std::move(file))
    , m_reason(std::move(reason)) {}

fs::path u8path(std::string_view s) {
    return fs::path(std::u8string(s.begin(), s.end()));
}

std::string toUtf8(const fs::path &p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

namespace {

std::string tooLarge() {
    return "the file is larger than " + std::to_string(kMaxReadSize >> 20) + " MiB";
}

// Reads fd, an ordinary file, to its end and closes it. A file growing past
// the limit while it is read is refused like one that was too large from the start.
std::string readAll(int fd, const fs::path &file) {
    auto refuse = [&](const std::string &reason) {
        ::close(fd);
        throw FileError(file, reason);
    };
    std::string data;
    // Room for the whole file at once: tens of megabytes must not be copied over and over as they grow.
    if (struct stat st{}; ::fstat(fd, &st) == 0 && st.st_size > 0)
        data.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kMaxReadSize));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            refuse(std::strerror(errno));
        }
        if (n == 0)
            break;
        if (data.size() + static_cast<std::size_t>(n) > kMaxReadSize)
            refuse(tooLarge());
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

// fd when it is an ordinary file of acceptable size; closes it and throws otherwise.
int ordinaryFile(int fd, const fs::path &file) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        throw FileError(file, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(file, "it is not an ordinary file");
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxReadSize) {
        ::close(fd);
        throw FileError(file, tooLarge());
    }
    return fd;
}

} // namespace

std::string readFile(const fs::path &file) {
    // O_NONBLOCK: a pipe or device put in place of the file must not stall the open.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileError(file, std::strerror(errno));
    return readAll(ordinaryFile(fd, file), file);
}

std::optional<std::string> readOrdinaryFileIn(const fs::path &folder, std::string_view name) {
    if (!isSinglePathComponent(name))
        return std::nullopt;
    const fs::path file = folder / u8path(name);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        int err = errno;
        // No folder, or a link in its place (never followed): the name stays a name.
        struct stat st {};
        if (err == ENOENT || (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)))
            return std::nullopt;
        throw FileError(folder, std::strerror(err));
    }
    // O_NONBLOCK: a pipe put there must not stall the open.
    int fd = ::openat(dir, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int err = errno;
    ::close(dir);
    if (fd < 0) {
        if (err == ENOENT || err == ELOOP || err == ENOTDIR || err == ENXIO)
            return std::nullopt;
        throw FileError(file, std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return readAll(ordinaryFile(fd, file), file);
}

namespace {

// The file a chain of symbolic links ends at (the path itself when it is no
// link), so that saving replaces the target and leaves the links in place.
fs::path linkTarget(const fs::path &file) {
    fs::path p = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return p;
        fs::path next = fs::read_symlink(p, ec);
        if (ec)
            throw FileError(file, ec.message());
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    throw FileError(file, std::strerror(ELOOP));
}

// True when path, with every link on its way resolved, lies inside folder.
bool liesInside(const fs::path &folder, const fs::path &path) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        return false;
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    return b == base.end() && f != full.end();
}

// The file a save replaces: file itself, or where its links lead.
fs::path fileToReplace(const fs::path &file, Links links) {
    if (links == Links::Replace)
        return file;
    fs::path target = linkTarget(file);
    if (links == Links::FollowInsideFolder && target != file && !liesInside(file.parent_path(), target))
        throw FileError(file, "it is a symbolic link leading out of its folder (to " + toUtf8(target) +
                                  "); it was not written through");
    return target;
}

} // namespace

void writeFileAtomic(const fs::path &file, std::string_view bytes, Readers readers, Links links) {
    const fs::path target = fileToReplace(file, links);
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    std::random_device rd;
    fs::path tmp = dir / (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
    // Created with the narrower mode from the start, so no other user can open it in between.
    const mode_t mode = readers == Readers::OwnerOnly ? 0600 : 0644;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw FileError(file, std::strerror(errno));
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw FileError(file, std::strerror(err));
    };
    struct stat st {};
    // A link being replaced lends no mode: only a file's own mode is kept.
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // The old file's mode is kept, but a file holding secrets never stays
        // open to others: an earlier 0644 is narrowed to the owner's bits.
        mode_t kept = st.st_mode & 07777;
        if (readers == Readers::OwnerOnly)
            kept &= 0700;
        ::fchmod(fd, kept);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw FileError(file, std::strerror(err));
    }
    if (testing::beforeRename)
        testing::beforeRename(target);
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw FileError(file, std::strerror(err));
    }
}

FileStamp stampOf(const fs::path &file) {
    FileStamp s;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.device = std::uint64_t(st.st_dev);
    s.inode = std::uint64_t(st.st_ino);
    s.size = std::uint64_t(st.st_size);
    s.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool isSinglePathComponent(std::string_view name) {
    // "." and ".." name folders; Windows also drops trailing dots, so a name of
    // dots only is refused too. Dots inside a name ("ca..pem") are harmless.
    if (name.find_first_not_of('.') == std::string_view::npos)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    // A drive prefix such as "C:" would leave the folder on Windows.
    if (name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z'))
        return false;
    return true;
}

fs::path findEntryIgnoreCase(const fs::path &dir, std::string_view name) {
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        if (text::equalsIgnoreCase(toUtf8(entry.path().filename()), name))
            return entry.path();
    }
    return {};
}

} // namespace velmoran::files
