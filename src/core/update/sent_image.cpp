/*
 * Keeps a copy of the image files handed to the update program in the project's bin_sent folder
 * and compares the project's current bin with that copy. changesSinceLastUpdate produces the
 * change list, changesQuestion turns it into the text asked before the update, and keepSentImage,
 * fed by imageFilesInBin, replaces the kept copy.
 */
#include "core/update/sent_image.hpp"

#include "core/common/files.hpp"
#include "core/shell/project.hpp"

namespace velmoran::update {

namespace fs = std::filesystem;

namespace {

// Lines listed in the question; with 45 changes, 40 are shown and then "... and 5 more".
constexpr std::size_t kMostListed = 40;

} // namespace

DeviceChanges changesSinceLastUpdate(const fs::path &projectFolder, int productType) {
    DeviceChanges out;
    fs::path kept = projectFolder / kSentImageFolder;
    std::error_code ec;
    // A missing folder, or one whose status cannot be read, counts as a first update and leaves
    // the change list empty.
    out.firstUpdate = !fs::is_directory(kept, ec);
    if (out.firstUpdate)
        return out;
    out.changes = image::imageChanges(image::readImage(kept, productType),
                                      image::readImage(projectFolder / shell::kBinFolder, productType));
    return out;
}

std::string changesQuestion(const DeviceChanges &c) {
    std::string text = "What changes on the device: ";
    if (c.firstUpdate) {
        text += "first update from this project.";
    } else if (c.changes.empty()) {
        text += "nothing since the last update from this project.";
    } else {
        text += std::to_string(c.changes.size()) + (c.changes.size() == 1 ? " field" : " fields") +
                " since the last update from this project:\n";
        for (std::size_t i = 0; i < c.changes.size() && i < kMostListed; ++i)
            text += c.changes[i].text() + "\n";
        if (c.changes.size() > kMostListed)
            text += "... and " + std::to_string(c.changes.size() - kMostListed) +
                    " more (velmoran-cli image PROJECT --against PROJECT/" + kSentImageFolder +
                    " lists them all).\n";
    }
    return text + "\nStart the update?";
}

void keepSentImage(const fs::path &projectFolder, const std::vector<fs::path> &imageFiles) {
    fs::path kept = projectFolder / kSentImageFolder;
    fs::path fresh = projectFolder / (std::string(kSentImageFolder) + ".new");
    fs::path old = projectFolder / (std::string(kSentImageFolder) + ".old");
    std::error_code ec;
    // Leftovers of an earlier interrupted run are removed first, so the new copy starts empty and
    // the old name is free for the swap.
    fs::remove_all(fresh, ec);
    fs::remove_all(old, ec);
    fs::create_directories(fresh, ec);
    if (ec)
        throw files::FileError(fresh, ec.message());
    for (const fs::path &f : imageFiles)
        files::writeFileAtomic(fresh / f.filename(), files::readFile(f));
    if (fs::exists(kept, ec)) {
        fs::rename(kept, old, ec);
        if (ec)
            throw files::FileError(kept, ec.message());
    }
    // Only this rename makes the new copy the kept one; if it fails, the earlier copy is moved
    // back under the kept name.
    fs::rename(fresh, kept, ec);
    if (ec) {
        std::error_code back;
        fs::rename(old, kept, back); // the earlier copy stays the reference
        throw files::FileError(kept, ec.message());
    }
    fs::remove_all(old, ec);
}

std::vector<fs::path> imageFilesInBin(const fs::path &projectFolder, int productType) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const std::string &name : image::imageFileNames(productType))
        if (fs::is_regular_file(projectFolder / shell::kBinFolder / name, ec))
            out.push_back(projectFolder / shell::kBinFolder / name);
    return out;
}

} // namespace velmoran::update
