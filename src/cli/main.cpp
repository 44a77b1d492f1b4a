// velmoran-cli: the configurator's core for scripts and continuous integration.

#include "cli/cli.hpp"
#include "cli/help.hpp"
#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/shell/app_folder.hpp"
#include "core/shell/profile.hpp"

#include <cstring>
#include <map>
#include <unistd.h>

namespace velmoran::cli {

// Linear search in insertion order: a repeated option yields its first value, and nullopt means it
// was never given. Stored names have no leading dashes, so ask for "device", not "--device".
std::optional<std::string> Context::option(const std::string &name) const {
    for (const auto &[k, v] : options)
        if (k == name)
            return v;
    return std::nullopt;
}

// Writes to standard error and returns kUsage, so a caller can simply return usage(...).
int usage(const std::string &message) {
    std::cerr
        << "velmoran-cli: " << message << "\n"
        << "usage: velmoran-cli [--json] [--product-type N] [--app-dir DIR] COMMAND [ARGUMENTS]\n"
        << "\"velmoran-cli --help\" lists the commands, \"velmoran-cli COMMAND --help\" explains one.\n";
    return kUsage;
}

// Under --json the message goes to standard output as {"error": message}, otherwise as a plain
// line. Either way the result is kDataError.
int dataError(const Context &ctx, const std::string &message) {
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"error", message}}));
    else
        std::cout << message << "\n";
    return kDataError;
}

std::string readStandardInput() {
    // A stream has no size to check first: it is read in pieces and refused once it grows past the cap.
    std::string data;
    char buf[65536];
    // A short final read fails the stream but leaves gcount above zero, and the || keeps that last
    // piece. For example, 70000 bytes arrive as 65536, then 4464, then a read of 0 ends the loop.
    while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
        // The test comes before the append, so the data never exceeds kMaxReadSize. The >> 20
        // shows the cap in whole MiB, rounded down.
        if (data.size() + std::size_t(std::cin.gcount()) > files::kMaxReadSize)
            throw files::FileError("standard input",
                                   "it is larger than " + std::to_string(files::kMaxReadSize >> 20) + " MiB");
        data.append(buf, std::size_t(std::cin.gcount()));
    }
    return data;
}

void printJson(const json::Value &v) {
    std::cout << v.dump() << "\n";
}

namespace {

int cmdVersion(Context &ctx) {
    auto p = shell::profileFor(ctx.productType);
    if (ctx.json) {
        printJson(json::Value(json::Value::Object{{"software_code", p->softwareCode},
                                                  {"software_version", p->softwareVersion},
                                                  {"product_type", ctx.productType},
                                                  {"app_folder", files::toUtf8(ctx.appDir)},
                                                  {"app_folder_mode", ctx.appFolderMode}}));
    } else {
        std::cout << p->softwareCode << " " << p->softwareVersion << " (product type " << ctx.productType
                  << ")\n"
                  << "application folder: " << files::toUtf8(ctx.appDir) << " (" << ctx.appFolderMode
                  << ")\n";
    }
    return kOk;
}

// Options that take a value; everything else starting with "--" is a flag.
bool takesValue(const std::string &name) {
    // Exact matches only. "--device=COM3" is none of these, and main then rejects it as an unknown
    // option.
    static const char *names[] = {"--product-type", "--app-dir", "--language", "--device",     "--option",
                                  "--user-part",    "--key",     "--module",   "--gateway",    "--serial",
                                  "--command-port", "--by",      "--baud",     "--parity",     "--addresses",
                                  "--cut-after",    "--fix-c",   "--pause-ms", "--save",       "--port",
                                  "--mode",         "--channel", "--seconds",  "--local-port", "--now",
                                  "--dap",          "--export",  "--import",   "--separator",  "--against"};
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

// Options without a value; --name=value gives one where it is optional (--reset=BYTE).
bool isFlag(const std::string &name) {
    // main passes only the part before '=', so "--reset=5" matches "--reset".
    static const char *names[] = {"--snd-nke", "--remote", "--append", "--reset", "--dry-run"};
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

// --help, or COMMAND --help. The general help first makes sure every command
// of the program has its help entry and every entry its command, so a command
// added without help fails the tests instead of shipping undocumented.
int printHelp(const std::string &command, const std::map<std::string, Command> &commands) {
    // An empty command means the general help. Names starting with "--" (here "--version") need no
    // help entry, but every help entry needs a command in the table.
    if (command.empty()) {
        std::string faults;
        for (const auto &[name, run] : commands)
            if (!help::findCommand(name) && !name.starts_with("--"))
                faults += "velmoran-cli: command \"" + name + "\" has no help entry\n";
        for (const auto &entry : help::commandHelp())
            if (!commands.contains(std::string(entry.name)))
                faults += "velmoran-cli: help entry \"" + std::string(entry.name) + "\" has no command\n";
        // The usage text is printed even when faults are found. Only the exit code and standard
        // error tell them apart.
        std::cout << help::cliUsage();
        std::cerr << faults;
        return faults.empty() ? kOk : kDataError;
    }
    // An unknown command gives a usage error before its help entry is looked up.
    if (!commands.contains(command))
        return usage("unknown command \"" + command + "\"");
    const help::Command *entry = help::findCommand(command);
    if (!entry) {
        std::cerr << "velmoran-cli: command \"" << command << "\" has no help entry\n";
        return kDataError;
    }
    std::cout << help::commandUsage(*entry);
    return kOk;
}

} // namespace

} // namespace velmoran::cli

int main(int argc, char **argv) {
    using namespace velmoran;
    using namespace velmoran::cli;
    // Maps each command word to its handler. "--version" is kept here as a command, though it
    // looks like an option.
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
        {"export-addmap", cmdExportAddmap},
        {"mbus-scan", cmdMbusScan},
        {"wmbus-listen", cmdWmbusListen},
        {"export-ede", cmdExportEde},
        {"profinet-device", cmdProfinetDevice},
        {"table", cmdTable},
        {"image", cmdImage},
    };

