#pragma once
// Application settings remembered between runs in Velmoran.xml next to the
// executable: last project, last device address, language and four flags.

#include <filesystem>
#include <string>

namespace velmoran::shell {

/// Values of Velmoran.xml. Owned by the main window; user-interface thread.
struct AppSettings {
    std::string projectName;
    std::string deviceAddress = "192.168.2.205";
    std::string language = "English";
    bool internet = false;
    bool update = false;
    bool jumpField = false;
    bool autoSize = false;

    static constexpr const char *kFileName = "Velmoran.xml";

    /// Reads value by value; a missing file, element or unreadable document
    /// gives that value's default. Never throws.
    static AppSettings read(const std::filesystem::path &file);
    /// Writes every value in the fixed element order, atomically. Throws
    /// files::FileError when the file cannot be written; the old file stays.
    void write(const std::filesystem::path &file) const;
};

} // namespace velmoran::shell
