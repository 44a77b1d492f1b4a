// Cell blocks through the clipboard and CSV files through Export and Import,
// on the Modbus request form (every table editor shares the code).

#include "core/common/files.hpp"
#include "core/modbus/access.hpp"
#include "core/mqtt/bridges_tables.hpp"
#include "core/shell/project.hpp"
#include "gui/http/TFHTTPREST_Client.h"
#include "gui/modbus/TFSetAccess.h"
#include "gui/mqtt/TFMQTT_Bridges.h"
#include "gui/mqtt/TFMQTT_Broker.h"
#include "gui/mqtt/TFTopicTemplate.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/QtPrompts.h"
#include "gui_test_support.h"

#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;

class TableExchangeTest : public QObject {
    Q_OBJECT

private slots:
    // Each test builds a fresh temporary project and reads every warning or question back from
    // p.prompts. Grid rows count from 1 while model indexes count from 0, so grid row 3 is model
    // row 2, as the Address check below shows.
    void blocksPasteFromTheCurrentCellOrChangeNothing() {
        test::TempProject p;
        TFSetAccess d(*p.ctx);
        d.show();
        EditorGrid *read = d.ACG_Read();
        auto rc = modbus::readColumns(modbus::Master::Serial);
        // Sets the clipboard, puts the cursor on the anchor cell, then sends Ctrl+V. The paste is
        // placed from that cell rightwards and downwards.
        auto paste = [&](const QString &text, int row, int column) {
            QGuiApplication::clipboard()->setText(text);
            read->selectCell(row, column);
            QTest::keyClick(read, Qt::Key_V, Qt::ControlModifier);
        };

        // 3 rows x 4 columns from Slave ID on: Slave ID, Type, Address, NPoint.
        paste("1\tHolding Register\t0\t5\r\n2\tCoil Status\t10\t16\r\n3\tInput Register\t20\t1\r\n", 1,
              rc.slaveId);
        // QVERIFY2 prints the last prompt as the failure message, so an unexpected warning shows
        // its own text in the log.
        QVERIFY2(p.prompts.records.empty(), p.prompts.lastText().c_str());
        QCOMPARE(read->grid().cell(2, rc.type), std::string("Coil Status"));
        QCOMPARE(read->grid().cell(3, rc.nPoint), std::string("1"));
        QCOMPARE(read->grid().cell(1, rc.slaveId), std::string("1"));
        // The trailing CRLF ends the third row and does not start a fourth, so row 4 stays empty.
        QCOMPARE(read->grid().cell(4, rc.slaveId), std::string());
        // Reads through the Qt model rather than the grid. Model row 2 is grid row 3, whose
        // Address was pasted as "20".
        QCOMPARE(read->model()->index(2, rc.address).data().toString(), QString("20"));

        // Copy gives the same block back.
        read->selectionModel()->select(
            QItemSelection(read->model()->index(0, rc.slaveId), read->model()->index(2, rc.nPoint)),
            QItemSelectionModel::ClearAndSelect);
        // Copy writes the selected block in the format paste accepts: tabs between cells and CRLF
        // after every row, the last one included.
        QTest::keyClick(read, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            QString("1\tHolding Register\t0\t5\r\n2\tCoil Status\t10\t16\r\n3\tInput Register\t20\t1\r\n"));

        // A bad cell in the second row: nothing changes, and the user is told where.
        grid::Grid before = read->grid();
        // Rows 1 and 3 are valid, but the bad Type in row 2 refuses the whole block.
        paste("7\tHolding Register\t0\t5\r\n8\tRead Everything\t10\t16\r\n9\tInput Register\t20\t1\r\n", 1,
              rc.slaveId);
        // rfind with position 0 tests that the text starts with this prefix. The list of allowed
        // choices follows it and is not compared.
        QVERIFY2(
            p.prompts.lastText().rfind("Not pasted: row 2, column \"Type\": \"Read Everything\" is not one "
                                       "of the column's choices (",
                                       0) == 0,
            p.prompts.lastText().c_str());
        // Rows 4 and 5 are checked too, to show the refused paste touched nothing outside the
        // block either.
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(read->grid().rowData(r), before.rowData(r));

        // Whole rows go through the editor's check.
        paste("Y\t900\tHolding Register\t0\t1\t1000\t0\t0\t\tN\tN\tBoiler\r\n", 1, 1);
        QVERIFY(p.prompts.lastText().find("row 1, column \"Slave ID\": ") != std::string::npos);
        QVERIFY(p.prompts.lastText().find("Slave ID must be between 1 and 247") != std::string::npos);
        QCOMPARE(read->grid().rowData(1), before.rowData(1));

        // So does a part of the rows, for a fault in its own columns; the rest is judged on OK.
        paste("900\tHolding Register\r\n", 1, rc.slaveId);
        QVERIFY(p.prompts.lastText().find("row 1, column \"Slave ID\": ") != std::string::npos);
        QCOMPARE(read->grid().rowData(1), before.rowData(1));
        std::size_t told = p.prompts.records.size();
        // A lone valid Slave ID into row 3 raises no prompt, since the record count is unchanged.
        // The row's other columns are left for the check on OK.
        paste("9\r\n", 3, rc.slaveId);
        QCOMPARE(p.prompts.records.size(), told);
        QCOMPARE(read->grid().cell(3, rc.slaveId), std::string("9"));

        // Rows after the first empty one would be lost on OK.
        before = read->grid();
        // Rows 1 to 3 are filled and row 4 is empty, so a paste at row 5 would leave a gap. The
        // message names row 5 and points to row 4 as the first empty row.
        paste("4\tHolding Register\t0\t5\r\n", 5, rc.slaveId);
        QCOMPARE(p.prompts.lastText(),
                 std::string("Not pasted: row 5: rows after the first empty one are not kept; fill the table "
                             "from row 4"));
        QCOMPARE(read->grid().rowData(5), before.rowData(5));
        // An emptied row in the middle would cut off the rows below it.
        paste(" \r\n", 2, rc.slaveId);
        QCOMPARE(p.prompts.lastText(),
                 std::string("Not pasted: row 3: rows after the first empty one are not kept; fill the table "
                             "from row 2"));
        QCOMPARE(read->grid().rowData(2), before.rowData(2));
    }

