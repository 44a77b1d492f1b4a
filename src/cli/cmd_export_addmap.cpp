// velmoran-cli export-addmap PROJECT OUT.csv: writes the address map of the
// project's M-Bus network (where each item lies in the gateway's output
// buffer) and prints the file written. ".csv" is appended to a name without
// it, as the editor's Export Add Map does.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/mbus/network.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/language.hpp"
#include "core/shell/project.hpp"

namespace velmoran::cli {

int cmdExportAddmap(Context &ctx) {
    namespace fs = std::filesystem;
    if (ctx.args.size() != 2)
        return usage("export-addmap needs a PROJECT folder and an OUT.csv file");
    fs::path project = files::u8path(ctx.args[0]);
    std::error_code ec;
    if (!fs::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    if (int refused = refuseOtherModel(ctx, project))
        return refused;
    fs::path network = shell::ProjectFiles::of(project, shell::Document::MBus);
    if (!fs::exists(network, ec))
        return dataError(ctx, "The project has no M-Bus network (" + files::toUtf8(network.filename()) + ")");
    fs::path out = files::u8path(mbus::addressMapFileName(ctx.args[1]));
    try {
        mbus::NodeList nodes =
            mbus::readNetwork(network, shell::capabilitiesOf(ctx.productType).wirelessMBus);
        if (auto warning = mbus::exportAddressMap(nodes, out))
            return dataError(ctx, warning->render([](int i) { return shell::LanguageTable::builtin(i); }));
        if (ctx.json)
            printJson(json::Value(json::Value::Object{{"file", files::toUtf8(out)},
                                                      {"nodes", int(nodes.size())},
                                                      {"bytes_used", mbus::Calcola_Byte_Usati(nodes)}}));
        else
            std::cout << files::toUtf8(out) << "\n";
    } catch (const files::FileError &e) {
        return dataError(ctx, "The file " + files::toUtf8(e.file()) + " cannot be used (" + e.reason() + ")");
    }
    return kOk;
}

} // namespace velmoran::cli
