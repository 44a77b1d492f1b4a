// velmoran-cli check PROJECT: every editor's validation over its file in the
// project; the first error is printed exactly as the editor would show it.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/mqtt/bridges.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/language.hpp"
#include "core/shell/project.hpp"

#include <functional>

namespace velmoran::cli {

namespace {

/// One editor's check: which file it looks at and the validation itself
/// (nullopt = no error). A missing file is the editor's own business.
struct EditorCheck {
    const char *editor;
    std::function<std::filesystem::path(const shell::ProjectFiles &)> file;
    std::function<CheckResult(const std::filesystem::path &file, int productType)> run;
};

/// A file that exists but cannot be read is reported like a check failure.
CheckResult unreadable(const files::FileError &e) {
    return Message::lit("The file " + files::toUtf8(e.file()) + " cannot be read (" + e.reason() + ")");
}

// Editors add their check here.
std::vector<EditorCheck> editorChecks() {
    return {
        {"Set Communication", [](const shell::ProjectFiles &f) { return f.parGen; },
         [](const std::filesystem::path &file, int productType) -> CheckResult {
             try {
                 return settings::validateParGen(settings::readParGen(file, productType));
             } catch (const files::FileError &e) {
                 return unreadable(e);
             }
         }},
        {"Set MQTT Broker", [](const shell::ProjectFiles &f) { return f.mqttBroker; },
         [](const std::filesystem::path &file, int) -> CheckResult {
             try {
                 mqtt::BrokerUsers users;
                 users.Load_Configuration(file);
                 return users.Check_data();
             } catch (const files::FileError &e) {
                 return unreadable(e);
             }
         }},
        {"MQTT Set Topic", [](const shell::ProjectFiles &f) { return f.mqttSetTopic; },
         [](const std::filesystem::path &file, int productType) -> CheckResult {
             try {
                 mqtt::TopicTables tables(productType);
                 mqtt::Load_Configuration(file, tables);
                 return mqtt::Controllo_dati(tables, productType);
             } catch (const files::FileError &e) {
                 return unreadable(e);
             }
         }},
        {"MQTT Set Bridges", [](const shell::ProjectFiles &f) { return f.mqttBridges; },
         [](const std::filesystem::path &file, int) -> CheckResult {
             try {
                 mqtt::BridgeList bridges;
                 bridges.Load_Configuration(file);
                 return bridges.Check_Data();
             } catch (const files::FileError &e) {
                 return unreadable(e);
             }
         }},
    };
}

} // namespace

int cmdCheck(Context &ctx) {
    if (ctx.args.size() != 1)
        return usage("check needs exactly one PROJECT folder");
    std::filesystem::path project = ctx.args[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(project, ec))
        return usage("no project folder " + ctx.args[0]);
    auto files = shell::ProjectFiles::in(project);
    shell::LanguageTable lang;
    json::Value results = json::Value::array();
    for (const auto &check : editorChecks()) {
        auto file = check.file(files);
        CheckResult r = check.run(file, ctx.productType);
        if (r) {
            std::string text = r->render([&](int i) { return lang.text(i); });
            if (ctx.json) {
                printJson(json::Value(json::Value::Object{{"ok", false},
                                                          {"editor", check.editor},
                                                          {"file", files::toUtf8(file)},
                                                          {"error", text}}));
            } else {
                std::cout << check.editor << ": " << text << "\n";
            }
            return kDataError;
        }
        results.push(json::Value(check.editor));
    }
    if (ctx.json)
        printJson(json::Value(json::Value::Object{{"ok", true}, {"checked", results}}));
    else
        std::cout << "No errors found.\n";
    return kOk;
}

} // namespace velmoran::cli