    Context ctx;
    std::optional<std::filesystem::path> appDir;
    bool help = false;
    std::string command;
    // One pass over the arguments: options may come before or after the command, the first plain
    // word is the command, and later plain words become arguments.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") {
            ctx.json = true;
        } else if (a == "--help") {
            help = true;
        } else if (a == "--version" && command.empty()) {
            command = a;
        } else if (a.starts_with("--") && takesValue(a)) {
            // The next argument is taken as the value even if it starts with "--", so "--key
            // --json" sets key to "--json".
            if (i + 1 >= argc)
                return usage("option " + a + " needs a value");
            std::string v = argv[++i];
            if (a == "--product-type") {
                int t = text::toIntDef(v, -1);
                // Both tests are needed: the text must be a whole integer, and its value a defined
                // product type.
                if (!text::isInteger(v) || !shell::isDefinedProductType(t))
                    return usage("unknown product type \"" + v + "\"");
                ctx.productType = t;
            } else if (a == "--app-dir") {
                // Only recorded here; the application folder is chosen after parsing.
                appDir = v;
            } else {
                // Stored without dashes and in order, with repeats kept: "--device COM3" becomes
                // ("device", "COM3").
                ctx.options.emplace_back(a.substr(2), v);
            }
        } else if (a.starts_with("--") && isFlag(a.substr(0, a.find('=')))) {
            const auto eq = a.find('=');
            // "--reset=7" gives ("reset", "7"), since the '=' at index 7 leaves 5 characters after
            // the dashes; "--dry-run" gives ("dry-run", "").
            ctx.options.emplace_back(a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2),
                                     eq == std::string::npos ? std::string() : a.substr(eq + 1));
        } else if (a.starts_with("--")) {
            return usage("unknown option " + a);
        } else if (command.empty()) {
            command = a;
        } else {
            ctx.args.push_back(a);
        }
    }
    // --help takes precedence over everything else and skips the folder choice. "--version --help"
    // shows the general help.
    if (help)
        return printHelp(command == "--version" ? "" : command, commands);
    if (command.empty())
        return usage("no command given");
    // The folder is resolved only once parsing succeeded and a command was named, and before the
    // command is looked up.
    shell::AppFolderChoice folder = shell::chooseAppFolder(shell::appFolderInputs(appDir));
    ctx.appDir = folder.app;
    ctx.shippedData = folder.shippedData;
    ctx.appFolderMode = shell::modeName(folder.mode);
    auto it = commands.find(command);
    if (it == commands.end())
        return usage("unknown command \"" + command + "\"");
    // Any std::exception a handler throws becomes a data error that respects --json. Other thrown
    // types are not caught here.
    try {
        return it->second(ctx);
    } catch (const std::exception &e) {
        return dataError(ctx, e.what());
    }
}
