// velmoran-cli check PROJECT: every editor's validation over its file in the
// project; the first error is printed exactly as the editor would show it.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/image/compiler.hpp"
#include "core/project/actions.hpp"
#include "core/project/documents.hpp"
#include "core/shell/language.hpp"
#include "core/shell/project.hpp"

namespace velmoran::cli {

int cmdCheck(Context &ctx) {
    if (ctx.args.size() != 1)
        return usage("check needs exactly one PROJECT folder");
    std::filesystem::path project = ctx.args[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    if (int refused = refuseOtherModel(ctx, project))
        return refused;
    shell::LanguageTable lang;
    json::Value results = json::Value::array();
    std::vector<project::DocumentFailure> found;
    auto failed = project::checkDocuments(project, ctx.productType, &found);
    // Shown as the editor shows them on OK; the check still passes.
    json::Value warnings = editorWarnings(ctx, found, lang);
    if (failed) {
        std::string editor(failed->type->editor);
        std::string text = failed->message.render([&](int i) { return lang.text(i); });
        if (ctx.json)
            printJson(json::Value(json::Value::Object{
                {"ok", false}, {"editor", editor}, {"file", files::toUtf8(failed->file)}, {"error", text}}));
        else
            std::cout << editor << ": " << text << "\n";
        return kDataError;
    }
    for (const auto &type : project::documentTypes())
        results.push(json::Value(std::string(type.editor)));
    // Not an error (the device may hold a file of that name), but the user should know.
    json::Value byName = json::Value::array();
    std::vector<std::string> passedByName;
    try {
        passedByName = image::certificatesPassedByName(project, ctx.productType);
    } catch (const files::FileError &e) {
        return dataError(ctx,
                         "The folder " + files::toUtf8(e.file()) + " cannot be read (" + e.reason() + ")");
    }
    for (const auto &name : passedByName) {
        if (ctx.json)
            byName.push(json::Value(name));
        else
            std::cout << project::byNameWarning(name) << "\n";
    }
    if (ctx.json)
        printJson(json::Value(json::Value::Object{
            {"ok", true}, {"checked", results}, {"by_name", byName}, {"warnings", warnings}}));
    else
        std::cout << "No errors found.\n";
    return kOk;
}

} // namespace velmoran::cli
