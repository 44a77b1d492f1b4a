// velmoran-cli export-ede PROJECT OUT.csv [--now "YYYY-MM-DD hh:mm:ss"]: writes
// the project's BACnet objects as an EDE file to OUT.csv (replacing it) and
// prints its path. --now fixes the time stamp so that files can be compared.

#include "cli/cli.hpp"
#include "core/bacnet/ede.hpp"
#include "core/common/files.hpp"
#include "core/project/documents.hpp"

namespace velmoran::cli {

int cmdExportEde(Context &ctx) {
    namespace fs = std::filesystem;
    if (ctx.args.size() != 2)
        return usage("export-ede needs a PROJECT folder and an OUT.csv file");
    fs::path project = files::u8path(ctx.args[0]);
    std::error_code ec;
    if (!fs::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    // Bad usage first: a model without BACnet objects has nothing to export from any project.
    if (!project::presentFor(shell::Document::BacnetSlave, ctx.productType))
        return usage("product type " + std::to_string(ctx.productType) + " has no BACnet objects");
    if (int refused = refuseOtherModel(ctx, project))
        return refused;
    bacnet::LocalTime now = bacnet::localNow();
    if (auto given = ctx.option("now")) {
        auto parsed = bacnet::parseLocalTime(*given);
        if (!parsed)
            return usage("--now needs a time as \"YYYY-MM-DD hh:mm:ss\", not \"" + *given + "\"");
        now = *parsed;
    }
    fs::path file = files::u8path(ctx.args[1]);
    bacnet::EdeOutcome out = bacnet::exportEde(project, ctx.productType, file, now);
    if (out.error)
        return dataError(ctx, out.error->literal);
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"file", files::toUtf8(file)},
                                                  {"objects", static_cast<long long>(out.objects)}}));
    else
        std::cout << files::toUtf8(file) << "\n";
    return kOk;
}

} // namespace velmoran::cli
