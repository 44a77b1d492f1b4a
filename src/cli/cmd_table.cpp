// velmoran-cli table PROJECT [NAME --export FILE | --import FILE [--dry-run]]:
// the project's tables to and from CSV, as the table editors' Export and Import.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/project/lock.hpp"
#include "core/project/tables.hpp"
#include "core/shell/project.hpp"

namespace velmoran::cli {

namespace {

namespace fs = std::filesystem;

// A table is offered when the model has it (tableFor for this product type) or when the project
// folder already holds its document file. The error_code overload of exists reports false instead
// of throwing when the check itself fails.
bool listed(const project::ExchangeTable &t, const fs::path &project, int productType) {
    std::error_code ec;
    return project::tableFor(t, productType) || fs::exists(shell::ProjectFiles::of(project, t.document), ec);
}

// Picks the singular only for exactly one: 1 gives "1 row", while 0 and 2 give "0 rows" and "2
// rows".
std::string rowCount(int rows) {
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

// Lists each offered table with its document file, stored row count and column captions in the
// current language. JSON objects are gathered and printed once after the loop. Text output prints
// one tab-separated line per table as it goes.
int listTables(const Context &ctx, const fs::path &project, const shell::LanguageTable &lang) {
    json::Value tables = json::Value::array();
    for (const auto &t : project::exchangeTables()) {
        if (!listed(t, project, ctx.productType))
            continue;
        fs::path file = shell::ProjectFiles::of(project, t.document);
        std::optional<int> rows;
        try {
            // Loading may throw FileError for a file that cannot be read. That case leaves rows
            // unset, shown as null in JSON and "- rows" in text. Any other exception is not caught
            // here.
            auto model = project::documentType(t.document)->load(file, ctx.productType);
            rows = exchange::storedRows(project::tableRows(t, *model), t.layout);
        } catch (const files::FileError &) {
            // unreadable: no row count
        }
        // Captions are taken from the table layout, with each text index resolved through the
        // loaded language table.
        std::vector<std::string> captions =
            exchange::captionsOf(t.layout, [&](int i) { return lang.text(i); });
        std::string fileName = files::toUtf8(file.filename());
        if (ctx.json) {
            json::Value columns = json::Value::array();
            for (const auto &c : captions)
                columns.push(json::Value(c));
            tables.push(json::Value(json::Value::Object{{"name", std::string(t.name)},
                                                        {"file", fileName},
                                                        {"rows", rows ? json::Value(*rows) : json::Value()},
                                                        {"columns", columns}}));
        } else {
            std::string header;
            for (std::size_t i = 0; i < captions.size(); ++i)
                header += (i ? ", " : "") + captions[i];
            std::cout << t.name << "\t" << fileName << "\t" << (rows ? rowCount(*rows) : "- rows") << "\t"
                      << header << "\n";
        }
    }
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"tables", tables}}));
    return kOk;
}

// "-" selects standard input, and any other name is read as a UTF-8 path.
std::string readInput(const std::string &name) {
    if (name == "-")
        return readStandardInput();
    return files::readFile(files::u8path(name));
}

// JSON output carries the refused line and column as separate keys, while text output uses the
// refusal's own formatted text.
void printRefusal(const Context &ctx, const exchange::Refusal &refused) {
    if (ctx.json)
        printJson(json::Value(json::Value::Object{
            {"ok", false}, {"line", refused.line}, {"column", refused.column}, {"error", refused.message}}));
    else
        std::cout << "Not imported: " << refused.text() << "\n";
}

// What the import would change, and nothing written: exit 0 when nothing would change, 1 when something
// would.
int dryRunImport(const Context &ctx, const project::ExchangeTable &table, const project::DocumentType &type,
                 const fs::path &file, const std::string &csv, const project::TextOf &textOf,
                 std::optional<char> separator) {
    // The preview works on a freshly loaded model and never saves. No project lock or damaged-file
    // guard is taken, unlike a real import.
    project::Loaded loaded = project::loadOrDefaults(type, file, ctx.productType);
    project::ImportPreview preview =
        project::previewImport(table, *loaded.model, ctx.productType, csv, textOf, separator);
    // A refused preview exits with kDataError just as a refused import does, so a script cannot
    // tell it from "something would change" by the code alone.
    if (preview.refusal) {
        printRefusal(ctx, *preview.refusal);
        return kDataError;
    }
    if (ctx.json) {
        json::Value list = json::Value::array();
        // The kind string is picked by the numeric value of c.what. The order of these four
        // strings therefore has to follow the order of that value's enumerators.
        static const char *const kinds[] = {"cell", "added", "removed", "emptied"};
        for (const exchange::Change &c : preview.changes)
            list.push(json::Value(json::Value::Object{{"change", std::string(kinds[int(c.what)])},
                                                      {"row", c.row},
                                                      {"column", c.column},
                                                      {"before", c.before},
                                                      {"after", c.after},
                                                      {"check", c.suspect},
                                                      {"text", c.text()}}));
        printJson(json::Value(
            json::Value::Object{{"ok", true}, {"table", std::string(table.name)}, {"changes", list}}));
    } else if (preview.changes.empty()) {
        std::cout << "Nothing would change in " << table.name << " (" << files::toUtf8(file.filename())
                  << ")\n";
    } else {
        std::cout << "Importing would change " << table.name << " (" << files::toUtf8(file.filename())
                  << "):\n";
        for (const exchange::Change &c : preview.changes)
            std::cout << "  " << c.text() << "\n";
    }
    // The exit code signals the result: kOk when the import would change nothing, kDataError when
    // it would change something.
    return preview.changes.empty() ? kOk : kDataError;
}

} // namespace

