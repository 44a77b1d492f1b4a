#pragma once
// Picking a certificate or key file for the communication settings: the file
// is copied into the project's Certificates folder, where every reader of
// ParGen.xml looks for it by its bare name.

#include "core/common/prompts.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmoran::settings {

/// Opens a file dialog in the project's Certificates folder (created when
/// missing). A file from elsewhere is copied there; an existing file of the
/// same name is replaced only after the user answers Yes to text 1858.
/// Returns the bare file name to show, or nullopt to leave the box as it was
/// (dialog cancelled, file gone, overwrite refused, a name that is not one
/// path component or a failed copy - the last two are reported). filter is the file dialog's. User-interface
/// thread.
std::optional<std::string> pickCertificate(Prompts &prompts, const std::function<std::string(int)> &textOf,
                                           const std::filesystem::path &projectFolder,
                                           const std::string &filter = "Any Files (*)");

} // namespace velmoran::settings