    // The check that refuses gaps on paste also runs when the dialog is saved with OK.
    void okRefusesRowsTypedBelowAnEmptyRow() {
        test::TempProject p;
        TFSetAccess d(*p.ctx);
        d.show();
        // Waits for the window to be active, because the last check needs keyboard focus to be
        // able to land.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        EditorGrid *read = d.ACG_Read();
        auto rc = modbus::readColumns(modbus::Master::Serial);
        // A complete row 3 under empty rows 1 and 2 (the file would keep no row).
        for (auto [column, text] : {std::pair{rc.slaveId, "3"},
                                    {rc.type, "Holding Register"},
                                    {rc.address, "0"},
                                    {rc.nPoint, "1"},
                                    {rc.pollTime, "1000"},
                                    {rc.maxError, "0"}})
            read->grid().setCell(3, column, text);
        // Rows are set straight on the grid, bypassing paste, so reload() shows them in the view
        // before OK is pressed.
        read->reload();
        // The cursor starts on row 1, so the checks below prove that OK moves it to the faulty
        // row.
        read->selectCell(1, 1);
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        // The dialog stays open after the refusal.
        QVERIFY(d.isVisible());
        QCOMPARE(p.prompts.lastText(), std::string("Not saved: row 3: rows after the first empty one are not "
                                                   "kept; fill the table from row 1"));
        // No access file is written.
        QVERIFY(!std::filesystem::exists(p.ctx->files.modbusMasterAccess));
        // The cursor lands on row 3 in the Slave ID column, and the grid holds focus for the user
        // to fix it.
        QCOMPARE(read->currentDataRow(), 3);
        QCOMPARE(read->currentDataColumn(), rc.slaveId);
        QVERIFY(read->hasFocus());
    }

