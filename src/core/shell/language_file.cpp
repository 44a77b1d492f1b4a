/*
 * Reads and writes language files and finds them on disk. loadLanguage() resets the table to
 * built-in English, takes the requested file (or English.lng) from the first folder that holds it
 * and hands its bytes to applyLanguageFile(). That function decodes the bytes by byte-order mark
 * into lines and sets an entry for each line that parseLanguageLine() accepts. listLanguages() and
 * languageFlag() search the same folders, and exportBuiltinLanguage() writes the built-in table in
 * the format the parser reads back.
 */
#include "core/shell/language_file.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"

#include <algorithm>

namespace velmoran::shell {

namespace {

constexpr std::string_view kPilcrow = "\xC2\xB6"; // U+00B6 in UTF-8
constexpr std::string_view kComment = "/#/";

LanguageLine ignored(std::string reason) {
    LanguageLine l;
    l.reason = std::move(reason);
    return l;
}

// Optional sign and at least one decimal digit, nothing else.
std::optional<long long> decimal(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    // A lone sign is rejected, and at most 12 digits are taken so std::stoll cannot overflow: "-7"
    // gives -7, while "7a" and "+" give nullopt.
    if (i == s.size() || s.size() - i > 12)
        return std::nullopt;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return std::nullopt;
    return std::stoll(std::string(s));
}

// Units are read in the given byte order, and a trailing odd byte is dropped. A surrogate without
// its partner becomes U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) -> char32_t {
        unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        // Only a high surrogate followed by a complete unit is paired: D83D then DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text::appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        text::appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t(0xFFFD) : u);
    }
    return out;
}

} // namespace

LanguageLine parseLanguageLine(std::string_view raw) {
    std::string line = text::trim(raw);
    // Blank lines are ignored with an empty reason, so callers can tell them from faulty entries.
    if (!text::startsWith(line, "STR"))
        return ignored(line.empty() ? "" : "does not begin with STR");
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return ignored("no \"=\"");
    // Every character between "STR" and "=" is the index, so "STR18=" sets 18.
    auto index = decimal(text::trim(std::string_view(line).substr(3, eq - 3)));
    if (!index)
        return ignored("index is not a number");
    if (*index < 0 || *index >= LanguageTable::kSize)
        return ignored("index outside 0 to " + std::to_string(LanguageTable::kSize - 1));
    std::string value = text::trim(std::string_view(line).substr(eq + 1));
    if (value.empty())
        return ignored("empty text");
    // The first "/#/" ends the text, even inside pilcrows, because this runs before them: "Open
    // /#/ menu" becomes "Open".
    if (size_t c = value.find(kComment); c != std::string::npos) {
        value = text::trim(std::string_view(value).substr(0, c));
        if (value.empty())
            return ignored("nothing before the comment");
    }
    // A leading pilcrow keeps the blanks that the trims would remove: "¶  Save ¶" becomes "  Save
    // ". Without a closing pilcrow, everything after the first one is kept.
    if (text::startsWith(value, kPilcrow)) {
        value.erase(0, kPilcrow.size());
        if (size_t p = value.find(kPilcrow); p != std::string::npos)
            value.erase(p);
    }
    LanguageLine l;
    l.applies = true;
    l.index = static_cast<int>(*index);
    l.text = std::move(value);
    return l;
}

// The UTF-8 mark is tested first, and only its three bytes are dropped. UTF-8 without a mark is
// converted as Windows-1252, like any other unmarked file.
std::vector<std::string> decodeLanguageFile(std::string_view bytes) {
    std::string utf8;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        utf8 = std::string(bytes.substr(3));
    else if (bytes.substr(0, 2) == "\xFF\xFE")
        utf8 = utf16ToUtf8(bytes.substr(2), false);
    else if (bytes.substr(0, 2) == "\xFE\xFF")
        utf8 = utf16ToUtf8(bytes.substr(2), true);
    else
        utf8 = text::fromWindows1252(bytes);

    return text::splitLines(utf8);
}

// The table is not reset here, so entries the file does not name keep their current texts. Reasons
// of ignored lines are dropped.
void applyLanguageFile(LanguageTable &table, std::string_view bytes) {
    for (const auto &line : decodeLanguageFile(bytes)) {
        LanguageLine l = parseLanguageLine(line);
        if (l.applies)
            table.set(l.index, std::move(l.text));
    }
}

