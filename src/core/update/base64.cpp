/*
 * Encodes bytes three at a time into four characters of the standard alphabet, then pads a
 * trailing one or two bytes with "=". base64OfFile reads the whole file into memory before
 * encoding it.
 */
#include "core/update/base64.hpp"

#include "core/common/files.hpp"

namespace velmoran::update {

std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Room is reserved for four characters per started group of three bytes, which covers the
    // padded tail.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                     unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                     unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // Example: "Man" gives "TWFu". "Ma" leaves rest 2 and gives "TWE=", and "M" leaves rest 1 and
    // gives "TQ==". An empty input gives an empty text.
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64OfFile(const std::filesystem::path &file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return {};
    return base64(files::readFile(file));
}

} // namespace velmoran::update
