#include "core/settings/certificates.hpp"

#include "core/common/files.hpp"
#include "core/shell/project.hpp"

namespace velmoran::settings {

namespace fs = std::filesystem;

std::optional<std::string> pickCertificate(Prompts &prompts, const std::function<std::string(int)> &textOf,
                                           const fs::path &projectFolder, const std::string &filter) {
    const fs::path folder = projectFolder / shell::kCertificatesFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    auto picked = prompts.openFile({}, files::toUtf8(folder), filter);
    if (!picked)
        return std::nullopt;
    const fs::path chosen = files::u8path(*picked);
    if (!fs::is_regular_file(chosen, ec))
        return std::nullopt;
    const std::string name = files::toUtf8(chosen.filename());
    if (!files::isSinglePathComponent(name)) {
        // Only the bare name is stored, so it must stay one name on every system.
        prompts.error(
            "The file \"" + name +
            "\" cannot be used: the name of a certificate or key file must not hold \\ or /, a drive "
            "prefix, control characters, or dots only. Rename the file and pick it again.");
        return std::nullopt;
    }
    const fs::path target = folder / chosen.filename();
    // A file already in the folder is taken as it is (equivalent() also
    // covers letter case on file systems that ignore it).
    if (fs::exists(target, ec) && fs::equivalent(chosen, target, ec))
        return name;
    if (fs::exists(target, ec) &&
        prompts.askYesNoCancel(textOf(1858), Prompts::Icon::Question) != Prompts::Answer::Yes)
        return std::nullopt;
    fs::copy_file(chosen, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        // Showing the name of a file that is not in the project would only
        // fail later, when the device image is compiled.
        prompts.error("Could not copy " + files::toUtf8(chosen) + " into " + files::toUtf8(folder) + ": " +
                      ec.message());
        return std::nullopt;
    }
    return name;
}

} // namespace velmoran::settings
