/*
 * Drives the MQTT publish and subscribe topics dialog and its template editor through real widget
 * events. A temporary project provides the topics file, and writeTopics fills both tables, hidden
 * columns included, and saves them through TopicTables. The Dialog helper builds the template
 * editor first and hands it to the topics dialog, and readBack loads the saved file into a fresh
 * TopicTables for checking. The tests cover table layout, topic lists taken from broker rights,
 * row buttons that act on the current page, checks made on OK, template editing in modal dialogs
 * handled by onNextModal, and recovery from a damaged file.
 */
#include "core/common/files.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/template_keywords.hpp"
#include "core/mqtt/topics.hpp"
#include "gui/mqtt/TFMQTT_Set_Topic.h"
#include "gui/mqtt/TFTopicTemplate.h"
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <fstream>

using namespace velmoran;
using namespace velmoran::gui;
using namespace velmoran::mqtt;
namespace fs = std::filesystem;

namespace {

// Temporary project whose file() is the topics configuration that the dialog loads on showing and
// writes on OK.
struct Project : test::TempProject {
    using TempProject::TempProject;
    fs::path file() const { return ctx->files.mqttSetTopic; }
};

/// A file with publish and subscribe rows, hidden columns filled.
void writeTopics(const Project &p) {
    // Tables are sized for the project's product type. Row r takes pub[r - 1], and the flags
    // differ per row: row 1 is retained, row 2 sends on command, and row 3 sends on a timer with
    // time 1000. Each row has its own hidden address value, so later tests can see hidden cells
    // travel with their row.
    TopicTables t(p.ctx->productType);
    const char *pub[][5] = {{"plant/temp", "Float", "4", "0", "{\"t\":$VALUE$}"},
                            {"plant/pressure", "Int", "2", "4", "$VALUE$"},
                            {"plant/state", "String", "16", "6", "$VALUE$"}};
    for (int r = 1; r <= 3; ++r) {
        t.ACG_Pub.setCell(r, kPubTopic, pub[r - 1][0]);
        t.ACG_Pub.setCell(r, kPubDataType, pub[r - 1][1]);
        t.ACG_Pub.setCell(r, kPubDimension, pub[r - 1][2]);
        t.ACG_Pub.setCell(r, kPubPosition, pub[r - 1][3]);
        t.ACG_Pub.setCell(r, kPubTemplate, pub[r - 1][4]);
        t.ACG_Pub.setCell(r, kPubQoS, "1");
        t.ACG_Pub.setChecked(r, kPubRetained, r == 1);
        t.ACG_Pub.setChecked(r, kPubOnChange, true);
        t.ACG_Pub.setChecked(r, kPubOnCMD, r == 2);
        t.ACG_Pub.setChecked(r, kPubOnTimer, r == 3);
        t.ACG_Pub.setCell(r, kPubTime, r == 3 ? "1000" : "");
        t.ACG_Pub.setCell(r, kPubIPAddress, "127.0.0." + std::to_string(r)); // hidden
        t.ACG_Pub.setCell(r, kPubMnemonic, "Line " + std::to_string(r));
    }
    t.ACG_Sub.setCell(1, kSubTopic, "plant/setpoint");
    t.ACG_Sub.setCell(1, kSubQoS, "0");
    t.ACG_Sub.setCell(1, kSubDataType, "Int");
    t.ACG_Sub.setCell(1, kSubDimension, "2");
    t.ACG_Sub.setCell(1, kSubPosition, "0");
    t.ACG_Sub.setCell(1, kSubTemplateType, "json");
    t.ACG_Sub.setCell(1, kSubTemplate, "{\"sp\":$VALUE$}");
    t.ACG_Sub.setCell(1, kSubPort, "5020"); // hidden
    t.ACG_Sub.setCell(1, kSubMnemonic, "Set point");
    // A free function writes both tables together for the given product type.
    Save_Configuration(p.file(), t, p.ctx->productType);
}

struct Dialog {
    // templ is declared before d, so it is constructed first; d is given a reference to it.
    explicit Dialog(Project &p)
        : templ(*p.ctx)
        , d(*p.ctx, templ) {
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        pub = d.findChild<EditorGrid *>("ACG_Pub");
        sub = d.findChild<EditorGrid *>("ACG_Sub");
        pages = d.findChild<QTabWidget *>("PC_Topics");
    }
    void click(const char *button) { QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton); }
    // Double-clicks the centre of a cell given by its 1-based data row.
    void doubleClick(EditorGrid *table, int row, int column) {
        QRect r = table->visualRect(table->model()->index(row - 1, column));
        test::doubleClick(table->viewport(), r.center());
    }
    TFTopicTemplate templ;
    TFMQTT_Set_Topic d;
    EditorGrid *pub = nullptr;
    EditorGrid *sub = nullptr;
    QTabWidget *pages = nullptr;
};