namespace {

// First folder holding name as an ordinary file; empty when none does or the
// name is not one path component.
std::filesystem::path firstFileIn(const std::vector<std::filesystem::path> &folders,
                                  const std::string &name) {
    // A name that is not a single path component finds nothing, so a language name cannot select a
    // file outside the listed folders.
    if (!files::isSinglePathComponent(name))
        return {};
    std::error_code ec;
    for (const auto &folder : folders) {
        std::filesystem::path file = folder / files::u8path(name);
        if (std::filesystem::is_regular_file(file, ec))
            return file;
    }
    return {};
}

void addLanguagesOf(const std::filesystem::path &folder, std::vector<std::string> &names) {
    std::error_code ec;
    // A missing or unreadable folder adds nothing, and iteration stops at the first error.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        std::string name = files::toUtf8(it->path().filename());
        // The extension is matched ignoring case and must follow at least one character:
        // "Deutsch.LNG" gives "Deutsch", and ".lng" alone gives nothing.
        if (name.size() > 4 && text::equalsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".lng"))
            names.push_back(name.substr(0, name.size() - 4));
    }
}

} // namespace

LanguageLoad loadLanguage(LanguageTable &table, const std::filesystem::path &folder,
                          const std::string &language) {
    return loadLanguage(table, std::vector<std::filesystem::path>{folder}, language);
}

LanguageLoad loadLanguage(LanguageTable &table, const std::vector<std::filesystem::path> &folders,
                          const std::string &language) {
    table.resetToBuiltin();
    LanguageLoad result;
    result.language = language;
    std::filesystem::path file = firstFileIn(folders, language + ".lng");
    // When the requested file is missing, English is reported. If English.lng is missing too, the
    // built-in texts stand and no error is set.
    if (file.empty()) {
        result.language = "English";
        file = firstFileIn(folders, "English.lng");
        if (file.empty())
            return result;
    }
    try {
        applyLanguageFile(table, files::readFile(file));
    } catch (const files::FileError &e) {
        // Exceptions other than FileError pass through. For a FileError, the table is left with
        // the built-in texts and the path and reason go into the result.
        table.resetToBuiltin();
        result.unreadable = files::toUtf8(file);
        result.unreadableReason = e.reason();
    }
    return result;
}

std::vector<std::string> listLanguages(const std::filesystem::path &folder) {
    return listLanguages(std::vector<std::filesystem::path>{folder});
}

std::vector<std::string> listLanguages(const std::vector<std::filesystem::path> &folders) {
    std::vector<std::string> names;
    for (const auto &folder : folders)
        addLanguagesOf(folder, names);
    // Case-insensitive order, with byte order breaking ties, puts equal names side by side, which
    // std::unique needs. Only exact duplicates collapse, so "deutsch" and "Deutsch" both stay.
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        std::string la = text::lower(a), lb = text::lower(b);
        return la != lb ? la < lb : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::filesystem::path languageFlag(const std::vector<std::filesystem::path> &folders,
                                   const std::string &language) {
    std::filesystem::path flag = firstFileIn(folders, language + ".bmp");
    // DefaultFlag.bmp is used only when no folder holds the language's own picture.
    return flag.empty() ? firstFileIn(folders, "DefaultFlag.bmp") : flag;
}

std::string exportBuiltinLanguage() {
    std::string out = "\xEF\xBB\xBF";
    // The two explanation lines do not begin with STR, so parseLanguageLine() ignores them when
    // the file is read back.
    out += "Velmoran language file: English. One line per text: STR<index> = <text>.\r\n";
    out += "Texts between two pilcrows keep their leading and trailing blanks; \"/#/\" starts a comment.\r\n";
    for (int i = 0; i < LanguageTable::kSize; ++i) {
        const std::string &t = LanguageTable::builtin(i);
        if (t == " ")
            continue;
        // Texts with leading or trailing blanks are wrapped in pilcrows because reading trims the
        // value: " OK" is written as "¶ OK¶".
        bool guard = t != text::trim(t) || text::startsWith(t, kPilcrow);
        out += "STR" + std::to_string(i) + " = ";
        out += guard ? std::string(kPilcrow) + t + std::string(kPilcrow) : t;
        out += "\r\n";
    }
    return out;
}

} // namespace velmoran::shell
