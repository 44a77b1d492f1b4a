#include "core/common/damaged.hpp"

#include <optional>
#include <sys/stat.h>

namespace velmoran::files {

namespace fs = std::filesystem;

fs::path DamagedFileGuard::damagedCopyOf(const fs::path &file) {
    fs::path p = file;
    p += ".damaged";
    return p;
}

void DamagedFileGuard::beforeSave() {
    if (m_file.empty())
        return;
    const fs::path copy = damagedCopyOf(m_file);
    // Read without following a link: a project file that is a link (say to a
    // system file) must not pull that file's bytes into the project.
    std::optional<std::string> bytes;
    try {
        bytes = readOrdinaryFileIn(m_file.parent_path().empty() ? fs::path(".") : m_file.parent_path(),
                                   toUtf8(m_file.filename()));
    } catch (const FileError &e) {
        throw FileError(m_file,
                        "cannot keep the damaged file as " + toUtf8(copy.filename()) + ": " + e.reason());
    }
    if (bytes) {
        // A copy, not a move: should the new file then fail to be written, the
        // damaged one is still where it was. Written as a new file of its own:
        // a link put in the copy's place is replaced, never written through.
        try {
            struct stat st {};
            // A file kept from others (it holds passwords) stays so in its copy.
            const bool ownerOnly = ::lstat(m_file.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
            writeFileAtomic(copy, *bytes, ownerOnly ? Readers::OwnerOnly : Readers::Everyone, Links::Replace);
        } catch (const FileError &e) {
            throw FileError(m_file,
                            "cannot keep the damaged file as " + toUtf8(copy.filename()) + ": " + e.reason());
        }
    }
    m_file.clear();
}

std::string describeDamaged(const FileError &error) {
    return "The file " + toUtf8(error.file()) + " cannot be read (" + error.reason() +
           ").\n\nStart from the default values? The damaged file will be kept as " +
           toUtf8(DamagedFileGuard::damagedCopyOf(error.file()).filename()) + " when you save.";
}

} // namespace velmoran::files
