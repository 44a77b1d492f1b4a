#pragma once
// Shared pieces of the form tests: a temporary application folder with
// scripted prompts, driving modal dialogs, and optional screenshots.

#include "gui/app/AppContext.h"
#include "support/scripted_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::gui::test {

/// A fresh application folder with its context; prompts are scripted.
struct TempApp {
    explicit TempApp(int productType = 23)
        : ctx(std::make_unique<AppContext>(productType, dir.path().toStdString(), prompts)) {
        // Tests never reach the maker's host: links are recorded, the version service answers here.
        ctx->openUrl = [this](const std::string &url) { openedUrls.push_back(url); };
        ctx->versionCheck = [this] { return newerVersion; };
        ctx->restartProgram = [this] { ++restarts; };
    }
    std::filesystem::path path() const { return dir.path().toStdString(); }
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<AppContext> ctx;
    std::vector<std::string> openedUrls;
    bool newerVersion = false;
    int restarts = 0; ///< restarts the program was asked for
};

/// Creates the project (with its bin folder) and opens it; with parGenElements
/// its ParGen.xml holds exactly those elements.
inline void openProject(TempApp &app, const std::string &name = "Plant",
                        const std::optional<std::string> &parGenElements = std::nullopt) {
    std::filesystem::create_directories(app.ctx->folders.projects / name / "bin");
    app.ctx->openProject(name);
    if (parGenElements)
        std::ofstream(app.ctx->files.parGen) << "<Par_Gen>" << *parGenElements << "</Par_Gen>";
}

/// A TempApp with the project "Plant" open, for the editors' tests.
struct TempProject : TempApp {
    explicit TempProject(int productType = 23)
        : TempApp(productType) {
        openProject(*this);
    }
};

/// Runs action on the next modal dialog as soon as it is shown.
inline void onNextModal(std::function<void(QDialog *)> action, int attempts = 3000) {
    QTimer::singleShot(10, [action, attempts] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            action(d);
        } else if (attempts > 0) {
            onNextModal(action, attempts - 1);
        }
    });
}

/// Rejects each modal dialog shown while it lives and keeps its object name,
/// for a step that must stop before any dialog: the test then fails on shown
/// instead of waiting on a dialog nobody answers.
class NoModals {
public:
    NoModals() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown << d->objectName();
                d->reject();
            }
        });
        m_timer.start();
    }
    QStringList shown;

private:
    QTimer m_timer;
};

/// A double click as the platform delivers it: press, release, press, the
/// double-click event, release (QTest's own leaves out the second press).
inline void doubleClick(QWidget *w, QPoint pos) {
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

/// The texts of window's shown labels, check boxes, buttons, drop-down lists and column headers
/// that do not fit the room they are given, as "object: text". Labels that wrap
/// or elide on purpose (property "elides") are left out.
inline QStringList cutTexts(QWidget *window) {
    QStringList cut;
    auto where = [](const QWidget *w) {
        return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()) + ": ";
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->text().isEmpty() || l->wordWrap() || l->property("elides").toBool())
                continue;
            if (l->width() < l->sizeHint().width() || l->height() < l->fontMetrics().height())
                cut << where(l) + l->text();
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            auto *b = static_cast<QAbstractButton *>(w);
            if (!b->text().isEmpty() && b->width() < b->sizeHint().width())
                cut << where(b) + b->text();
        } else if (auto *b = qobject_cast<QPushButton *>(w)) {
            if (b->text().isEmpty())
                continue;
            // What the text and icon need inside the frame (the style's least
            // button width is no need of the text).
            const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            const int need =
                b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) + icon + 2 * frame;
            if (b->width() < need)
                cut << where(b) + b->text() + QString(" (%1 < %2)").arg(b->width()).arg(need);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // The chosen entry must fit the box's text field.
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.frame = c->hasFrame();
            const int room = c->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c)
                                 .width();
            const int need = c->fontMetrics().horizontalAdvance(c->currentText());
            if (room < need)
                cut << where(c) + c->currentText() + QString(" (%1 < %2)").arg(room).arg(need);
        } else if (auto *h = qobject_cast<QHeaderView *>(w)) {
            if (h->orientation() != Qt::Horizontal || !h->model())
                continue;
            for (int i = 0; i < h->count(); ++i) {
                const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
                if (h->isSectionHidden(i) || text.isEmpty())
                    continue;
                // The header draws its text inside a margin on either side.
                const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
                QFont font = h->font();
                if (QVariant f = h->model()->headerData(i, Qt::Horizontal, Qt::FontRole); f.isValid())
                    font = f.value<QFont>();
                const int need = QFontMetrics(font).horizontalAdvance(text) + 2 * margin;
                if (h->sectionSize(i) < need)
                    cut << where(h) + text + QString(" (%1 < %2)").arg(h->sectionSize(i)).arg(need);
            }
        }
    }
    return cut;
}

/// True when $VELMORAN_SCREENSHOTS asks for pictures.
inline bool screenshotsWanted() {
    return !qgetenv("VELMORAN_SCREENSHOTS").isEmpty();
}

/// Saves a picture of w into $VELMORAN_SCREENSHOTS when that is set.
inline void screenshot(QWidget *w, const QString &name) {
    QByteArray dir = qgetenv("VELMORAN_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

/// First line of a test whose only purpose is a picture: skipped (not passed)
/// when no pictures are asked for.
#define VELMORAN_SCREENSHOT_TEST()                                                                           \
    do {                                                                                                     \
        if (!velmoran::gui::test::screenshotsWanted())                                                       \
            QSKIP("screenshots not asked for (set VELMORAN_SCREENSHOTS to a folder)");                       \
    } while (false)

} // namespace velmoran::gui::test
