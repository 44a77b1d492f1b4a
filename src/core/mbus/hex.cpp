/*
 * Turns pasted hex text into bytes: whitespace is skipped, each pair of digits becomes one byte,
 * and any other character or a leftover digit stops the parse with a reason.
 */
#include "core/mbus/hex.hpp"

namespace velmoran::mbus {

namespace {

int digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::vector<uint8_t>> parseHex(std::string_view text, std::string *error) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // Holds the first digit of a pair, or -1 while no pair is open, so a pair split by whitespace,
    // as "4 1", still joins into 0x41.
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            continue;
        const int d = digit(c);
        if (d < 0) {
            if (error)
                *error =
                    "not a hex digit at position " + std::to_string(i + 1) + ": '" + std::string(1, c) + "'";
            return std::nullopt;
        }
        if (high < 0) {
            high = d;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    if (high >= 0) {
        if (error)
            *error = "odd number of hex digits";
        return std::nullopt;
    }
    return bytes;
}

} // namespace velmoran::mbus
