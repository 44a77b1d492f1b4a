#pragma once
// Language files: "<name>.lng" in the language folder, one "STR<index> = <text>"
// line per replaced entry of the language table.

#include "core/shell/language.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::shell {

/// One line of a language file, read: either an entry to set or why the line is ignored.
struct LanguageLine {
    bool applies = false;
    int index = -1;
    std::string text;   ///< the entry's new text when applies
    std::string reason; ///< why the line is ignored otherwise; empty for lines that are not entries
};

/// Reads one line (already decoded to UTF-8, without its line end).
LanguageLine parseLanguageLine(std::string_view line);

/// Decodes a whole file to UTF-8 lines: a byte-order mark selects UTF-8,
/// UTF-16 LE or UTF-16 BE; without one the bytes are Windows-1252.
std::vector<std::string> decodeLanguageFile(std::string_view bytes);

/// Applies every valid line to the table; later lines for an index win.
void applyLanguageFile(LanguageTable &table, std::string_view bytes);

/// Result of loading the language.
struct LanguageLoad {
    std::string language;                  ///< language in effect ("English" when its file is missing)
    std::optional<std::string> unreadable; ///< a file that exists but could not be read
    std::string unreadableReason;
};

/// Built-in English, then "<language>.lng" from the folder; when that file is
/// missing the language becomes "English" and English.lng applies if present.
/// A file that cannot be read leaves the built-in texts and is reported.
LanguageLoad loadLanguage(LanguageTable &table, const std::filesystem::path &languageFolder,
                          const std::string &language);
/// The same over several folders: a file is taken from the first folder that
/// holds it (the user's folder before the shipped one).
LanguageLoad loadLanguage(LanguageTable &table, const std::vector<std::filesystem::path> &languageFolders,
                          const std::string &language);

/// Names of the "*.lng" files of the folder (ordinary files), without the
/// extension, sorted ignoring letter case.
std::vector<std::string> listLanguages(const std::filesystem::path &languageFolder);
/// The names of all folders together, each name once.
std::vector<std::string> listLanguages(const std::vector<std::filesystem::path> &languageFolders);

/// The flag picture of a language: "<language>.bmp", else "DefaultFlag.bmp",
/// each from the first folder that holds it; empty when there is none.
std::filesystem::path languageFlag(const std::vector<std::filesystem::path> &languageFolders,
                                   const std::string &language);

/// The built-in English table as a language file (UTF-8 with BOM, CR LF):
/// every entry that is not a single blank, pilcrows where blanks must survive.
std::string exportBuiltinLanguage();

} // namespace velmoran::shell
