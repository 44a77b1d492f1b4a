// velmoran-cli text N / lang check FILE / lang export FILE: the language table
// for translators and scripts.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/shell/language_file.hpp"
#include "core/shell/project.hpp"
#include "core/shell/settings.hpp"

namespace velmoran::cli {

// Resolves the language, then fills the table from the language folders. An explicit --language
// option wins; otherwise the language field of the settings file in the app folder is used.
// value_or evaluates its argument eagerly, so that settings file is read even when the option is
// given. An unreadable language file is only reported on standard error, not treated as a failure.
// The name returned is whatever shell::loadLanguage settled on, and callers print that name.
std::string loadLanguage(const Context &ctx, shell::LanguageTable &table) {
    auto folders = shell::AppFolders::forApp(ctx.appDir, ctx.productType, ctx.shippedData);
    std::string language =
        ctx.option("language")
            .value_or(shell::AppSettings::read(folders.app / shell::AppSettings::kFileName).language);
    auto load = shell::loadLanguage(table, folders.languageFolders(), language);
    if (load.unreadable)
        std::cerr << "velmoran-cli: could not read " << *load.unreadable << ": " << load.unreadableReason
                  << "\n";
    return load.language;
}

int cmdText(Context &ctx) {
    // isInteger runs first, so a non-number is rejected with a usage message. It never reaches
    // toIntDef's -1 default.
    if (ctx.args.size() != 1 || !text::isInteger(ctx.args[0]))
        return usage("text needs one index N");
    int index = text::toIntDef(ctx.args[0], -1);
    // Valid indices are 0 to kSize - 1. The table is loaded only after this check, so a bad index
    // never touches any file.
    if (index < 0 || index >= shell::LanguageTable::kSize)
        return usage("index outside 0 to " + std::to_string(shell::LanguageTable::kSize - 1));
    shell::LanguageTable table;
    std::string language = loadLanguage(ctx, table);
    if (ctx.json)
        printJson(json::Value(
            json::Value::Object{{"index", index}, {"language", language}, {"text", table.text(index)}}));
    else
        std::cout << table.text(index) << "\n";
    return kOk;
}

namespace {

int langCheck(Context &ctx, const std::filesystem::path &file) {
    std::string bytes;
    try {
        bytes = files::readFile(file);
    } catch (const files::FileError &e) {
        return dataError(ctx, "Could not read " + files::toUtf8(file) + ": " + e.reason());
    }
    json::Value list = json::Value::array();
    int lineNo = 0, applied = 0, ignored = 0;
    // Lines are numbered from 1 in the order decodeLanguageFile returns them. A line that does not
    // apply and has no reason is counted in neither total and is not listed.
    for (const auto &line : shell::decodeLanguageFile(bytes)) {
        ++lineNo;
        auto l = shell::parseLanguageLine(line);
        if (l.applies) {
            ++applied;
        } else if (!l.reason.empty()) {
            ++ignored;
            if (ctx.json)
                list.push(json::Value(json::Value::Object{{"line", lineNo}, {"reason", l.reason}}));
            else
                std::cout << lineNo << ": " << l.reason << ": " << line << "\n";
        }
    }
    // In JSON the ignored lines appear only as the list of line and reason objects. Text mode
    // printed each one above and ends with the two counts.
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"applied", applied}, {"ignored", list}}));
    else
        std::cout << applied << " lines applied, " << ignored << " ignored\n";
    return kOk;
}

} // namespace

int cmdLang(Context &ctx) {
    if (ctx.args.size() != 2 || (ctx.args[0] != "check" && ctx.args[0] != "export"))
        return usage("lang needs \"check FILE\" or \"export FILE\"");
    // u8path keeps a UTF-8 argument intact as a path on every platform.
    std::filesystem::path file = files::u8path(ctx.args[1]);
    if (ctx.args[0] == "check")
        return langCheck(ctx, file);
    try {
        // A bare file name has no parent path, so nothing is created and the file goes into the
        // current folder.
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path());
        files::writeFileAtomic(file, shell::exportBuiltinLanguage(), files::Readers::Everyone,
                               files::Links::Follow);
    } catch (const std::exception &e) {
        return dataError(ctx, "Could not write " + files::toUtf8(file) + ": " + e.what());
    }
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"written", files::toUtf8(file)}}));
    else
        std::cout << files::toUtf8(file) << "\n";
    return kOk;
}

} // namespace velmoran::cli
