#include "core/common/files.hpp"
#include "gateway_sim.hpp"
#include "gui/app/StepForms.h"
#include "gui/mbus/ScanForms.h"
#include "gui/mbus/TFInsertKeyWireless.h"
#include "gui/mbus/TFScanDecode.h"
#include "gui_test_support.h"
#include "support/scan_test_support.hpp"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
namespace fs = std::filesystem;

namespace {

// 32 hexadecimal characters, a length the key dialog accepts; keyDialogChecks shows that 31
// characters or a non-hex character are refused.
const char *kKeyText = "000102030405060708090A0B0C0D0E0F";

// Two meters, at primary 5 and 7. The first meter's frame yields two records in the tree and the
// second meter's frame one, as the wired scan test checks.
sim::GatewayConfig twoMeters() {
    sim::GatewayConfig c;
    c.meters.push_back({.primary = 5,
                        .secondary = 0x12345678,
                        .frames = {scan_test::meterFrame(5, 0x12345678, "0413 10270000 0406 E8030000")}});
    c.meters.push_back({.primary = 7,
                        .secondary = 0x12345699,
                        .frames = {scan_test::meterFrame(7, 0x12345699, "0413 0A000000")}});
    return c;
}

// The window on a project, talking to the simulator on loopback.
struct Window {
    // Form_Type 1 offers the wireless scan method; 0 hides it, as stepWarnsWhenTheNetworkExists
    // shows. Device code 22 hides the Save Node Add Conf button.
    explicit Window(test::TempProject &app, const sim::GatewaySimulator &gw, int formType = 0)
        : w(*app.ctx) {
        w.XML_Code_Dev = 22;
        w.FileName_MBus = app.ctx->projectFolder / "M_Bus.xml";
        w.Form_Type = formType;
        w.CommandPort = const_cast<sim::GatewaySimulator &>(gw).port();
        w.WirelessLocalPort = 0;
        w.setTiming(scan_test::fastTiming());
        w.show();
        // The address is set after show, into the four boxes one octet each.
        const char *ip[] = {"127", "0", "0", "1"};
        for (int i = 0; i < 4; ++i)
            w.E_IP[i]->setText(ip[i]);
    }
    TFScanDecode w;
};

// Key presses as the window delivers them: each to the box that has the focus.
void typeIntoFocus(TFScanDecode &w, const QString &keys) {
    for (QChar c : keys)
        QTest::keyClick(w.focusWidget(), c.toLatin1());
}

QString ipText(const TFScanDecode &w) {
    QStringList parts;
    for (QLineEdit *e : w.E_IP)
        parts << e->text();
    return parts.join('.');
}

// Double-clicks a row's key entry and types the test key into the dialog.
void insertKey(TFScanDecode &w, int row) {
    test::onNextModal([](QDialog *d) {
        auto *key = qobject_cast<TFInsertKeyWireless *>(d);
        QVERIFY(key);
        key->E_Key->setText(kKeyText);
        key->accept();
    });
    w.Insert_Key(row);
}

// Counts occurrences, resuming one character after each hit, so overlapping hits also count.
int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

class MbusScanTest : public QObject {
    Q_OBJECT
private slots:
    void wiredScanShowsTreeAndSaves() {
        test::TempProject app;
        sim::GatewaySimulator gw(twoMeters());
        Window win(app, gw);
        TFScanDecode &w = win.w;
        // Checks the tree model's consistency on every change the scan makes.
        QAbstractItemModelTester tester(w.treeModel());
        QTest::qWait(50); // lets the layout settle after the window arranged itself
        test::screenshot(&w, "scan_decode_options");
        w.CB_ScanBy->setCurrentIndex(1); // secondary: the search answers at once on loopback
        w.Btn_StartScan->click();
        // The view switches to the progress page as soon as the button is clicked, before any
        // answer arrives.
        QCOMPARE(w.view(), TFScanDecode::View::WiredProgress);
        QVERIFY(w.Btn_StopScan->isVisible() && !w.Btn_StartScan->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(w.view(), TFScanDecode::View::WiredResult, 20000);
        QCOMPARE(w.LB_Devices->item(0)->text(), QString("Start Scan By Secondary Address"));
        QCOMPARE(w.LB_Devices->item(1)->text(), QString("ID = 12345678"));
        QCOMPARE(w.LB_Devices->item(w.LB_Devices->count() - 1)->text(),
                 QString("Finish Scan By Secondary Address"));
        // One top row per meter found, each holding its records as children.
        QCOMPARE(w.treeModel()->rowCount(), 2);
        QStandardItem *first = w.treeModel()->item(0);
        QVERIFY(first->text().startsWith("Primary Address = 5 - Secondary Address = 12345678"));
        QCOMPARE(first->rowCount(), 2);
        QVERIFY(first->child(0)->text().startsWith("Value = 10 - Type = Volume m3 (U0S0T0)"));
        QVERIFY(first->child(0)->child(0)->text().startsWith("Storage Number = "));
        QVERIFY(!w.Btn_SaveNodeAddConf->isVisible()); // not for device code 22
        w.VST->expandAll();
        test::screenshot(&w, "scan_decode_result_tree");

        // Unticked rows are written disabled.
        first->child(1)->setCheckState(Qt::Unchecked);
        w.treeModel()->item(1)->setCheckState(Qt::Unchecked);
        w.Btn_SaveConf->click();
        const std::string xml = files::readFile(w.FileName_MBus);
        QCOMPARE(count(xml, "<Nodo "), 2);
        QVERIFY(xml.find("Enable_Node=\"0\"") != std::string::npos);
        QCOMPARE(count(xml, "Enable=\"0\""), 1);
        // Node_ID_Type 1 is written because the scan ran by secondary address.
        QVERIFY(xml.find("Node_ID_Type=\"1\"") != std::string::npos);
        QVERIFY(app.prompts.texts().back().starts_with("Configuration saved!"));

        // A second save asks; Yes appends after the existing nodes, Cancel writes nothing.
        app.prompts.answers = {Prompts::Answer::Yes};
        w.Btn_SaveConf->click();
        QCOMPARE(count(files::readFile(w.FileName_MBus), "<Nodo "), 4);
        app.prompts.answers = {Prompts::Answer::Cancel};
        w.Btn_SaveConf->click();
        QCOMPARE(count(files::readFile(w.FileName_MBus), "<Nodo "), 4);
        QVERIFY(app.prompts.texts().back().starts_with("File XML already exists."));

        // A new scan clears the device list and returns to the options page.
        w.Btn_NewScan->click();
        QCOMPARE(w.view(), TFScanDecode::View::Options);
        QCOMPARE(w.LB_Devices->count(), 0);
    }

    void primaryScanCanBeAborted() {
        test::TempProject app;
        sim::GatewaySimulator gw(twoMeters());
        Window win(app, gw);
        TFScanDecode &w = win.w;
        // The default scan is by primary address, which walks the addresses one by one.
        w.Btn_StartScan->click();
        QVERIFY(w.PB_Scan->isVisible());
        // The line under the list follows the engine: address, meters found, time.
        QTRY_VERIFY_WITH_TIMEOUT(w.LB_Devices->count() >= 8, 20000);
        QCOMPARE(w.LB_Devices->item(0)->text(), QString("ID = 0\t[NOT FOUND]"));
        QCOMPARE(w.LB_Devices->item(5)->text(), QString("ID = 5\t[FOUND]"));
        // Found and missing meters look different, not only by their last word.
        QListWidgetItem *missing = w.LB_Devices->item(0), *found = w.LB_Devices->item(5);
        QVERIFY(found->font().bold() && !missing->font().bold());
        QVERIFY(found->foreground().color() != missing->foreground().color());
        // The progress line counts against 251 addresses and reports both meters found.
        QVERIFY2(
            w.L_ScanProgress->text().contains(QRegularExpression(
                R"(^Address \d+ \(\d+ of 251\) - found 2 - elapsed \d:\d\d:\d\d - left \d+:\d\d:\d\d$)")),
            qPrintable(w.L_ScanProgress->text()));
        QVERIFY(w.PB_Scan->value() > 0);
        test::screenshot(&w, "scan_decode_primary_progress");
        w.Btn_StartScan->click(); // hidden while running; a start is refused
        // Calling Start_Scan directly during a run is refused with a prompt.
        w.Start_Scan();
        QVERIFY(app.prompts.texts().back().starts_with("Another Scan Operation in Progress"));
        w.Btn_AbortScan->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.view(), TFScanDecode::View::WiredResult, 10000);
        // Fewer than 251 lines shows the abort stopped the walk early.
        QVERIFY(w.LB_Devices->count() < 251);
        QVERIFY(!w.PB_Scan->isVisible());
    }

