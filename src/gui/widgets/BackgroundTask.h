#pragma once
// Long device work (ping, update program, HTTPS) runs on a worker thread
// while the calling window keeps repainting; optionally a modal indicator
// shows what is awaited and for how long.

#include <QDialog>
#include <QElapsedTimer>

#include <chrono>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

namespace velmoran::gui {

/// A small modal window with a busy bar and the elapsed time. It cannot be
/// closed by the user: it goes away when the awaited work ends.
class WaitIndicator : public QDialog {
    Q_OBJECT
public:
    /// limit: the longest the work may take, shown beside the elapsed time (0: not shown).
    WaitIndicator(QWidget *parent, const QString &caption, const QString &text,
                  std::chrono::milliseconds limit);
    QString elapsedText() const;
    QLabel *elapsedLabel() const { return L_Elapsed; }

protected:
    void reject() override {} // Escape and the close button do not end the wait
    void closeEvent(QCloseEvent *e) override;

private:
    void tick();
    QLabel *L_Wait;
    QLabel *L_Elapsed;
    QProgressBar *PB_Wait;
    QTimer *m_timer;
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_limit;
    bool m_done = false;
    friend void runInBackground(const std::function<void()> &, WaitIndicator *);
};

/// Runs work on a worker thread and returns when it has finished. Meanwhile
/// the user-interface thread processes events (windows repaint, timers run);
/// indicator, when given, is shown modally for the duration. work must not
/// touch widgets.
void runInBackground(const std::function<void()> &work, WaitIndicator *indicator = nullptr);

} // namespace velmoran::gui
