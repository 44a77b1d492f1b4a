/*
 * Holds the help of both programs as data, in one table of commands with their options, examples
 * and exit codes plus shared option and exit-code lists. It renders that data as plain-text usage
 * wrapped to 79 columns, as roff man pages, and as bash completion scripts for velmoran-cli and
 * velmoran. The text usage, the CLI man page and the CLI completion all walk commandHelp in its
 * order, so a command added there appears in each of them. Description strings mark paragraphs
 * with a blank line ("\n\n"), which both wrap and roffParagraphs split on. Every function returns
 * text; none of them prints.
 */
#include "cli/help.hpp"

#include <sstream>

namespace velmoran::cli::help {

namespace {

// The two program names are used in command lines, examples and man page headers. kGui appears
// only in guiManPage; the GUI usage and completion write the name literally.
constexpr std::string_view kCli = "velmoran-cli";
constexpr std::string_view kGui = "velmoran";

} // namespace

// The vector is a function-local static built once on first call. References and pointers into it,
// such as those findCommand returns, stay valid for the rest of the run. Each entry is read below
// as name, arguments, summary, description, options, examples and exits. An empty arguments string
// leaves the command line bare, and empty option, example or exit lists leave their section out.
const std::vector<Command> &commandHelp() {
    static const std::vector<Command> commands = {
        {"profile",
         "",
         "codes, texts, window title and step layout of the model",
         "Prints the product profile of the model: software, hardware and document codes, the function "
         "text, the description line, the software version, the window title and the step buttons of "
         "the main window, row by row.\n\n"
         "With --json: one object with the keys product_type, family, software_code, hardware_code, "
         "document_code, function_text, description_line, software_version, window_title, steps (an "
         "array of rows of button names), step_labels and tools_row.",
         {},
         {{"profile --json", "the profile of the build's model as JSON"},
          {"profile --product-type 300", "the same for another model"}},
         {}},
        {"check",
         "PROJECT",
         "every editor's validation over the project's files",
         "Runs the check of every editor over its file in the project folder, in the order of the "
         "configuration steps. The first error is printed exactly as the editor would show it, with "
         "the editor's name. Files the model does not use, and missing files, are checked as the editor "
         "would fill them (with their defaults). Certificates or keys the project names but does not "
         "hold are listed as a warning; they do not make the check fail. So are the notes an editor "
         "shows on OK without refusing it (a BACnet object name the device cannot store as typed), "
         "each after the editor's name; with --json under \"warnings\".",
         {},
         {{"check PROJECTS/Plant1", "checks the project Plant1 of the application folder"},
          {"check PROJECTS/Plant1 --json",
           "the same; {\"ok\":false,\"editor\":...,\"error\":...} on an error"}},
         {{1, "an editor's check failed; the first error is printed"}}},
        {"compile",
         "PROJECT",
         "the device image into PROJECT/bin",
         "Runs the check of every editor over its file in the project first, exactly as the check "
         "command does; the first error is printed as the editor shows it (with the table row), followed "
         "by the editor and the file, and nothing is written into bin. A value the device image cannot "
         "hold is refused, never cut to fit. Then compiles the project into the files the device loads "
         "and writes them into the project's bin folder (network.json, vpn.json, the MQTT documents, "
         "bank1.bin and the others of the model); a file that cannot be read or written also leaves bin "
         "as it was. Prints the editors' warnings as the check command does (with --json under "
         "\"warnings\"), then the files written.",
         {},
         {{"compile PROJECTS/Plant1", "writes PROJECTS/Plant1/bin/bank1.bin and the JSON documents"}},
         {{1, "a check failed, or a file could not be read or written (printed); bin is unchanged"}}},
        {"update-files",
         "PROJECT --device IP [--option N]",
         "the boot and updater parameter files, without ping or transfer",
         "Writes the two parameter files of a device update as the update dialog does: the boot "
         "parameter file bin/Ethernet_Update.xml in the project (firmware and bank 1 in Base64) and "
         "Ethernet_Update_Sitara.xml in the application folder for the update program. The device is "
         "not pinged and nothing is sent. Compile the project first.",
         {{"--device", "IP", "address of the device, dotted IPv4 (required)"},
          {"--option", "N",
           "what the update sends: 0 firmware and configuration (the default), 1 firmware, "
           "2 configuration"}},
         {{"update-files PROJECTS/Plant1 --device 192.0.2.10 --option 2",
           "parameter files for sending the configuration only"}},
         {{1, "a file is missing or could not be written (printed)"},
          {2, "no --device, an address that is not dotted IPv4, or --option outside 0 to 2"}}},
        {"text",
         "N [--language NAME]",
         "one text of the language table, after the language file",
         "Prints text N (0 to 4299) of the language table exactly, followed by a newline: the built-in "
         "English text replaced by the language file's line for N, if any. The language is the one in "
         "the settings file of the application folder unless --language names another; a missing "
         "language file means English.",
         {{"--language", "NAME", "language whose file (NAME.lng) is applied"}},
         {{"text 18", "\"Error! Project not Valid\" or its translation"},
          {"text 18 --language Deutsch --json", "{\"index\":18,\"language\":...,\"text\":...}"}},
         {{2, "N is not a number from 0 to 4299"}}},
        {"lang",
         "check FILE | export FILE",
         "check a language file, or write the English table as one",
         "lang check FILE lists the lines of a language file that are ignored, with the reason (no "
         "\"=\", an index that is not a number or outside 0 to 4299, a text that is only a comment), "
         "and counts the lines applied.\n\n"
         "lang export FILE writes the built-in English texts as a language file (UTF-8 with byte-order "
         "mark, CR LF line ends), the starting point for a translation.",
         {},
         {{"lang export English.lng", "the built-in English texts for translators"},
          {"lang check Deutsch.lng", "the lines of Deutsch.lng that would be ignored, and why"}},
         {{1, "the file could not be read or written"}}},
        {"export-gsdml",
         "PROJECT DIR [--user-part X]",
         "the gateway's PROFINET device description (GSDML) into DIR",
         "Writes the gateway's own GSDML file, built from the project's communication settings, into "
         "the folder DIR and prints its path. The file is named as the configurator names it, with "
         "today's date; an existing file of that name is replaced. Only for PROFINET device models.",
         {{"--user-part", "X", "the user's part of the file name"}},
         {{"export-gsdml PROJECTS/Plant1 out --user-part Line1", "writes out/GSDML-...-Line1-<date>.xml"}},
         {{1, "the description could not be built or written (printed)"},
          {2, "the model is not a PROFINET device, or the folders do not exist"}}},
        {"read-gsdml",
         "FILE",
         "another maker's PROFINET device description, as the configurator reads it",
         "Reads a GSDML file and prints its identity, the device access points with their timing and "
         "module placement, the modules, the submodules with their input and output lengths and the "
         "parameter records with their initial bytes and value lists.",
         {},
         {{"read-gsdml GSDML-V2.4-Maker-Device-20240101.xml --json", "the decoded description as JSON"}},
         {{1, "the file does not decode; the reason is printed"}}},
        {"catalog",
         "DIR",
         "the PROFINET device catalog loaded from a folder",
         "Loads every GSDML file of the folder as the configurator loads its device catalog and prints "
         "the tree (main family, vendor, product family, category, subcategory, device), then the files "
         "left out, each with the reason.",
         {},
         {{"catalog PROFINET_Catalog", "the catalog of the application folder's catalog folder"}},
         {{2, "DIR is not a folder"}}},
        {"decode-mbus",
         "[FILE | -]",
         "decode one wired M-Bus frame given as hex text",
         "Decodes one wired M-Bus long frame (68 L L 68 ... CS 16) written as hex digits, in any case, "
         "bytes separated by any white space or none, and prints the slave line and one line per record "
         "as the scan window shows them. Without FILE, or with -, the text is read from standard input.",
         {},
         {{"decode-mbus frame.hex", "the slave and its records"},
          {"decode-mbus - --json < frame.hex", "identification and records with values and texts as JSON"}},
         {{1, "the bytes are not a telegram; the reason is printed"}}},
        {"decode-wmbus",
         "[FILE | -] [--key HEX] [--module N]",
         "decode one wireless M-Bus telegram given as hex text",
         "Decodes one wireless M-Bus telegram (L field first, no CRCs) written as hex text, decrypting "
         "it with the meter's key when one is given. When the payload cannot be read the output says "
         "why: no key, no 2F2F after decryption (wrong key or not this mode), MAC mismatch, payload CRC "
         "mismatch, security mode not supported, or telegram too short.",
         {{"--key", "HEX", "the meter's AES key, 32 hex digits (16 bytes)"},
          {"--module", "N",
           "the telegram is followed by the two bytes of radio module type N (0 or 1); the "
           "last is the RSSI"}},
         {{"decode-wmbus telegram.hex --key 000102030405060708090A0B0C0D0E0F", "decrypts and decodes"},
          {"decode-wmbus telegram.hex --module 0 --json", "telegram with module bytes, as JSON"}},
         {{1, "the bytes are not a telegram; the reason is printed"},
          {2, "a key that is not 32 hex digits or a module other than 0 or 1"}}},
        {"export-addmap",
         "PROJECT OUT.csv",
         "write the address map of the project's M-Bus network",
         "Writes where each item of the project's M-Bus network (M_Bus.xml) lies in the gateway's output "
         "buffer, as the M-Bus network editor's Export Add Map does, and prints the file written. \".csv\" "
         "is "
         "appended to a name without it.",
         {},
         {{"export-addmap PROJECTS/Plant1 map.csv", "the address map of the project Plant1"}},
         {{1, "the project has no M-Bus network, the network is over the gateway's byte budget (no map is "
              "written), or a file cannot be read or written"}}},
        {"mbus-scan",
         "--gateway HOST [OPTIONS]",
         "scan the M-Bus line through the gateway",
         "Switches the gateway into analyzer mode and scans its M-Bus line by primary or by secondary "
         "address, as the Scan & Decode window does; progress goes to standard error, the slaves found "
         "to standard output, each with its decoded records (JSON: {\"slaves\": [...]}, the objects of "
         "decode-mbus). All wired traffic goes to the gateway's command port.",
         {{"--gateway", "HOST", "the gateway's IPv4 address"},
          {"--serial", "DEVICE", "scan a line on this serial port instead of through the gateway"},
          {"--command-port", "N", "the gateway's command port (default 10000)"},
          {"--by", "primary|secondary", "how to search (default primary)"},
          {"--baud", "N", "the line's baud rate (default 2400)"},
          {"--parity", "none|even|odd", "the line's parity (default even)"},
          {"--addresses", "A-B", "primary addresses to try (default 0-250)"},
          {"--cut-after", "N", "frames to read from each meter at most, 1 to 250 (default 3)"},
          {"--snd-nke", "", "send SND_NKE before reading a meter"},
          {"--reset", "[=BYTE]", "send an application reset (with its byte) before reading"},
          {"--fix-c", "5x|7x", "fixed C field of the requests"},
          {"--remote", "", "the meters sit on a remote network (longer time-outs)"},
          {"--pause-ms", "N",
           "shorten the pauses between requests to N milliseconds (0 to 800; never longer)"},
          {"--save", "PROJECT", "write the result into the project's M_Bus.xml"},
          {"--append", "", "with --save: keep the nodes the file has"}},
         {{"mbus-scan --gateway 127.0.0.1 --addresses 0-10", "primary scan of addresses 0 to 10"},
          {"mbus-scan --gateway 127.0.0.1 --by secondary --cut-after 1 --json",
           "wildcard search, one frame each"}},
         {{1, "the gateway did not answer (\"Error! Device Analyzer not found\")"},
          {130, "interrupted (Ctrl-C or SIGTERM): the scan was aborted and the gateway left analyzer mode"}}},
        {"wmbus-listen",
         "--gateway HOST --port N [OPTIONS]",
         "listen to wireless M-Bus meters through the gateway's radio module",
         "Sets the gateway's radio module up and prints the wireless meters heard (JSON: {\"slaves\": "
         "[...]}, the objects of decode-wmbus), decrypting with the keys given.",
         {{"--gateway", "HOST", "the gateway's IPv4 address"},
          {"--port", "N", "the gateway's port"},
          {"--mode", "S|T|N1|N2|C", "radio mode"},
          {"--channel", "N", "radio channel"},
          {"--seconds", "N", "how long to listen"},
          {"--local-port", "N", "local UDP port (0: chosen by the system)"},
          {"--key", "ADDRESS=HEX",
           "a meter's key (32 hex digits), sent to the radio module when the meter is heard; may be "
           "repeated; each key's outcome (programmed, refused by the module, meter never heard) is "
           "reported at the end"},
          {"--save", "PROJECT", "write the meters heard into the project's M_Bus.xml"},
          {"--append", "", "with --save: keep the nodes the file has"}},
         {{"wmbus-listen --gateway 127.0.0.1 --port 10000 --mode T --seconds 30",
           "listen for half a minute"}},
         {{1, "the gateway or its radio module did not answer"},
          {2, "--save into a product without wireless M-Bus (nothing is written)"},
          {130,
           "interrupted (Ctrl-C or SIGTERM): the run was aborted and the gateway left configuration mode"}}},
        {"export-ede",
         "PROJECT OUT.csv [--now TIME]",
         "write the project's BACnet objects as an EDE file",
         "Writes the BACnet objects of the project's BACnet_Slave.xml as the BACnet EDE File step does: "
         "the header lines, then one line per object with its type, instance and name. The instance is "
         "the number the device announces: read objects 1, 2, ... in row order, write objects after "
         "all read rows (docs/bacnet-object-instances.md). \".csv\" is "
         "appended to a name without it; every line ends with CR LF.",
         {{"--now", "\"YYYY-MM-DD hh:mm:ss\"", "the time stamp written into the header (default: now)"}},
         {{"export-ede PROJECTS/Bac1 objects.csv --product-type 9", "the EDE file of project Bac1"},
          {"export-ede PROJECTS/Bac1 objects.csv --product-type 9 --now \"2026-01-01 00:00:00\"",
           "the same file every time"}},
         {{1, "BACnet_Slave.xml cannot be read or the file cannot be written"},
          {2, "the product type has no BACnet objects, or --now is not a time"}}},
        {"image",
         "PROJECT [--against DIR]",
         "read the compiled device image back, or what changes on the device",
         "Reads PROJECT/bin back into named fields: the parameter record of bank1.bin, the tables of "
         "bank2.bin and every JSON document, each field with its document, row, name, the value as the "
         "editor shows it and where it sits (file and offset, or JSON member). A wrong checksum, a short "
         "file, a table entry no editor writes or JSON that does not parse is reported as a problem, never "
         "read as a value. With --against, compares the image in DIR (another bin folder, for example the "
         "one the last update sent, bin_sent) with PROJECT/bin and prints what changes on the device, one "
         "field per line: \"Modbus read row 3: Poll Time 1000 \u2192 500\".",
         {{"--against", "DIR", "the earlier image to compare with"}},
         {{"image PROJECTS/Plant1", "every field the device gets"},
          {"image PROJECTS/Plant1 --against PROJECTS/Plant1/bin_sent",
           "what the next update changes on the device"}},
         {{1, "the image has problems, or (with --against) the images differ"},
          {2, "no such folder, or the product type has no device image"}}},
        {"table",
         "PROJECT [NAME --export FILE|- | --import FILE|- [--dry-run]] [--separator X]",
         "a project table to and from CSV for spreadsheets",
         "Without NAME, lists the tables of the model's projects: name, file, rows used and column "
         "captions. With --export, writes table NAME as CSV: UTF-8 with a byte-order mark, a header of the "
         "column captions in the current language, one line per used row, check boxes as Y or N. With "
         "--import, reads a CSV file into table NAME, replacing its rows: the separator is found from the "
         "header, whose columns may be captions in the current language or English or the file's attribute "
         "names, in any order; columns not in the file take the blank row's cells. The editor's check runs "
         "over the result, and a refused import names the line and column and writes nothing; otherwise "
         "the project file is saved as the editor saves it.",
         {{"--export", "FILE", "write the table as CSV (- for standard output)"},
          {"--import", "FILE", "replace the table's rows with those of a CSV file (- for standard input)"},
          {"--dry-run", "",
           "with --import: list the cells and rows the import would change (cells that look changed by a "
           "spreadsheet are marked) and write nothing; exit 1 when something would change"},
          {"--separator", "X",
           "\",\", \";\" or \"tab\" (export default \",\"; import: found from the header)"}},
         {{"table PROJECTS/Plant1", "the tables of project Plant1"},
          {"table PROJECTS/Plant1 modbus-read --export points.csv --separator \";\"",
           "the Modbus read table"},
          {"table PROJECTS/Plant1 modbus-read --import points.csv", "the edited table back"}},
         {{1, "the import was refused (line, column and reason are printed), a file cannot be read or "
              "written, or with --dry-run something would change"},
          {2, "no such project or table, or neither or both of --export and --import"}}},
        {"profinet-device",
         "FILE --dap ID",
         "the PROFINET device built from one access point of a GSDML file",
         "Builds the device the PROFINET network editor builds when the access point with this ID is "
         "added from the catalog, and prints it: slots with the modules allowed and the one chosen, "
         "subslots with the submodules allowed and chosen, parameter groups with their default values, "
         "the values a new device starts with and value lists, the default name of station, and the "
         "update times the device offers with the one a new device selects.",
         {{"--dap", "ID", "the access point's ID attribute"}},
         {{"profinet-device GSDML-V2.4-Maker-Device-20240101.xml --dap DAP1 --json", "the device as JSON"}},
         {{1, "the file does not decode or has no access point with this ID"}, {2, "--dap is missing"}}},
    };
    // The order of this vector is the order of the command list in --help, the man page's COMMANDS
    // and EXAMPLES sections, and the completion words.
    return commands;
}

// A linear search by exact name. An unknown or differently cased name gives nullptr, which callers
// must check.
const Command *findCommand(std::string_view name) {
    for (const auto &c : commandHelp())
        if (c.name == name)
            return &c;
    return nullptr;
}

// The options every command understands. An entry with a non-empty value field takes an argument;
// optionLabel shows that argument and bashCompletion uses it to skip the next word.
const std::vector<Option> &commonOptions() {
    static const std::vector<Option> options = {
        {"--json", "", "print JSON instead of text"},
        {"--product-type", "N", "work for model N instead of the build's model"},
        {"--app-dir", "DIR", "use DIR as the application folder (see APPLICATION FOLDER)"},
        {"--version", "",
         "print the software code, version and product type, and the application folder with how it was "
         "chosen (chosen, portable or user), then exit"},
        {"--help", "", "print this help (or a command's help with COMMAND --help), then exit"},
    };
    return options;
}

// The GUI's own option list, with shorter --version and --help texts than the CLI's. It is used
// for the GUI usage, man page and completion.
const std::vector<Option> &guiOptions() {
    static const std::vector<Option> options = {
        {"--product-type", "N", "work for model N instead of the build's model"},
        {"--app-dir", "DIR", "use DIR as the application folder (see APPLICATION FOLDER)"},
        {"--version", "", "print the software code, version and product type, then exit"},
        {"--help", "", "print this help, then exit"},
    };
    return options;
}

// The exit codes shared by all commands. A command's own exits list adds to these in its help
// instead of replacing them.
const std::vector<ExitCode> &exitCodes() {
    static const std::vector<ExitCode> codes = {
        {0, "success"},
        {1, "the project or data has errors; the first error is printed as the configurator would show it "
            "(with --json as {\"error\": ...})"},
        {2, "bad usage: an unknown command or option, a missing or malformed argument"},
    };
    return codes;
}

// Single-paragraph descriptions like this one still go through wrap and roffParagraphs, each of
// which treats the whole string as one paragraph.
std::string_view cliDescription() {
    return "velmoran-cli does without windows what the configurator does: it checks and compiles "
           "projects, writes the parameter files of a device update, exports and reads device "
           "descriptions, decodes M-Bus telegrams and works with language files. Every command prints "
           "text by default and JSON with --json.";
}

std::string_view guiDescription() {
    return "velmoran configures the gateways of the Velmoran family: create or open a project, set the "
           "gateway's network and protocol parameters, define the MQTT broker's users, topics and "
           "bridges, fill the field-side tables, compile the device image and update the device over "
           "Ethernet. It works for the model it was built for unless --product-type names another. Qt's "
           "own options (for example -platform offscreen) are accepted as well.";
}

// Holds two paragraphs separated by "\n\n". The text usage renders them with a blank line between
// them and the man page as two .PP paragraphs.
std::string_view foldersDescription() {
    return "The application folder holds PROJECTS (one folder per project), MASTER (firmware files), "
           "LANGUAGE (language files and flag pictures) and the settings file Velmoran.xml. It is, in "
           "this order: the folder given with --app-dir; the program's own folder when it holds a file "
           "named portable; for an installed copy (the program in a bin folder beside share/velmoran) "
           "the user's data folder, $XDG_DATA_HOME/velmoran or ~/.local/share/velmoran when "
           "XDG_DATA_HOME is not set; otherwise the program's own folder when it may be written "
           "(portable use), else the user's data folder.\n\n"
           "Language files and flags are looked up in the application folder's LANGUAGE first, then in "
           "share/velmoran/LANGUAGE of the installed copy, so a user's file wins over a shipped one of "
           "the same name.";
}

// ---- text help -------------------------------------------------------------

namespace {

// Words of text laid out in lines of at most width columns, each line starting
// with indent blanks; blank lines between paragraphs stay.
std::string wrap(std::string_view text, std::size_t indent, std::size_t width = 79) {
    // Greedy word wrap. A word joins the current line unless the indent plus the line plus one
    // space plus the word would pass the width; then the line is flushed first. With indent 24 and
    // width 79, a line holds at most 55 characters of text. A single word longer than that still
    // goes on a line of its own, unsplit.
    std::string out;
    std::string pad(indent, ' ');
    std::size_t start = 0;
    // The condition uses <= so that a text which is empty, or which ends exactly at a paragraph
    // break, still passes through the body once; an empty paragraph adds nothing.
    while (start <= text.size()) {
        std::size_t end = text.find("\n\n", start);
        // With no further break, npos as the length takes the rest of the text. Otherwise the
        // paragraph ends just before the "\n\n".
        std::string_view para = text.substr(start, end == std::string_view::npos ? end : end - start);
        // Reading with >> splits on any white space, so single newlines and runs of blanks inside
        // a paragraph collapse to one space.
        std::istringstream words{std::string(para)};
        std::string word, line;
        while (words >> word) {
            if (!line.empty() && pad.size() + line.size() + 1 + word.size() > width) {
                out += pad + line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        if (!line.empty())
            out += pad + line + "\n";
        if (end == std::string_view::npos)
            break;
        // One empty line is written between paragraphs; the break's two characters are then
        // skipped.
        out += "\n";
        start = end + 2;
    }
    return out;
}

// Joins the name and the value placeholder with a space, for example "--device IP", and gives just
// "--json" when there is no value.
std::string optionLabel(const Option &o) {
    return o.value.empty() ? std::string(o.name) : std::string(o.name) + " " + std::string(o.value);
}

// Two columns: label, then the text wrapped beside it (or below a long label).
std::string table(const std::vector<std::pair<std::string, std::string_view>> &rows) {
    // Labels are indented two spaces and the text column starts at 24. The body is wrapped with 24
    // blanks before each line.
    constexpr std::size_t kColumn = 24;
    std::string out;
    for (const auto &[label, text] : rows) {
        std::string body = wrap(text, kColumn);
        std::string head = "  " + label;
        // A head of at most 22 characters replaces the same number of leading blanks of the body's
        // first line, leaving at least two blanks before the text. "  --device IP" is 13
        // characters, so the text starts after 11 more blanks. A longer head, such as the quoted
        // time format of --now, stands on its own line with the body below it.
        if (head.size() + 1 < kColumn)
            out += head + body.substr(head.size());
        else
            out += head + "\n" + body;
    }
    return out;
}

// Turns options into label/text rows for table, so option and exit lists share one layout.
std::string optionTable(const std::vector<Option> &options) {
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const auto &o : options)
        rows.emplace_back(optionLabel(o), o.text);
    return table(rows);
}

// Exit codes become numeric labels, for example "  2" followed by the wrapped text.
std::string exitTable(const std::vector<ExitCode> &codes) {
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const auto &e : codes)
        rows.emplace_back(std::to_string(e.code), e.text);
    return table(rows);
}

// Gives, for example, "velmoran-cli update-files PROJECT --device IP [--option N]". A command
// without arguments, such as profile, gets no trailing blank.
std::string commandLine(const Command &c) {
    std::string line = std::string(kCli) + " " + std::string(c.name);
    if (!c.arguments.empty())
        line += " " + std::string(c.arguments);
    return line;
}

} // namespace

// The top-level help. Its sections are usage lines, description, one summary row per command,
// common options, shared exit codes and the application folder text, in that order.
std::string cliUsage() {
    std::string out = "usage: velmoran-cli [--json] [--product-type N] [--app-dir DIR] COMMAND [ARGUMENTS]\n"
                      "       velmoran-cli --version | --help | COMMAND --help\n\n";
    out += wrap(cliDescription(), 0) + "\nCommands:\n";
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const auto &c : commandHelp())
        rows.emplace_back(std::string(c.name), c.summary);
    out += table(rows);
    out += "\nOptions of every command:\n" + optionTable(commonOptions());
    out += "\nExit status:\n" + exitTable(exitCodes());
    out += "\nApplication folder:\n" + wrap(foldersDescription(), 2);
    out += "\n\"velmoran-cli COMMAND --help\" explains one command; \"man velmoran-cli\" has them all.\n";
    return out;
}

