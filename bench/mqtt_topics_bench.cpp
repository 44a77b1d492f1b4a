// The topics editor at its full size: 1024 publish and 1024 subscribe rows,
// every column filled. One cycle of the dialog (load the file into both
// tables and show them, check, save) should stay under 100 ms; the core
// steps are measured one by one as well.

#include "core/mqtt/topics.hpp"
#include "gui/app/AppContext.h"
#include "gui/mqtt/TFMQTT_Set_Topic.h"
#include "gui/mqtt/TFTopicTemplate.h"
#include "support/scripted_prompts.h"

#include <QPixmap>
#include <benchmark/benchmark.h>

#include "qt_bench_main.hpp"

#include <filesystem>

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

/// Both tables full of rows that pass the check.
mqtt::TopicTables fullTables() {
    mqtt::TopicTables t(23);
    for (int r = 1; r <= mqtt::kTopicRows; ++r) {
        std::string n = std::to_string(r), position = std::to_string(r % mqtt::kDataArraySize);
        for (int c = 1; c < mqtt::kPubColumns; ++c)
            t.ACG_Pub.setCell(r, c, "p" + n);
        for (int c = 1; c < mqtt::kSubColumns; ++c)
            t.ACG_Sub.setCell(r, c, "s" + n);
        t.ACG_Pub.setCell(r, mqtt::kPubTopic, "plant/line" + n + "/value");
        t.ACG_Pub.setCell(r, mqtt::kPubDataType, "Int");
        t.ACG_Pub.setCell(r, mqtt::kPubDimension, "4");
        t.ACG_Pub.setCell(r, mqtt::kPubPosition, position);
        t.ACG_Pub.setCell(r, mqtt::kPubTemplate, "{\"v\":$VALUE$,\"t\":\"$TIME$\"}");
        t.ACG_Pub.setCell(r, mqtt::kPubOnTimer, "Y");
        t.ACG_Pub.setCell(r, mqtt::kPubTime, "1000");
        t.ACG_Sub.setCell(r, mqtt::kSubTopic, "plant/line" + n + "/set");
        t.ACG_Sub.setCell(r, mqtt::kSubDataType, "Float");
        t.ACG_Sub.setCell(r, mqtt::kSubDimension, "8");
        t.ACG_Sub.setCell(r, mqtt::kSubPosition, position);
        t.ACG_Sub.setCell(r, mqtt::kSubTemplateType, "json");
        t.ACG_Sub.setCell(r, mqtt::kSubTemplate, "$VALUE$");
    }
    return t;
}

fs::path appDir() {
    return fs::temp_directory_path() / "velmoran_bench_topics_app";
}

/// A project whose MQTT_Set_Topic.xml holds the full tables.
gui::AppContext &project() {
    static ScriptedPrompts prompts;
    static gui::AppContext ctx(23, appDir(), prompts);
    static bool ready = [] {
        fs::create_directories(ctx.folders.projects / "Bench");
        ctx.openProject("Bench");
        mqtt::TopicTables t = fullTables();
        if (mqtt::Controllo_dati(t, 23))
            std::abort(); // the cycle below must save, not stop at a check
        mqtt::Save_Configuration(ctx.files.mqttSetTopic, t, 23);
        return true;
    }();
    (void)ready;
    return ctx;
}

// The dialog's cycle: FormShow (file into both tables), painting the window,
// then OK (check and save).
void BM_TopicsDialogLoadShowCheckSave(benchmark::State &state) {
    gui::AppContext &ctx = project();
    gui::TFTopicTemplate templ(ctx);
    gui::TFMQTT_Set_Topic dialog(ctx, templ);
    dialog.resize(1100, 337);
    for (auto _ : state) {
        if (!dialog.FormShow())
            state.SkipWithError("the file did not load");
        QPixmap shot = dialog.grab();
        benchmark::DoNotOptimize(shot);
        dialog.Btn_OK_Click();
        if (dialog.result() != QDialog::Accepted)
            state.SkipWithError("OK did not save");
    }
    state.counters["bytes"] = double(fs::file_size(ctx.files.mqttSetTopic));
}
BENCHMARK(BM_TopicsDialogLoadShowCheckSave)->Unit(benchmark::kMillisecond);

void BM_TopicsLoad(benchmark::State &state) {
    gui::AppContext &ctx = project();
    mqtt::TopicTables t(23);
    for (auto _ : state)
        mqtt::Load_Configuration(ctx.files.mqttSetTopic, t);
}
BENCHMARK(BM_TopicsLoad)->Unit(benchmark::kMillisecond);

void BM_TopicsCheck(benchmark::State &state) {
    mqtt::TopicTables t(23);
    mqtt::Load_Configuration(project().files.mqttSetTopic, t);
    for (auto _ : state)
        benchmark::DoNotOptimize(mqtt::Controllo_dati(t, 23));
}
BENCHMARK(BM_TopicsCheck)->Unit(benchmark::kMillisecond);

void BM_TopicsToXml(benchmark::State &state) {
    mqtt::TopicTables t(23);
    mqtt::Load_Configuration(project().files.mqttSetTopic, t);
    for (auto _ : state)
        benchmark::DoNotOptimize(mqtt::topicsXml(t.ACG_Pub, t.ACG_Sub, t.allowCrLf, 23));
}
BENCHMARK(BM_TopicsToXml)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    int rc = runQtBenchmarks(argc, argv);
    fs::remove_all(appDir());
    return rc;
}
