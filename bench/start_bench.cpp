// From start to the first paint of the main window, next to a bare Qt Widgets
// window (a label and a button) on the same machine. The main window should
// appear within 1.5 times the bare window's time: "vs_bare" is that ratio.
// Start here is the construction of the program's state and window, as main()
// does it once the application object exists.

#include "gui/app/AppContext.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "qt_bench_main.hpp"

#include <memory>

using namespace velmoran;

namespace {

class PaintProbe : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void waitForPaint(QWidget &w, const PaintProbe &probe) {
    w.show();
    while (!probe.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Seconds from the start of construction to the first paint of a bare window.
double bareWindow() {
    QElapsedTimer t;
    t.start();
    QWidget w;
    auto *v = new QVBoxLayout(&w);
    v->addWidget(new QLabel("Configurator"));
    v->addWidget(new QPushButton("New Configuration"));
    PaintProbe probe;
    w.installEventFilter(&probe);
    waitForPaint(w, probe);
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_FirstPaint_BareWindow(benchmark::State &state) {
    for (auto _ : state)
        state.SetIterationTime(bareWindow());
}
BENCHMARK(BM_FirstPaint_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstPaint_MainWindow(benchmark::State &state) {
    const int productType = int(state.range(0));
    double mainTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        QElapsedTimer t;
        t.start();
        gui::AppContext ctx(productType, dir.path().toStdString(), prompts);
        ctx.versionCheck = [] { return false; };
        auto w = std::make_unique<gui::TFVelmoranFirmWare>(ctx);
        w->createDialogsAfterFirstPaint();
        PaintProbe probe;
        w->installEventFilter(&probe);
        waitForPaint(*w, probe);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.PauseTiming();
        // The deferred dialogs are made before the window goes, as they would be in the program.
        while (!w->optionsDialog())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        w.reset();
        mainTotal += seconds;
        bareTotal += bareWindow();
        state.ResumeTiming();
    }
    state.counters["vs_bare"] = bareTotal > 0 ? mainTotal / bareTotal : 0;
}
BENCHMARK(BM_FirstPaint_MainWindow)
    ->Arg(23)
    ->Arg(27)
    ->Arg(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return runQtBenchmarks(argc, argv);
}
