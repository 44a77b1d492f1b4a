/*
 * Tests the language-file parser and loader. Single lines become index and text pairs, or are
 * rejected with a reason. Whole files in several encodings are applied to a table, where later
 * lines override earlier ones. Language files are looked up by name in a folder, falling back to
 * English, and the loader reports files that exist but cannot be read.
 */
#include "core/common/files.hpp"
#include "core/shell/language_file.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmoran;
using namespace velmoran::shell;
namespace fs = std::filesystem;

TEST(LanguageFile, LineRules) {
    struct Case {
        const char *line;
        int index; // -1: ignored
        const char *text;
    };
    // Indexes run from 0 to 4299. "/#/" starts a trailing comment. A paired two-byte mark encloses
    // text whose blanks must be kept; an unclosed mark is dropped. An empty text, a lower-case
    // prefix or a missing "=" rejects the line.
    const Case cases[] = {
        {"STR18 = Fehler! Projekt ungueltig", 18, "Fehler! Projekt ungueltig"},
        {"  STR18 =   padded   ", 18, "padded"},
        {"STR18= no blank before the sign", 18, "no blank before the sign"},
        {"STR5=x", 5, "x"},
        {"STR 7 = spaced index", 7, "spaced index"},
        {"STR4299 = last", 4299, "last"},
        {"STR20 = a = b", 20, "a = b"},
        {"STR21 = text /#/ a comment", 21, "text"},
        {"STR22 = /#/ only a comment", -1, ""},
        {"STR23 = \xC2\xB6Page \xC2\xB6", 23, "Page "},
        {"STR24 = \xC2\xB6  both  \xC2\xB6 tail", 24, "  both  "},
        {"STR25 = \xC2\xB6no closing", 25, "no closing"},
        {"STR4300 = out of range", -1, ""},
        {"STR-1 = negative", -1, ""},
        {"STRx = not a number", -1, ""},
        {"STR30 no equals sign", -1, ""},
        {"STR31 = ", -1, ""},
        {"str32 = lower case prefix", -1, ""},
        {"; a comment line", -1, ""},
        {"", -1, ""},
    };
    for (const auto &c : cases) {
        LanguageLine l = parseLanguageLine(c.line);
        if (c.index < 0) {
            EXPECT_FALSE(l.applies) << c.line;
        } else {
            ASSERT_TRUE(l.applies) << c.line << ": " << l.reason;
            EXPECT_EQ(l.index, c.index) << c.line;
            EXPECT_EQ(l.text, c.text) << c.line;
        }
    }
    // A rejected line carries a readable reason, which the test above prints when a line that
    // should apply does not.
    EXPECT_EQ(parseLanguageLine("STR4300 = x").reason, "index outside 0 to 4299");
    EXPECT_EQ(parseLanguageLine("STR30 x").reason, "no \"=\"");
}

TEST(LanguageFile, EncodingsAndLaterLinesWin) {
    // A BOM and CRLF endings are handled, a header line without STR is skipped, and the second
    // STR18 replaces the first.
    std::string utf8 = "\xEF\xBB\xBFheader\r\nSTR18 = \xC3\x84nderung\r\nSTR18 = zweite \xE2\x82\xAC\n";
    // Text without a BOM is treated as a single-byte encoding and converted to UTF-8, as the
    // expectations below show. A lone CR still ends a line.
    std::string ansi = "STR18 = \xC4nderung\rSTR19 = \x80";
    // Builds UTF-16 bytes behind the matching BOM. A character outside the 16-bit range is already
    // two code units in the u16string, so it is written as a surrogate pair.
    auto utf16 = [](const std::u16string &s, bool be) {
        std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t c : s) {
            char hi = char(c >> 8), lo = char(c & 0xFF);
            out += be ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    std::u16string u = u"STR18 = \u00C4nderung \U0001F600\r\n";

    LanguageTable t;
    applyLanguageFile(t, utf8);
    EXPECT_EQ(t.text(18), "zweite \xE2\x82\xAC");
    // The table is reset between loads so that a text left over from the previous file cannot
    // satisfy the next expectation.
    t.resetToBuiltin();
    applyLanguageFile(t, ansi);
    EXPECT_EQ(t.text(18), "\xC3\x84nderung");
    EXPECT_EQ(t.text(19), "\xE2\x82\xAC");
    for (bool be : {false, true}) {
        t.resetToBuiltin();
        applyLanguageFile(t, utf16(u, be));
        EXPECT_EQ(t.text(18), "\xC3\x84nderung \xF0\x9F\x98\x80") << (be ? "BE" : "LE");
    }
}

TEST(LanguageFile, ExportReloadsToTheBuiltinTable) {
    LanguageTable t;
    t.set(9, "changed");
    // Applying the exported built-in file must restore every entry, including index 9 changed just
    // above.
    applyLanguageFile(t, exportBuiltinLanguage());
    LanguageTable fresh;
    for (int i = 0; i < LanguageTable::kSize; ++i)
        ASSERT_EQ(t.text(i), fresh.text(i)) << i;
    EXPECT_EQ(fresh.text(9), "None Configuration Opened ") << "trailing blank survives";
}

TEST(LanguageFile, LoadingFallsBackToEnglishAndListsLanguages) {
    fs::path dir = fs::temp_directory_path() / ("velmoran_lang_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A folder named like a language file must not be listed as a language.
    fs::create_directories(dir / "Folder.lng");
    files::writeFileAtomic(dir / "English.lng", "STR18 = english file\r\n");
    files::writeFileAtomic(dir / "italiano.lng", "STR18 = italiano\r\n");
    // The upper-case extension still counts, as the listing below shows.
    files::writeFileAtomic(dir / "Deutsch.LNG", "STR18 = deutsch\r\n");

    LanguageTable t;
    auto r = loadLanguage(t, dir, "italiano");
    EXPECT_EQ(r.language, "italiano");
    EXPECT_EQ(t.text(18), "italiano");
    r = loadLanguage(t, dir, "Klingon");
    EXPECT_EQ(r.language, "English");
    EXPECT_EQ(t.text(18), "english file");
    // A name with a path component is refused and falls back to English.
    r = loadLanguage(t, dir, "../English");
    EXPECT_EQ(r.language, "English");

    EXPECT_EQ(listLanguages(dir), (std::vector<std::string>{"Deutsch", "English", "italiano"}));

    // A file that exists but cannot be read (a link to a file whose reads fail, even for root).
    fs::remove(dir / "italiano.lng");
    // The link exists but reading through it fails, even for root, which is how the unreadable
    // case is reached.
    fs::create_symlink("/proc/self/mem", dir / "italiano.lng");
    r = loadLanguage(t, dir, "italiano");
    ASSERT_TRUE(r.unreadable);
    // A failed read leaves the built-in text in place rather than the earlier italiano text.
    EXPECT_EQ(t.text(18), LanguageTable::builtin(18));
    fs::remove_all(dir);
}
