/*
 * Runs a job on a std::thread while the calling thread keeps handling events in a local
 * QEventLoop, and optionally shows a WaitIndicator for as long as the job runs. The worker's last
 * act is to post a queued quit to a QObject owned by the calling thread, so the loop ends there
 * and only then is the thread joined. An exception thrown by the job is carried over and rethrown
 * to the caller of runInBackground. WaitIndicator is a fixed-size, application-modal dialog whose
 * elapsed-time label a 250 ms timer refreshes. runInBackground, a friend, restarts its clock,
 * starts the timer and shows it, then stops it, sets m_done and hides it, and closing is refused
 * until m_done is set.
 */
#include "gui/widgets/BackgroundTask.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace velmoran::gui {

namespace {

// Whole seconds only, as minutes:seconds with the seconds padded to two digits: 75400 ms is 75 s,
// shown "1:15". Minutes never roll over into hours, so 3725000 ms shows "62:05".
QString minutesSeconds(qint64 ms) {
    qint64 s = ms / 1000;
    return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

} // namespace

WaitIndicator::WaitIndicator(QWidget *parent, const QString &caption, const QString &text,
                             std::chrono::milliseconds limit)
    : QDialog(parent)
    , m_limit(limit) {
    setObjectName("TFWait");
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    L_Wait = new QLabel(text, this);
    L_Wait->setObjectName("L_Wait");
    L_Wait->setWordWrap(true);
    PB_Wait = new QProgressBar(this);
    PB_Wait->setObjectName("PB_Wait");
    PB_Wait->setRange(0, 0); // how far the program has got is not known: a busy bar
    PB_Wait->setTextVisible(false);
    L_Elapsed = new QLabel(this);
    L_Elapsed->setObjectName("L_Elapsed");
    v->addWidget(L_Wait);
    v->addWidget(PB_Wait);
    v->addWidget(L_Elapsed);
    setFixedSize(380, 130);
    m_timer = new QTimer(this);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &WaitIndicator::tick);
    m_clock.start();
    // The timer is not started here, only in runInBackground, so this first call fills the label
    // before the dialog is ever shown.
    tick();
}

QString WaitIndicator::elapsedText() const {
    return L_Elapsed->text();
}

void WaitIndicator::tick() {
    QString text = "Elapsed time: " + minutesSeconds(m_clock.elapsed());
    if (m_limit.count() > 0)
        text += " (at most " + minutesSeconds(m_limit.count()) + ")";
    L_Elapsed->setText(text);
}

void WaitIndicator::closeEvent(QCloseEvent *e) {
    // m_done is set only by runInBackground once the work has ended; any close request before
    // that, from the user or the system, is ignored.
    if (m_done)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void runInBackground(const std::function<void()> &work, WaitIndicator *indicator) {
    QEventLoop loop;
    QObject receiver; // lives on this thread, so the worker's notice is delivered here
    std::exception_ptr failure;
    if (indicator) {
        indicator->m_clock.restart();
        indicator->tick();
        indicator->m_timer->start();
        indicator->show();
    }
    // Captures by reference: loop, receiver and failure are locals of this call, which outlive the
    // thread because join comes before return.
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // Stored rather than let out: an exception escaping a std::thread function calls
            // std::terminate.
            failure = std::current_exception();
        }
        // Queued to receiver, so the quit runs on the calling thread. If the work ends before
        // loop.exec() starts, the posted event waits in the queue and ends the loop as soon as it
        // runs, so the loop cannot wait forever.
        QMetaObject::invokeMethod(
            &receiver, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // By now the worker has posted its quit and has little or nothing left to do, so the join
    // returns at once and never blocks the user-interface thread for long.
    worker.join();
    if (indicator) {
        indicator->m_timer->stop();
        indicator->m_done = true;
        indicator->hide();
    }
    // Rethrown only after the indicator is hidden, so the caller's error handling does not run
    // under a modal window that stays up.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace velmoran::gui
