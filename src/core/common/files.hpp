#pragma once
// File-system helpers: platform failures as exceptions naming the file,
// atomic replacement of files, and the single-path-component rule for names
// that come from users or files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmoran::files {

/// A platform failure (unreadable file, failed write, malformed XML): carries
/// the file and the reason so the front end can say both.
class FileError : public std::runtime_error {
public:
    FileError(std::filesystem::path file, std::string reason);
    const std::filesystem::path &file() const { return m_file; }
    const std::string &reason() const { return m_reason; }

private:
    std::filesystem::path m_file;
    std::string m_reason;
};

/// Largest file the reads below take: a project file, device description or
/// certificate is far smaller, so anything larger is a mistake.
inline constexpr std::uintmax_t kMaxReadSize = std::uintmax_t(64) << 20;

/// Whole content of an ordinary file (a link to one is followed); throws
/// FileError when it cannot be read, is no ordinary file (a pipe or device,
/// which could stall the read or never end) or is larger than kMaxReadSize.
std::string readFile(const std::filesystem::path &file);

/// Whole content of the ordinary file called name directly in folder, opened
/// without following a symbolic link (neither the folder nor the file may be
/// one); nullopt when there is no such file or name is not one path
/// component, or when there is no such folder. Throws FileError naming the
/// folder when it exists but cannot be opened, and naming the file when that
/// exists but cannot be read or is larger than kMaxReadSize.
std::optional<std::string> readOrdinaryFileIn(const std::filesystem::path &folder, std::string_view name);

/// Who may read a file that a save creates. A file that exists keeps its
/// permissions, except that an owner-only file loses any group and others bits.
enum class Readers {
    Everyone,  ///< 0644 less the umask
    OwnerOnly, ///< 0600: the file holds passwords or keys
};

/// What a save does when the file is a symbolic link.
enum class Links {
    /// The file the link leads to is replaced and the link stays, as long as
    /// that file lies inside the folder holding the link (a project file kept
    /// under another name); a link leading out of it is refused.
    FollowInsideFolder,
    /// The file the link leads to is replaced wherever it is (a destination
    /// the user named).
    Follow,
    /// The link itself is replaced by the new file; its target is never
    /// written (files the program generates into its own folder).
    Replace,
};

/// Writes a temporary file in the target's folder, flushes and syncs it, then
/// renames it over the target, so readers see the old or the new file, never a
/// truncated one. Keeps the old file's permissions (see Readers); links are
/// handled as links says. Throws FileError naming file.
void writeFileAtomic(const std::filesystem::path &file, std::string_view bytes,
                     Readers readers = Readers::Everyone, Links links = Links::FollowInsideFolder);

/// What identifies one version of a file on disk: an atomic save makes a new
/// file, so any save by another program changes it. Value type.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};
/// The stamp of file (a link itself, not followed); exists false when there is none.
FileStamp stampOf(const std::filesystem::path &file);

namespace testing {
/// Called by writeFileAtomic just before it renames its temporary file over
/// the target: tests stop a run there to show what an interrupted write leaves.
inline void (*beforeRename)(const std::filesystem::path &target) = nullptr;
} // namespace testing

/// True when a user- or file-supplied name is one path component: not empty,
/// not dots only ("." and ".."), no separator, no drive prefix, no control
/// characters.
bool isSinglePathComponent(std::string_view name);

/// Path from a UTF-8 text.
std::filesystem::path u8path(std::string_view s);
/// UTF-8 text of a path.
std::string toUtf8(const std::filesystem::path &p);

/// Sub-folder of dir whose name equals name ignoring ASCII letter case (file
/// systems on the device's home platform compare names that way); empty when none.
std::filesystem::path findEntryIgnoreCase(const std::filesystem::path &dir, std::string_view name);

} // namespace velmoran::files