// One command's help. The synopsis adds the common options after the command's own arguments. Each
// example prints its full command line at two spaces with its explanation wrapped at six below it.
// The shared exit codes are not repeated here; only the command's own exits are listed.
std::string commandUsage(const Command &c) {
    std::string out = "usage: " + commandLine(c) + " [--json] [--product-type N] [--app-dir DIR]\n\n";
    out += wrap(c.summary, 0) + "\n" + wrap(c.description, 0);
    if (!c.options.empty())
        out += "\nOptions:\n" + optionTable(c.options);
    if (!c.examples.empty()) {
        out += "\nExamples:\n";
        for (const auto &e : c.examples)
            out += "  " + std::string(kCli) + " " + std::string(e.command) + "\n" + wrap(e.text, 6);
    }
    if (!c.exits.empty())
        out += "\nExit status (0 on success):\n" + exitTable(c.exits);
    return out;
}

// The GUI help has no command list and no exit status section, but shares the folder text with the
// CLI help.
std::string guiUsage() {
    std::string out = "usage: velmoran [--product-type N] [--app-dir DIR] [Qt options]\n"
                      "       velmoran --version | --help\n\n";
    out += wrap(guiDescription(), 0);
    out += "\nOptions:\n" + optionTable(guiOptions());
    out += "\nApplication folder:\n" + wrap(foldersDescription(), 2);
    out += "\nvelmoran-cli does the same work from the command line; see \"man velmoran-cli\".\n";
    return out;
}

