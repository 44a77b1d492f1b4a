#include "core/common/files.hpp"
#include "core/mqtt/bridges_tables.hpp"
#include "gui/mqtt/TFMQTT_Bridges.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <fstream>

using namespace velmoran;
using namespace velmoran::gui;
using namespace velmoran::mqtt;
namespace fs = std::filesystem;

namespace {

struct Project : test::TempProject {
    using TempProject::TempProject;
    fs::path file() const { return ctx->files.mqttBridges; }
    // The first test expects the dialog to have created this folder by the time it shows.
    fs::path certificates() const { return ctx->projectFolder / "Certificates"; }
};

struct Dialog {
    // Shows the dialog and waits until it is the active window, so the later mouse double clicks
    // reach a live viewport; if the wait fails, QVERIFY returns from the constructor and both grid
    // pointers stay null.
    explicit Dialog(Project &p)
        : d(*p.ctx) {
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        bridges = d.findChild<EditorGrid *>("ACG_Bridges");
        topics = d.findChild<EditorGrid *>("ACG_BridgeTopics");
    }
    void click(const char *button) { QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton); }
    /// A cell changed as the user's editor would change it.
    static void edit(EditorGrid *table, int row, int column, const QString &text) {
        // Rows are counted from 1 as the grid shows them, so row 1 is model row 0; the test fails
        // if the model refuses the text.
        QVERIFY(table->model()->setData(table->model()->index(row - 1, column), text, Qt::EditRole));
    }
    // Check-box cells take Qt::Checked or Qt::Unchecked through CheckStateRole rather than text.
    static void check(EditorGrid *table, int row, int column, bool on) {
        QVERIFY(table->model()->setData(table->model()->index(row - 1, column),
                                        on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    // Fills only bridge 1's address, port, version, keep-alive and remote client ID; it sets no
    // user, password or TLS, so other tests add those when they want them checked.
    void fillGoodBridge() {
        edit(bridges, 1, kBridgeAddress, "broker.example");
        edit(bridges, 1, kBridgePort, "8883");
        edit(bridges, 1, kBridgeVersion, "MQTTV311");
        edit(bridges, 1, kBridgeKeepAlive, "60");
        edit(bridges, 1, kBridgeRemoteIDClient, "gateway-1");
    }
    // A cell counts as editable when its model flags include Qt::ItemIsEditable.
    bool editable(int row, int column) const {
        return bridges->model()->flags(bridges->model()->index(row - 1, column)) & Qt::ItemIsEditable;
    }
    // Unlike edit, this double-clicks the centre of the cell's rectangle on the viewport, so the
    // view's own mouse handling decides what happens.
    void doubleClick(int row, int column) {
        test::doubleClick(bridges->viewport(),
                          bridges->visualRect(bridges->model()->index(row - 1, column)).center());
    }

    TFMQTT_Bridges d;
    EditorGrid *bridges = nullptr;
    EditorGrid *topics = nullptr;
};

// Loads the saved file into a new BridgeList on each call, so it reflects only what OK last wrote.
BridgeList readBack(const Project &p) {
    BridgeList list;
    list.Load_Configuration(p.file());
    return list;
}

} // namespace

class MqttBridgesTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh project shows one bridge row and 512 topic rows, and OK with nothing typed is
    // accepted without a prompt.
    void newProjectWritesAnEmptyBridgeList() {
        Project p;
        Dialog w(p);
        // Both testers watch their models for as long as the test runs and report any
        // inconsistency as a test failure.
        QAbstractItemModelTester t1(w.bridges->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(w.topics->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w.d.windowTitle(), QString("Set MQTT Bridges"));
        QCOMPARE(w.bridges->model()->rowCount(), 1);
        QCOMPARE(w.topics->model()->rowCount(), 512);
        QCOMPARE(w.bridges->model()->headerData(kBridgeInsecure, Qt::Horizontal).toString(),
                 QString("Insecure"));
        QCOMPARE(w.bridges->model()->headerData(kBridgeRemoteIDClient, Qt::Horizontal).toString(),
                 QString("Remote ID Client"));
        QCOMPARE(w.topics->model()->headerData(kBTopicDirection, Qt::Horizontal).toString(),
                 QString("Direction"));
        // At least the layout's width, wider where the caption needs it.
        QVERIFY(w.bridges->columnWidth(kBridgeCleanSession) >= 90);
        QCOMPARE(w.topics->columnWidth(kBTopicMnemonic), 430);
        // Background colours are checked on the first bridge row for a sample of columns: address
        // and remote client ID share one colour, while password, private key and mnemonic each
        // have their own.
        const std::pair<int, QColor> colours[] = {{kBridgeAddress, QColor(224, 250, 254)},
                                                  {kBridgeRemoteIDClient, QColor(224, 250, 254)},
                                                  {kBridgePassword, QColor(168, 255, 168)},
                                                  {kBridgePrivateKey, QColor(255, 255, 168)},
                                                  {kBridgeMnemonic, QColor(255, 255, 255)}};
        for (auto [c, colour] : colours)
            QCOMPARE(w.bridges->model()->index(0, c).data(Qt::BackgroundRole).value<QColor>(), colour);
        QVERIFY(fs::is_directory(p.certificates()));
        w.click("Btn_OK");
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        QVERIFY(p.prompts.records.empty());
        // rfind with start position 0 can only match at the very start, so this checks that the
        // file begins with an empty bridge list.
        QCOMPARE(files::readFile(p.file()).rfind("<MQTT_Bridges_Topics>\n  <MQTT_Bridges />\n", 0),
                 size_t(0));
    }

    // OK is refused twice, each time naming the fault and selecting its cell, before an accepted
    // save is read back from the file.
    void checkOnOkAndTheWrittenBridge() {
        Project p;
        Dialog w(p);
        w.fillGoodBridge();
        w.edit(w.bridges, 1, kBridgePassword, "s3cret");
        // Masked until revealed.
        QCOMPARE(w.bridges->model()->index(0, kBridgePassword).data().toString(), QString(6, QChar(0x25CF)));
        w.d.findChild<QCheckBox *>("CB_ShowPasswords")->setChecked(true);
        QCOMPARE(w.bridges->model()->index(0, kBridgePassword).data().toString(), QString("s3cret"));
        w.click("Btn_OK");
        // A password without a user is refused: the dialog stays open and the User cell of row 1
        // becomes current.
        QCOMPARE(p.prompts.lastText(),
                 std::string("Error Bridge 1!! Password cannot be set if User is Empty"));
        QVERIFY(w.d.isVisible());
        QCOMPARE(w.bridges->currentIndex(), w.bridges->model()->index(0, kBridgeUser)); // the cell at fault
        w.edit(w.bridges, 1, kBridgeUser, "remote");
        w.edit(w.topics, 1, kBTopicLocal, "plant/#");
        w.edit(w.topics, 1, kBTopicRemote, "site/plant/");
        w.click("Btn_OK");
        // Topic 1 has local and remote topics but no direction, so the next refusal names bridge
        // 1, topic 1 and selects its Direction cell.
        QCOMPARE(p.prompts.lastText(), std::string("Error Bridge 1, Topic 1!! Direction cannot be Empty"));
        QCOMPARE(w.topics->currentIndex(), w.topics->model()->index(0, kBTopicDirection));
        w.edit(w.topics, 1, kBTopicDirection, "OUT");
        w.edit(w.topics, 1, kBTopicQoS, "QoS1");
        // Topic row 3 gets only a remote topic, and the saved list holds one topic, so a row
        // without a local topic is not written.
        w.edit(w.topics, 3, kBTopicRemote, "no local topic: dropped");
        w.click("Btn_OK");
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        BridgeList back = readBack(p);
        QCOMPARE(back.bridge(0).fAddress, std::string("broker.example"));
        QCOMPARE(back.bridge(0).fPassword, std::string("s3cret"));
        QCOMPARE(back.bridge(0).Topics_List.size(), size_t(1));
        // The saved topic is enabled, keeps the typed local topic, remote topic, direction and
        // QoS, and has an empty mnemonic.
        QCOMPARE(back.bridge(0).Topics_List[0],
                 (TBridgeTopic{true, "plant/#", "site/plant/", "OUT", "QoS1", ""}));
        // The next showing starts masked again.
        w.d.show();
        QVERIFY(!w.d.findChild<QCheckBox *>("CB_ShowPasswords")->isChecked());
        QCOMPARE(w.topics->grid().cell(1, kBTopicLocal), std::string("plant/#"));
    }

    // With TLS cleared the certificate cells are locked and a double click shows nothing; with TLS
    // ticked, the CA cert through private key columns become editable and a double click picks a
    // file through the queued path.
    void certificateCellsFollowTheTlsBoxAndPickFiles() {
        Project p;
        Dialog w(p);
        QVERIFY(!w.editable(1, kBridgeCACert));
        w.doubleClick(1, kBridgeCACert); // TLS cleared: nothing happens
        QVERIFY(p.prompts.records.empty());
        w.check(w.bridges, 1, kBridgeTLS, true);
        for (int c = kBridgeCACert; c <= kBridgePrivateKey; ++c)
            QVERIFY(w.editable(1, c));

        // A file from elsewhere is copied into the project.
        fs::path outside = p.path() / "elsewhere";
        fs::create_directories(outside / "other");
        std::ofstream(outside / "ca.pem") << "CA-1";
        std::ofstream(outside / "other" / "ca.pem") << "CA-2";
        p.prompts.paths = {files::toUtf8(outside / "ca.pem")};
        // The picked file is copied into Certificates and only its name goes in the cell; no text
        // editor opens on the cell.
        w.doubleClick(1, kBridgeCACert);
        QCOMPARE(w.bridges->grid().cell(1, kBridgeCACert), std::string("ca.pem"));
        QCOMPARE(files::readFile(p.certificates() / "ca.pem"), std::string("CA-1"));
        QVERIFY(!w.bridges->viewport()->findChild<QLineEdit *>()); // no cell editor opened

        // Another file of that name asks first; No keeps cell and copy.
        w.edit(w.bridges, 1, kBridgeCACert, "");
        p.prompts.paths = {files::toUtf8(outside / "other" / "ca.pem")};
        p.prompts.answers = {Prompts::Answer::No};
        w.doubleClick(1, kBridgeCACert);
        QCOMPARE(
            p.prompts.lastText(),
            std::string("This file is already present in Certificates folder. Do you want to overwrite?"));
        QCOMPARE(w.bridges->grid().cell(1, kBridgeCACert), std::string());
        QCOMPARE(files::readFile(p.certificates() / "ca.pem"), std::string("CA-1"));

        // The folder's own file is taken as it is, without a question.
        auto asked = p.prompts.records.size();
        p.prompts.paths = {files::toUtf8(p.certificates() / "ca.pem")};
        w.doubleClick(1, kBridgeClientCert);
        QCOMPARE(w.bridges->grid().cell(1, kBridgeClientCert), std::string("ca.pem"));
        QCOMPARE(p.prompts.records.size(), asked + 1); // the file dialog only

        // Clearing TLS locks the cells at once; their names are still written.
        w.check(w.bridges, 1, kBridgeTLS, false);
        QVERIFY(!w.editable(1, kBridgeClientCert));
        w.fillGoodBridge();
        w.click("Btn_OK");
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        QCOMPARE(readBack(p).bridge(0).fClientCert, std::string("ca.pem"));
        QVERIFY(!readBack(p).bridge(0).fEnTLS);
    }

    void topicRowButtons() {
        Project p;
        // Two bridges are saved before the dialog opens; the topic grid starts on bridge 0, whose
        // second topic is "two".
        BridgeList list;
        list.bridge(0).fAddress = "a";
        list.bridge(0).Topics_List = {{true, "one", "r1", "IN", "QoS0", ""},
                                      {true, "two", "r2", "OUT", "QoS2", ""}};
        TBridge second;
        second.fAddress = "b";
        second.Topics_List = {{false, "b-topic", "", "BOTH", "QoS1", ""}};
        list.Bridge_List().push_back(second);
        list.Save_Configuration(p.file(), 23);
        Dialog w(p);
        QCOMPARE(w.bridges->model()->rowCount(), 2);
        QCOMPARE(w.topics->grid().cell(2, kBTopicLocal), std::string("two"));

        // Row 5 is past bridge 0's two topics, so Delete only says "Select a Valid Topic".
        w.topics->selectCell(5, kBTopicLocal);
        w.click("Btn_Delete_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Select a Valid Topic"));
        w.topics->selectCell(1, kBTopicLocal);
        // Cancel keeps both topics; Yes then removes row 1 and "two" moves up.
        p.prompts.answers = {Prompts::Answer::Cancel};
        w.click("Btn_Delete_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Do you want to delete the selected topic?"));
        QCOMPARE(w.d.bridges().bridge(0).Topics_List.size(), size_t(2));
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click("Btn_Delete_Row");
        QCOMPARE(w.topics->grid().cell(1, kBTopicLocal), std::string("two"));

        // Copy and paste a topic row; Insert gives an enabled blank row.
        w.click("Btn_Copy_Row");
        w.topics->selectCell(2, kBTopicLocal);
        w.click("Btn_Paste_Row");
        QCOMPARE(w.topics->grid().rowData(2), w.topics->grid().rowData(1));
        w.topics->selectCell(1, kBTopicLocal);
        w.click("Btn_Insert_Row");
        QCOMPARE(w.topics->grid().cell(1, kBTopicEnable), std::string("Y"));
        QCOMPARE(w.topics->grid().cell(1, kBTopicLocal), std::string());

        // The second bridge's topics show when its row is picked.
        w.bridges->selectCell(2, kBridgeAddress);
        QCOMPARE(w.topics->grid().cell(1, kBTopicLocal), std::string("b-topic"));
        QCOMPARE(w.d.bridges().bridge(0).Topics_List.size(), size_t(2));
        // Neither bridge sets a port, so OK stops at bridge 1's port with the range and default
        // ports in the message.
        w.click("Btn_OK");
        QCOMPARE(
            p.prompts.lastText(),
            std::string(
                "Error Bridge 1!! Port must be between 0 and 65535, default port are 1883 and 8883 (TLS)"));
    }