// Checks the arguments in a fixed order before touching any table. The order is the project
// folder, the model, the separator, then the table name and the export/import choice. After that
// it exports, previews or imports. Every usage mistake is reported before any file is read or
// written.
int cmdTable(Context &ctx) {
    if (ctx.args.empty() || ctx.args.size() > 2)
        return usage("table needs a PROJECT folder and at most one table NAME");
    fs::path project = files::u8path(ctx.args[0]);
    std::error_code ec;
    if (!fs::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    // refuseOtherModel returns a non-zero exit code when the project belongs to another model, and
    // that code is passed straight out.
    if (int refused = refuseOtherModel(ctx, project))
        return refused;
    auto exportTo = ctx.option("export");
    auto importFrom = ctx.option("import");
    std::optional<char> separator;
    // An unknown separator name is refused even when only listing, because it is checked before
    // the argument count is looked at.
    if (auto s = ctx.option("separator")) {
        separator = exchange::separatorFromName(*s);
        if (!separator)
            return usage("--separator takes \",\", \";\" or \"tab\"");
    }
    shell::LanguageTable lang;
    loadLanguage(ctx, lang);
    auto textOf = [&](int i) { return lang.text(i); };
    // With only the project argument, --export or --import has no table to act on and is refused;
    // otherwise the tables are listed.
    if (ctx.args.size() == 1) {
        if (exportTo || importFrom)
            return usage("--export and --import need a table NAME");
        return listTables(ctx, project, lang);
    }
    const project::ExchangeTable *table = project::exchangeTable(ctx.args[1]);
    // An existing table name that this project does not offer (see listed) is refused the same way
    // as an unknown one.
    if (!table || !listed(*table, project, ctx.productType))
        return usage("the project has no table \"" + ctx.args[1] + "\" (\"velmoran-cli table " + ctx.args[0] +
                     "\" lists them)");
    // Exactly one of --export and --import must be given: both or neither is a usage error.
    if (bool(exportTo) == bool(importFrom))
        return usage("give either --export FILE or --import FILE");
    bool dryRun = ctx.option("dry-run").has_value();
    if (dryRun && !importFrom)
        return usage("--dry-run goes with --import");
    const project::DocumentType &type = *project::documentType(table->document);
    fs::path file = shell::ProjectFiles::of(project, table->document);

    // Refuses to overwrite a file that belongs to the project or its bin folder before anything is
    // loaded. Standard output ("-") is exempt from this check.
    if (exportTo && *exportTo != "-" && shell::ownedByProject(project, files::u8path(*exportTo)))
        return dataError(ctx, "Not exported: " + *exportTo +
                                  " is a file of the project (or lies in its bin folder); the export would "
                                  "destroy it. Choose another file.");
    if (exportTo) {
        auto model = type.load(file, ctx.productType);
        // Export always uses an explicit separator, a comma when none was given. Import instead
        // passes the optional on, so the separator can be found from the header.
        std::string csv = project::exportTable(*table, *model, textOf, separator.value_or(','));
        if (*exportTo == "-")
            std::cout << csv << std::flush;
        else
            // The user named the destination; a file holding passwords is kept to its owner.
            files::writeFileAtomic(files::u8path(*exportTo), csv,
                                   table->secrets ? files::Readers::OwnerOnly : files::Readers::Everyone,
                                   files::Links::Follow);
        return kOk;
    }

    // The CSV is read before the lock is taken, so waiting on standard input does not hold the
    // project.
    std::string csv = readInput(*importFrom);
    if (dryRun)
        return dryRunImport(ctx, *table, type, file, csv, textOf, separator);
    // Held from loading to saving: an import running beside this one waits, then
    // adds its table to what this one wrote.
    project::ProjectLock lock(project);
    // The guard records the file as loaded before loading. A damaged file is then marked so that
    // saving keeps it aside instead of overwriting it.
    files::DamagedFileGuard guard;
    guard.markLoaded(file);
    project::Loaded loaded = project::loadOrDefaults(type, file, ctx.productType);
    if (loaded.damaged)
        guard.markDamaged(file); // as the editor's "start from the defaults": kept aside on saving
    // A refused import returns before save, so the project file stays exactly as it was.
    if (auto refused = project::importTable(*table, *loaded.model, ctx.productType, csv, textOf, separator)) {
        printRefusal(ctx, *refused);
        return kDataError;
    }
    // Saving goes through the guard so the damaged-file handling above applies.
    project::save(*loaded.model, file, guard);
    // The notice about a damaged file goes to standard error after saving, so JSON on standard
    // output stays parseable.
    if (loaded.damaged)
        std::cerr
            << "velmoran-cli: " << files::toUtf8(file.filename())
            << " could not be read; its other tables start from the defaults and the old file is kept as "
            << files::toUtf8(files::DamagedFileGuard::damagedCopyOf(file).filename()) << "\n";
    // The reported count is taken from the model after the import, using the same storedRows rule
    // as the listing.
    int rows = exchange::storedRows(project::tableRows(*table, *loaded.model), table->layout);
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"ok", true},
                                                  {"table", std::string(table->name)},
                                                  {"file", files::toUtf8(file)},
                                                  {"rows", rows}}));
    else
        std::cout << "Imported " << rowCount(rows) << " into " << table->name << " ("
                  << files::toUtf8(file.filename()) << ")\n";
    return kOk;
}

} // namespace velmoran::cli