// ---- manual pages ----------------------------------------------------------

namespace {

// Text for the man(7) formatter: backslashes and minus signs escaped, and no
// line may start with a control character.
std::string roff(std::string_view text) {
    // Escapes for roff. A backslash becomes \e, which prints a backslash. A minus becomes \-, so
    // option names render with real minus signs instead of hyphens and stay searchable. For
    // example, "--app-dir" becomes "\-\-app\-dir".
    std::string out;
    for (char ch : text) {
        if (ch == '\\')
            out += "\\e";
        else if (ch == '-')
            out += "\\-";
        else
            out += ch;
    }
    return out;
}

// Runs after roff escaping. A line starting with '.' or '\'' would be taken as a request, so the
// zero-width \& is put in front, and a newline is appended so the result can be joined straight
// onto the page.
std::string roffLine(std::string_view text) {
    std::string out = roff(text);
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out + "\n";
}

// Each "\n\n"-separated paragraph becomes a .PP request followed by its text, so a text without
// breaks gives exactly one paragraph. Single newlines inside a paragraph are passed through as
// line breaks of the source.
std::string roffParagraphs(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find("\n\n", start);
        out += ".PP\n" + roffLine(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return out;
        // The break's two characters are skipped, so the next paragraph starts at its first
        // character.
        start = end + 2;
    }
}

// A flag without a value becomes ".B name". An option with a value uses .BI, bold then italic,
// with the blank inside the quoted bold part. For example, "--device IP" becomes .BI "\-\-device "
// IP, which renders as bold --device, a space, then italic IP.
std::string roffOption(const Option &o) {
    std::string head =
        o.value.empty() ? ".B " + roff(o.name) : ".BI \"" + roff(o.name) + " \" " + roff(o.value);
    return ".TP\n" + head + "\n" + roffLine(o.text);
}

// Each code becomes a .TP tagged paragraph, with the number in bold as the tag and its text below.
std::string roffExits(const std::vector<ExitCode> &codes) {
    std::string out;
    for (const auto &e : codes)
        out += ".TP\n.B " + std::to_string(e.code) + "\n" + roffLine(e.text);
    return out;
}

// Writes a roff comment line, then .TH with section 1, an empty date, "Velmoran <version>" as the
// footer and "User Commands" as the header. Then come .nh and .ad l, which turn off hyphenation
// and set left-aligned text, and the NAME section in the "name \- title" form that whatis and
// apropos read. The version is escaped, so a version holding '-' renders correctly.
std::string roffHeader(std::string_view name, std::string_view title, std::string_view version) {
    return ".\\\" Generated from the programs' help tables; edit src/cli/help.cpp instead.\n"
           ".TH " +
           roff(std::string(name)) + " 1 \"\" \"Velmoran " + roff(version) + "\" \"User Commands\"\n" +
           // No hyphenation: option and key names must stay searchable.
           ".nh\n.ad l\n" + ".SH NAME\n" + roff(name) + " \\- " + roff(title) + "\n";
}

// Shared by both man pages. It holds the folder paragraphs plus an ENVIRONMENT section naming the
// two variables the folder text relies on.
std::string roffFolders() {
    return ".SH APPLICATION FOLDER\n" + roffParagraphs(foldersDescription()) +
           ".SH ENVIRONMENT\n"
           ".TP\n.B XDG_DATA_HOME\n"
           "The user's data folder; the application folder of an installed copy is velmoran in it.\n"
           ".TP\n.B HOME\n"
           "Without XDG_DATA_HOME, the user's data folder is .local/share in it.\n";
}

} // namespace

