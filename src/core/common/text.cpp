/*
 * Byte-level helpers over UTF-8 strings: trimming, ASCII case rules, strict integer parsing,
 * splitting, and conversion to and from code points. Blank and case rules look at single bytes, so
 * multi-byte characters pass through untouched. All code-point functions share toCodePoints, which
 * never fails: a byte that does not start a complete sequence becomes one Latin-1 character, so
 * length, left and lowBytes count such bytes one by one.
 */
#include "core/common/text.hpp"

#include <charconv>
#include <limits>

namespace velmoran::text {

namespace {
// Every byte of a multi-byte UTF-8 character is 0x80 or above, so trimming never cuts into one.
bool isBlank(unsigned char c) {
    return c <= 0x20;
}
char upperChar(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
char lowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
} // namespace

std::string trim(std::string_view s) {
    return trimRight(trimLeft(s));
}

std::string trimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && isBlank(static_cast<unsigned char>(s[b])))
        ++b;
    return std::string(s.substr(b));
}

std::string trimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && isBlank(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(0, e));
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char &c : r)
        c = upperChar(c);
    return r;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (char &c : r)
        c = lowerChar(c);
    return r;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i]))
            return false;
    return true;
}

// Only the text is trimmed, not the choices, and the first match in list order wins.
std::string choiceOf(const std::vector<std::string> &choices, std::string_view text) {
    std::string t = trim(text);
    for (const std::string &c : choices)
        if (equalsIgnoreCase(t, c))
            return c;
    return {};
}

bool containsIgnoreCase(std::string_view haystack, std::string_view needle) {
    return upper(haystack).find(upper(needle)) != std::string::npos;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.ends_with(suffix);
}

// Skips only spaces and tabs, and any trailing character refuses the text. The '+' is dropped by
// hand because from_chars takes only '-'. An overflowing value makes from_chars fail, which gives
// def.
long long toInt64Def(std::string_view s, long long def) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    s.remove_prefix(i);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return def;
    long long v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return def;
    return v;
}

// The minimum long long marks failure, so that number itself also gives def. Example: "3000000000"
// parses as a long long but exceeds the int maximum, so def is returned.
int toIntDef(std::string_view s, int def) {
    constexpr long long sentinel = std::numeric_limits<long long>::min();
    long long v = toInt64Def(s, sentinel);
    if (v == sentinel || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(v);
}

// Two different defaults agree only when the parse succeeded: "12" gives 12 twice, while "x" gives
// 0 and 1.
bool isInteger(std::string_view s) {
    return toIntDef(s, 0) == toIntDef(s, 1);
}

// Each CR, LF or CR LF ends one line, so "a\n\r" gives "a" and an empty line. Only an unended
// empty tail is not pushed, so "a\n" gives one line.
std::vector<std::string> splitLines(std::string_view s) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(cur));
            cur.clear();
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(std::move(cur));
    return lines;
}

// Always returns at least one part: "" gives one empty part, and "a,,b," gives "a", "", "b" and
// "".
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, p - start));
        start = p + 1;
    }
}

// Searching resumes after the inserted text, so replacing "a" with "aa" in "aa" gives "aaaa"
// instead of looping. An empty from is returned unchanged because it would match everywhere.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    if (from.empty())
        return s;
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

std::u32string toCodePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // Lead bytes F0-F7, E0-EF and C0-DF announce three, two and one continuation bytes. Bytes
        // F8 and up, and the continuation range 80-BF, cannot start a character.
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0xF8 || (c >= 0x80 && c < 0xC0))
            extra = -1;
        char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
        // The sequence must end inside the text, which is always true for a single byte. Example:
        // C3 A9 takes 0x03 from the lead byte, then (0x03 << 6) | 0x29 gives 0xE9.
        bool ok = extra >= 0 && i + extra < s.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is consumed here, so the bytes after a bad or cut-off sequence are
        // decoded afresh.
        if (!ok || extra < 0) {
            out.push_back(c); // not UTF-8: keep the byte as a Latin-1 character
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string fromCodePoints(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps)
        appendUtf8(out, cp);
    return out;
}

std::size_t length(std::string_view s) {
    return toCodePoints(s).size();
}

// Cuts by code points, so no character is split. An invalid byte comes back as the two-byte UTF-8
// of its Latin-1 character.
std::string left(std::string_view s, std::size_t n) {
    auto cps = toCodePoints(s);
    if (cps.size() > n)
        cps.resize(n);
    return fromCodePoints(cps);
}

// A decoded "é" (0xE9) gives the byte 0xE9, and characters above 0xFF lose their high bits.
std::string lowBytes(std::string_view s) {
    std::string out;
    for (char32_t cp : toCodePoints(s))
        out.push_back(static_cast<char>(cp & 0xFF));
    return out;
}

// A byte b in 0x80..0x9F is looked up at index b - 0x80, and any other byte becomes the code point
// of the same value.
std::string fromWindows1252(std::string_view bytes) {
    // 0x80..0x9F differ from Latin-1; the rest maps one to one.
    static constexpr char32_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                          0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        appendUtf8(out, (c >= 0x80 && c < 0xA0) ? high[c - 0x80] : char32_t(c));
    }
    return out;
}

} // namespace velmoran::text