    void startChecksAndSilentGateway() {
        test::TempProject app;
        sim::GatewayConfig silent;
        silent.answersCommands = false;
        sim::GatewaySimulator gw(silent);
        Window win(app, gw);
        TFScanDecode &w = win.w;
        w.CB_AppReset->setChecked(true);
        // A reset byte of 256 is out of range, so the start is refused and the view stays on the
        // options page.
        w.E_AppResetByte->setText("256");
        w.Btn_StartScan->click();
        QCOMPARE(w.view(), TFScanDecode::View::Options);
        QCOMPARE(app.prompts.texts().back(), app.ctx->text(3643));
        // Cleared so the bad reset byte does not block the later starts.
        w.E_AppResetByte->setText("");
        // Without the wireless method its settings are not shown at all.
        QVERIFY(!w.CB_Mode->isVisibleTo(&w) && !w.CB_RadioChannel->isVisibleTo(&w) &&
                !w.E_Port->isVisibleTo(&w));

        // The address typed as a user types it, over the boxes' texts: '.' moves on
        // (also out of a full box), numbers over 255 are refused, an empty box stops the start.
        const char *typed[] = {"192", "168", "2", "205"};
        for (int i = 0; i < 4; ++i)
            w.E_IP[i]->setText(typed[i]);
        w.E_IP[0]->setFocus();
        // Selecting all makes the first typed digit replace the old octet.
        w.E_IP[0]->selectAll();
        typeIntoFocus(w, "127.0.0.1");
        QCOMPARE(ipText(w), QString("127.0.0.1"));
        // Also from the end of a full box, where a click leaves the cursor.
        for (int i = 0; i < 4; ++i)
            w.E_IP[i]->setText(typed[i]);
        w.E_IP[0]->setFocus();
        w.E_IP[0]->end(false);
        typeIntoFocus(w, "127.0.0.1");
        QCOMPARE(ipText(w), QString("127.0.0.1"));
        w.E_IP[3]->selectAll();
        // The third digit would make 300, over 255, so it is refused and "30" remains.
        typeIntoFocus(w, "300");
        QCOMPARE(w.E_IP[3]->text(), QString("30"));
        // An empty box refuses the start and puts focus on that box.
        w.E_IP[2]->clear();
        w.Btn_StartScan->click();
        QCOMPARE(w.view(), TFScanDecode::View::Options);
        QVERIFY(app.prompts.texts().back().find("between 0 and 255") != std::string::npos);
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.E_IP[2]));
        w.E_IP[2]->setText("0");
        w.E_IP[3]->setText("1");

