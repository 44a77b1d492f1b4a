#pragma once
// Shared plumbing of velmoran-cli commands: global options, exit codes and
// output in text or JSON.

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

} // namespace velmoran::cli
