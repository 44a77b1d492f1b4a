#pragma once
// The one source of the programs' help: velmoran-cli --help, velmoran-cli
// COMMAND --help, velmoran --help, the manual pages and the bash completion are
// all made from these tables, so they cannot say different things.
// A new command adds one entry to commandHelp() (help.cpp).

#include <string>
#include <string_view>
#include <vector>

namespace velmoran::cli::help {

struct Option {
    std::string_view name;  ///< "--device"
    std::string_view value; ///< "IP"; empty for a flag
    std::string_view text;
};

struct Example {
    std::string_view command; ///< without the leading program name
    std::string_view text;
};

struct ExitCode {
    int code;
    std::string_view text;
};

struct Command {
    std::string_view name;        ///< as typed: "check"
    std::string_view arguments;   ///< after the name: "PROJECT"
    std::string_view summary;     ///< one line, for the command list
    std::string_view description; ///< paragraphs separated by a blank line
    std::vector<Option> options;  ///< the command's own options (the common ones are in commonOptions())
    std::vector<Example> examples;
    std::vector<ExitCode> exits; ///< when the command gives 1 or 2 a meaning of its own
};

/// Every velmoran-cli command, in the order the help lists them.
const std::vector<Command> &commandHelp();
/// The entry of a command; nullptr when there is none.
const Command *findCommand(std::string_view name);
/// Options every command understands (--json, --product-type, --app-dir) and
/// the program-wide ones (--version, --help).
const std::vector<Option> &commonOptions();
/// Options of the configurator window (velmoran).
const std::vector<Option> &guiOptions();
/// The exit status every command keeps.
const std::vector<ExitCode> &exitCodes();

/// The texts shared by the help and the manual pages.
std::string_view cliDescription();
std::string_view guiDescription();
std::string_view foldersDescription();

/// velmoran-cli --help.
std::string cliUsage();
/// velmoran-cli COMMAND --help.
std::string commandUsage(const Command &c);
/// velmoran --help.
std::string guiUsage();

/// Manual pages (man(7) source) and the bash completion scripts of both programs.
std::string cliManPage(std::string_view version);
std::string guiManPage(std::string_view version);
std::string bashCompletion(const std::vector<int> &productTypes);
std::string guiBashCompletion(const std::vector<int> &productTypes);

} // namespace velmoran::cli::help
