// The BACnet object form, the engineering-unit dialog and the EDE export step.

#include "core/bacnet/slave.hpp"
#include "core/bacnet/units.hpp"
#include "core/common/files.hpp"
#include "gui/bacnet/BacnetForms.h"
#include "gui/bacnet/TFBACnetSlaveSetAccess.h"
#include "gui/bacnet/TFBACnet_Eng_Unit.h"
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
using namespace velmoran::bacnet;
namespace fs = std::filesystem;

namespace {

// Builds the set-access dialog over the project's context, shows it and looks up its two grids and
// its tab widget by object name. units is declared before d, so it is constructed first and
// destroyed last, which keeps it alive for as long as d holds a reference to it.
struct Form {
    explicit Form(test::TempProject &p)
        : units(*p.ctx)
        , d(*p.ctx, units) {
        d.show();
        read = d.ACG_Read();
        write = d.ACG_Write();
        pages = d.findChild<QTabWidget *>("PC_BACnet");
    }
    void click(const char *button) { QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton); }
    // row is 1-based and becomes the model's 0-based row; column is used as given. A QVERIFY
    // failure returns only from this helper, so the caller carries on after the failure is
    // reported.
    static void type(EditorGrid *g, int row, int column, const QString &text) {
        QVERIFY(g->model()->setData(g->model()->index(row - 1, column), text, Qt::EditRole));
    }
    // Entry i goes to column i + 1; a null QString leaves its cell as it is, whereas an empty
    // QString would overwrite it.
    static void typeRow(EditorGrid *g, int row, const QStringList &cells) {
        for (int i = 0; i < cells.size(); ++i)
            if (!cells[i].isNull())
                type(g, row, i + 1, cells[i]);
    }
    // Double-clicks the centre of the cell's rectangle on the viewport, the widget that receives
    // an item view's mouse events.
    void doubleClick(EditorGrid *table, int row, int column) {
        QRect r = table->visualRect(table->model()->index(row - 1, column));
        test::doubleClick(table->viewport(), r.center());
    }
    TFBACnet_Eng_Unit units;
    TFBACnetSlaveSetAccess d;
    EditorGrid *read = nullptr;
    EditorGrid *write = nullptr;
    QTabWidget *pages = nullptr;
};

/// Chooses group, then unit, in the open unit dialog and presses Select.
void pick(QDialog *d, const QString &group, const QString &unit) {
    // findItems(...).value(0) yields a null item when nothing matches, so a misspelt name leaves
    // no item current instead of failing on an empty list.
    auto *types = d->findChild<QListWidget *>("LB_Type");
    types->setCurrentItem(types->findItems(group, Qt::MatchExactly).value(0));
    auto *units = d->findChild<QListWidget *>("LB_Unit");
    units->setCurrentItem(units->findItems(unit, Qt::MatchExactly).value(0));
    QTest::mouseClick(d->findChild<QPushButton *>("Btn_Select_EU"), Qt::LeftButton);
}

} // namespace