TopicTables readBack(const Project &p) {
    TopicTables t(p.ctx->productType);
    Load_Configuration(p.file(), t);
    return t;
}

} // namespace

class MqttTopicsTest : public QObject {
    Q_OBJECT

private slots:
    // A new project opens on the publish page with two tables of 1024 rows, 19 publish columns and
    // 17 subscribe columns, and the listed columns hidden. OK writes both sections empty and asks
    // nothing.
    void newProjectShowsTwoBlankPagesAndOkWritesThem() {
        Project p;
        Dialog w(p);
        QAbstractItemModelTester t1(w.pub->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(w.sub->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w.d.windowTitle(), QString("Set MQTT Topics"));
        QCOMPARE(w.pages->currentIndex(), 0);
        QCOMPARE(w.pages->tabText(0), QString("MQTT Publish (Sent to MQTT Clients)"));
        QCOMPARE(w.pages->tabText(1), QString("MQTT Subscribe (Received from MQTT Clients)"));
        QCOMPARE(w.pub->model()->rowCount(), 1024);
        QCOMPARE(w.sub->model()->rowCount(), 1024);
        QCOMPARE(w.pub->model()->columnCount(), 19);
        QCOMPARE(w.sub->model()->columnCount(), 17);
        for (int c : {kPubIPAddress, kPubHex, kPubInputTemplate, kPubChannel, kPubSwap, kPubSwapWord})
            QVERIFY(w.pub->isColumnHidden(c));
        for (int c :
             {kSubRetained, kSubIPAddress, kSubPort, kSubEthType, kSubInputTemplate, kSubHex, kSubSwap})
            QVERIFY(w.sub->isColumnHidden(c));
        QVERIFY(!w.pub->isColumnHidden(kPubTime));
        QCOMPARE(w.pub->model()->headerData(kPubPosition, Qt::Horizontal).toString(), QString("Position"));
        QCOMPARE(w.pub->model()->headerData(kPubPosition, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("Insert the Index of Internal Data Array"));
        QCOMPARE(w.d.Byte_IN, 1440);
        QCOMPARE(w.d.Working_Mode, 1);
        w.click("Btn_OK");
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        QVERIFY(p.prompts.records.empty());
        // rfind from position 0 matches only at the start, so this checks that the file begins
        // with the expected text.
        QCOMPARE(
            files::readFile(p.file()).rfind("<MQTT_Set_Topic>\n  <MQTT_Publish />\n  <MQTT_Subscribe />", 0),
            size_t(0));
    }

    // The expected lists show which rights reach the drop-downs. The Read and ReadWrite rights of
    // enabled users fill the publish list, and Write and ReadWrite fill the subscribe list.
    // "off/rw" is missing because its user is disabled, and the Deny right is in neither list.
    void topicDropDownsComeFromTheBrokerRights() {
        Project p;
        BrokerUsers users;
        users.topicsOf(0) = {{true, "public/read", "Read", ""}, {true, "public/rw", "ReadWrite", ""}};
        users.AddUser("off", "pw");
        users.setEnable(1, false);
        users.topicsOf(1) = {{true, "off/rw", "ReadWrite", ""}};
        users.AddUser("writer", "pw");
        users.topicsOf(2) = {{true, "cmd/in", "Write", ""}, {true, "cmd/deny", "Deny", ""}};
        users.Save_Configuration(p.ctx->files.mqttBroker, 23);
        Dialog w(p);
        QCOMPARE(w.pub->grid().column(kPubTopic).items,
                 (std::vector<std::string>{"public/read", "public/rw"}));
        QCOMPARE(w.sub->grid().column(kSubTopic).items, (std::vector<std::string>{"public/rw", "cmd/in"}));
        QCOMPARE(w.d.TopicsListSub, w.sub->grid().column(kSubTopic).items);
    }

    void rowButtonsActOnTheActivePage() {
        Project p;
        writeTopics(p);
        Dialog w(p);
        QCOMPARE(w.pub->grid().cell(2, kPubIPAddress), std::string("127.0.0.2"));

        // Insert on the subscribe page moves subscribe rows only.
        w.pages->setCurrentIndex(1);
        w.sub->selectCell(1, kSubTopic);
        w.click("Btn_Insert_Row");
        QCOMPARE(w.sub->grid().cell(1, kSubTopic), std::string());
        // The hidden port of the old row 1 moved down with its row into row 2.
        QCOMPARE(w.sub->grid().cell(2, kSubPort), std::string("5020"));
        QCOMPARE(w.pub->grid().cell(1, kPubTopic), std::string("plant/temp"));

        // A row copied on the publish page cannot be pasted on the subscribe page.
        w.pages->setCurrentIndex(0);
        w.pub->selectCell(2, kPubTopic);
        w.click("Btn_Copy_Row");
        // Each page has its own copy flag, so a row copied on publish leaves the subscribe flag
        // clear and a paste there is refused.
        QVERIFY(w.d.Do_Copy_Pub);
        QVERIFY(!w.d.Do_Copy_Sub);
        w.pages->setCurrentIndex(1);
        w.sub->selectCell(5, kSubTopic);
        w.click("Btn_Paste_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Error!!! Copy a valid row before Paste it"));
        QCOMPARE(w.sub->grid().cell(5, kSubTopic), std::string());

        // On the publish page it pastes, hidden cells included.
        w.pages->setCurrentIndex(0);
        w.pub->selectCell(5, kPubTopic);
        w.click("Btn_Paste_Row");
        // The pasted row matches its source in every column, hidden ones included.
        QCOMPARE(w.pub->grid().rowData(5), w.pub->grid().rowData(2));
        QCOMPARE(w.pub->grid().cell(5, kPubIPAddress), std::string("127.0.0.2"));

        // Delete asks with the row number; No keeps the row.
        w.pub->selectCell(1, kPubTopic);
        p.prompts.answers = {Prompts::Answer::No};
        w.click("Btn_Delete_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Are you sure to delete the Row number 1"));
        QCOMPARE(w.pub->grid().cell(1, kPubTopic), std::string("plant/temp"));
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click("Btn_Delete_Row");
        QCOMPARE(w.pub->grid().cell(1, kPubTopic), std::string("plant/pressure"));
        QCOMPARE(w.pub->grid().cell(1, kPubIPAddress), std::string("127.0.0.2"));
        // Deleting row 1 moves each later row up and renumbers the N column, so the former row 2
        // now reads "1".
        QCOMPARE(w.pub->grid().cell(1, kPubN), std::string("1"));

        // Rows after the blank row 3 would be lost: OK refuses them and shows the row.
        w.click("Btn_OK");
        QVERIFY(w.d.isVisible());
        QCOMPARE(p.prompts.lastText(),
                 std::string("Not saved: row 4: rows after the first empty one are not kept; "
                             "fill the table from row 3"));
        QCOMPARE(w.pub->currentDataRow(), 4);
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click("Btn_Delete_Row");
        // The subscribe page's inserted blank row 1 is next.
        w.click("Btn_OK");
        // The subscribe page now fails the same way: its inserted blank row 1 comes before the set
        // point row 2, so OK switches to that page and selects row 2.
        QCOMPARE(w.pages->currentIndex(), 1);
        QCOMPARE(w.sub->currentDataRow(), 2);
        p.prompts.answers = {Prompts::Answer::Yes};
        w.sub->selectCell(1, kSubTopic);
        w.click("Btn_Delete_Row");
        w.click("Btn_OK");
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        TopicTables back = readBack(p);
        QCOMPARE(back.ACG_Pub.cell(2, kPubTopic), std::string("plant/state"));
        QCOMPARE(back.ACG_Pub.cell(3, kPubTopic), std::string());
        // The hidden port written by writeTopics survived both the moves and the save.
        QCOMPARE(back.ACG_Sub.cell(1, kSubPort), std::string("5020"));
    }

