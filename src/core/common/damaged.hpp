#pragma once
// What an editor does with a project file that cannot be parsed: the user is
// told which file, where and why, and may start from the defaults; the
// damaged file is then kept beside the new one as "<name>.damaged" when the
// editor saves, so nothing is overwritten silently.

#include "core/common/files.hpp"

#include <filesystem>
#include <string>

namespace velmoran::files {

/// Remembers that an editor started from defaults over a damaged file.
/// One per editor; user-interface thread.
class DamagedFileGuard {
public:
    /// The editor chose the defaults over this unparsable file.
    void markDamaged(const std::filesystem::path &file) { m_file = file; }
    bool isDamaged() const { return !m_file.empty(); }
    void clear() { m_file.clear(); }
    /// Before the editor writes its file: copies the damaged file to
    /// "<name>.damaged" (replacing an older copy). Throws FileError when it
    /// cannot, so the save stops before anything is lost.
    void beforeSave();

    /// The editor loaded file (or found none): a later save checks that no
    /// other program replaced it in between. Kept across clear().
    void markLoaded(const std::filesystem::path &file) {
        m_loadedFile = file;
        m_loaded = stampOf(file);
    }
    /// True when the file markLoaded saw has changed on disk since.
    bool changedSinceLoaded() const { return !m_loadedFile.empty() && stampOf(m_loadedFile) != m_loaded; }
    const std::filesystem::path &loadedFile() const { return m_loadedFile; }

    /// "<name>.damaged" beside the file.
    static std::filesystem::path damagedCopyOf(const std::filesystem::path &file);

private:
    std::filesystem::path m_file;
    std::filesystem::path m_loadedFile;
    FileStamp m_loaded;
};

/// The question shown for an unparsable file: which file, where, why, and
/// what happens to it.
std::string describeDamaged(const FileError &error);

} // namespace velmoran::files
