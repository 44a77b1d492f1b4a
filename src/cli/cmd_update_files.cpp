// velmoran-cli update-files PROJECT --device IP [--option N]: the boot and
// updater parameter files the update dialog writes, without ping or transfer.

#include "cli/cli.hpp"
#include "core/common/checks.hpp"
#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/project/actions.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/project.hpp"
#include "core/update/parameter_files.hpp"

namespace velmoran::cli {

int cmdUpdateFiles(Context &ctx) {
    if (ctx.args.size() != 1)
        return usage("update-files needs exactly one PROJECT folder");
    std::filesystem::path project = files::u8path(ctx.args[0]);
    std::error_code ec;
    if (!std::filesystem::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    if (int refused = refuseOtherModel(ctx, project))
        return refused;
    auto device = ctx.option("device");
    if (!device)
        return usage("update-files needs --device IP");
    if (!checks::isDottedIPv4(*device))
        return usage("--device \"" + *device + "\" is not a dotted IPv4 address");
    std::string optionText = ctx.option("option").value_or("0");
    int option = text::toIntDef(optionText, -1);
    if (option < update::kOptionFirmwareAndConfiguration || option > update::kOptionConfiguration)
        return usage("--option must be 0 (firmware + configuration), 1 (firmware) or 2 (configuration)");
    if (!shell::inGroup(shell::Group::DeviceImage, ctx.productType))
        return dataError(ctx, "Product type " + std::to_string(ctx.productType) + " has no device image.");

    // The user's data folder of an installed copy may not exist yet.
    std::error_code appEc;
    std::filesystem::create_directories(ctx.appDir, appEc);
    project::UpdateInputs in;
    in.productType = ctx.productType;
    in.appFolder = ctx.appDir;
    in.mastersFolder = shell::AppFolders::forApp(ctx.appDir, ctx.productType).masters;
    in.projectFolder = project;
    in.deviceAddress = *device;
    in.optionIndex = option;
    in.readBack = true;
    try {
        // Read as the compile reads it: a damaged settings file is not an empty one.
        in.settings = settings::readParGen(shell::ProjectFiles::in(project).parGen, ctx.productType);
    } catch (const files::FileError &e) {
        return dataError(ctx, "The communication settings could not be read: " + files::toUtf8(e.file()) +
                                  " (" + e.reason() + ")");
    }
    update::UpdateRequest request = project::prepareUpdate(in);
    // Without the compile's list the usual set is named: each must be there, or the update would send
    // empty data or nothing for it.
    std::string missing;
    for (const auto &f : update::filesSent(update::planUpdate(request)))
        if (std::error_code fec; !std::filesystem::is_regular_file(f, fec))
            missing += "\n  " + files::toUtf8(f);
    if (!missing.empty())
        return dataError(ctx,
                         "The update files were not written: the update would send files that do not "
                         "exist (compile the project first; the firmware belongs in the MASTER folder):" +
                             missing);
    project::UpdateFilesOutcome out = project::writeUpdateParameters(request);
    if (!out.ok)
        return dataError(ctx, out.error->literal);

    if (ctx.json) {
        json::Value list = json::Value::array();
        for (const auto &f : out.written)
            list.push(json::Value(files::toUtf8(f)));
        printJson(json::Value(
            json::Value::Object{{"ok", true}, {"hardware_name", out.plan.hardwareName}, {"written", list}}));
    } else {
        for (const auto &f : out.written)
            std::cout << files::toUtf8(f) << "\n";
    }
    return kOk;
}

} // namespace velmoran::cli