    // The template editor is modal, so onNextModal installs a handler that runs inside the editor
    // while the double click waits. The handler reads the caption, the keyword rows and the
    // starting text, then replaces the text and accepts. The accepted text is stored with each
    // line break as CR LF.
    void templateCellsOpenTheTemplateDialog() {
        Project p;
        writeTopics(p);
        Dialog w(p);
        w.pub->setFocus();
        w.pub->selectCell(1, kPubTemplate); // already selected: a first click would start editing
        QString caption;
        int rows = -1;
        test::onNextModal([&](QDialog *d) {
            caption = d->windowTitle();
            rows = d->findChild<QTableWidget *>("ACG_Keywords")->rowCount();
            auto *editor = d->findChild<QPlainTextEdit *>("RE_TopicTemplate");
            QCOMPARE(editor->toPlainText(), QString("{\"t\":$VALUE$}"));
            editor->setPlainText("{\n \"t\": $VALUE$\n}");
            test::screenshot(d, "topic_template_23");
            d->accept();
        });
        // The double click returns only once the handler has closed the template dialog.
        w.doubleClick(w.pub, 1, kPubTemplate);
        QCOMPARE(caption, QString("Set Template"));
        QCOMPARE(rows, 1); // no keywords for this product type: one empty row
        QCOMPARE(w.templ.TopicTemplate, kEditingTemplate);
        QCOMPARE(w.templ.Pub_Sub, kPublish);
        QCOMPARE(w.templ.Working_Mode, 1);
        QCOMPARE(w.pub->grid().cell(1, kPubTemplate), std::string("{\r\n \"t\": $VALUE$\r\n}"));
        // The edit a first click schedules must not open behind the dialog.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        // Past the double-click interval, any edit scheduled by the first click would have opened
        // by now; no combo box editor is in the viewport.
        QVERIFY(!w.pub->viewport()->findChild<QComboBox *>());
        QCOMPARE(w.pub->grid().cell(1, kPubTemplate), std::string("{\r\n \"t\": $VALUE$\r\n}"));

        // Cancel leaves the subscribe template as it was.
        w.pages->setCurrentIndex(1);
        test::onNextModal([&](QDialog *d) {
            d->findChild<QPlainTextEdit *>("RE_TopicTemplate")->setPlainText("changed");
            d->reject();
        });
        // Rejecting leaves the subscribe template unchanged; Pub_Sub still records that a
        // subscribe cell was edited.
        w.doubleClick(w.sub, 1, kSubTemplate);
        QCOMPARE(w.templ.Pub_Sub, kSubscribe);
        QCOMPARE(w.sub->grid().cell(1, kSubTemplate), std::string("{\"sp\":$VALUE$}"));
        // Other cells open their own editors.
        QVERIFY(!w.d.ACG_MQTT_DblClickCell(w.sub, 1, kSubMnemonic));

        // OK saves the publish template with the CR LF line breaks from the editor.
        w.click("Btn_OK");
        QCOMPARE(readBack(p).ACG_Pub.cell(1, kPubTemplate), std::string("{\r\n \"t\": $VALUE$\r\n}"));
    }

