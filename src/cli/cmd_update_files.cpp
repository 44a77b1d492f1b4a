// velmoran-cli update-files PROJECT --device IP [--option N]: the boot and
// updater parameter files the update dialog writes, without ping or transfer.

#include "cli/cli.hpp"
#include "core/common/checks.hpp"
#include "core/common/files.hpp"
#include "core/common/text.hpp"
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

    update::UpdateRequest rq;
    rq.productType = ctx.productType;
    rq.appFolder = ctx.appDir;
    rq.mastersFolder = shell::AppFolders::forApp(ctx.appDir, ctx.productType).masters;
    rq.projectFolder = project;
    rq.deviceAddress = *device;
    rq.optionIndex = option;
    rq.readBack = true;
    if (shell::capabilitiesOf(ctx.productType).update.bacnetType)
        rq.bacnetType = update::GetBacknetType(shell::ProjectFiles::in(project).parGen);
    rq.firmwareFolder = update::GetPathToTestExe();
    update::UpdatePlan plan = update::writeUpdateFiles(rq);

    std::vector<std::filesystem::path> written;
    if (plan.needKinetis)
        written.push_back(plan.bootFile);
    written.push_back(plan.updaterFile);
    if (ctx.json) {
        json::Value list = json::Value::array();
        for (const auto &f : written)
            list.push(json::Value(files::toUtf8(f)));
        printJson(json::Value(
            json::Value::Object{{"ok", true}, {"hardware_name", plan.hardwareName}, {"written", list}}));
    } else {
        for (const auto &f : written)
            std::cout << files::toUtf8(f) << "\n";
    }
    return kOk;
}

} // namespace velmoran::cli