        // Remembers the options size, so the test can check the window returns to it after the
        // run.
        const QSize optionsSize = w.size();
        w.Btn_StartScan->click();
        QVERIFY(w.height() > optionsSize.height()); // the progress page needs more room
        // Where it looked and what to check there.
        QTRY_VERIFY_WITH_TIMEOUT(app.prompts.texts().back().starts_with("Error! Device Analyzer not found"),
                                 10000);
        QCOMPARE(
            QString::fromStdString(app.prompts.texts().back()),
            QString("Error! Device Analyzer not found (127.0.0.1)\nCheck that the gateway is switched on, "
                    "that 127.0.0.1 is its address, and that UDP port %1 is open between this computer "
                    "and the gateway (firewall, router).")
                .arg(gw.port()));
        QCOMPARE(w.view(), TFScanDecode::View::Options);
        QCOMPARE(w.size(), optionsSize); // back to the size it had before the run
    }

    void wirelessGridKeyAndSave() {
        test::TempProject app;
        sim::GatewayConfig c;
        c.radioModule = 0;
        // Three telegrams; the checks below show the first decodes without a key, and the second
        // stays encrypted until a key is sent.
        c.telegrams = {
            mbus::parseHex("1B442D2C1111111101077A2A00000004130A0000000265C8002F2F2F").value(),
            mbus::parseHex("1E442D2C7856341201077A2A001005CEF139A8AB9B2D3F80C6920E6C54E94E").value(),
            mbus::parseHex("1E442D2C9999999901077A2A001005CEF139A8AB9B2D3F80C6920E6C54E94E").value()};
        sim::GatewaySimulator gw(c);
        Window win(app, gw, 1);
        TFScanDecode &w = win.w;
        QVERIFY(w.CB_ScanMethod->isVisible());
        QVERIFY(w.CB_Mode->isVisible() && w.E_Port->isVisible());
        w.CB_ScanMethod->setCurrentIndex(1);
        w.E_Port->setText(QString::number(gw.port()));
        w.Btn_StartScan->click();
        QCOMPARE(w.view(), TFScanDecode::View::WirelessListening);
        QTRY_COMPARE_WITH_TIMEOUT(w.ASG_Wireless->rowCount(), 3, 10000);
        // Waits until the third row also has its column 12 cell, so every row is complete before
        // the checks.
        QTRY_VERIFY(w.ASG_Wireless->item(2, 12) != nullptr);
        QCOMPARE(w.ASG_Wireless->item(0, 4)->text(), QString("11111111"));
        QCOMPARE(w.ASG_Wireless->item(0, 2)->text(), QString("0x44"));
        QCOMPARE(w.ASG_Wireless->item(0, 7)->text(), QString("KAM(2C2D)"));
        // An encrypted row says why it stays encrypted, in the grid and in the tree.
        QCOMPARE(w.ASG_Wireless->item(1, 12)->text(), QString("Yes (no key)"));
        w.ASG_Wireless->setCurrentCell(1, 0);
        QCOMPARE(w.VST_Wireless->topLevelItem(0)->child(0)->text(0),
                 QString("Decryption = no key - MAC = none"));
        w.ASG_Wireless->setCurrentCell(0, 0);
        QVERIFY(w.VST_Wireless->topLevelItem(0)->text(0).contains("Secondary Address = 11111111"));
        test::screenshot(&w, "scan_decode_wireless_grid");

        insertKey(w, 1);
        // The module is programmed, then the meter's next telegram is read.
        QTRY_COMPARE_WITH_TIMEOUT(w.ASG_Wireless->item(1, 12)->text(), QString(""), 10000);
        QVERIFY(!gw.model().keys().empty());

        w.Btn_StopScan->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.view(), TFScanDecode::View::WirelessResult, 10000);
        // After the run a key cannot be sent: said at once, without asking for the key.
        const std::size_t shown = app.prompts.texts().size();
        // After the run, Insert_Key shows one message at once; no modal handler is registered,
        // because no dialog opens.
        w.Insert_Key(2);
        QCOMPARE(app.prompts.texts().size(), shown + 1);
        QVERIFY(app.prompts.texts().back().find("only while listening") != std::string::npos);
        w.Btn_SaveConf->click();
        const std::string xml = files::readFile(w.FileName_MBus);
        QCOMPARE(count(xml, "<Nodo "), 3);
        QVERIFY(xml.find("wMBus_Add") != std::string::npos);
    }

    void keyRefusedByTheModuleIsSaidAndListeningGoesOn() {
        test::TempProject app;
        sim::GatewayConfig c;
        c.radioModule = 1;
        // The simulator refuses every key, to show listening survives a refusal.
        c.refusesKeys = true;
        c.telegrams = {
            mbus::parseHex("1E442D2C7856341201077A2A001005CEF139A8AB9B2D3F80C6920E6C54E94E").value()};
        sim::GatewaySimulator gw(c);
        Window win(app, gw, 1);
        TFScanDecode &w = win.w;
        w.CB_ScanMethod->setCurrentIndex(1);
        w.E_Port->setText(QString::number(gw.port()));
        w.Btn_StartScan->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.ASG_Wireless->item(0, 12) != nullptr, 10000);
        insertKey(w, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!app.prompts.texts().empty(), 10000);
        QCOMPARE(QString::fromStdString(app.prompts.texts().back()),
                 QString("Error!! Key for 12345678 refused by the radio module"));
        w.ASG_Wireless->setCurrentCell(0, 0);
        QVERIFY(
            w.VST_Wireless->topLevelItem(0)->child(0)->text(0).endsWith("key refused by the radio module"));
        QCOMPARE(w.ASG_Wireless->item(0, 12)->text(), QString("Yes (no key)"));
        QCOMPARE(w.view(), TFScanDecode::View::WirelessListening);
        w.Btn_StopScan->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.view(), TFScanDecode::View::WirelessResult, 10000);
        // Only the refusal was prompted during the whole run, and only once.
        QCOMPARE(app.prompts.texts().size(), std::size_t(1)); // a refusal is said once
    }

    // Escape or the close button does not throw a scan's results away unasked:
    // after a run, before they are saved or after a tick changed, and while a run goes.
    // A meter whose reading was cut by a bad frame says so in its row.
    void closingAsksBeforeResultsAreLost() {
        test::TempProject app;
        sim::GatewayConfig c = twoMeters();
        c.meters[0].frames = {scan_test::meterFrame(5, 0x12345678, "0413 10270000 1F"),
                              scan_test::meterFrame(5, 0x12345678, "0406 E8030000")};
        // From the frame at index 1 the simulator sends garbled frames, so meter 5's reading stops
        // after its first frame.
        c.meters[0].garbledFrom = 1;
        sim::GatewaySimulator gw(c);
        Window win(app, gw);
        TFScanDecode &w = win.w;
        w.CB_ScanBy->setCurrentIndex(1);
        w.Btn_StartScan->click();
        // While a run goes: No keeps it going.
        app.prompts.answers = {Prompts::Answer::No};
        // Escape during a run asks; No keeps the window open and the scan runs on to its result.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(app.prompts.lastText(), app.ctx->text(3857));
        QTRY_COMPARE_WITH_TIMEOUT(w.view(), TFScanDecode::View::WiredResult, 20000);

        QStandardItem *cut = w.treeModel()->item(0);
        QVERIFY2(
            cut->text().contains(" - Reading stopped after frame 1 (frame 2: bad frame: the checksum ") &&
                cut->text().endsWith(") - records may be missing"),
            qPrintable(cut->text()));
        // The cut meter's row has a different colour from the complete one.
        QVERIFY(cut->foreground().color() != w.treeModel()->item(1)->foreground().color());
        QVERIFY(!w.treeModel()->item(1)->text().contains("Reading stopped"));
        w.VST->expandAll();
        test::screenshot(&w, "scan_decode_reading_cut");

        const std::size_t asked = app.prompts.records.size();
        app.prompts.answers = {Prompts::Answer::No};
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(app.prompts.records.size(), asked + 1);
        QCOMPARE(app.prompts.lastText(), app.ctx->text(3857));
        QCOMPARE(w.treeModel()->rowCount(), 2);
        // close() asks the same question as Escape, adding one more prompt record.
        w.close(); // the close button asks the same
        QVERIFY(w.isVisible());
        QCOMPARE(app.prompts.records.size(), asked + 2);

        // The saved file records the cut reading in a Read_Incomplete attribute.
        w.Btn_SaveConf->click();
        QVERIFY(files::readFile(w.FileName_MBus).find("Read_Incomplete=\"Reading stopped after frame 1") !=
                std::string::npos);
        // Unticking after the save makes the results differ from the file, so Escape asks again;
        // Yes closes.
        w.treeModel()->item(1)->setCheckState(Qt::Unchecked); // a change the file does not have
        app.prompts.answers = {Prompts::Answer::Yes};
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(app.prompts.lastText(), app.ctx->text(3857));

        // Saved and unchanged: closes without a question.
        w.show();
        QTRY_VERIFY(w.isVisible());
        // A fresh run followed by a save answered Yes leaves nothing unsaved, so Escape closes
        // with no new prompt.
        w.Btn_StartScan->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.view(), TFScanDecode::View::WiredResult, 20000);
        app.prompts.answers = {Prompts::Answer::Yes};
        w.Btn_SaveConf->click(); // "add to this file?" Yes
        const std::size_t before = app.prompts.records.size();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(app.prompts.records.size(), before);
    }

    void keyDialogChecks() {
        test::TempApp app;
        TFInsertKeyWireless d(*app.ctx);
        // A 31-character key is refused with one message; 32 characters holding a non-hex 'G' with
        // another.
        d.E_Key->setText(QString(31, 'A'));
        d.accept();
        QCOMPARE(app.prompts.texts().back(), app.ctx->text(3304));
        d.E_Key->setText(QString(31, 'A') + "G");
        d.accept();
        QCOMPARE(app.prompts.texts().back(), app.ctx->text(3303));
        QVERIFY(d.E_Key->echoMode() == QLineEdit::Password);
    }

    // The options view is as high as its options: the taller pages of a scan
    // leave no empty band above the Start button, with or without wireless rows.
    void optionsViewIsNotLeftEmpty() {
        // Checked both without and with the wireless rows (form types 0 and 1).
        for (int formType : {0, 1}) {
            test::TempProject app(400);
            sim::GatewaySimulator gw(twoMeters());
            Window win(app, gw, formType);
            QTest::qWait(20);
            TFScanDecode &w = win.w;
            auto *options = w.CB_RemoteScan->parentWidget();
            const int optionsBottom = options->mapTo(&w, QPoint(0, options->height())).y();
            const int gap = w.Btn_StartScan->mapTo(&w, QPoint(0, 0)).y() - optionsBottom;
            // The empty band must stay under a tenth of the window height, e.g. under 60 px in a
            // 600-px window.
            QVERIFY2(gap < w.height() / 10,
                     qPrintable(QString("%1 px empty of %2").arg(gap).arg(w.height())));
        }
    }

    // The M-Bus model's window with the wireless method offered, and the key dialog.
    void wirelessOptionsAndKeyScreenshots() {
        VELMORAN_SCREENSHOT_TEST();
        test::TempProject app(400);
        sim::GatewaySimulator gw(twoMeters());
        Window win(app, gw, 1);
        QTest::qWait(50);
        test::screenshot(&win.w, "scan_decode_options_400");
        TFInsertKeyWireless d(*app.ctx);
        d.show();
        d.E_Key->setText(kKeyText);
        QTest::qWait(20);
        test::screenshot(&d, "scan_decode_insert_key");
    }

    void stepWarnsWhenTheNetworkExists() {
        test::TempProject app;
        StepForms forms;
        registerScanForms(forms);
        forms.createAll(*app.ctx, nullptr);
        // An existing network file makes the ScanDecode step ask first.
        files::writeFileAtomic(app.ctx->projectFolder / "M_Bus.xml", "<M-Bus_Network/>");
        app.prompts.answers = {Prompts::Answer::No};
        QVERIFY(forms.run(shell::StepAction::ScanDecode));
        QCOMPARE(app.prompts.texts().back(), app.ctx->text(77));
        // With Yes the window opens modally, and the handler rejects it.
        app.prompts.answers = {Prompts::Answer::Yes};
        test::onNextModal([](QDialog *d) {
            QCOMPARE(d->objectName(), QString("TFScanDecode"));
            d->reject();
        });
        QVERIFY(forms.run(shell::StepAction::ScanDecode));
        auto *w = forms.find<TFScanDecode>();
        QVERIFY(w);
        // The step points the window at the project's M_Bus.xml and, for this project's type, sets
        // Form_Type 0, so the wireless method is hidden.
        QCOMPARE(w->FileName_MBus, app.ctx->projectFolder / "M_Bus.xml");
        QCOMPARE(w->Form_Type, 0);
        QVERIFY(!w->CB_ScanMethod->isVisible());
    }
};

QTEST_MAIN(MbusScanTest)
#include "mbus_scan_test.moc"
