#pragma once
// What both front ends do with a project, each as one call with a result
// object: compile the device image, prepare and write an update's parameter
// files, export the gateway's GSDML file. The window and the CLI only show
// the result; the texts of failures are made here.

#include "core/common/message.hpp"
#include "core/project/documents.hpp"
#include "core/settings/pargen.hpp"
#include "core/update/parameter_files.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::project {

/// Outcome of a shared action. Value type.
struct ActionResult {
    bool ok = false;
    std::optional<Message> error; ///< why it failed, as the user reads it
    std::vector<std::filesystem::path> written;
};

/// Compiled device image (or why not).
struct CompileOutcome : ActionResult {
    bool hasImage = true;            ///< false: the product type has no device image (nothing was done)
    std::vector<std::string> byName; ///< certificates passed by name: the project has no such file
    settings::ParGen settings{0};    ///< the settings it was compiled from, for the update that follows
    /// The editors' warnings (names the device keeps shorter, ...), as `check` shows them: the compile goes
    /// on.
    std::vector<DocumentFailure> warnings;
};
/// Runs every editor's check over the project first (as `velmoran-cli check`
/// does) and compiles only when none fails; a refusal writes nothing into bin.
CompileOutcome compileProject(const std::filesystem::path &projectFolder, int productType);

/// What an update's parameter files depend on besides the project.
struct UpdateInputs {
    int productType = 0;
    std::filesystem::path appFolder;
    std::filesystem::path mastersFolder;
    std::filesystem::path projectFolder;
    std::string deviceAddress;
    int optionIndex = update::kOptionFirmwareAndConfiguration;
    bool readBack = true;
    /// The update dialog's BACnet variant; nullopt: read from the settings.
    std::optional<bool> bacnetType;
    /// Settings already read (by the compile); nullopt: read from the project.
    std::optional<settings::ParGen> settings;
    /// Files the compile wrote; only they are sent. nullopt: the model's usual set.
    std::optional<std::vector<std::filesystem::path>> compiled;
};
/// The request both writers use: absolute folders, the BACnet variant of the
/// types that have one, the firmware folder from the environment.
update::UpdateRequest prepareUpdate(const UpdateInputs &inputs);

/// Writes the boot and updater parameter files of the request.
struct UpdateFilesOutcome : ActionResult {
    update::UpdatePlan plan;
};
UpdateFilesOutcome writeUpdateParameters(const update::UpdateRequest &request);

/// Writes the gateway's GSDML file to target from the project's settings.
struct GsdmlOutcome : ActionResult {
    std::string stationName;
    int inputBytes = 0;
    int outputBytes = 0;
};
GsdmlOutcome exportGsdml(const std::filesystem::path &projectFolder, int productType,
                         const std::filesystem::path &target);

/// "Certificate \"x.pem\" is passed to the device by name: the project has no such file."
std::string byNameWarning(const std::string &name);

/// The texts of platform failures, the same in the window and the CLI.
std::string readFailure(const std::filesystem::path &file, const std::string &reason);
std::string writeFailure(const std::filesystem::path &file, const std::string &reason);

} // namespace velmoran::project
