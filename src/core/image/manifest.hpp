#pragma once
// The record of one whole device image: after every file of a compile is in
// bin, the compile writes bin/image.manifest naming each file with its size and
// SHA-256. The update checks the files it sends against it, so an image that a
// killed compile left half old and half new never reaches a device.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::image {

inline constexpr const char *kManifestFile = "image.manifest";

/// One file of the image as the compile wrote it. Value type.
struct ManifestEntry {
    std::string name; ///< file name in bin
    std::uint64_t size = 0;
    std::string sha256; ///< lower-case hexadecimal
};

/// Lower-case hexadecimal SHA-256 of bytes.
std::string sha256Hex(std::string_view bytes);

/// The manifest's text for these entries.
std::string manifestText(const std::vector<ManifestEntry> &entries);

/// The entries of bin/image.manifest; nullopt when there is none or it cannot be read.
std::optional<std::vector<ManifestEntry>> readManifest(const std::filesystem::path &bin);

/// Checks bin against its manifest: every file of the manifest is there with
/// its size and hash, and every name in sent is one of them. Returns what is
/// wrong, naming the files, or nullopt for a whole image.
std::optional<std::string> verifyImage(const std::filesystem::path &bin,
                                       const std::vector<std::string> &sent);

/// Removes the temporary files that a write killed part-way left in bin;
/// returns their names.
std::vector<std::string> removeLeftovers(const std::filesystem::path &bin);

/// True for a name that an atomic write uses for its temporary file.
bool isLeftoverName(const std::string &name);

} // namespace velmoran::image
