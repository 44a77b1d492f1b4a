// velmoran-cli check PROJECT: every editor's validation over its file in the
// project; the first error is printed exactly as the editor would show it.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/image/mqtt_documents.hpp"
#include "core/project/actions.hpp"
#include "core/project/documents.hpp"
#include "core/shell/language.hpp"
#include "core/shell/project.hpp"

namespace velmoran::cli {

namespace {

/// A file that exists but cannot be read is reported like a check failure.
CheckResult unreadable(const files::FileError &e) {
    return Message::lit("The file " + files::toUtf8(e.file()) + " cannot be read (" + e.reason() + ")");
}

/// The check's failure, and a warning that does not stop it.
struct DocumentCheck {
    CheckResult error;
    CheckResult warning;
};

DocumentCheck checkDocument(const project::DocumentType &type, const std::filesystem::path &file,
                            int productType) {
    try {
        auto model = type.load(file, productType);
        if (CheckResult e = model->validate())
            return {e, std::nullopt};
        return {std::nullopt, model->warning()};
    } catch (const files::FileError &e) {
        return {unreadable(e), std::nullopt};
    }
}

} // namespace

int cmdCheck(Context &ctx) {
    if (ctx.args.size() != 1)
        return usage("check needs exactly one PROJECT folder");
    std::filesystem::path project = ctx.args[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    shell::LanguageTable lang;
    json::Value results = json::Value::array();
    json::Value warnings = json::Value::array();
    for (const auto &type : project::documentTypes()) {
        auto file = shell::ProjectFiles::of(project, type.id);
        auto [r, warning] = checkDocument(type, file, ctx.productType);
        if (warning) {
            // Shown as the editor shows it on OK; the check still passes.
            std::string text = warning->render([&](int i) { return lang.text(i); });
            if (ctx.json)
                warnings.push(json::Value(json::Value::Object{
                    {"editor", std::string(type.editor)}, {"file", files::toUtf8(file)}, {"warning", text}}));
            else
                std::cout << type.editor << ": " << text << "\n";
        }
        if (r) {
            std::string text = r->render([&](int i) { return lang.text(i); });
            if (ctx.json) {
                printJson(json::Value(json::Value::Object{{"ok", false},
                                                          {"editor", std::string(type.editor)},
                                                          {"file", files::toUtf8(file)},
                                                          {"error", text}}));
            } else {
                std::cout << type.editor << ": " << text << "\n";
            }
            return kDataError;
        }
        results.push(json::Value(std::string(type.editor)));
    }
    // Not an error (the device may hold a file of that name), but the user should know.
    json::Value byName = json::Value::array();
    for (const auto &name : image::certificatesPassedByName(project, ctx.productType)) {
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
