// velmoran-cli: the configurator's core for scripts and continuous integration.

#include "cli/cli.hpp"
#include "core/common/text.hpp"
#include "core/shell/profile.hpp"

#include <cstring>
#include <map>
#include <unistd.h>

namespace velmoran::cli {

std::optional<std::string> Context::option(const std::string &name) const {
    for (const auto &[k, v] : options)
        if (k == name)
            return v;
    return std::nullopt;
}

int usage(const std::string &message) {
    std::cerr << "velmoran-cli: " << message << "\n"
              << "usage: velmoran-cli [--version] <command> [--json] [--product-type N] [--app-dir DIR] ...\n"
              << "commands: profile, check, text, lang, export-gsdml, compile, update-files,\n"
              << "          decode-mbus, decode-wmbus, read-gsdml, catalog, profinet-device\n";
    return kUsage;
}

int dataError(const Context &ctx, const std::string &message) {
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"error", message}}));
    else
        std::cout << message << "\n";
    return kDataError;
}

void printJson(const json::Value &v) {
    std::cout << v.dump() << "\n";
}

namespace {

std::filesystem::path executableDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : p.parent_path();
}

int cmdVersion(Context &ctx) {
    auto p = shell::profileFor(ctx.productType);
    if (ctx.json) {
        printJson(json::Value(json::Value::Object{{"software_code", p->softwareCode},
                                                  {"software_version", p->softwareVersion},
                                                  {"product_type", ctx.productType}}));
    } else {
        std::cout << p->softwareCode << " " << p->softwareVersion << " (product type " << ctx.productType
                  << ")\n";
    }
    return kOk;
}

// Options that take a value; everything else starting with "--" is a flag.
bool takesValue(const std::string &name) {
    static const char *names[] = {"--product-type", "--app-dir", "--language", "--device", "--option",
                                  "--user-part",    "--key",     "--module",   "--dap"};
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

} // namespace velmoran::cli

int main(int argc, char **argv) {
    using namespace velmoran;
    using namespace velmoran::cli;
    static const std::map<std::string, Command> commands = {
        {"--version", cmdVersion},
        {"profile", cmdProfile},
        {"check", cmdCheck},
        {"text", cmdText},
        {"lang", cmdLang},
        {"export-gsdml", cmdExportGsdml},
        {"compile", cmdCompile},
        {"update-files", cmdUpdateFiles},
        {"decode-mbus", cmdDecodeMbus},
        {"decode-wmbus", cmdDecodeWmbus},
        {"read-gsdml", cmdReadGsdml},
        {"catalog", cmdCatalog},
        {"profinet-device", cmdProfinetDevice},
    };

    Context ctx;
    ctx.appDir = executableDir();
    std::string command;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") {
            ctx.json = true;
        } else if (a == "--version" && command.empty()) {
            command = a;
        } else if (a.starts_with("--") && takesValue(a)) {
            if (i + 1 >= argc)
                return usage("option " + a + " needs a value");
            std::string v = argv[++i];
            if (a == "--product-type") {
                int t = text::toIntDef(v, -1);
                if (!text::isInteger(v) || !shell::isDefinedProductType(t))
                    return usage("unknown product type \"" + v + "\"");
                ctx.productType = t;
            } else if (a == "--app-dir") {
                ctx.appDir = v;
            } else {
                ctx.options.emplace_back(a.substr(2), v);
            }
        } else if (a.starts_with("--")) {
            return usage("unknown option " + a);
        } else if (command.empty()) {
            command = a;
        } else {
            ctx.args.push_back(a);
        }
    }
    if (command.empty())
        return usage("no command given");
    auto it = commands.find(command);
    if (it == commands.end())
        return usage("unknown command \"" + command + "\"");
    try {
        return it->second(ctx);
    } catch (const std::exception &e) {
        return dataError(ctx, e.what());
    }
}
