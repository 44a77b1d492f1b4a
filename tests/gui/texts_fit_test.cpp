// No label, check box, button or column header of a window is cut: each gets
// the room its text needs. Walks the main window and every dialog it owns,
// every page of their tabs, for each model.

#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui_test_support.h"

#include <QTabWidget>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;

namespace {

// The cut texts of window on each page of its tabs, as "window/object: text".
QStringList cutOnEveryPage(QWidget *window) {
    QStringList cut = test::cutTexts(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            cut << test::cutTexts(window);
        }
        tabs->setCurrentIndex(shown);
    }
    cut.removeDuplicates();
    for (QString &c : cut)
        c.prepend(window->objectName() + "/");
    return cut;
}

} // namespace

class TextsFitTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowGivesItsTextsRoom_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("longer");
        for (int type : {23, 400, 9, 103, 222, 300, 27}) {
            QTest::newRow(qPrintable(QString("%1").arg(type))) << type << false;
            QTest::newRow(qPrintable(QString("%1 translated").arg(type))) << type << true;
        }
    }

    void everyWindowGivesItsTextsRoom() {
        QFETCH(int, type);
        QFETCH(bool, longer);
        test::TempApp app(type);
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        test::openProject(app, "Boiler house north, line 2 (2026)");
        if (longer) {
            // Translations run about a third longer than the English texts.
            for (int i = 0; i < shell::LanguageTable::kSize; ++i)
                if (const std::string &t = app.ctx->lang.text(i); t.size() > 3)
                    app.ctx->lang.set(i, t + std::string(t.size() / 3, 'w'));
            app.ctx->changeLanguage();
        }
        w.Set_Lang();
        w.show();
        QCoreApplication::processEvents();
        QStringList cut = cutOnEveryPage(&w);
        for (QDialog *d : w.findChildren<QDialog *>()) {
            d->show();
            QCoreApplication::processEvents();
            cut << cutOnEveryPage(d);
            d->hide();
        }
        for (const QString &c : cut)
            qWarning("%s", qPrintable(c));
        QVERIFY2(cut.isEmpty(), "texts cut (listed above)");
    }
};

QTEST_MAIN(TextsFitTest)
#include "texts_fit_test.moc"