    // Rows 2 and 3 of Mnemonic are pre-filled to show that pastes into row 1 leave them alone.
    void pastedCellsKeepTheirQuotesAndABlankLineAfterTheBlockClearsNothing() {
        test::TempProject p;
        TFSetAccess d(*p.ctx);
        d.show();
        EditorGrid *read = d.ACG_Read();
        int mnemonic = modbus::readColumns(modbus::Master::Serial).mnemonic;
        read->grid().setCell(2, mnemonic, "kept");
        read->grid().setCell(3, mnemonic, "also kept");
        auto paste = [&](const QString &text, int row) {
            QGuiApplication::clipboard()->setText(text);
            read->selectCell(row, mnemonic);
            QTest::keyClick(read, Qt::Key_V, Qt::ControlModifier);
        };
        // A bare LF also ends a row. The blank line after the block is not taken as a row that
        // empties row 2.
        paste("new1\n\n", 1);
        QCOMPARE(read->grid().cell(1, mnemonic), std::string("new1"));
        QCOMPARE(read->grid().cell(2, mnemonic), std::string("kept"));
        // The quotes stay part of the cell text; paste does not read them as CSV quoting.
        paste("\"$VALUE$\"\r\n", 1);
        QCOMPARE(read->grid().cell(1, mnemonic), std::string("\"$VALUE$\""));
        // Copied from the grid and pasted back: the same text.
        read->selectCell(1, mnemonic);
        // Copying this one cell and pasting it back gives the same text. So copy adds no quoting
        // that paste would keep.
        QTest::keyClick(read, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        // Text with no line ending pastes as a single cell.
        paste("x", 1);
        QCOMPARE(read->grid().cell(1, mnemonic), std::string("x"));
        paste(copied, 1);
        QCOMPARE(read->grid().cell(1, mnemonic), std::string("\"$VALUE$\""));
        QCOMPARE(read->grid().cell(2, mnemonic), std::string("kept"));
        QCOMPARE(read->grid().cell(3, mnemonic), std::string("also kept"));
        QVERIFY2(p.prompts.records.empty(), p.prompts.lastText().c_str());
    }

    // The CA certificate cell is read-only until TLS is on.
    void aBridgeRowWithTlsPastesItsCertificateNames() {
        test::TempProject p;
        TFMQTT_Bridges d(*p.ctx);
        d.show();
        auto *bridges = d.findChild<EditorGrid *>("ACG_Bridges");
        QVERIFY(!bridges->grid().editable(1, mqtt::kBridgeCACert));
        // The Y lands in TLS, and the certificate names that follow it are accepted in the same
        // paste without a prompt. After the paste the client certificate cell is editable.
        QGuiApplication::clipboard()->setText("Y\tN\tca.pem\tclient.pem\tclient.key\r\n");
        bridges->selectCell(1, mqtt::kBridgeTLS);
        QTest::keyClick(bridges, Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(p.prompts.records.empty(), p.prompts.lastText().c_str());
        QCOMPARE(bridges->grid().cell(1, mqtt::kBridgeCACert), std::string("ca.pem"));
        QCOMPARE(bridges->grid().cell(1, mqtt::kBridgePrivateKey), std::string("client.key"));
        QVERIFY(bridges->grid().editable(1, mqtt::kBridgeClientCert));
    }

    // Uses the real Qt prompts, not the recorder, to check the dialog that lists an import's
    // changes.
    void theListOfChangesIsShownInAScrollingBoxThatDefaultsToNo() {
        test::TempApp app;
        QtPrompts prompts;
        std::vector<std::string> items;
        for (int i = 1; i <= 40; ++i)
            items.push_back("row " + std::to_string(i) +
                            ", column \"Mnemonic\": \"0001\" -> \"1\"  [check: its "
                            "leading zeros are gone, as spreadsheets drop them]");
        bool shot = false;
        // Catches the next modal dialog, checks its list of 40 items, and saves a screenshot of
        // it.
        test::onNextModal([&](QDialog *dlg) {
            QCOMPARE(dlg->objectName(), QString("ConfirmList"));
            QCOMPARE(dlg->findChild<QListWidget *>("LB_Items")->count(), 40);
            test::screenshot(dlg, "import_changes");
            shot = true;
            // Return answers No, so No is the dialog's default button.
            QTest::keyClick(dlg, Qt::Key_Return); // Enter: No
        });
        // confirmList returns false for No.
        QVERIFY(!prompts.confirmList("The import changes 40 cells or rows of the table. Apply the changes?",
                                     items));
        // Proves the modal hook ran, rather than the dialog being skipped.
        QVERIFY(shot);
    }

    void secretsReachTheClipboardOnlyWhileShown() {
        test::TempApp app;
        // Column 0 is read-only and column 2 is secret. Grid and model columns share numbers; only
        // rows are offset.
        EditorGrid g(
            *app.ctx,
            grid::Grid({grid::Column(grid::Kind::ReadOnly), grid::Column(), grid::Column().asSecret()}, 1));
        g.grid().setCell(1, 1, "user");
        g.grid().setCell(1, 2, "s3cr");
        QGuiApplication::clipboard()->setText("before");
        g.selectionModel()->select(QItemSelection(g.model()->index(0, 1), g.model()->index(0, 2)),
                                   QItemSelectionModel::ClearAndSelect);
        // While the secret is hidden, copyCells refuses the whole selection and returns false,
        // leaving the clipboard as it was.
        QVERIFY(!g.copyCells());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
        g.setRevealed(true);
        // Once revealed, the plain cell and the secret are both copied.
        QVERIFY(g.copyCells());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("user\ts3cr\r\n"));
    }

    void exportAndImportGoThroughFiles() {
        test::TempProject p;
        TFSetAccess d(*p.ctx);
        d.show();
        EditorGrid *read = d.ACG_Read();
        QGuiApplication::clipboard()->setText(
            "Y\t4\tHolding Register\t0\t1\t1000\t0\t8\t\tN\tN\tPump \"A\"\r\n");
        read->selectCell(1, 1);
        QTest::keyClick(read, Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(p.prompts.records.empty(), p.prompts.lastText().c_str());

        std::string file = p.dir.path().toStdString() + "/points.csv";
        // The recorder hands this path to the file dialog that Export opens.
        p.prompts.paths = {file};
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_Export"), Qt::LeftButton);
        std::string csv = files::readFile(file);
        // The exported CSV doubles the quotes inside the cell.
        QVERIFY(csv.find("Pump \"\"A\"\"") != std::string::npos);

        // A semicolon-separated file with only some columns, matched by header name.
        files::writeFileAtomic(file, "Slave ID;Type;Address;NPoint;Poll Time;Max Error;Position\n"
                                     "5;Holding Register;1;1;100;0;3\n6;Holding Register;2;1;100;0;4\n");
        // The changes are listed first; No changes nothing.
        grid::Grid before = read->grid();
        p.prompts.paths = {file};
        // No answer is queued, so the confirm is not taken as Yes and the grid keeps its rows.
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_Import"), Qt::LeftButton);
        QCOMPARE(p.prompts.records.back().kind, std::string("confirm"));
        const std::string listed = p.prompts.lastText();
        // The confirm text lists each change on its own line: changed cells as old -> new, and
        // added rows with their values.
        QVERIFY2(listed.rfind("The import changes ", 0) == 0, listed.c_str());
        QVERIFY2(listed.find("\nrow 1, column \"Slave ID\": \"4\" -> \"5\"") != std::string::npos,
                 listed.c_str());
        QVERIFY2(listed.find("\nrow 2 added: Enable \"Y\", Slave ID \"6\"") != std::string::npos,
                 listed.c_str());
        QCOMPARE(read->grid().rowData(1), before.rowData(1));
        p.prompts.paths = {file};
        p.prompts.answers = {Prompts::Answer::Yes};
        // This time Yes is queued, so the listed changes are applied.
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_Import"), Qt::LeftButton);
        // The confirm stays the last prompt, so no error followed it.
        QCOMPARE(p.prompts.lastText(), listed); // no error after it
        QCOMPARE(read->grid().cell(2, 2), std::string("6"));
        // Column 12, the Mnemonic pasted above, is emptied because the file lacks it. Import
        // replaces rows rather than merging them.
        QCOMPARE(read->grid().cell(1, 12), std::string()); // replaced, not merged

        // The same file again changes nothing, and says so.
        p.prompts.paths = {file};
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_Import"), Qt::LeftButton);
        // Importing the same file again gives a plain notice and no confirm.
        QCOMPARE(p.prompts.lastText(), std::string("The file changes nothing in the table."));

        files::writeFileAtomic(file, "Slave ID;Type\n5;Nothing\n");
        p.prompts.paths = {file};
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_Import"), Qt::LeftButton);
        QCOMPARE(p.prompts.lastText().rfind("Not imported: line 2, column \"Type\"", 0), 0u);
        // After the refused import, row 2 still holds what the earlier import set.
        QCOMPARE(read->grid().cell(2, 2), std::string("6"));
    }

    // The Broker dialog has one Import button for two tables. Focus decides which table the file
    // goes to.
    void recordEditorsExchangeTheTableWorkedInLast() {
        test::TempProject p;
        TFMQTT_Broker d(*p.ctx);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *users = d.findChild<EditorGrid *>("ACG_Users");
        auto *rights = d.findChild<EditorGrid *>("ACG_UserTopics");
        std::string file = p.dir.path().toStdString() + "/users.csv";

        // This file is comma-separated, unlike the semicolons above, and is still read.
        files::writeFileAtomic(file, "UserName,Password\nscada,Secret-1\nviewer,Secret-2\n");
        users->setFocus();
        p.prompts.paths = {file};
        p.prompts.answers = {Prompts::Answer::Yes};
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_Import"), Qt::LeftButton);
        QVERIFY2(p.prompts.lastText().rfind("The import changes", 0) == 0, p.prompts.lastText().c_str());
        // The count includes an anonymous user that exists before the import.
        QCOMPARE(d.users().count(), 3); // the anonymous user and the two imported
        QCOMPARE(d.users().user(2).fUserName, std::string("viewer"));

        files::writeFileAtomic(file, "User,Topic,Access Type\nviewer,plant/#,Read\n");
        rights->setFocus();
        p.prompts.paths = {file};
        p.prompts.answers = {Prompts::Answer::Yes};
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_Import"), Qt::LeftButton);
        QCOMPARE(p.prompts.lastText().rfind("The import changes", 0), 0u);
        // The topic row goes to the user it names, and no user is added.
        QCOMPARE(d.users().user(2).TopicList.size(), std::size_t(1));
        QCOMPARE(d.users().count(), 3);
    }

    void rulesImportUnderTheClientsTheyNameAndShowInTheRulesTable() {
        test::TempProject p(222);
        TFTopicTemplate templ(*p.ctx);
        TFHTTPREST_Client d(*p.ctx, templ);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *clients = d.findChild<EditorGrid *>("ACG_Client");
        auto *rules = d.findChild<EditorGrid *>("ACG_Rules");
        std::string file = p.dir.path().toStdString() + "/clients.csv";
        // Writes the CSV, focuses the target table, and presses Import with a queued file path and
        // a Yes.
        auto import = [&](EditorGrid *into, const std::string &csv) {
            files::writeFileAtomic(file, csv);
            into->setFocus();
            p.prompts.paths = {file};
            p.prompts.answers = {Prompts::Answer::Yes};
            QTest::mouseClick(d.findChild<QPushButton *>("Btn_Import"), Qt::LeftButton);
        };

        import(clients, "URL,Enable\nhttps://a.example,Y\n10.0.0.1,N\n");
        QCOMPARE(d.clients().Clients_List.size(), std::size_t(2));
        // The second client's URL is in row 2, column 2.
        QCOMPARE(clients->grid().cell(2, 2), std::string("10.0.0.1"));

        // Rows of both clients; client 1's show at their places in the rules table.
        import(rules, "Client,N,Path,Read/Write,Method,Timeout (s),Template\n2,1,/b,Read,GET,5,x\n"
                      "1,3,/a,Write,POST,5,y\n");
        QCOMPARE(p.prompts.lastText().rfind("The import changes", 0), 0u);
        // Client 2's rule is stored under the second client.
        QCOMPARE(d.clients().Clients_List[1].Rules_List[0].FPath, std::string("/b"));
        // Only client 1's rules show in the rules table. Its rule with N 3 sits in row 3, and row
        // 1 is left empty.
        QCOMPARE(rules->grid().cell(3, 4), std::string("/a"));
        QCOMPARE(rules->grid().cell(1, 4), std::string());

        // A refused import names the line and changes nothing.
        import(rules, "Client,Path\n3,/c\n");
        QCOMPARE(p.prompts.lastText().rfind("Not imported: line 2, column \"Client\"", 0), 0u);
        // After the refusal, client 1's rule is still in row 3.
        QCOMPARE(rules->grid().cell(3, 4), std::string("/a"));
    }
};

// Creates the application object and runs every private slot as a test. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TableExchangeTest)
#include "table_exchange_test.moc"
