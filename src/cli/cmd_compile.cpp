// velmoran-cli compile PROJECT: the device image into PROJECT/bin.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/project/actions.hpp"
#include "core/shell/language.hpp"

namespace velmoran::cli {

// Usage errors (argument count, missing folder) return exit 2 before refuseOtherModel is reached,
// so a wrong path is reported as usage and not as a model mismatch.
int cmdCompile(Context &ctx) {
    if (ctx.args.size() != 1)
        return usage("compile needs exactly one PROJECT folder");
    std::filesystem::path project = files::u8path(ctx.args[0]);
    std::error_code ec;
    if (!std::filesystem::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    if (int refused = refuseOtherModel(ctx, project))
        return refused;
    // compileProject does the whole build; when r.ok is false, r.error holds the message, rendered
    // through the language table into a data error with exit code 1.
    project::CompileOutcome r = project::compileProject(project, ctx.productType);
    if (!r.ok) {
        shell::LanguageTable lang;
        return dataError(ctx, r.error->render([&](int i) { return lang.text(i); }));
    }
    // The editors' notes, as `check` prints them; the image was compiled.
    shell::LanguageTable lang;
    // Warnings are printed or collected only after a successful compile, so a failed build shows
    // its error alone.
    json::Value warnings = editorWarnings(ctx, r.warnings, lang);
    json::Value list = json::Value::array();
    // Text mode prints each written file on its own line and then the by-name notes; JSON mode
    // collects both into one object printed at the end, so stdout holds a single JSON document.
    for (const auto &f : r.written) {
        if (ctx.json)
            list.push(json::Value(files::toUtf8(f)));
        else
            std::cout << files::toUtf8(f) << "\n";
    }
    json::Value byName = json::Value::array();
    for (const auto &name : r.byName) {
        if (ctx.json)
            byName.push(json::Value(name));
        else
            std::cout << project::byNameWarning(name) << "\n";
    }
    if (ctx.json)
        printJson(json::Value(json::Value::Object{
            {"ok", true}, {"written", list}, {"by_name", byName}, {"warnings", warnings}}));
    // Text mode ends without a summary line; success is told by exit code 0.
    return kOk;
}

} // namespace velmoran::cli
