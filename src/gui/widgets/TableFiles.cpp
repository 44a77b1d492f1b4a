#include "gui/widgets/TableFiles.h"

#include "core/common/files.hpp"
#include "gui/app/AppContext.h"

namespace velmoran::gui {

namespace {

/// The folder the last export or import used, for the next file dialog (this run).
std::string &lastTableFolder() {
    static std::string folder;
    return folder;
}

std::string startFolder(const AppContext &ctx) {
    return lastTableFolder().empty() ? files::toUtf8(ctx.projectFolder) : lastTableFolder();
}

void rememberFolder(const std::string &file) {
    lastTableFolder() = files::toUtf8(files::u8path(file).parent_path());
}

constexpr const char *kCsvFilter = "CSV (*.csv);;All files (*)";

} // namespace

void exportTableFile(AppContext &ctx, const project::ExchangeTable &table, project::DocumentModel &model) {
    auto file = ctx.prompts.saveFile(ctx.text(3992),
                                     startFolder(ctx) + "/" + std::string(table.name) + ".csv", kCsvFilter);
    if (!file)
        return;
    rememberFolder(*file);
    if (ctx.hasProject() && shell::ownedByProject(ctx.projectFolder, files::u8path(*file))) {
        ctx.prompts.error(
            "Not exported: " + *file +
            " is a file of the project (or lies in its bin folder); the export would destroy it. "
            "Choose another file.");
        return;
    }
    try {
        files::writeFileAtomic(
            files::u8path(*file), project::exportTable(table, model, [&ctx](int t) { return ctx.text(t); }),
            table.secrets ? files::Readers::OwnerOnly : files::Readers::Everyone, files::Links::Follow);
    } catch (const files::FileError &e) {
        ctx.prompts.error(e.what());
    }
}

bool importTableFile(AppContext &ctx, const project::ExchangeTable &table, project::DocumentModel &model) {
    auto file = ctx.prompts.openFile(ctx.text(3993), startFolder(ctx), kCsvFilter);
    if (!file)
        return false;
    rememberFolder(*file);
    std::optional<exchange::Refusal> refused;
    try {
        refused = project::importTable(table, model, ctx.productType, files::readFile(files::u8path(*file)),
                                       [&ctx](int t) { return ctx.text(t); });
    } catch (const files::FileError &e) {
        refused = exchange::Refusal{0, {}, e.what()};
    }
    if (refused) {
        ctx.prompts.error("Not imported: " + refused->text());
        return false;
    }
    return true;
}

} // namespace velmoran::gui
