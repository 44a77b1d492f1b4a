// How the editor grids and the broker file behave at their full sizes: the
// 1024 x 19 topics table, the 512-row rights table, and MQTTBroker.xml with
// 100 users of 512 rights each. Each should stay well under 50 ms.

#include "core/common/files.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/broker_tables.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/EditorGrid.h"
#include "support/scripted_prompts.h"

#include <QPixmap>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "qt_bench_main.hpp"

#include <filesystem>

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

// Built on the first call and shared by every benchmark here; prompts is constructed before ctx,
// so as a function static it is destroyed after it.
gui::AppContext &context() {
    static ScriptedPrompts prompts;
    static gui::AppContext ctx(23, fs::temp_directory_path() / "velmoran_bench_app", prompts);
    return ctx;
}

grid::Grid wideGrid() {
    std::vector<grid::Column> cols{grid::Column(grid::Kind::ReadOnly, 40)};
    for (int c = 1; c < 19; ++c) {
        // The kind follows c % 5: 1 gives CheckBox, 2 List, anything else Text, so columns 1 and 6
        // are check boxes, 2 and 7 lists, and 3, 4 and 5 text.
        grid::Kind k = c % 5 == 1 ? grid::Kind::CheckBox : c % 5 == 2 ? grid::Kind::List : grid::Kind::Text;
        grid::Column col(k, 80);
        if (c >= 7 && c <= 9)
            col = col.asHidden();
        cols.push_back(col.withColour({224, 250, 254}).withCellHints());
    }
    grid::Grid g(std::move(cols), 1024);
    // Rows and columns both start at 1, so read-only column 0 stays empty; check-box cells get "Y"
    // and the others "cell r", e.g. "cell 1024" on the last row.
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c < g.columns(); ++c)
            g.setCell(r, c, g.column(c).kind == grid::Kind::CheckBox ? "Y" : "cell " + std::to_string(r));
    return g;
}

mqtt::BrokerUsers bigBroker() {
    mqtt::BrokerUsers users;
    for (int u = 1; u < 100; ++u)
        users.AddUser("user" + std::to_string(u), "password" + std::to_string(u));
    // The loop runs to count(), so every user the object then holds gets kMaxTopicRights rights,
    // not only user1 to user99.
    for (int u = 0; u < users.count(); ++u)
        for (int t = 0; t < mqtt::kMaxTopicRights; ++t)
            users.topicsOf(u).push_back({t % 3 != 0, "plant/line" + std::to_string(t) + "/$ID$/value",
                                         "ReadWrite", "right " + std::to_string(t)});
    return users;
}

// Creating, laying out and painting the 1024 x 19 grid.
void BM_ShowGrid1024x19(benchmark::State &state) {
    // The grid is built once, outside timing; each iteration times the view's construction, resize
    // and grab, where grab forces layout and a full paint.
    grid::Grid g = wideGrid();
    for (auto _ : state) {
        gui::EditorGrid view(context(), g);
        view.resize(1100, 330);
        QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot);
    }
}
BENCHMARK(BM_ShowGrid1024x19)->Unit(benchmark::kMillisecond);

// One page down through the grid (back to the top after the last page) and
// the repaint that follows.
void BM_PageDownGrid1024x19(benchmark::State &state) {
    gui::EditorGrid view(context(), wideGrid());
    view.resize(1100, 330);
    // This first grab, before timing, does the initial layout and paint, so the loop measures
    // scrolling and repainting alone.
    view.grab();
    QScrollBar *bar = view.verticalScrollBar();
    for (auto _ : state) {
        // QScrollBar clamps setValue to its maximum, so the last step lands on it and the next
        // returns to 0: with pageStep 10 and maximum 25 the values go 10, 20, 25, 0.
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot);
    }
}
BENCHMARK(BM_PageDownGrid1024x19)->Unit(benchmark::kMillisecond);

// Insert Row at the top of the full grid: every row moves.
void BM_InsertRow1024x19(benchmark::State &state) {
    gui::EditorGrid view(context(), wideGrid());
    view.resize(1100, 330);
    // The selection fixes where insertRow(true) inserts; it is set once, before timing, and every
    // iteration inserts there.
    view.selectCell(1, 1);
    for (auto _ : state)
        view.insertRow(true);
}
BENCHMARK(BM_InsertRow1024x19)->Unit(benchmark::kMillisecond);

// Showing one user's 512 rights in the rights table and painting it.
void BM_ShowRightsTable512(benchmark::State &state) {
    mqtt::BrokerUsers users = bigBroker();
    gui::EditorGrid view(context(), mqtt::topicsGrid());
    view.resize(1130, 300);
    for (auto _ : state) {
        // Each iteration refills the view's grid from user 1's rights, and reload() makes the view
        // show the changed grid before grab paints it.
        mqtt::ShowUserTopicsTable(&users.user(1), view.grid());
        view.reload();
        QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot);
    }
}
BENCHMARK(BM_ShowRightsTable512)->Unit(benchmark::kMillisecond);

void BM_SaveBroker100x512(benchmark::State &state) {
    mqtt::BrokerUsers users = bigBroker();
    fs::path file = fs::temp_directory_path() / "velmoran_bench_MQTTBroker.xml";
    for (auto _ : state)
        users.Save_Configuration(file, 23);
    // Every iteration overwrites the same file, so this is the size of the last save, read before
    // the file is removed.
    state.counters["bytes"] = double(fs::file_size(file));
    fs::remove(file);
}
BENCHMARK(BM_SaveBroker100x512)->Unit(benchmark::kMillisecond);

void BM_BrokerToXml100x512(benchmark::State &state) {
    mqtt::BrokerUsers users = bigBroker();
    for (auto _ : state)
        benchmark::DoNotOptimize(users.toXml(23));
}
BENCHMARK(BM_BrokerToXml100x512)->Unit(benchmark::kMillisecond);

void BM_LoadBroker100x512(benchmark::State &state) {
    fs::path file = fs::temp_directory_path() / "velmoran_bench_MQTTBroker_load.xml";
    // Written once, from a separate object, before timing; the same users object then loads this
    // file on each iteration.
    bigBroker().Save_Configuration(file, 23);
    mqtt::BrokerUsers users;
    for (auto _ : state) {
        users.Load_Configuration(file);
        benchmark::DoNotOptimize(users.count());
    }
    fs::remove(file);
}
BENCHMARK(BM_LoadBroker100x512)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return runQtBenchmarks(argc, argv);
}