    // Each step button opens its dialog as a modal; the hook records the dialog's object name and
    // rejects it so Btn_Click returns, and no prompt may appear.
    void mainWindowStepsOpenTheMqttEditors() {
        test::TempProject app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        // The project is opened after the dialogs are created.
        app.ctx->openProject("Plant"); // the window starts from its settings
        for (auto [step, name] : {std::pair{shell::StepButton::MqttSetTopic, "TFMQTT_Set_Topic"},
                                  std::pair{shell::StepButton::MqttSetBridges, "TFMQTT_Bridges"}}) {
            QString opened;
            test::onNextModal([&](QDialog *d) {
                opened = d->objectName();
                d->reject();
            });
            w.Btn_Click(step);
            QCOMPARE(opened, QString(name));
            // On failure, the last prompt text is printed to show what interrupted the step.
            QVERIFY2(app.prompts.records.empty(), app.prompts.lastText().c_str());
        }
    }

    // Saves a complete TLS bridge with three topics, the third disabled, so the captured dialog
    // shows every column filled.
    void screenshot() {
        VELMORAN_SCREENSHOT_TEST();
        Project p;
        BridgeList list;
        TBridge &b = list.bridge(0);
        b.fAddress = "broker.example.net";
        b.fPort = "8883";
        b.fVersion = "MQTTV311";
        b.fCleanSession = true;
        b.fKeepAlive = "60";
        b.fRemoteIDClient = "gateway-line1";
        b.fUser = "bridge";
        b.fPassword = "s3cret!";
        b.fEnTLS = true;
        b.fCACert = "ca.pem";
        b.fClientCert = "client.pem";
        b.fPrivateKey = "client.key";
        b.fMnemonic = "Cloud";
        b.Topics_List = {{true, "plant/#", "site1/plant/", "OUT", "QoS1", "Measurements up"},
                         {true, "cmd/#", "site1/cmd/", "IN", "QoS1", "Commands down"},
                         {false, "diag/#", "site1/diag/", "BOTH", "QoS0", "Diagnostics (off)"}};
        // The configuration is written before the Dialog is built, so the dialog shows it as it
        // opens.
        list.Save_Configuration(p.file(), 23);
        Dialog w(p);
        test::screenshot(&w.d, "mqtt_bridges");
    }
};

QTEST_MAIN(MqttBridgesTest)
#include "mqtt_bridges_test.moc"
