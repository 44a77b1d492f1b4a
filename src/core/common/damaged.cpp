#include "core/common/damaged.hpp"

#include <cstdio>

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
    std::error_code ec;
    if (fs::exists(m_file, ec)) {
        // A copy, not a move: should the new file then fail to be written,
        // the damaged one is still where it was.
        fs::copy_file(m_file, damagedCopyOf(m_file), fs::copy_options::overwrite_existing, ec);
        if (ec)
            throw FileError(m_file, "cannot keep the damaged file as " +
                                        toUtf8(damagedCopyOf(m_file).filename()) + ": " + ec.message());
    }
    m_file.clear();
}

std::string describeDamaged(const FileError &error) {
    return "The file " + toUtf8(error.file()) + " cannot be read (" + error.reason() +
           ").\n\nStart from the default values? The damaged file will be kept as " +
           toUtf8(DamagedFileGuard::damagedCopyOf(error.file()).filename()) + " when you save.";
}

} // namespace velmoran::files