// The CLI man page. The synopsis is escaped by hand, using \fB and \fI for bold and italic and \fR
// to return to roman. Each command gets a .SS heading with its arguments, its summary as a
// sentence with a period added, its paragraphs, and indented .RS/.RE blocks for options, examples
// and exits when it has them.
std::string cliManPage(std::string_view version) {
    std::string out =
        roffHeader(kCli, "the Velmoran configurator for scripts and continuous integration", version);
    out += ".SH SYNOPSIS\n.B velmoran\\-cli\n[\\fB\\-\\-json\\fR] [\\fB\\-\\-product\\-type\\fR \\fIN\\fR] "
           "[\\fB\\-\\-app\\-dir\\fR \\fIDIR\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n.br\n"
           ".B velmoran\\-cli\n\\fB\\-\\-version\\fR | \\fB\\-\\-help\\fR | \\fICOMMAND\\fR "
           "\\fB\\-\\-help\\fR\n";
    out += ".SH DESCRIPTION\n" + roffParagraphs(cliDescription());
    out += ".SH OPTIONS\nThese options are understood by every command.\n";
    for (const auto &o : commonOptions())
        out += roffOption(o);
    out += ".SH COMMANDS\n";
    for (const auto &c : commandHelp()) {
        out += ".SS " + roff(c.name) + (c.arguments.empty() ? "" : " " + roff(c.arguments)) + "\n";
        // The period is added here because summaries in the table are written without one; the
        // text help shows them bare.
        out += roffLine(std::string(c.summary) + ".");
        out += roffParagraphs(c.description);
        if (!c.options.empty()) {
            out += ".PP\nOptions:\n.RS\n";
            for (const auto &o : c.options)
                out += roffOption(o);
            out += ".RE\n";
        }
        if (!c.examples.empty()) {
            out += ".PP\nExamples:\n.RS\n";
            for (const auto &e : c.examples)
                out += ".TP\n.B " + roff(kCli) + " " + roff(e.command) + "\n" + roffLine(e.text);
            out += ".RE\n";
        }
        if (!c.exits.empty()) {
            out += ".PP\nExit status (0 on success):\n.RS\n" + roffExits(c.exits) + ".RE\n";
        }
    }
    // The shared exit codes appear once, after all commands, while each command's own codes stay
    // in its subsection.
    out += ".SH EXIT STATUS\n" + roffExits(exitCodes());
    out += roffFolders();
    // EXAMPLES lists only the first example of each command, in no-fill mode (.nf to .fi), so
    // every command line keeps its own output line. Commands without examples are left out.
    out += ".SH EXAMPLES\n.nf\n";
    for (const auto &c : commandHelp())
        if (!c.examples.empty())
            out += roff(kCli) + " " + roff(c.examples.front().command) + "\n";
    // .BR alternates bold and roman, so the name is bold and "(1)" plain.
    out += ".fi\n.SH SEE ALSO\n.BR velmoran (1)\n";
    return out;
}