class BacnetSlaveTest : public QObject {
    Q_OBJECT

private slots:
    // Rows are captured inside the scope and compared after the first dialog is gone, so the
    // second Form can only have them from what OK saved.
    void rowsTypedAreKeptThroughOkAndReopening() {
        test::TempProject p(9);
        std::vector<std::vector<std::string>> read, write;
        {
            Form f(p);
            // The tester checks the model's consistency on every change made while it lives and
            // reports through QtTest.
            QAbstractItemModelTester t(f.read->model(),
                                       QAbstractItemModelTester::FailureReportingMode::QtTest);
            QCOMPARE(f.d.windowTitle(), QString("BACnet Set Access"));
            QCOMPARE(f.pages->tabText(0), QString("BACnet in Read"));
            QCOMPARE(f.pages->tabText(1), QString("BACnet in Write"));
            // 2000 rows with the default description limit; longNamesHalveTheTables shows 1000
            // when the limit is set to 1.
            QCOMPARE(f.read->model()->rowCount(), 2000);
            QCOMPARE(f.read->model()->headerData(kEngUnit, Qt::Horizontal).toString(), QString("Eng. Unit"));
            Form::typeRow(f.read, 1,
                          {"Analog Input", "62", "0", QString(), "4", QString(), QString(), "Boiler"});
            Form::typeRow(f.read, 2,
                          {"Binary Input", "95", "4", "3", QString(), QString(), QString(), "Alarm"});
            // Choosing a write data type fills its length.
            Form::typeRow(
                f.write, 1,
                {"Large Analog Value", "19", "10", QString(), QString(), QString(), QString(), "E"});
            // The data type sets the length: 8 for Large Analog Value here, 1 for Binary Out
            // below.
            QCOMPARE(f.write->grid().cell(1, kLength), std::string("8"));
            Form::typeRow(f.write, 2,
                          {"Binary Out", "95", "20", "0", QString(), QString(), QString(), "Pump"});
            QCOMPARE(f.write->grid().cell(2, kLength), std::string("1"));

            // Five is outside the 1 to 4 allowed for Analog Input, so OK shows the row error and
            // keeps the dialog open; once the length is back at 4, OK accepts.
            Form::type(f.read, 1, kLength, "5");
            f.click("Btn_OK");
            QCOMPARE(p.prompts.lastText(), std::string("Error row 1!! [BACnet in Read] Length with variable "
                                                       "\"Analog Input\" must be between 1 and 4"));
            QVERIFY(f.d.isVisible());
            Form::type(f.read, 1, kLength, "4");
            f.click("Btn_OK");
            QCOMPARE(f.d.result(), int(QDialog::Accepted));
            // Rows 1 to 3: the two typed rows plus an untouched one, so an empty row must also
            // reload as empty.
            for (int r = 1; r <= 3; ++r) {
                read.push_back(f.read->grid().rowData(r));
                write.push_back(f.write->grid().rowData(r));
            }
        }
        // A new dialog over the same project loads what the accepted OK saved.
        Form again(p);
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(again.read->grid().rowData(r), read[std::size_t(r - 1)]);
            QCOMPARE(again.write->grid().rowData(r), write[std::size_t(r - 1)]);
        }
    }

    void longNamesHalveTheTables() {
        test::TempProject p(9);
        // The limit is written to ParGen.xml before the dialog is built.
        std::ofstream(p.ctx->files.parGen)
            << "<Par_Gen><BACnet_Desc_Chars_Limit>1</BACnet_Desc_Chars_Limit></Par_Gen>";
        Form f(p);
        QCOMPARE(f.read->model()->rowCount(), 1000);
        QCOMPARE(f.write->model()->rowCount(), 1000);
    }

    void namesThatWouldShiftTheEdeFileAreWarnedAboutButSaved() {
        test::TempProject p(9);
        Form f(p);
        // The EDE file separates fields with semicolons, so a semicolon in a name would shift its
        // columns; OK still accepts, with exactly one warning naming the row and the table, and
        // the name is saved unchanged.
        Form::typeRow(f.read, 1,
                      {"Analog Input", "62", "0", QString(), "4", QString(), QString(), "Boiler;1"});
        f.click("Btn_OK");
        QCOMPARE(f.d.result(), int(QDialog::Accepted));
        QCOMPARE(p.prompts.records.size(), std::size_t(1));
        QCOMPARE(p.prompts.records[0].icon, Prompts::Icon::Warning);
        QVERIFY(p.prompts.lastText().find("row 1 of BACnet in Read") != std::string::npos);
        QVERIFY(files::readFile(p.ctx->files.bacnetSlave).find("Boiler;1") != std::string::npos);
    }

    void doubleClickOnAUnitCellPicksFromTheDialog() {
        test::TempProject p(9);
        Form f(p);
        Form::typeRow(f.read, 1, {"Analog Input", "62"});
        QString label;
        // The unit dialog is modal, so its handler is registered before the double-click that
        // opens it; the checks after the double-click run once the handler has closed it.
        test::onNextModal([&](QDialog *d) {
            auto *number = d->findChild<QLineEdit *>("E_Selected_EU");
            QCOMPARE(number->text(), QString("62"));
            QCOMPARE(d->findChild<QLabel *>("L_Selected_EU_Name")->text(), QString("-> degrees-Celsius"));
            // The cell's unit is the one highlighted, so that OK keeps it.
            QCOMPARE(d->findChild<QListWidget *>("LB_Type")->currentItem()->text(), QString("Temperature"));
            QCOMPARE(d->findChild<QListWidget *>("LB_Unit")->currentItem()->text(),
                     QString("degrees-Celsius"));
            // Picking per-mille under Other and pressing OK writes its number, 207, into the cell;
            // label is read before the dialog closes.
            pick(d, "Other", "per-mille");
            label = d->findChild<QLabel *>("L_Selected_EU_Name")->text();
            QTest::mouseClick(d->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        });
        f.doubleClick(f.read, 1, kEngUnit);
        QCOMPARE(label, QString("-> unknown"));
        QCOMPARE(f.read->grid().cell(1, kEngUnit), std::string("207"));

        // Cancel leaves the cell as it was.
        test::onNextModal([&](QDialog *d) {
            // degrees-Fahrenheit shows as 64 in the number box, but Cancel discards it and the
            // cell keeps 207.
            pick(d, "Temperature", "degrees-Fahrenheit");
            QCOMPARE(d->findChild<QLineEdit *>("E_Selected_EU")->text(), QString("64"));
            QTest::mouseClick(d->findChild<QPushButton *>("Btn_Cancel"), Qt::LeftButton);
        });
        f.doubleClick(f.read, 1, kEngUnit);
        QCOMPARE(f.read->grid().cell(1, kEngUnit), std::string("207"));

        // A clicked unit is what OK takes, without the Select button; a double-click takes it at once.
        for (bool viaOk : {true, false}) {
            // The OK pass expects degrees-Fahrenheit (64) and the double-click pass
            // degrees-Celsius (62), so each pass changes the cell: 207 to 64 to 62.
            const QString unit = viaOk ? "degrees-Fahrenheit" : "degrees-Celsius";
            test::onNextModal([&](QDialog *d) {
                auto *types = d->findChild<QListWidget *>("LB_Type");
                types->setCurrentItem(types->findItems("Temperature", Qt::MatchExactly).value(0));
                auto *units = d->findChild<QListWidget *>("LB_Unit");
                QListWidgetItem *item = units->findItems(unit, Qt::MatchExactly).value(0);
                // Scrolled first so that the item's rectangle lies inside the viewport and the
                // click lands on it.
                units->scrollToItem(item);
                const QPoint at = units->visualItemRect(item).center();
                if (viaOk) {
                    // This click only highlights the unit; Select is never pressed.
                    QTest::mouseClick(units->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseClick(d->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
                } else {
                    test::doubleClick(units->viewport(), at);
                }
            });
            f.doubleClick(f.read, 1, kEngUnit);
            QCOMPARE(f.read->grid().cell(1, kEngUnit), std::string(viaOk ? "64" : "62"));
        }
    }

    // The highlighted unit is the one taken, however it came to be highlighted:
    // arrow keys, the first unit of a group chosen, or the first unit preselected
    // for an empty cell. The "Selected unit" line follows it; a number typed
    // highlights its unit, or nothing when no list holds it.
    void highlightedUnitIsTheOneTaken() {
        test::TempProject p(9);
        Form f(p);
        // Row 1 opens on 62, degrees-Celsius; row 2 has a data type and an empty unit cell.
        Form::typeRow(f.read, 1, {"Analog Input", "62"});
        Form::typeRow(f.read, 2, {"Analog Input"});
        // Looks up the four dialog widgets that each handler below uses.
        auto parts = [](QDialog *d) {
            return std::tuple(d->findChild<QListWidget *>("LB_Type"), d->findChild<QListWidget *>("LB_Unit"),
                              d->findChild<QLineEdit *>("E_Selected_EU"),
                              d->findChild<QLabel *>("L_Selected_EU_Name"));
        };
        test::onNextModal([&](QDialog *d) {
            auto [types, units, number, name] = parts(d);
            QCOMPARE(units->currentItem()->text(), QString("degrees-Celsius"));
            // Down moves to the next unit, degrees-Kelvin, and the number and the name line follow
            // it to 63.
            QTest::keyClick(units, Qt::Key_Down);
            QCOMPARE(units->currentItem()->text(), QString("degrees-Kelvin"));
            QCOMPARE(number->text(), QString("63"));
            QCOMPARE(name->text(), QString("-> degrees-Kelvin"));
            test::screenshot(d, "bacnet_unit_dialog_arrow_keys");
            QTest::mouseClick(d->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        });
        f.doubleClick(f.read, 1, kEngUnit);
        QCOMPARE(f.read->grid().cell(1, kEngUnit), std::string("63"));

        // The expectation comes from the first unit of the first group in unitGroups(), so the
        // test holds whichever unit that is.
        const bacnet::UnitGroup &first = bacnet::unitGroups().front();
        const std::string firstUnit = std::to_string(first.units.front().unit);
        // An empty cell opens with row 0 of both lists highlighted.
        test::onNextModal([&](QDialog *d) {
            auto [types, units, number, name] = parts(d);
            QCOMPARE(types->currentRow(), 0);
            QCOMPARE(units->currentRow(), 0);
            QCOMPARE(number->text().toStdString(), firstUnit);
            QCOMPARE(name->text().toStdString(), "-> " + std::string(first.units.front().name));
            QTest::mouseClick(d->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        });
        f.doubleClick(f.read, 2, kEngUnit);
        QCOMPARE(f.read->grid().cell(2, kEngUnit), firstUnit);

        test::onNextModal([&](QDialog *d) {
            auto [types, units, number, name] = parts(d);
            // Choosing the Temperature group highlights its first unit, degrees-Celsius, number
            // 62.
            types->setCurrentItem(types->findItems("Temperature", Qt::MatchExactly).value(0));
            QCOMPARE(units->currentItem()->text(), QString("degrees-Celsius"));
            QCOMPARE(number->text(), QString("62"));
            number->selectAll();
            // Typing 64 highlights degrees-Fahrenheit; 999 is in no list, so nothing is
            // highlighted (row -1) and the name reads unknown.
            QTest::keyClicks(number, "64");
            QCOMPARE(units->currentItem()->text(), QString("degrees-Fahrenheit"));
            QCOMPARE(number->text(), QString("64"));
            number->selectAll();
            QTest::keyClicks(number, "999");
            QCOMPARE(units->currentRow(), -1);
            QCOMPARE(name->text(), QString("-> unknown"));
            QTest::mouseClick(d->findChild<QPushButton *>("Btn_Cancel"), Qt::LeftButton);
        });
        // Cancel after typing 999 leaves row 2 with the first unit it took before.
        f.doubleClick(f.read, 2, kEngUnit);
        QCOMPARE(f.read->grid().cell(2, kEngUnit), firstUnit);
    }

    void edeStepWritesTheFileAndAsksBeforeReplacing() {
        test::TempProject p(9);
        {
            // The tables are saved straight to the project's slave file, with no dialog open.
            SlaveTables t;
            t.read.setCell(1, kDataType, "Analog Input");
            t.read.setCell(1, kMnemonic, "Boiler");
            saveSlaveTables(p.ctx->files.bacnetSlave, t);
        }
        fs::path chosen = p.ctx->projectFolder / "plant";
        // paths holds the answers to the save-file dialog; a chosen path without an extension is
        // written as plant.csv.
        p.prompts.paths = {chosen.string()};
        BACnet_EDE_File(*p.ctx);
        fs::path file = p.ctx->projectFolder / "plant.csv";
        std::string first = files::readFile(file);
        // The object row for Boiler, with semicolon separators and CRLF line ends.
        QVERIFY(first.find("\r\n_Boiler_1;;Boiler;0;1;Boiler;;\r\n") != std::string::npos);
        QCOMPARE(p.prompts.lastText(), "The EDE file was written to " + file.string());

        // A marker replaces the contents, so an overwrite can be told apart from a refusal.
        files::writeFileAtomic(file, "kept");
        p.prompts.paths = {chosen.string()};
        // Answering No to the overwrite question leaves the marker in place.
        p.prompts.answers = {Prompts::Answer::No};
        BACnet_EDE_File(*p.ctx);
        QCOMPARE(files::readFile(file), std::string("kept"));
        QCOMPARE(p.prompts.lastText(), std::string("The file already exists. Do you want to overwrite it?"));
        // This time the full name with .csv is chosen, and Yes overwrites the file with a fresh
        // export.
        p.prompts.paths = {file.string()};
        p.prompts.answers = {Prompts::Answer::Yes};
        BACnet_EDE_File(*p.ctx);
        QVERIFY(
            files::readFile(file).starts_with("PROJECT_NAME; www.trevik.example-ZR48C09-Plant;;;;;;\r\n"));

        // Cancel in the save dialog writes nothing.
        auto count = [&] {
            return std::distance(fs::directory_iterator(p.ctx->projectFolder), fs::directory_iterator());
        };
        auto before = count();
        p.prompts.paths = {std::nullopt};
        BACnet_EDE_File(*p.ctx);
        QCOMPARE(count(), before);
    }

    void edeWithoutObjectsSaysSo() {
        // No tables were saved, yet the file is still written and the message adds that it holds
        // no objects.
        test::TempProject p(9);
        fs::path file = p.ctx->projectFolder / "empty.csv";
        p.prompts.paths = {file.string()};
        BACnet_EDE_File(*p.ctx);
        QVERIFY(fs::exists(file));
        QCOMPARE(p.prompts.lastText(), "The EDE file was written to " + file.string() +
                                           "\nIt holds no objects: the project defines no BACnet objects.");
    }

    void screenshots() {
        VELMORAN_SCREENSHOT_TEST();
        // Fills both tables with sample rows to capture the read page, the write page and the unit
        // dialog.
        test::TempProject p(9);
        Form f(p);
        Form::typeRow(
            f.read, 1,
            {"Analog Input", "62", "0", QString(), "4", QString(), QString(), "Boiler temperature"});
        Form::typeRow(f.read, 2,
                      {"Binary Input", "95", "4", "3", QString(), QString(), QString(), "Burner alarm"});
        Form::typeRow(f.read, 3,
                      {"Multi State Input", "95", "5", QString(), "2", QString(), QString(), "Mode"});
        Form::typeRow(f.write, 1,
                      {"Analog Value", "62", "0", QString(), QString(), QString(), QString(), "Set point"});
        test::screenshot(&f.d, "bacnet_slave_read");
        f.pages->setCurrentIndex(1);
        test::screenshot(&f.d, "bacnet_slave_write");
        // The unit dialog is captured with degrees-Celsius picked, then closed with OK.
        test::onNextModal([&](QDialog *d) {
            pick(d, "Temperature", "degrees-Celsius");
            test::screenshot(d, "bacnet_eng_unit");
            QTest::mouseClick(d->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        });
        f.doubleClick(f.write, 1, kEngUnit);
    }
};

// QTEST_MAIN creates the application and runs the private slots in order; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(BacnetSlaveTest)
#include "bacnet_slave_test.moc"
