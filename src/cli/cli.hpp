#pragma once
// Shared plumbing of velmoran-cli commands: global options, exit codes and
// output in text or JSON.

#include "core/common/files.hpp"
#include "core/common/json.hpp"
#include "core/common/message.hpp"
#include "core/shell/language.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::cli {

enum Exit { kOk = 0, kDataError = 1, kUsage = 2 };

/// Options every command understands, plus the remaining positional words.
struct Context {
    int productType = VELMORAN_BUILD_PRODUCT_TYPE;
    std::filesystem::path appDir;
    std::filesystem::path shippedData; ///< share/velmoran of an installed copy, else empty
    std::string appFolderMode;         ///< how appDir was chosen: "chosen", "portable" or "user"
    bool json = false;
    std::vector<std::string> args;                            ///< positional arguments after the command
    std::vector<std::pair<std::string, std::string>> options; ///< other --name value pairs

    /// Value of --name, if given.
    std::optional<std::string> option(const std::string &name) const;
};

/// Usage error: message on stderr, exit code 2.
int usage(const std::string &message);
/// Data error: message on stdout (or a JSON object with "error"), exit code 1.
int dataError(const Context &ctx, const std::string &message);
/// Standard input to its end; throws files::FileError past the size a file may have (64 MiB).
std::string readStandardInput();
/// Prints a JSON document followed by a newline.
void printJson(const json::Value &v);

/// Fills table with the language --language or the settings choose; its name.
std::string loadLanguage(const Context &ctx, shell::LanguageTable &table);

/// A project of another model than --product-type (or the build's) names:
/// prints why, naming both models, and returns kDataError; kOk when it fits.
int refuseOtherModel(const Context &ctx, const std::filesystem::path &project);

/// The editors' warnings (each: editor, file, message): printed one a line
/// after the editor's name, or with --json returned as an array of objects
/// with "editor", "file" and "warning" to put under "warnings".
template <class Warnings>
json::Value editorWarnings(const Context &ctx, const Warnings &warnings, const shell::LanguageTable &lang) {
    json::Value list = json::Value::array();
    for (const auto &w : warnings) {
        std::string text = w.message.render([&](int i) { return lang.text(i); });
        if (ctx.json)
            list.push(json::Value(json::Value::Object{{"editor", std::string(w.type->editor)},
                                                      {"file", files::toUtf8(w.file)},
                                                      {"warning", text}}));
        else
            std::cout << w.type->editor << ": " << text << "\n";
    }
    return list;
}

using Command = int (*)(Context &);

int cmdProfile(Context &ctx);
int cmdCheck(Context &ctx);
int cmdText(Context &ctx);
int cmdLang(Context &ctx);
int cmdExportGsdml(Context &ctx);
int cmdCompile(Context &ctx);
int cmdUpdateFiles(Context &ctx);
int cmdDecodeMbus(Context &ctx);
int cmdDecodeWmbus(Context &ctx);
int cmdReadGsdml(Context &ctx);
int cmdCatalog(Context &ctx);
int cmdExportAddmap(Context &ctx);
int cmdMbusScan(Context &ctx);
int cmdWmbusListen(Context &ctx);
int cmdExportEde(Context &ctx);
int cmdProfinetDevice(Context &ctx);
int cmdTable(Context &ctx);
int cmdImage(Context &ctx);

} // namespace velmoran::cli