// The GUI man page writes its exit status and examples as literal roff instead of deriving them
// from exitCodes, so the CLI's codes 1 and 130 do not appear here.
std::string guiManPage(std::string_view version) {
    std::string out = roffHeader(kGui, "configurator for the Velmoran protocol gateways", version);
    out += ".SH SYNOPSIS\n.B velmoran\n[\\fB\\-\\-product\\-type\\fR \\fIN\\fR] [\\fB\\-\\-app\\-dir\\fR "
           "\\fIDIR\\fR] [\\fIQt options\\fR]\n.br\n"
           ".B velmoran\n\\fB\\-\\-version\\fR | \\fB\\-\\-help\\fR\n";
    out += ".SH DESCRIPTION\n" + roffParagraphs(guiDescription());
    out += ".SH OPTIONS\n";
    for (const auto &o : guiOptions())
        out += roffOption(o);
    out += ".SH EXIT STATUS\n.TP\n.B 0\nthe window was closed, or --version or --help printed\n"
           ".TP\n.B 2\nbad usage: an unknown option or a missing value\n";
    out += roffFolders();
    out += ".SH EXAMPLES\n.TP\n.B velmoran\nstarts the configurator\n"
           ".TP\n.B velmoran \\-\\-product\\-type 400\nstarts the configurator for model 400\n"
           ".TP\n.B velmoran \\-\\-app\\-dir ~/gateways\n"
           "keeps projects, languages and settings in ~/gateways\n"
           ".TP\n.B QT_QPA_PLATFORM=offscreen velmoran\nstarts without a display (for tests)\n";
    out += ".SH SEE ALSO\n.BR velmoran\\-cli (1)\n";
    return out;
}

