// The Modbus master and Modbus TCP master request forms: empty tables, rows
// typed and kept through OK and reopening, the check on OK, row buttons per page.

#include "core/common/files.hpp"
#include "core/modbus/access.hpp"
#include "gui/modbus/TFModbus_TCP_Master_Set_Access.h"
#include "gui/modbus/TFSetAccess.h"
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <map>
#include <memory>

using namespace velmoran;
using namespace velmoran::gui;
using modbus::AccessColumns;
using modbus::Master;

namespace {

struct Form {
    Form(test::TempProject &p, Master m) {
        if (m == Master::Tcp)
            d = std::make_unique<TFModbus_TCP_Master_Set_Access>(*p.ctx);
        else
            d = std::make_unique<TFSetAccess>(*p.ctx);
        d->show();
        read = d->ACG_Read();
        write = d->ACG_Write();
        pages = d->findChild<QTabWidget *>("PC_Modbus");
        rc = modbus::readColumns(m);
        wc = modbus::writeColumns(m);
    }
    void click(const char *button) { QTest::mouseClick(d->findChild<QPushButton *>(button), Qt::LeftButton); }
    /// Types a cell as the user would (grid numbering).
    static void type(EditorGrid *g, int row, int column, const QString &text) {
        QVERIFY(g->model()->setData(g->model()->index(row - 1, column), text, Qt::EditRole));
    }
    static void tick(EditorGrid *g, int row, int column, bool on) {
        QVERIFY(g->model()->setData(g->model()->index(row - 1, column), on ? Qt::Checked : Qt::Unchecked,
                                    Qt::CheckStateRole));
    }
    /// A read request and a write request the way a user types them.
    void typeRequests(int row, const QString &slave) {
        if (rc.ip >= 0) {
            type(read, row, rc.ip, "127.0.0.1");
            type(read, row, rc.port, "502");
            type(write, row, wc.ip, "127.0.0.2");
            type(write, row, wc.port, "1502");
        }
        const std::map<int, QString> readCells = {{rc.slaveId, slave},
                                                  {rc.type, "Coil Status"},
                                                  {rc.address, "100"},
                                                  {rc.nPoint, "16"},
                                                  {rc.pollTime, "500"},
                                                  {rc.maxError, "3"},
                                                  {rc.position, "10"},
                                                  {rc.bit, "2"},
                                                  {rc.mnemonic, "Valves " + slave}};
        for (const auto &[c, t] : readCells)
            type(read, row, c, t);
        tick(read, row, rc.swap, true);
        const std::map<int, QString> writeCells = {{wc.slaveId, slave},   {wc.type, "Holding Register"},
                                                   {wc.address, "40001"}, {wc.nPoint, "2"},
                                                   {wc.pollTime, "0"},    {wc.maxError, "0"},
                                                   {wc.position, "20"},   {wc.mnemonic, "Set"}};
        for (const auto &[c, t] : writeCells)
            type(write, row, c, t);
        tick(write, row, wc.onChange, true);
        tick(write, row, wc.swapWord, true);
    }
    std::unique_ptr<TFSetAccess> d;
    EditorGrid *read = nullptr;
    EditorGrid *write = nullptr;
    QTabWidget *pages = nullptr;
    AccessColumns rc, wc;
};

} // namespace

