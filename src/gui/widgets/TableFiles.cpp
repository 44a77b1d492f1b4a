/*
 * Exports and imports one exchangeable table through a CSV file the user picks. Both paths open
 * their file dialog in the folder kept by lastTableFolder, which starts as the project folder and
 * then follows the last chosen file for the rest of the run. Export refuses any file the project
 * owns, then writes the text from exportTable in one atomic step. Import reads the file, previews
 * the changes, lists them for the user to confirm, and only then calls importTable. That call can
 * still refuse, so a true result means the model's table was replaced.
 */
#include "gui/widgets/TableFiles.h"

#include "core/common/files.hpp"
#include "gui/app/AppContext.h"

namespace velmoran::gui {

namespace {

/// The folder the last export or import used, for the next file dialog (this run).
std::string &lastTableFolder() {
    // Function-local static: one string per process, empty until the first export or import picks
    // a file.
    static std::string folder;
    return folder;
}

// Example: before any pick this gives the project folder; after "/data/a/t.csv" was picked it
// gives "/data/a".
std::string startFolder(const AppContext &ctx) {
    return lastTableFolder().empty() ? files::toUtf8(ctx.projectFolder) : lastTableFolder();
}

// Runs as soon as the dialog returns a file, so the folder is remembered even when the export is
// then refused or the import is declined.
void rememberFolder(const std::string &file) {
    lastTableFolder() = files::toUtf8(files::u8path(file).parent_path());
}

// Two filter entries, separated by ";;" as file dialogs expect.
constexpr const char *kCsvFilter = "CSV (*.csv);;All files (*)";

} // namespace

void exportTableFile(AppContext &ctx, const project::ExchangeTable &table, project::DocumentModel &model) {
    // The suggested file is the table's name with ".csv" in the start folder.
    auto file = ctx.prompts.saveFile(ctx.text(3992),
                                     startFolder(ctx) + "/" + std::string(table.name) + ".csv", kCsvFilter);
    if (!file)
        return;
    rememberFolder(*file);
    // Checked only while a project is open; writing over a project file (or one in its bin folder)
    // would replace it with table text.
    if (ctx.hasProject() && shell::ownedByProject(ctx.projectFolder, files::u8path(*file))) {
        ctx.prompts.error(
            "Not exported: " + *file +
            " is a file of the project (or lies in its bin folder); the export would destroy it. "
            "Choose another file.");
        return;
    }
    try {
        // Tables marked secrets are written readable by their owner only. Only FileError is caught
        // here, so any other exception from exportTable reaches the caller.
        files::writeFileAtomic(
            files::u8path(*file), project::exportTable(table, model, [&ctx](int t) { return ctx.text(t); }),
            table.secrets ? files::Readers::OwnerOnly : files::Readers::Everyone, files::Links::Follow);
    } catch (const files::FileError &e) {
        ctx.prompts.error(e.what());
    }
}

bool importTableFile(AppContext &ctx, const project::ExchangeTable &table, project::DocumentModel &model) {
    // Cancelling returns false with nothing shown, the same result as a refused or unchanged
    // import.
    auto file = ctx.prompts.openFile(ctx.text(3993), startFolder(ctx), kCsvFilter);
    if (!file)
        return false;
    rememberFolder(*file);
    auto textOf = [&ctx](int t) { return ctx.text(t); };
    std::string csv;
    project::ImportPreview preview;
    // Reading and previewing share one try, so a file that cannot be read becomes a refusal and is
    // shown by the same message as a refused row.
    try {
        csv = files::readFile(files::u8path(*file));
        preview = project::previewImport(table, model, ctx.productType, csv, textOf);
    } catch (const files::FileError &e) {
        preview.refusal = exchange::Refusal{0, {}, e.what()};
    }
    if (preview.refusal) {
        ctx.prompts.error("Not imported: " + preview.refusal->text());
        return false;
    }
    // An identical file is not treated as an import: false, so the caller has nothing to reshow.
    if (preview.changes.empty()) {
        ctx.prompts.info("The file changes nothing in the table.");
        return false;
    }
    // Spreadsheets change cells on the way (leading zeros, long numbers, formulas): the user sees each change
    // first.
    std::vector<std::string> lines;
    int suspects = 0;
    for (const exchange::Change &c : preview.changes) {
        lines.push_back(c.text());
        // A change counts as suspect when its suspect text is not empty.
        suspects += c.suspect.empty() ? 0 : 1;
    }
    // Example: 3 changes, 1 of them suspect, gives "The import changes 3 cells or rows of the
    // table. 1 looks changed by a spreadsheet (marked "check")."
    std::string question = "The import changes " + std::to_string(lines.size()) +
                           (lines.size() == 1 ? " cell or row" : " cells or rows") + " of the table.";
    if (suspects > 0)
        question += " " + std::to_string(suspects) + (suspects == 1 ? " looks" : " look") +
                    " changed by a spreadsheet (marked \"check\").";
    // Declining here returns before importTable, so the model is left as it was.
    if (!ctx.prompts.confirmList(question + " Apply the changes?", lines))
        return false;
    // The kept csv text is parsed a second time by importTable, which can refuse on its own.
    if (auto refused = project::importTable(table, model, ctx.productType, csv, textOf)) {
        ctx.prompts.error("Not imported: " + refused->text());
        return false;
    }
    return true;
}

} // namespace velmoran::gui
