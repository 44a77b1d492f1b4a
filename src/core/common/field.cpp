/*
 * Turns file text into typed values by the number rule and the choice rules. The plain
 * parseInteger checks the characters, and from_chars then does the conversion. The ranged
 * parseInteger and parseOctet build on it. readInteger and readChoice wrap a parse in a Value that
 * records whether the text was missing, read or unreadable.
 */
#include "core/common/field.hpp"

#include "core/common/text.hpp"

#include <charconv>

namespace velmoran::field {

std::optional<long long> parseInteger(std::string_view text, Blanks blanks) {
    // The view is pointed at this owned copy, so the copy must live until the parse ends.
    std::string trimmed;
    if (blanks == Blanks::Trim) {
        trimmed = text::trim(text);
        text = trimmed;
    }
    std::string_view digits = text;
    // The minus is skipped only for the digit scan: "-" alone leaves nothing and is refused, and
    // "--5" fails on its second '-'.
    if (!digits.empty() && digits.front() == '-')
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    long long v = 0;
    // from_chars takes the minus itself and refuses what does not fit in 64 bits.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::optional<long long> parseInteger(std::string_view text, long long min, long long max, Blanks blanks) {
    std::optional<long long> v = parseInteger(text, blanks);
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return v;
}

std::optional<int> parseOctet(std::string_view text) {
    // The length test refuses "1000" before parsing, and the leading-zero test refuses "010" but
    // keeps "0".
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::optional<long long> v = parseInteger(text, 0, 255, Blanks::Keep);
    // "-0" passes the range as 0, so the sign is refused here.
    if (!v || text.front() == '-')
        return std::nullopt;
    return int(*v);
}

std::optional<std::size_t> matchChoice(std::span<const std::string_view> entries, std::string_view text,
                                       Match match) {
    // Trimmed and IgnoreCase both drop blanks first; only Exact compares the raw text.
    std::string t = match == Match::Exact ? std::string(text) : text::trim(text);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool same = match == Match::IgnoreCase ? text::equalsIgnoreCase(t, entries[i]) : t == entries[i];
        if (same)
            return i;
    }
    return std::nullopt;
}

Value<long long> readInteger(std::optional<std::string_view> text, long long min, long long max,
                             long long def, Blanks blanks) {
    Value<long long> out;
    // A missing text keeps state Missing and an empty text.
    if (!text) {
        out.value = def;
        return out;
    }
    // The text is kept whether or not it reads, so a save can write back what the file held.
    out.text = std::string(*text);
    if (std::optional<long long> v = parseInteger(*text, min, max, blanks)) {
        out.state = State::Read;
        out.value = *v;
    } else {
        out.state = State::Unreadable;
        out.value = def;
    }
    return out;
}

Value<std::size_t> readChoice(std::optional<std::string_view> text, std::span<const std::string_view> entries,
                              Match match, std::size_t def) {
    Value<std::size_t> out;
    if (!text) {
        out.value = def;
        return out;
    }
    out.text = std::string(*text);
    if (std::optional<std::size_t> i = matchChoice(entries, *text, match)) {
        out.state = State::Read;
        out.value = *i;
    } else {
        out.state = State::Unreadable;
        out.value = def;
    }
    return out;
}

} // namespace velmoran::field
