#pragma once
// The image an update handed to the update program, kept in the project's
// bin_sent folder, and what the next update changes on the device compared
// with it. The main window's Update step shows that list before it starts.
//
// Plain functions over the project folder; any thread.

#include "core/image/readback.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace velmoran::update {

/// Folder of the project that holds the image of the last update started from it.
inline constexpr const char *kSentImageFolder = "bin_sent";

/// What changes on the device if the project's bin is sent now.
struct DeviceChanges {
    bool firstUpdate = true; ///< no update was started from this project yet
    std::vector<image::FieldChange> changes;
};

/// Compares the project's bin with its kept image. Throws files::FileError when a file cannot be read.
DeviceChanges changesSinceLastUpdate(const std::filesystem::path &projectFolder, int productType);

/// The question shown before the update: the changes (the first ones, then how many more), or
/// "first update from this project", then whether to start.
std::string changesQuestion(const DeviceChanges &c);

/// Keeps the files handed to the update program in the kept folder, replacing what it held (built
/// beside it, then swapped in, so a failure leaves the earlier copy). Throws files::FileError.
void keepSentImage(const std::filesystem::path &projectFolder,
                   const std::vector<std::filesystem::path> &files);

/// The image files of the product type that the project's bin holds.
std::vector<std::filesystem::path> imageFilesInBin(const std::filesystem::path &projectFolder,
                                                   int productType);

} // namespace velmoran::update