    // For product types 1 and 11, a double click on the subscribe template is not taken by the
    // dialog, so the cell's ordinary editor is left to handle it.
    void subscribeTemplatesOfTypes1And11HaveNoDialog() {
        for (int type : {1, 11}) {
            Project p(type);
            Dialog w(p);
            QVERIFY(!w.d.ACG_MQTT_DblClickCell(w.sub, 1, kSubTemplate));
        }
    }

    // The template dialog is used without a topics dialog. editText shows it modally with the
    // given starting text and returns the text on accept or an empty result on reject. The
    // description column cannot be selected. Double-clicking the keyword in table row 6 adds it
    // after "value=", which shows the cursor starts at the end.
    void templateKeywordsOfAModbusGateway() {
        test::TempApp app(4);
        TFTopicTemplate d(*app.ctx);
        d.TopicTemplate = kEditingTemplate;
        d.Working_Mode = 0;
        d.Pub_Sub = kPublish;
        test::onNextModal([&](QDialog *dlg) {
            auto *table = dlg->findChild<QTableWidget *>("ACG_Keywords");
            QCOMPARE(table->rowCount(), 10);
            QCOMPARE(table->item(2, 0)->text(), QString("$ADDRESS$"));
            QCOMPARE(table->item(2, 1)->text(), QString("Modbus Status/Registers Address"));
            QVERIFY(!(table->item(2, 1)->flags() & Qt::ItemIsSelectable));
            // A double click on a keyword puts it where the cursor is.
            test::doubleClick(table->viewport(), table->visualItemRect(table->item(6, 0)).center());
            test::screenshot(dlg, "topic_template_4");
            dlg->accept();
        });
        auto text = d.editText("value=");
        QVERIFY(text);
        QCOMPARE(*text, std::string("value=$VALUE$"));
        // A topic, not a template: its own caption and keywords.
        d.TopicTemplate = kEditingTopic;
        test::onNextModal([&](QDialog *dlg) {
            QCOMPARE(dlg->windowTitle(), QString("Set Topic"));
            QCOMPARE(dlg->findChild<QTableWidget *>("ACG_Keywords")->item(0, 0)->text(), QString("$SOURCE$"));
            dlg->reject();
        });
        QVERIFY(!d.editText("x"));
    }

