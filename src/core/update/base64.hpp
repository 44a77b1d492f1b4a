#pragma once
// Standard Base64 (RFC 4648, with "=" padding, no line breaks): how the boot
// parameter file carries the firmware and the banks.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmoran::update {

/// Base64 of bytes. Pure; any thread.
std::string base64(std::string_view bytes);

/// Base64 of a whole file; a file that does not exist gives an empty text.
/// Throws files::FileError when the file exists but cannot be read.
std::string base64OfFile(const std::filesystem::path &file);

} // namespace velmoran::update
