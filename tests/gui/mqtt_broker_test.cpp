/*
 * Drives the MQTT broker users dialog through real widget events and checks what it shows, asks
 * and writes. A temporary project supplies the context and the path of the broker file. The Dialog
 * helper opens the window and finds its users table, rights table and entry boxes by object name,
 * and each test clicks and types before it checks the tables, the recorded prompts and the file.
 * The file is checked by loading it into a fresh BrokerUsers. Prompts go to the project's recorder
 * and are answered from its queued answers, so a test that expects a question sets the answer
 * before the click. Grid cell helpers count rows from 1 and model indexes count from 0, hence the
 * row - 1 conversions.
 */
#include "core/common/files.hpp"
#include "core/mqtt/broker_tables.hpp"
#include "gui/mqtt/TFMQTT_Broker.h"
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <fstream>

using namespace velmoran;
using namespace velmoran::gui;
using namespace velmoran::mqtt;
namespace fs = std::filesystem;

namespace {

// Temporary project whose file() is the broker configuration that the dialog loads on showing and
// writes on OK.
struct Project : test::TempProject {
    using TempProject::TempProject;
    fs::path file() const { return ctx->files.mqttBroker; }
};

struct Dialog {
    // Shows the dialog and waits until it is the active window, because the tests rely on clicks
    // and focus changes. A failed wait records the failure and returns from the constructor early,
    // leaving the widget pointers below null.
    explicit Dialog(Project &p)
        : d(*p.ctx) {
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        users = d.findChild<EditorGrid *>("ACG_Users");
        topics = d.findChild<EditorGrid *>("ACG_UserTopics");
        name = d.findChild<QLineEdit *>("EUserName");
        password = d.findChild<QLineEdit *>("EPassword");
    }
    // Sends a real left click, so the button's clicked handling and the focus change it causes run
    // as they would for a user.
    void click(const char *button) { QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton); }
    // Fills the entry bar and presses Add. The tests expect a successful add to clear both boxes
    // and a refused add to leave a prompt.
    void addUser(const QString &n, const QString &p) {
        name->setText(n);
        password->setText(p);
        click("Btn_Add");
    }
    // Clicks a users-table row as the user would.
    void pickUser(int row) {
        // Turns the 1-based data row into a model row, so pickUser(3) clicks model row 2, at the
        // centre of its mnemonic cell.
        QRect r = users->visualRect(users->model()->index(row - 1, kUserMnemonic));
        QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Types text into a rights cell through its cell editor.
    void typeRight(int row, int column, const QString &text) {
        // Focus and selection come first so that edit() opens the cell's delegate editor. The
        // editor then holds the focus, which is how it is found. The typed text stays in the
        // editor until the focus leaves the table.
        topics->setFocus();
        topics->selectCell(row, column);
        topics->edit(topics->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
    // Picks an access type from the cell's drop-down list.
    void pickAccess(int row, const QString &access) {
        topics->setFocus();
        topics->selectCell(row, kTopicAccess);
        topics->edit(topics->currentIndex());
        // The access column uses a combo box that is not editable, so only listed access types can
        // be picked. findText gives -1 for an unknown name, which clears the selection.
        auto *box = qobject_cast<QComboBox *>(QApplication::focusWidget());
        QVERIFY(box);
        QVERIFY(!box->isEditable());
        box->setCurrentIndex(box->findText(access));
    }
    // The label names the user whose rights the rights table shows.
    QString label() const { return d.findChild<QLabel *>("L_UserTopics")->text(); }

    // The widget pointers below point into this dialog's own children, so they stay valid only as
    // long as it lives.
    TFMQTT_Broker d;
    EditorGrid *users = nullptr;
    EditorGrid *topics = nullptr;
    QLineEdit *name = nullptr;
    QLineEdit *password = nullptr;
};

// Loads the saved file into a fresh object, so checks see what OK wrote rather than the dialog's
// memory.
BrokerUsers readBack(const fs::path &file) {
    BrokerUsers u;
    u.Load_Configuration(file);
    return u;
}

} // namespace

class MqttBrokerTest : public QObject {
    Q_OBJECT

private slots:
    // A project with no broker file starts with the anonymous user alone and a 512-row rights
    // table. OK accepts, writes that one user and asks nothing.
    void newProjectShowsTheAnonymousUserAndOkWritesIt() {
        Project p;
        Dialog w(p);
        // The tester watches the users model for inconsistent signals or indexes for as long as it
        // lives.
        QAbstractItemModelTester t1(w.users->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w.users->model()->rowCount(), 1);
        QCOMPARE(w.users->model()->index(0, kUserMnemonic).data().toString(), QString("Anonymous Access"));
        QCOMPARE(w.label(), QString("User Name : Anonymous"));
        QCOMPARE(w.topics->model()->rowCount(), 512);
        QCOMPARE(w.d.windowTitle(), QString("MQTT Broker"));
        w.click("Btn_OK");
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        BrokerUsers back = readBack(p.file());
        QCOMPARE(back.count(), 1);
        QVERIFY(p.prompts.records.empty());
    }

    // Added names are trimmed, so "  alice " is stored as "alice". A second add of the same name
    // is refused, and a blank password counts as empty. After each refusal the focus goes to the
    // box at fault.
    void addModifyDeleteUsers() {
        Project p;
        Dialog w(p);
        w.addUser("  alice ", "pw-a");
        QCOMPARE(w.name->text(), QString());
        QCOMPARE(w.password->text(), QString());
        w.addUser("bob", "pw-b");
        w.addUser("alice", "other");
        QCOMPARE(p.prompts.lastText(), std::string("Error!! User Name already present"));
        QCOMPARE(w.d.focusWidget(), static_cast<QWidget *>(w.name)); // the box at fault
        w.addUser("Alice", " ");
        QCOMPARE(p.prompts.lastText(), std::string("Error!! User Name and Password cannot be empty"));
        QCOMPARE(w.d.focusWidget(), static_cast<QWidget *>(w.password));
        // Only the two accepted adds created rows: the anonymous row plus two users.
        QCOMPARE(w.users->model()->rowCount(), 3);
        QCOMPARE(w.users->grid().cell(2, kUserName), std::string("alice"));
        // The password is masked in the table and the edit box until revealed.
        QCOMPARE(w.users->model()->index(1, kUserPassword).data().toString(), QString(4, QChar(0x25CF)));
        QCOMPARE(w.password->echoMode(), QLineEdit::Password);
        // The single checkbox reveals the passwords in the table and in the edit box alike.
        w.d.findChild<QCheckBox *>("CB_ShowPasswords")->setChecked(true);
        QCOMPARE(w.users->model()->index(1, kUserPassword).data().toString(), QString("pw-a"));
        QCOMPARE(w.password->echoMode(), QLineEdit::Normal);

        // Clicking a row fills the entry bar; Modify renames that user.
        w.pickUser(3);
        QCOMPARE(w.name->text(), QString("bob"));
        QCOMPARE(w.password->text(), QString("pw-b"));
        QCOMPARE(w.label(), QString("User Name : bob"));
        w.name->setText("robert");
        w.click("Btn_Modify");
        QCOMPARE(w.users->grid().cell(3, kUserName), std::string("robert"));
        // Row 1 is the anonymous user. Picking it leaves the name box empty, so Modify has nothing
        // to act on and Delete is refused.
        w.pickUser(1);
        QCOMPARE(w.name->text(), QString());
        w.click("Btn_Modify");
        QCOMPARE(p.prompts.lastText(), std::string("Error!! Select a User/Password before Modify"));
        w.click("Btn_Delete");
        QCOMPARE(p.prompts.lastText(), std::string("Error!! Anonymous User cannot be Delete"));

        // Deleting alice (row 2) asks nothing; the rights shown follow the user now in row 2.
        auto asked = p.prompts.records.size();
        // Deleting data row 2 moves the renamed user up into row 2, and the rights label follows
        // the user who is now selected.
        w.pickUser(2);
        w.click("Btn_Delete");
        QCOMPARE(p.prompts.records.size(), asked);
        QCOMPARE(w.users->model()->rowCount(), 2);
        QCOMPARE(w.label(), QString("User Name : robert"));
        w.click("Btn_OK");
        // user() is indexed from 0, so index 1 is the first user after the anonymous one.
        BrokerUsers back = readBack(p.file());
        QCOMPARE(back.count(), 2);
        QCOMPARE(back.user(1).fUserName, std::string("robert"));
        QCOMPARE(back.user(1).fPassword, std::string("pw-b"));
    }

    // Typed rights stay in the cell editor until the focus leaves the table. OK checks that each
    // row holding a topic has an access type and names the user and the row if one does not. After
    // the fix, the blank row 2 is left out and the later right moves up.
    void typedRightsAreCommittedWhenTheTableIsLeft() {
        Project p;
        Dialog w(p);
        w.addUser("alice", "pw");
        w.pickUser(2);
        w.typeRight(1, kTopicTopic, "plant/+/temp");
        w.typeRight(3, kTopicTopic, "plant/$ID$/cmd");
        w.typeRight(3, kTopicMnemonic, "commands");
        w.pickAccess(3, "ReadWrite");
        // Row 1 has no access type yet: OK refuses and the dialog stays open.
        w.click("Btn_OK");
        QCOMPARE(p.prompts.lastText(), std::string("User : alice - Row Number : 1 - Select an Access Type"));
        QVERIFY(w.d.isVisible());
        // The absent file shows that the refused OK wrote nothing.
        QVERIFY(!fs::exists(p.file()));
        w.pickAccess(1, "Read");
        w.click("Btn_OK"); // moves the focus: the rights are taken from the table first
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        BrokerUsers back = readBack(p.file());
        QCOMPARE(back.count(), 2);
        const auto &rights = back.user(1).TopicList;
        QCOMPARE(rights.size(), size_t(2)); // the empty row 2 closed up
        // Fields compare in the order enabled flag, topic, access type, mnemonic. The rights typed
        // here come out enabled without a click on that column.
        QCOMPARE(rights[0], (TTopic{true, "plant/+/temp", "Read", ""}));
        QCOMPARE(rights[1], (TTopic{true, "plant/$ID$/cmd", "ReadWrite", "commands"}));
    }

    // Rights typed for one user are stored when another user is picked, and the rights table is
    // reloaded for each user.
    void switchingUsersKeepsEachUsersRights() {
        Project p;
        Dialog w(p);
        w.addUser("alice", "pw");
        w.typeRight(1, kTopicTopic, "anon/topic"); // row 1 (anonymous) is selected at start
        w.pickUser(2);
        QCOMPARE(w.topics->grid().cell(1, kTopicTopic), std::string(""));
        w.typeRight(1, kTopicTopic, "alice/topic");
        w.pickUser(1);
        QCOMPARE(w.topics->grid().cell(1, kTopicTopic), std::string("anon/topic"));
        // The dialog's user data holds exactly the one right typed for the anonymous user.
        QCOMPARE(w.d.users().user(1).TopicList.size(), size_t(1));
    }

    // Copy sets Do_Copy. Paste onto a used row asks first and overwrites on Yes. Insert pushes
    // rows down and starts the new row enabled. Delete Row refuses a row past the user's rights
    // and asks before removing one.
    void rowButtonsOnTheRightsTable() {
        Project p;
        Dialog w(p);
        w.typeRight(1, kTopicTopic, "first");
        w.typeRight(2, kTopicTopic, "second");
        // Copy row 1, paste over row 2 (in use: asks; answer Yes).
        w.topics->selectCell(1, kTopicTopic);
        w.click("Btn_Copy_Row");
        QVERIFY(w.d.Do_Copy);
        w.topics->selectCell(2, kTopicTopic);
        // Queued answers are used in order as the dialog asks, so this Yes answers the overwrite
        // question raised by the next click.
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click("Btn_Paste_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Row Already used. Do you want to overwrite the values?"));
        QCOMPARE(w.topics->grid().cell(2, kTopicTopic), std::string("first"));
        // Insert Row above row 1 gives an enabled blank row.
        w.topics->selectCell(1, kTopicTopic);
        w.click("Btn_Insert_Row");
        QCOMPARE(w.topics->grid().cell(1, kTopicEnable), std::string("Y"));
        QCOMPARE(w.topics->grid().cell(2, kTopicTopic), std::string("first"));
        // Delete Row beyond the user's rights is refused; on a right it asks first.
        w.topics->selectCell(9, kTopicTopic);
        w.click("Btn_Delete_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Select a Valid Topic"));
        w.topics->selectCell(1, kTopicTopic);
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click("Btn_Delete_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Do you want to delete the selected topic?"));
        // The user's stored rights and the rights table agree after the delete.
        QCOMPARE(w.d.users().user(0).TopicList.size(), size_t(1));
        QCOMPARE(w.topics->grid().cell(1, kTopicTopic), std::string("first"));
        QCOMPARE(w.topics->grid().cell(2, kTopicTopic), std::string(""));
    }

    // Cancel rejects the dialog and writes no file. Its unsaved changes are dropped, because the
    // next showing reloads the file: with no file there, that means the anonymous user and empty
    // rights.
    void cancelWritesNothing() {
        Project p;
        Dialog w(p);
        w.addUser("alice", "pw");
        w.typeRight(1, kTopicTopic, "t");
        w.click("Btn_Cancel");
        QCOMPARE(w.d.result(), int(QDialog::Rejected));
        QVERIFY(!fs::exists(p.file()));
        // The next showing starts from the file again.
        w.d.show();
        QCOMPARE(w.users->model()->rowCount(), 1);
        QCOMPARE(w.topics->grid().cell(1, kTopicTopic), std::string(""));
    }

    // Runs once without a Yes answer and once with one, on a file the loader rejects. The prompt
    // names the file's path. Without Yes the dialog closes rejected. With Yes it starts from
    // defaults, and OK writes a new file while the rejected content is kept under the same name
    // plus ".damaged".
    void damagedFileIsNamedAndKeptBeside() {
        for (bool startFromDefaults : {false, true}) {
            Project p;
            std::ofstream(p.file()) << "<MQTT_Users_Topics><MQTT_Users/></MQTT_Users_Topics>";
            if (startFromDefaults)
                p.prompts.answers = {Prompts::Answer::Yes};
            TFMQTT_Broker d(*p.ctx);
            d.show();
            // QTRY_COMPARE keeps processing events until the prompt has been raised, because the
            // prompt comes after show() returns.
            QTRY_COMPARE(p.prompts.records.size(), size_t(1));
            QVERIFY(p.prompts.lastText().find(files::toUtf8(p.file())) != std::string::npos);
            if (!startFromDefaults) {
                QTRY_VERIFY(!d.isVisible());
                QCOMPARE(d.result(), int(QDialog::Rejected));
                continue;
            }
            QTest::mouseClick(d.findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(readBack(p.file()).count(), 1);
            QCOMPARE(files::readFile(p.file().string() + ".damaged"),
                     std::string("<MQTT_Users_Topics><MQTT_Users/></MQTT_Users_Topics>"));
        }
    }

    // Builds a broker file directly, with rights for the anonymous user, two added users and four
    // rights of different access types on the last one. It then picks that user and checks fixed
    // column widths and the background of the first added user's row before the screenshot.
    void screenshotWithUsersAndRights() {
        Project p;
        BrokerUsers u;
        u.topicsOf(0) = {{true, "public/#", "Read", "Anyone may read"}};
        u.AddUser("operator", "op-secret");
        u.AddUser("scada", "sc4da!");
        u.setMnemonic(2, "Control room");
        u.topicsOf(2) = {{true, "plant/+/temp", "Read", "Temperatures"},
                         {true, "plant/$DEVICE$/cmd", "Write", "Commands"},
                         {false, "plant/#", "ReadWrite", "Everything (off)"},
                         {true, "$SYS/#", "Deny", ""}};
        u.Save_Configuration(p.file(), 23);
        Dialog w(p);
        w.pickUser(3);
        QCOMPARE(w.topics->grid().cell(2, kTopicAccess), std::string("Write"));
        QCOMPARE(w.users->columnWidth(kUserMnemonic), 470);
        QCOMPARE(w.topics->columnWidth(kTopicMnemonic), 610);
        QCOMPARE(w.users->model()->index(1, kUserName).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(224, 250, 254));
        test::screenshot(&w.d, "mqtt_broker");
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test. The moc include
// is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MqttBrokerTest)
#include "mqtt_broker_test.moc"
