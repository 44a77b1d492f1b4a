/*
 * Tests EditorGrid, a table view over a grid::Grid. It checks the model the grid exposes (check
 * states, colours, tool tips, masked secrets, edit flags and headers), mouse and Enter behaviour
 * under the jumpField and autoSize settings, row copy, paste, insert and delete with their
 * prompts, and the commit of an open editor when focus leaves. Grid rows are numbered from 1 and
 * model rows from 0, while columns match. So grid cell (1, 2) is model index (0, 2), and
 * selectCell takes grid numbering.
 */
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
using grid::Column;
using grid::Kind;

namespace {

// N | Enable | Name | Secret (masked) | Kind (list) | Hidden text
grid::Grid sampleGrid(int rows) {
    // Six columns with fixed widths. Column 0 shows the row number, and the default Column() at
    // index 5 is hidden yet still holds data.
    return grid::Grid({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 60).withColour({255, 216, 176}),
                       Column(Kind::Text, 120).withCellHints(), Column(Kind::Text, 90).asSecret(),
                       Column(Kind::List, 90).withItems({"Read", "Write"}), Column().asHidden()},
                      rows);
}

} // namespace

class EditorGridTest : public QObject {
    Q_OBJECT

private slots:
    void modelShowsKindsColoursHintsAndMasks() {
        test::TempApp app;
        EditorGrid g(*app.ctx, sampleGrid(3));
        // The tester is attached before the edits, so every change and reload below is checked for
        // model consistency.
        QAbstractItemModelTester tester(g.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        g.grid().setCell(1, 1, "Y");
        g.grid().setCell(1, 2, "alpha");
        g.grid().setCell(1, 3, "s3cr");
        // Locking grid row 2 makes model row 1 uneditable.
        g.grid().setRowReadOnly(2, true);
        // The cells were changed on the grid directly, so the model is reloaded before it is read.
        g.reload();
        QAbstractItemModel *m = g.model();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->columnCount(), 6);
        QVERIFY(g.isColumnHidden(5));
        QCOMPARE(g.columnWidth(2), 120);
        QCOMPARE(m->index(0, 0).data().toString(), QString("1"));
        QCOMPARE(m->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The comparison below shows that an empty check-box cell reads as unchecked.
        QCOMPARE(m->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked)); // empty = unchecked
        QCOMPARE(m->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 216, 176));
        QCOMPARE(m->index(0, 2).data(Qt::ToolTipRole).toString(), QString("alpha"));
        // Secrets: masked in display and hint, clear for editing and when revealed.
        QCOMPARE(m->index(0, 3).data().toString(), QString(4, QChar(0x25CF)));
        QVERIFY(m->index(0, 3).data(Qt::ToolTipRole).isNull());
        QCOMPARE(m->index(0, 3).data(Qt::EditRole).toString(), QString("s3cr"));
        // Revealing switches the secret column's display role to clear text; the edit role was
        // already clear.
        g.setRevealed(true);
        QCOMPARE(m->index(0, 3).data().toString(), QString("s3cr"));
        // Editability follows kind and row lock.
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsUserCheckable);
        QVERIFY(m->flags(m->index(0, 4)) & Qt::ItemIsEditable);
        QVERIFY(!(m->flags(m->index(1, 2)) & Qt::ItemIsEditable));
        // Writing to a locked row is refused and returns false.
        QVERIFY(!m->setData(m->index(1, 2), "x", Qt::EditRole));
        // Checking model row 2 stores "Y" in grid row 3.
        QVERIFY(m->setData(m->index(2, 1), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(g.grid().cell(3, 1), std::string("Y"));
        // setHeader sets both the title and its tool tip.
        g.setHeader(2, "Name", "The name");
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QString("Name"));
        QCOMPARE(m->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("The name"));
    }

    // The click lands on grid row 2. From empty it becomes "Y", and a second click writes "N"
    // rather than clearing the cell.
    void checkBoxTogglesOnClick() {
        test::TempApp app;
        EditorGrid g(*app.ctx, sampleGrid(2));
        g.resize(600, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QRect cell = g.visualRect(g.model()->index(1, 1));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(g.grid().cell(2, 1), std::string("Y"));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(g.grid().cell(2, 1), std::string("N"));
    }

    // With jump off, Enter leaves the current cell alone. With jump on, it moves right, skipping
    // hidden column 5. From column 4 it goes to column 1 of the next row, not to read-only column
    // 0. From the last cell it wraps to row 1. While a cell is being edited, Enter commits the
    // text and moves on.
    void enterMovesOnlyWithTheJumpOption_data() {
        QTest::addColumn<bool>("jump");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<int>("fromColumn");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toColumn");
        QTest::newRow("off") << false << false << 1 << 2 << 1 << 2;
        QTest::newRow("on, next column skips the hidden one") << true << false << 1 << 3 << 1 << 4;
        QTest::newRow("on, last shown column to next row") << true << false << 1 << 4 << 2 << 1;
        QTest::newRow("on, last cell wraps to row 1") << true << false << 3 << 4 << 1 << 1;
        QTest::newRow("on, while typing in a cell") << true << true << 2 << 2 << 2 << 3;
    }
    void enterMovesOnlyWithTheJumpOption() {
        QFETCH(bool, jump);
        QFETCH(bool, editing);
        QFETCH(int, fromRow);
        QFETCH(int, fromColumn);
        QFETCH(int, toRow);
        QFETCH(int, toColumn);
        test::TempApp app;
        app.ctx->settings.jumpField = jump;
        EditorGrid g(*app.ctx, sampleGrid(3));
        g.resize(600, 200);
        g.show();
        // The window must be active because the key event goes to the focused widget.
        QVERIFY(QTest::qWaitForWindowActive(&g));
        g.selectCell(fromRow, fromColumn);
        QWidget *target = &g;
        if (editing) {
            g.edit(g.currentIndex());
            // edit() opens a QLineEdit child, which receives the key so the typed text is
            // committed.
            auto *editor = g.findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText("typed");
            target = editor;
        }
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(g.currentDataRow(), toRow);
        QCOMPARE(g.currentDataColumn(), toColumn);
        if (editing)
            QCOMPARE(g.grid().cell(fromRow, fromColumn), std::string("typed"));
    }

    void headerDoubleClickAutoSizesOnlyWithTheOption() {
        // A fresh app is built for each setting, so the option never leaks between rounds.
        for (bool option : {false, true}) {
            test::TempApp app;
            app.ctx->settings.autoSize = option;
            EditorGrid g(*app.ctx, sampleGrid(300));
            // The long text sits in the last of 300 rows, so auto-sizing must measure rows outside
            // the view.
            g.grid().setCell(300, 2, std::string(80, 'W')); // far below the visible rows
            g.resize(600, 200);
            g.show();
            QVERIFY(QTest::qWaitForWindowExposed(&g));
            QHeaderView *h = g.horizontalHeader();
            QPoint middle(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2);
            // Double-clicks first in the middle of the header section, then on its right edge.
            // Only with autoSize does column 2 grow past the text's width; without it, the width
            // stays at 120.
            QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, middle);
            QPoint edge(h->sectionViewportPosition(2) + h->sectionSize(2) - 1, h->height() / 2);
            QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, edge);
            if (option)
                QVERIFY(g.columnWidth(2) > g.fontMetrics().horizontalAdvance(QString(80, 'W')));
            else
                QCOMPARE(g.columnWidth(2), 120);
        }
    }

    void rowOperationsUseTheProgramClipboardAndMessages() {
        test::TempApp app;
        EditorGrid a(*app.ctx, sampleGrid(3));
        EditorGrid b(*app.ctx, sampleGrid(3));
        EditorGrid narrow(*app.ctx, grid::Grid({Column(Kind::ReadOnly), Column()}, 2));
        a.grid().setCell(1, 2, "alpha");
        a.grid().setCell(1, 5, "hidden");
        // Each table has its own copied flag, passed by reference. copyRow sets the flag, and
        // pasteRow refuses while it is false.
        bool copiedA = false, copiedB = false, copiedNarrow = false;
        a.selectCell(1, 2);
        QVERIFY(a.copyRow(copiedA));
        QVERIFY(copiedA);
        // Another table without its own copy refuses, even with matching columns.
        b.selectCell(2, 1);
        QVERIFY(!b.pasteRow(copiedB));
        QCOMPARE(app.prompts.lastText(), std::string("Error!!! Copy a valid row before Paste it"));
        // The narrow table's flag is set, but its two columns do not match the copied row, so it
        // refuses with a different message.
        copiedNarrow = true;
        narrow.selectCell(1, 1);
        QVERIFY(!narrow.pasteRow(copiedNarrow));
        QCOMPARE(app.prompts.lastText(),
                 std::string("Error in the Copy values!!! Copy a valid row before Paste it"));
        copiedB = true;
        // With its flag set, b pastes the row from a, hidden column included.
        QVERIFY(b.pasteRow(copiedB));
        QCOMPARE(b.grid().cell(2, 5), std::string("hidden"));
        // Insert / Delete on the selected row.
        a.selectCell(1, 2);
        // Inserting at selected row 1 puts a new row there with "Y" in its check box and pushes
        // "alpha" down to row 2. Deleting row 1 then brings "alpha" back.
        QVERIFY(a.insertRow(true));
        QCOMPARE(a.grid().cell(1, 1), std::string("Y"));
        QCOMPARE(a.grid().cell(2, 2), std::string("alpha"));
        QVERIFY(a.deleteRow());
        QCOMPARE(a.grid().cell(1, 2), std::string("alpha"));
        // With no current cell, insert and copy both refuse.
        a.setCurrentIndex({});
        QVERIFY(!a.insertRow(false));
        QVERIFY(!a.copyRow(copiedA));
    }

    void leavingTheTableCommitsAndSignals() {
        test::TempApp app;
        QWidget w;
        auto *layout = new QVBoxLayout(&w);
        // The grid and button are owned by w through its layout, so they are not deleted
        // separately.
        auto *g = new EditorGrid(*app.ctx, sampleGrid(3));
        auto *button = new QPushButton("Other", &w);
        layout->addWidget(g);
        layout->addWidget(button);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy left(g, &EditorGrid::left);
        g->setFocus();
        g->selectCell(2, 2);
        g->edit(g->currentIndex());
        auto *editor = g->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText("pending");
        QCOMPARE(left.count(), 0);
        // Moving focus to the button emits left once and commits the open editor's "pending" text
        // into grid row 2.
        button->setFocus(Qt::MouseFocusReason);
        QCOMPARE(left.count(), 1);
        QCOMPARE(g->grid().cell(2, 2), std::string("pending"));
    }
};

QTEST_MAIN(EditorGridTest)
#include "editor_grid_test.moc"
