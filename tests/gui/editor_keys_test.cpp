// Keys and first sizes of the windows: Enter fires no button that changes a
// device, a login or files unless it is the dialog's obvious action, "exit
// without saving?" answers No on Enter, table editors open within the screen
// and keep the size the user gives them, the GSDML file-name dialog shows
// the "_" it joins the name with, and the main window's Tab order and focus
// follow what the user sees.

#include "gui/modbus/TFSetAccess.h"
#include "gui/profinet/TFProfinetFileName.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/update/TFBoot.h"
#include "gui/update/TFChangeUserPassword.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/QtPrompts.h"
#include "gui_test_support.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;

class EditorKeysTest : public QObject {
    Q_OBJECT

    /// Enter in widget clicks none of dialog's push buttons, and none is the dialog's default.
    static void enterClicksNothing(QDialog &dialog, QWidget *widget) {
        QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QPushButton *b : buttons) {
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
            spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
        }
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClick(widget, Qt::Key_Enter);
        for (std::size_t i = 0; i < spies.size(); ++i)
            QVERIFY2(spies[i]->isEmpty(), qPrintable(buttons[int(i)]->objectName()));
        QVERIFY(dialog.isVisible());
    }

private slots:
    void enterInATableEditorOpensNoExport() {
        test::TempProject p;
        TFSetAccess d(*p.ctx);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.ACG_Read()->selectCell(1, 2);
        enterClicksNothing(d, d.ACG_Read());
        QVERIFY2(p.prompts.records.empty(), p.prompts.lastText().c_str());
    }

    void enterInTheAddressBoxesStartsNoUpdateAndChangesNoLogin() {
        test::TempProject p;
        TFBoot boot(*p.ctx);
        boot.show();
        QVERIFY(QTest::qWaitForWindowActive(&boot));
        enterClicksNothing(boot, boot.findChild<QLineEdit *>("E_IP1"));
        boot.hide();

        TFChangeUserPassword login(*p.ctx);
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        enterClicksNothing(login, login.findChild<QLineEdit *>("E_Ip_Address"));
        QVERIFY2(p.prompts.records.empty(), p.prompts.lastText().c_str());
    }

    void exitWithoutSavingAnswersNoOnEnter() {
        test::TempApp app;
        QtPrompts prompts;
        bool asked = false;
        test::onNextModal([&](QDialog *dlg) {
            auto *box = qobject_cast<QMessageBox *>(dlg);
            QVERIFY(box);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            asked = true;
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(!prompts.confirmDefaultNo(app.ctx->text(3857), Prompts::Icon::Question));
        QVERIFY(asked);
    }

    void tableEditorsOpenWithinTheScreenAndKeepTheirSize() {
        test::TempProject p;
        TFSetAccess d(*p.ctx);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Within the screen (as far as the window's least size allows), as wide as its columns need.
        const QRect screen = d.screen()->availableGeometry();
        const QSize least = d.minimumSizeHint();
        QVERIFY2(d.width() <= std::max(screen.width(), least.width()),
                 qPrintable(QString::number(d.width())));
        QVERIFY(d.height() <= std::max(screen.height(), least.height()));
        EditorGrid *read = d.ACG_Read();
        int columns = 0;
        for (int c = 0; c < read->grid().columns(); ++c)
            columns += read->isColumnHidden(c) ? 0 : read->columnWidth(c);
        QVERIFY(d.width() >= std::min(columns, screen.width() - 40));
        // The size the user gives it stays when it is shown again.
        const QSize kept = least + QSize(37, 23);
        d.resize(kept);
        d.hide();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.size(), kept);
    }

    void theGsdmlFileNameShowsTheUnderscoreItJoinsWith() {
        test::TempProject p;
        TFProfinetFileName d(
            *p.ctx, nullptr,
            std::chrono::year_month_day{std::chrono::year(2026), std::chrono::month(1), std::chrono::day(2)});
        d.show();
        auto *prefix = d.findChild<QLabel *>("L_Prefix");
        auto *user = d.findChild<QLineEdit *>("E_XML_User");
        const QString bare = prefix->text();
        QVERIFY(!bare.endsWith('_'));
        user->setText("Hall3");
        QCOMPARE(prefix->text(), bare + "_");
        test::screenshot(&d, "gsdml_file_name_joint");
        user->setText("_Hall3");
        QCOMPARE(prefix->text(), bare);
        user->clear();
        QCOMPARE(prefix->text(), bare);
    }

    void theMainWindowTabsInScreenOrderAndShowsFocusOnItsFlatButtons() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // From the first title button on, Tab visits the shown buttons top to bottom, left to right.
        QList<QPushButton *> shown;
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->isVisible() && b->focusPolicy() & Qt::TabFocus)
                shown << b;
        auto before = [&](QWidget *a, QWidget *b) {
            QPoint pa = a->mapTo(&w, QPoint(0, 0)), pb = b->mapTo(&w, QPoint(0, 0));
            return pa.y() + a->height() / 2 < pb.y() ||
                   (std::abs(pa.y() - pb.y()) < a->height() / 2 && pa.x() < pb.x());
        };
        QWidget *at = w.findChild<QPushButton *>("Btn_Info");
        QList<QPushButton *> visited;
        for (int i = 0; i < 100 && visited.size() < shown.size(); ++i) {
            if (auto *b = qobject_cast<QPushButton *>(at); b && shown.contains(b) && !visited.contains(b))
                visited << b;
            at = at->nextInFocusChain();
        }
        QCOMPARE(visited.size(), shown.size());
        for (int i = 2; i + 1 < visited.size(); ++i) // the title's buttons sit on one line at the right
            QVERIFY2(before(visited[i], visited[i + 1]),
                     qPrintable(visited[i]->objectName() + " before " + visited[i + 1]->objectName()));
        auto *info = w.findChild<QPushButton *>("Btn_Info");
        QVERIFY(info->isFlat());
        QVERIFY(info->styleSheet().contains(":focus"));
    }
};

QTEST_MAIN(EditorKeysTest)
#include "editor_keys_test.moc"
