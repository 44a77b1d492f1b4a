#pragma once
// The texts of ParGen.xml exactly as stored: the layer under ParGen's reader.
// Nothing else reads these texts; every consumer takes ParGen's typed values.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::settings {

/// Stored element texts of one ParGen.xml. Value type; any thread.
struct ParGenTexts {
    bool exists = false; ///< the file was there
    std::map<std::string, std::string, std::less<>> texts;

    /// Text of an element as stored; nullopt when the element is missing.
    /// Asking for a name the file never holds is a programming error
    /// (std::logic_error), never a silent default.
    std::optional<std::string> get(std::string_view name) const;
    /// Text, or def when missing.
    std::string text(std::string_view name, std::string_view def = {}) const;
};

/// Reads the children of the root (first element); a root other than Par_Gen
/// reads as if every element were missing. A missing file gives an
/// empty set with exists false. Throws files::FileError when the file cannot
/// be read and xml::ParseError when it is not well-formed.
ParGenTexts readParGenTexts(const std::filesystem::path &file);
/// The same from text in memory (name only used in errors); exists is true.
ParGenTexts parseParGenTexts(std::string_view xml, const std::filesystem::path &nameForErrors = {});
/// For readers that treat an unreadable file as one holding no elements
/// (the update's variant and name, the main window's protocol): never throws;
/// exists is true for a file that is there but cannot be read.
ParGenTexts readParGenTextsLenient(const std::filesystem::path &file);

} // namespace velmoran::settings
