/*
 * Writes, reads and checks the manifest of a device image. manifestText turns entries into a
 * header line plus one "hash size name" line per file, and readManifest parses that text back from
 * bin. verifyImage compares every listed file against its recorded size and the SHA-256 that
 * sha256Hex computes, and checks that each name about to be sent is listed. removeLeftovers is
 * separate: it deletes from bin the temporary files that isLeftoverName recognises.
 */
#include "core/image/manifest.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace velmoran::image {

namespace fs = std::filesystem;

// Each digest byte becomes two lower-case hex digits, high nibble first, so a byte 0xA5 gives "a5"
// and the 32-byte SHA-256 digest gives 64 characters.
std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char *kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// The name goes last on its line so that readManifest can take everything after the second space,
// spaces in the name included.
std::string manifestText(const std::vector<ManifestEntry> &entries) {
    std::string out = "Velmoran device image 1\n";
    for (const auto &e : entries)
        out += e.sha256 + " " + std::to_string(e.size) + " " + e.name + "\n";
    return out;
}

// An unreadable or absent file, a wrong header or any malformed row gives nullopt, so the manifest
// is refused whole rather than used in part; only blank rows are skipped.
std::optional<std::vector<ManifestEntry>> readManifest(const fs::path &bin) {
    std::optional<std::string> text;
    try {
        text = files::readOrdinaryFileIn(bin, kManifestFile);
    } catch (const files::FileError &) {
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    std::vector<std::string> lines = text::splitLines(*text);
    if (lines.empty() || lines[0] != "Velmoran device image 1")
        return std::nullopt;
    std::vector<ManifestEntry> entries;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        // The hash is the text before the first space and the size the text between the first and
        // second; with no first space, second stays npos and the row is refused.
        auto first = lines[i].find(' ');
        auto second = first == std::string::npos ? first : lines[i].find(' ', first + 1);
        if (second == std::string::npos)
            return std::nullopt;
        ManifestEntry e;
        e.sha256 = lines[i].substr(0, first);
        // Text that does not parse takes the default -1 and is refused along with negative sizes,
        // so "abc" or "-5" rejects the manifest.
        long long size = text::toInt64Def(lines[i].substr(first + 1, second - first - 1), -1);
        if (size < 0)
            return std::nullopt;
        e.size = std::uint64_t(size);
        e.name = lines[i].substr(second + 1);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::optional<std::string> verifyImage(const fs::path &bin, const std::vector<std::string> &sent) {
    // symlink_status looks at bin itself, so a linked bin is refused before anything in it is
    // read; an error in this test only skips it.
    if (std::error_code ec; fs::is_symlink(fs::symlink_status(bin, ec)))
        return files::toUtf8(bin) + " is a symbolic link; an image is taken only from a bin folder of the "
                                    "project itself.";
    auto entries = readManifest(bin);
    if (!entries)
        return "the bin folder holds no record of a whole device image (" + std::string(kManifestFile) +
               " is missing: a compile was interrupted, or the image was made by an older version). "
               "Compile the project again.";
    // Collects one indented line per problem, so the message names every bad file and not just the
    // first.
    std::string wrong;
    for (const auto &e : *entries) {
        std::optional<std::string> bytes;
        try {
            bytes = files::readOrdinaryFileIn(bin, e.name);
        } catch (const files::FileError &err) {
            wrong += "\n  " + e.name + ": " + err.reason();
            continue;
        }
        if (!bytes)
            wrong += "\n  " + e.name + ": missing";
        else if (bytes->size() != e.size || sha256Hex(*bytes) != e.sha256)
            wrong += "\n  " + e.name + ": not the file the last whole compile wrote";
    }
    // A sent name absent from the manifest counts as wrong even when such a file exists in bin.
    for (const auto &name : sent)
        if (std::none_of(entries->begin(), entries->end(),
                         [&](const ManifestEntry &e) { return e.name == name; }))
            wrong += "\n  " + name + ": not part of the last whole compile";
    if (wrong.empty())
        return std::nullopt;
    return "the device image in " + files::toUtf8(bin) +
           " is incomplete or mixed (a compile was interrupted part-way, or a file was changed since). "
           "Compile the project again." +
           wrong;
}

bool isLeftoverName(const std::string &name) {
    // writeFileAtomic's temporary files: "<name>.tmp" and digits.
    auto at = name.rfind(".tmp");
    // Needs ".tmp" somewhere after the first character with at least one character after it, and
    // all of those characters must be digits: "a.bin.tmp12" matches, ".tmp1", "a.tmp" and
    // "a.tmp1x" do not.
    if (at == std::string::npos || at == 0 || at + 4 == name.size())
        return false;
    return std::all_of(name.begin() + long(at) + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> removeLeftovers(const fs::path &bin) {
    std::vector<std::string> removed;
    std::error_code ec;
    // An error opening the folder leaves ec set and gives no entries, so the list comes back
    // empty; directories are skipped, and a file that cannot be removed is left out of the names
    // returned.
    for (const auto &entry : fs::directory_iterator(bin, ec)) {
        std::string name = files::toUtf8(entry.path().filename());
        std::error_code sec;
        if (!isLeftoverName(name) || entry.is_directory(sec))
            continue;
        if (fs::remove(entry.path(), sec))
            removed.push_back(name);
    }
    return removed;
}

} // namespace velmoran::image