// ---- bash completion -------------------------------------------------------

namespace {
// The "case $prev" arms of the options both programs share.
std::string sharedValueCases(const std::vector<int> &productTypes) {
    std::string types;
    for (int t : productTypes)
        types += (types.empty() ? "" : " ") + std::to_string(t);
    return "        --app-dir) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
           "        --product-type) COMPREPLY=($(compgen -W '" +
           types + "' -- \"$cur\")); return ;;\n";
}
} // namespace

// Generates the velmoran-cli completion script from the help table, so new commands and options
// complete without editing shell code. Command names, each command's own option names, the common
// option names and the set of value-taking options are each collected into words that the bash
// text tests.
std::string bashCompletion(const std::vector<int> &productTypes) {
    std::string commands, valueOptions, cases;
    for (const auto &c : commandHelp()) {
        commands += (commands.empty() ? "" : " ") + std::string(c.name);
        std::string own;
        for (const auto &o : c.options)
            own += (own.empty() ? "" : " ") + std::string(o.name);
        // One case arm per command sets opts to that command's own option names. Commands without
        // options get an empty string.
        cases += "        " + std::string(c.name) + ") opts=\"" + own + "\" ;;\n";
    }
    std::string common;
    for (const auto &o : commonOptions())
        common += (common.empty() ? "" : " ") + std::string(o.name);
    // Common options come first and command options after. The first occurrence decides the entry,
    // and later ones with the same name (--key and --save appear in two commands) are skipped.
    std::vector<const Option *> all;
    for (const auto &o : commonOptions())
        all.push_back(&o);
    for (const auto &c : commandHelp())
        for (const auto &o : c.options)
            all.push_back(&o);
    // Every name is stored with a blank on both sides. The find then matches whole names only, and
    // the bash pattern *" $prev "* does the same, so an option name is never matched inside a
    // longer one.
    for (const Option *o : all)
        if (!o->value.empty() && valueOptions.find(" " + std::string(o->name) + " ") == std::string::npos)
            valueOptions += " " + std::string(o->name) + " ";
    // In the script, a word after a value-taking option gets no completion. The loop before the
    // cursor skips option words and, for value-taking ones, also their value; it takes the first
    // other word as the command and counts the rest as arguments. Without a command, commands and
    // common options complete. With one, a word starting with '-' completes options, lang's first
    // argument completes check or export, and anything else completes file names.
    return "# bash completion for velmoran-cli. Generated from the program's help table.\n"
           "_velmoran_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local value_options='" +
           valueOptions +
           "'\n"
           "    case $prev in\n" +
           sharedValueCases(productTypes) +
           "    esac\n"
           "    if [[ $value_options == *\" $prev \"* ]]; then COMPREPLY=(); return; fi\n"
           "    local i word command= args=0\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        if [[ $word == -* ]]; then\n"
           "            [[ $value_options == *\" $word \"* ]] && ((i++))\n"
           "        elif [[ -z $command ]]; then command=$word\n"
           "        else ((args++)); fi\n"
           "    done\n"
           "    local common='" +
           common +
           "'\n"
           "    if [[ -z $command ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" +
           commands +
           " $common\" -- \"$cur\")); return\n"
           "    fi\n"
           "    local opts=\n"
           "    case $command in\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$opts $common\" -- \"$cur\"))\n"
           "    elif [[ $command == lang && $args -eq 0 ]]; then\n"
           "        COMPREPLY=($(compgen -W 'check export' -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _velmoran_cli velmoran-cli\n";
}

// The GUI script has no commands. It completes the GUI option names everywhere, except after
// --app-dir and --product-type, where the shared arms complete directories or product types.
std::string guiBashCompletion(const std::vector<int> &productTypes) {
    std::string options;
    for (const auto &o : guiOptions())
        options += (options.empty() ? "" : " ") + std::string(o.name);
    return "# bash completion for velmoran. Generated from the program's help table.\n"
           "_velmoran() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    case $prev in\n" +
           sharedValueCases(productTypes) +
           "    esac\n"
           "    COMPREPLY=($(compgen -W '" +
           options +
           "' -- \"$cur\"))\n"
           "}\n"
           "complete -o filenames -F _velmoran velmoran\n";
}

} // namespace velmoran::cli::help