class ModbusAccessTest : public QObject {
    Q_OBJECT

private slots:
    void emptyTablesAsTheFormOpens_data() {
        QTest::addColumn<int>("productType");
        QTest::addColumn<int>("master");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("readColumns");
        QTest::addColumn<int>("writeColumns");
        QTest::newRow("serial") << 4 << int(Master::Serial) << "Set Modbus Access" << 19 << 20;
        QTest::newRow("tcp") << 103 << int(Master::Tcp) << "Set Modbus TCP Master Access" << 21 << 22;
    }
    void emptyTablesAsTheFormOpens() {
        QFETCH(int, productType);
        QFETCH(int, master);
        test::TempProject p(productType);
        Form f(p, Master(master));
        QAbstractItemModelTester t1(f.read->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(f.write->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTEST(f.d->windowTitle(), "title");
        QCOMPARE(f.pages->tabText(0), QString("Modbus Read"));
        QCOMPARE(f.pages->tabText(1), QString("Modbus Write"));
        QCOMPARE(f.pages->currentIndex(), 0);
        QTEST(f.read->model()->columnCount(), "readColumns");
        QTEST(f.write->model()->columnCount(), "writeColumns");
        QCOMPARE(f.read->model()->rowCount(), modbus::kAccessRows);
        QVERIFY(f.read->isColumnHidden(f.rc.topic));
        QCOMPARE(f.read->model()->headerData(f.rc.pollTime, Qt::Horizontal).toString(), QString("Poll Time"));
        QCOMPARE(f.read->model()->headerData(f.rc.pollTime, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("Insert the Time between two requests, expressed in milliseconds"));
        QCOMPARE(f.write->model()->headerData(f.wc.swapWord, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("Swap the Words of the Registers"));
        QCOMPARE(f.read->grid().cell(modbus::kAccessRows, f.rc.enable), std::string("Y"));
        f.click("Btn_OK");
        QCOMPARE(f.d->result(), int(QDialog::Accepted));
        QVERIFY(p.prompts.records.empty());
    }

    void refusedOkShowsTheCellAtFault() {
        test::TempProject p;
        Form f(p, Master::Serial);
        f.typeRequests(1, "1");
        f.typeRequests(2, "2");
        Form::type(f.write, 2, f.wc.slaveId, "900");
        f.pages->setCurrentIndex(0);
        f.click("Btn_OK");
        QVERIFY(p.prompts.lastText().find("Slave ID") != std::string::npos);
        QCOMPARE(f.d->result(), int(QDialog::Rejected));
        QCOMPARE(f.pages->currentWidget(), static_cast<QWidget *>(f.write));
        QCOMPARE(f.write->currentDataRow(), 2);
        QCOMPARE(f.write->currentIndex().column(), f.wc.slaveId);
        QCOMPARE(f.d->focusWidget(), static_cast<QWidget *>(f.write));
    }

    void rowsTypedAreKeptThroughOkAndReopening_data() {
        QTest::addColumn<int>("productType");
        QTest::addColumn<int>("master");
        QTest::newRow("serial") << 4 << int(Master::Serial);
        QTest::newRow("tcp") << 103 << int(Master::Tcp);
    }
    void rowsTypedAreKeptThroughOkAndReopening() {
        QFETCH(int, productType);
        QFETCH(int, master);
        test::TempProject p(productType);
        std::vector<std::vector<std::string>> read, write;
        {
            Form f(p, Master(master));
            f.typeRequests(1, "1");
            f.typeRequests(2, "2");
            // A request the device cannot take keeps the form open with the row's message.
            Form::type(f.read, 2, f.rc.nPoint, "2001");
            f.click("Btn_OK");
            QCOMPARE(p.prompts.lastText(),
                     std::string("Error row 2!! [Modbus Read] NPoint must be between 1 and 2000"));
            QVERIFY(f.d->isVisible());
            Form::type(f.read, 2, f.rc.nPoint, "2000");
            f.click("Btn_OK");
            QCOMPARE(f.d->result(), int(QDialog::Accepted));
            for (int r = 1; r <= 3; ++r) {
                read.push_back(f.read->grid().rowData(r));
                write.push_back(f.write->grid().rowData(r));
            }
        }
        QVERIFY(std::filesystem::exists(shell::ProjectFiles::of(
            p.ctx->projectFolder, master == int(Master::Tcp) ? shell::Document::ModbusTcpMasterAccess
                                                             : shell::Document::ModbusMasterAccess)));
        Form again(p, Master(master));
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(again.read->grid().rowData(r), read[std::size_t(r - 1)]);
            QCOMPARE(again.write->grid().rowData(r), write[std::size_t(r - 1)]);
        }
        QCOMPARE(again.read->grid().cell(2, again.rc.nPoint), std::string("2000"));
        QCOMPARE(again.write->grid().cell(1, again.wc.onCmd), std::string(""));
    }

    void rowButtonsActOnTheActivePage() {
        test::TempProject p(4);
        Form f(p, Master::Serial);
        f.typeRequests(1, "1");
        f.typeRequests(2, "2");

        // Delete asks with the row number; No keeps the row.
        f.pages->setCurrentIndex(1);
        f.write->selectCell(1, f.wc.slaveId);
        p.prompts.answers = {Prompts::Answer::No};
        f.click("Btn_Delete_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Are you sure to delete the Row number 1"));
        QCOMPARE(f.write->grid().cell(1, f.wc.slaveId), std::string("1"));
        p.prompts.answers = {Prompts::Answer::Yes};
        f.click("Btn_Delete_Row");
        QCOMPARE(f.write->grid().cell(1, f.wc.slaveId), std::string("2"));
        QCOMPARE(f.read->grid().cell(1, f.rc.slaveId), std::string("1")); // the other page is untouched

        // Insert makes an enabled blank row.
        f.write->selectCell(1, f.wc.slaveId);
        f.click("Btn_Insert_Row");
        QCOMPARE(f.write->grid().cell(1, f.wc.enable), std::string("Y"));
        QCOMPARE(f.write->grid().cell(1, f.wc.slaveId), std::string());
        QCOMPARE(f.write->grid().cell(2, f.wc.slaveId), std::string("2"));

        // A read row does not paste into the write table.
        f.pages->setCurrentIndex(0);
        f.read->selectCell(2, f.rc.slaveId);
        f.click("Btn_Copy_Row");
        QVERIFY(f.d->copied(0));
        f.pages->setCurrentIndex(1);
        f.write->selectCell(5, f.wc.slaveId);
        f.click("Btn_Paste_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Error!!! Copy a valid row before Paste it"));
        f.pages->setCurrentIndex(0);
        f.read->selectCell(4, f.rc.slaveId);
        f.click("Btn_Paste_Row");
        QCOMPARE(f.read->grid().rowData(4), f.read->grid().rowData(2));
    }

    void screenshots() {
        VELMORAN_SCREENSHOT_TEST();
        for (Master m : {Master::Serial, Master::Tcp}) {
            test::TempProject p(m == Master::Tcp ? 103 : 4);
            Form f(p, m);
            f.typeRequests(1, "1");
            f.typeRequests(2, "17");
            QString name = m == Master::Tcp ? "modbus_tcp_access" : "modbus_access";
            test::screenshot(f.d.get(), name + "_read");
            f.pages->setCurrentIndex(1);
            test::screenshot(f.d.get(), name + "_write");
        }
    }
};

QTEST_MAIN(ModbusAccessTest)
#include "modbus_access_test.moc"
