#pragma once
// Text helpers with the meanings the file formats and checks rely on.
// All texts are UTF-8 std::string; helpers are pure and thread-safe.

#include <string>
#include <string_view>
#include <vector>

namespace velmoran::text {

/// Removes blanks and control characters (code <= 0x20) at both ends.
std::string trim(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

/// ASCII-only case mapping; other bytes pass through unchanged.
std::string upper(std::string_view s);
std::string lower(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
/// The entry of a list of choices a text names, matched trimmed and ignoring
/// case, as it stands in the list; empty when the text names none. Checks and
/// writers read a chosen cell through this one rule, so what passes is what is sent.
std::string choiceOf(const std::vector<std::string> &choices, std::string_view text);
bool containsIgnoreCase(std::string_view haystack, std::string_view needle);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

/// Decimal integer with optional leading blanks and sign; anything else
/// (trailing characters, empty text, overflow) yields the caller's default.
int toIntDef(std::string_view s, int def);
long long toInt64Def(std::string_view s, long long def);
/// True when toIntDef would parse the text.
bool isInteger(std::string_view s);

std::vector<std::string> split(std::string_view s, char sep);
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
/// Lines of a text ending in CR LF, LF or CR; a last line without an end counts, an empty tail does not.
std::vector<std::string> splitLines(std::string_view s);

/// Code points of a UTF-8 text; invalid bytes decode as themselves (Latin-1).
std::u32string toCodePoints(std::string_view s);
std::string fromCodePoints(std::u32string_view cps);
void appendUtf8(std::string &out, char32_t cp);
/// Number of characters (code points).
std::size_t length(std::string_view s);
/// At most n characters from the start.
std::string left(std::string_view s, std::size_t n);
/// The low byte of each character, as the device stores names.
std::string lowBytes(std::string_view s);

/// Windows-1252 bytes to UTF-8.
std::string fromWindows1252(std::string_view bytes);

} // namespace velmoran::text
