// From start to the first paint of the main window, next to a bare Qt Widgets
// window (a label and a button) on the same machine. The main window should
// appear within 1.5 times the bare window's time: "vs_bare" is that ratio.
//
// Start is the start of a fresh process: this program runs itself again as a
// child that builds the window (as the configurator's main() does, with a
// temporary data folder and no version check) and reports at its first paint,
// so loading, the application object and the first paint count for both.
// BM_InProcess_* time the window alone inside this process.

#include "gui/app/AppContext.h"
#include "gui/app/StartOptions.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/widgets/QtPrompts.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "qt_bench_main.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace velmoran;

namespace {

/// Notes the time of the first paint of the watched window.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(std::function<void()> onPaint = {})
        : m_onPaint(std::move(onPaint)) {
        m_clock.start();
    }
    bool painted() const { return m_at >= 0; }
    double seconds() const { return double(m_at) / 1e9; }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint && !painted()) {
            m_at = m_clock.nsecsElapsed();
            if (m_onPaint)
                m_onPaint();
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_at = -1;
    std::function<void()> m_onPaint;
};

void waitForPaint(QWidget &w, const PaintProbe &probe) {
    w.show();
    while (!probe.painted())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::unique_ptr<QWidget> bareWindow() {
    auto w = std::make_unique<QWidget>();
    auto *v = new QVBoxLayout(w.get());
    v->addWidget(new QLabel("Configurator"));
    v->addWidget(new QPushButton("New Configuration"));
    return w;
}

// --- fresh processes -------------------------------------------------------

constexpr const char *kChild = "--start-child=";

/// The child: builds the window, says "painted" at its first paint and ends at once.
int runChild(int argc, char **argv, const std::string &what) {
    QApplication app(argc, argv);
    auto report = [] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    };
    PaintProbe probe(report);
    if (what == "bare") {
        auto w = bareWindow();
        w->installEventFilter(&probe);
        w->show();
        return app.exec();
    }
    const int productType = std::atoi(what.c_str());
    gui::QtPrompts prompts;
    gui::setUpApplication(productType, prompts);
    QTemporaryDir dir;
    gui::AppContext ctx(productType, dir.path().toStdString(), prompts);
    ctx.versionCheck = [] { return false; };
    gui::TFVelmoranFirmWare w(ctx);
    w.createDialogsAfterFirstPaint();
    w.installEventFilter(&probe);
    w.show();
    return app.exec();
}

std::string &selfPath() {
    static std::string path;
    return path;
}

/// Seconds from starting a child with `what` to its report of the first paint.
double freshStart(const std::string &what) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::string arg = kChild + what;
        ::execl(selfPath().c_str(), selfPath().c_str(), arg.c_str(), static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    ::close(fds[1]);
    char buf[16] = {};
    ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return n > 0 && std::strncmp(buf, "painted", 7) == 0 ? seconds : -1;
}

void BM_FreshStart_BareWindow(benchmark::State &state) {
    for (auto _ : state) {
        double s = freshStart("bare");
        if (s < 0) {
            state.SkipWithError("the child did not paint");
            return;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_FreshStart_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FreshStart_MainWindow(benchmark::State &state) {
    const std::string type = std::to_string(state.range(0));
    double mainTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        double s = freshStart(type);
        if (s < 0) {
            state.SkipWithError("the child did not paint");
            return;
        }
        state.SetIterationTime(s);
        state.PauseTiming();
        mainTotal += s;
        bareTotal += freshStart("bare");
        state.ResumeTiming();
    }
    state.counters["vs_bare"] = bareTotal > 0 ? mainTotal / bareTotal : 0;
}
BENCHMARK(BM_FreshStart_MainWindow)
    ->Arg(23)
    ->Arg(27)
    ->Arg(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// --- inside this process ---------------------------------------------------

void BM_InProcess_BareWindow(benchmark::State &state) {
    for (auto _ : state) {
        PaintProbe probe;
        auto w = bareWindow();
        w->installEventFilter(&probe);
        waitForPaint(*w, probe);
        state.SetIterationTime(probe.seconds());
    }
}
BENCHMARK(BM_InProcess_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InProcess_MainWindow(benchmark::State &state) {
    const int productType = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        PaintProbe probe;
        gui::AppContext ctx(productType, dir.path().toStdString(), prompts);
        ctx.versionCheck = [] { return false; };
        auto w = std::make_unique<gui::TFVelmoranFirmWare>(ctx);
        w->createDialogsAfterFirstPaint();
        w->installEventFilter(&probe);
        waitForPaint(*w, probe);
        state.SetIterationTime(probe.seconds());
        state.PauseTiming();
        // The deferred dialogs are made before the window goes, as they would be in the program.
        while (!w->optionsDialog())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InProcess_MainWindow)->Arg(23)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kChild, std::strlen(kChild)) == 0)
            return runChild(argc, argv, argv[i] + std::strlen(kChild));
    char self[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    selfPath() = n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]);
    return runQtBenchmarks(argc, argv);
}