    // OK checks rows only up to the first empty topic. A dimension of 3 is refused with the
    // allowed values and the cursor is put on the faulty cell. A blank topic followed by other
    // filled cells is reported as a row error, not dropped. Once the extra rows are blanked OK
    // accepts, and the CR/LF checkbox is saved and read back on the next showing.
    void okChecksAndNamesTheRow() {
        Project p;
        writeTopics(p);
        Dialog w(p);
        w.pub->grid().setCell(2, kPubDimension, "3");
        w.pub->grid().setCell(3, kPubTopic, " "); // not checked: the list ends at row 2
        w.pub->grid().setCell(3, kPubDataType, "");
        w.click("Btn_OK");
        QCOMPARE(p.prompts.lastText(),
                 std::string("Error row 2!! [MQTT Publish] Dimension must be equal to 1 or 2 or 4 or 8"));
        QVERIFY(w.d.isVisible());
        // Model row 1 is data row 2, the row named in the message.
        QCOMPARE(w.pub->currentIndex(), w.pub->model()->index(1, kPubDimension)); // the cell at fault
        w.pub->grid().setCell(2, kPubDimension, "4");
        w.d.findChild<QCheckBox *>("CB_Allow_CR_LF")->setChecked(true);
        w.click("Btn_OK");
        // Row 3 still holds cells past the empty Topic: named, not dropped.
        QVERIFY(p.prompts.lastText().starts_with("Error row 3"));
        for (int r = 3; r <= w.pub->grid().rows(); ++r)
            w.pub->grid().blankRow(r);
        // topicRows gives the number of used subscribe rows; every row after them is blanked so
        // nothing past the list remains.
        for (int r = topicRows(w.sub->grid(), kSubTopic) + 1; r <= w.sub->grid().rows(); ++r)
            w.sub->grid().blankRow(r);
        w.click("Btn_OK");
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        TopicTables back = readBack(p);
        QVERIFY(back.allowCrLf);
        QCOMPARE(back.ACG_Pub.cell(3, kPubTopic), std::string());
        // The next showing reads the file again.
        w.d.show();
        QVERIFY(w.d.findChild<QCheckBox *>("CB_Allow_CR_LF")->isChecked());
        QCOMPARE(w.pub->grid().cell(2, kPubDimension), std::string("4"));
    }

    // This file lacks the subscribe section, and the prompt names it. Yes starts from defaults,
    // and OK writes a new file while keeping the rejected content beside it under the ".damaged"
    // suffix.
    void damagedFileIsNamedAndKeptBeside() {
        Project p;
        std::ofstream(p.file()) << "<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>";
        p.prompts.answers = {Prompts::Answer::Yes};
        TFTopicTemplate templ(*p.ctx);
        TFMQTT_Set_Topic d(*p.ctx, templ);
        d.show();
        QTRY_COMPARE(p.prompts.records.size(), size_t(1));
        QVERIFY(p.prompts.lastText().find("MQTT_Subscribe") != std::string::npos);
        QTest::mouseClick(d.findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(files::readFile(p.file().string() + ".damaged"),
                 std::string("<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>"));
    }

    // Screenshots of the filled publish and subscribe pages; a set on-timer flag reads "Y" in the
    // grid.
    void screenshotsOfBothPages() {
        Project p;
        writeTopics(p);
        Dialog w(p);
        QCOMPARE(w.pub->grid().cell(3, kPubOnTimer), std::string("Y"));
        test::screenshot(&w.d, "mqtt_topics_publish");
        w.pages->setCurrentIndex(1);
        test::screenshot(&w.d, "mqtt_topics_subscribe");
    }
};

QTEST_MAIN(MqttTopicsTest)
#include "mqtt_topics_test.moc"
