// velmoran-cli export-gsdml PROJECT DIR [--user-part X]: writes the gateway's
// PROFINET device description, named as the configurator names it, into DIR
// and prints its path. An existing file of the same name is replaced: the
// description is derived from the project and can always be written again.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/profinet/gsdml_export.hpp"
#include "core/project/actions.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/profile.hpp"
#include "core/shell/project.hpp"

namespace velmoran::cli {

int cmdExportGsdml(Context &ctx) {
    namespace fs = std::filesystem;
    if (ctx.args.size() != 2)
        return usage("export-gsdml needs a PROJECT folder and a destination DIR");
    fs::path project = files::u8path(ctx.args[0]);
    std::error_code ec;
    if (!fs::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    if (int refused = refuseOtherModel(ctx, project))
        return refused;
    std::string userPart = ctx.option("user-part").value_or("");
    if (auto refused = profinet::checkGsdmlUserPart(userPart))
        return usage(refused->literal);
    if (!shell::inGroup(shell::Group::ProfinetDevice, ctx.productType, settings::kProtocolProfinetSlave))
        return usage("product type " + std::to_string(ctx.productType) + " is not a PROFINET device");

    auto projectFiles = shell::ProjectFiles::in(project);
    if (!shell::inGroup(shell::Group::ProfinetDevice, ctx.productType,
                        shell::readProtocolName(projectFiles.parGen, ctx.productType)))
        return dataError(ctx, "The programmable unit is a PROFINET device only with the protocol \"" +
                                  std::string(settings::kProtocolProfinetSlave) + "\".");
    fs::path dir = files::u8path(ctx.args[1]);
    fs::path file =
        dir / files::u8path(profinet::gsdmlFileName(ctx.productType, userPart, profinet::localToday()));
    project::GsdmlOutcome out = project::exportGsdml(project, ctx.productType, file);
    if (!out.ok)
        return dataError(ctx, out.error->literal);
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"file", files::toUtf8(file)},
                                                  {"station_name", out.stationName},
                                                  {"input_bytes", out.inputBytes},
                                                  {"output_bytes", out.outputBytes}}));
    else
        std::cout << files::toUtf8(file) << "\n";
    return kOk;
}

} // namespace velmoran::cli
