/*
 * Drives the FTP client editor and its add/modify server dialog through Qt Test, on a temporary
 * project with scripted prompts. The Dialog helper builds the editor with its template dialog,
 * shows it and finds the server and rule grids. serverDialog queues an action for the next modal
 * dialog and then presses the button that opens it, because the modal loop keeps the click from
 * returning until the dialog closes. Refusals are checked by the last prompt text and by the field
 * left with the focus. Accepted input is checked in the editor's data, in the file written on OK,
 * and again after the editor is shown anew.
 */
#include "core/ftp/ftp_tables.hpp"
#include "gui/ftp/TFFTP_Client_Add_Modify_Server.h"
#include "gui/ftp/TFFtp_Client.h"
#include "gui/mqtt/TFTopicTemplate.h"
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <fstream>

using namespace velmoran;
using namespace velmoran::gui;
using namespace velmoran::ftp;

namespace {

// Wraps the editor under test; templ is declared before d, so it is built first and d's
// constructor can take it.
struct Dialog {
    explicit Dialog(test::TempProject &p)
        : templ(*p.ctx)
        , d(*p.ctx, templ) {
        d.show();
        // On failure QVERIFY returns from the constructor at once, and both grid pointers stay
        // null.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        servers = d.findChild<EditorGrid *>("ACG_Servers");
        rules = d.findChild<EditorGrid *>("ACG_Rules");
    }
    void click(const char *button) { QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton); }
    void edit(int row, int column, const QString &text) {
        // Rows are counted from 1, as in the prompts' texts, so row 1 is model row 0; setData must
        // report success.
        QVERIFY(rules->model()->setData(rules->model()->index(row - 1, column), text, Qt::EditRole));
    }
    QString shown(EditorGrid *table, int row, int column) const {
        // Returns the model's display text, so a password column reads as mask characters rather
        // than the stored value.
        return table->model()->index(row - 1, column).data().toString();
    }
    /// Runs inside on the server dialog, then presses its OK (closing it with
    /// Cancel if the check kept it open) and reports whether it was accepted;
    /// refusedAt names the field a refusal put the focus on.
    bool serverDialog(const char *button,
                      const std::function<void(TFFTP_Client_Add_Modify_Server *)> &inside) {
        bool accepted = false;
        // Queued before the click, since the click opens the dialog modally and returns only once
        // it is closed.
        test::onNextModal([&](QDialog *dlg) {
            auto *s = qobject_cast<TFFTP_Client_Add_Modify_Server *>(dlg);
            QVERIFY(s);
            inside(s);
            s->Btn_OK->click(); // no mouse: the button takes no focus of its own
            // A dialog whose check passed hides itself on OK; one still visible was refused.
            accepted = !s->isVisible();
            // Read before reject, while the refused field still holds the focus.
            refusedAt = s->focusWidget() ? s->focusWidget()->objectName() : QString();
            if (!accepted)
                s->reject();
        });
        click(button);
        return accepted;
    }

    QString refusedAt;
    TFTopicTemplate templ;
    TFFtp_Client d;
    EditorGrid *servers = nullptr;
    EditorGrid *rules = nullptr;
};

} // namespace

class FtpClientTest : public QObject {
    Q_OBJECT

private slots:
    void serverDialogRules() {
        test::TempProject p(400);
        Dialog w(p);
        QAbstractItemModelTester t1(w.servers->model()), t2(w.rules->model());
        // SFTP without a user is refused; switching the type puts the type's port in.
        QVERIFY(!w.serverDialog("Btn_Add", [](TFFTP_Client_Add_Modify_Server *s) {
            QCOMPARE(s->windowTitle(), QString("FTP Client Add Server"));
            QCOMPARE(s->CB_Server_Type->currentText(), QString("SFTP"));
            QCOMPARE(s->E_Port->text(), QString("22"));
            QCOMPARE(s->E_Password->echoMode(), QLineEdit::Password);
            s->E_Hostname->setText("files.example.com");
            s->E_Port->setText("2222");
            s->E_Password->setText("TopSecret");
            s->CB_Enable_TLS->setChecked(true);
            test::screenshot(s, "ftp_server_dialog");
        }));
        QCOMPARE(p.prompts.lastText(), std::string("Error! Username is mandatory with SFTP"));
        QCOMPARE(w.refusedAt, QString("E_Username"));
        // With TLS on, a missing server certificate puts the focus on its box.
        QVERIFY(!w.serverDialog("Btn_Add", [](TFFTP_Client_Add_Modify_Server *s) {
            s->E_Hostname->setText("files.example.com");
            s->E_Username->setText("plant");
            s->CB_Enable_TLS->setChecked(true);
        }));
        QCOMPARE(w.refusedAt, QString("RE_TLS_Server_Cert"));

        // The "..." picker copies a file into the project's Certificates folder and shows its name;
        // a name already there is replaced only on Yes (text 4042).
        const std::filesystem::path outside = p.path() / "ca.pem";
        // A certificate outside the project, handed to the file picker through the scripted
        // prompts.
        std::ofstream(outside) << "new";
        const std::filesystem::path inside = p.ctx->projectFolder / "Certificates" / "ca.pem";
        QVERIFY(!w.serverDialog("Btn_Add", [&](TFFTP_Client_Add_Modify_Server *s) {
            s->CB_Enable_TLS->setChecked(true);
            p.prompts.paths = {outside.string()};
            QTest::mouseClick(s->findChild<QPushButton *>("Btn_Server_Cert"), Qt::LeftButton);
            QCOMPARE(s->RE_TLS_Server_Cert->text(), QString("ca.pem"));
            QVERIFY(std::filesystem::exists(inside));
            // Cleared so the second pick shows whether the answer No leaves the box empty.
            s->RE_TLS_Server_Cert->clear();
            p.prompts.paths = {outside.string()};
            p.prompts.answers = {Prompts::Answer::No};
            QTest::mouseClick(s->findChild<QPushButton *>("Btn_Server_Cert"), Qt::LeftButton);
            QCOMPARE(p.prompts.lastText(),
                     std::string(
                         "This file is already present in Certificates folder. Do you want to overwrite?"));
            QCOMPARE(s->RE_TLS_Server_Cert->text(), QString());
        }));
        // With the certificate box cleared, the check stops at the hostname, which this dialog
        // never set.
        QCOMPARE(p.prompts.lastText(), std::string("Error! Hostname is not correct"));
        QCOMPARE(w.refusedAt, QString("E_Hostname"));
        QVERIFY(w.serverDialog("Btn_Add", [](TFFTP_Client_Add_Modify_Server *s) {
            s->E_Hostname->setText("files.example.com");
            s->E_Port->setText("2222");
            // setCurrentIndex does not emit activated, which Qt raises only for a user's choice,
            // so it is emitted by hand; the typed 2222 gives way to the FTP type's 21.
            s->CB_Server_Type->setCurrentIndex(1);
            emit s->CB_Server_Type->activated(1);
            QCOMPARE(s->E_Port->text(), QString("21"));
            s->E_Password->setText("TopSecret");
        }));
        // A disabled server is taken without checks.
        QVERIFY(w.serverDialog("Btn_Add", [](TFFTP_Client_Add_Modify_Server *s) {
            // With Enable off, even a hostname with spaces is accepted.
            s->CB_Enable->setChecked(false);
            s->E_Hostname->setText("not a host");
        }));
        // Only the two accepted dialogs added rows, the FTP server first and the disabled one
        // second; the three refusals added none.
        QCOMPARE(w.d.servers().Servers_List.size(), std::size_t(2));
        QCOMPARE(w.d.servers().Servers_List[0].FFTPType, std::string("FTP / FTPS"));
        // Nine mask characters, one for each character of TopSecret.
        QCOMPARE(w.shown(w.servers, 1, kSrvPassword), QString(9, QChar(0x25CF)));

        // Modify keeps the row and shows the stored values; an edited port survives.
        w.servers->selectCell(1, kSrvEnable);
        QVERIFY(w.serverDialog("Btn_Modify", [](TFFTP_Client_Add_Modify_Server *s) {
            QCOMPARE(s->windowTitle(), QString("FTP Client Modify Server"));
            QCOMPARE(s->E_Port->text(), QString("21"));
            s->E_Port->setText("2121");
        }));
        QCOMPARE(w.d.servers().Servers_List[0].FPort, std::string("2121"));
        // The selection stays on the modified server, index 0.
        QCOMPARE(w.d.selectedOwner(), 0);
    }

    void ruleWithTemplateSavedAndReopened() {
        test::TempProject p(400);
        Dialog w(p);
        // The dialog's SFTP default with port 22 is kept; a user makes it pass.
        QVERIFY(w.serverDialog("Btn_Add", [](TFFTP_Client_Add_Modify_Server *s) {
            s->E_Hostname->setText("127.0.0.1");
            s->E_Username->setText("gw");
            s->E_Password->setText("TopSecret");
        }));
        QCOMPARE(w.shown(w.rules, 1, kRuleTemplateType), QString("raw"));
        w.edit(1, kRulePath, "/upload");
        // OK checks every rule: a path without a filename keeps the editor open.
        w.click("Btn_OK");
        QVERIFY(w.d.isVisible());
        QCOMPARE(p.prompts.lastText(),
                 std::string("Error in Server Row 1 and in Rule Row 1! Filename cannot be empty"));
        w.edit(1, kRuleFilename, "values.json");
        // The template dialog opened by a double click on the template cell writes its text back
        // into that cell.
        test::onNextModal([](QDialog *dlg) {
            auto *t = qobject_cast<TFTopicTemplate *>(dlg);
            QVERIFY(t);
            t->RE_TopicTemplate->setPlainText("$VALUE$");
            t->accept();
        });
        QModelIndex cell = w.rules->model()->index(0, kRuleTemplate);
        // Scrolled into view first, so that the cell's rectangle lies inside the viewport where
        // the click lands.
        w.rules->scrollTo(cell);
        test::doubleClick(w.rules->viewport(), w.rules->visualRect(cell).center());
        QCOMPARE(w.shown(w.rules, 1, kRuleTemplate), QString("$VALUE$"));
        // Back to the first column, so the picture starts at the grid's left edge.
        w.rules->scrollTo(w.rules->model()->index(0, 0));
        test::screenshot(&w.d, "ftp_client");
        w.click("Btn_OK");
        QVERIFY(w.d.result() == QDialog::Accepted);

        // A fresh document read from the saved file shows what OK wrote, not the editor's own
        // copy.
        FtpClient back;
        back.Load_Configuration(p.ctx->files.ftpClient);
        QCOMPARE(back.Servers_List.size(), std::size_t(1));
        // The server is saved with its full fixed count of rules, not only the one that was
        // filled.
        QCOMPARE(back.Servers_List[0].Rules_List.size(), std::size_t(kRulesPerServer));
        QCOMPARE(back.Servers_List[0].Rules_List[0].FTemplate, std::string("$VALUE$"));
        // Rules never edited are stored equal to a default-constructed rule.
        QCOMPARE(back.Servers_List[0].Rules_List[1], TRule{});
        // The password is saved as typed, although the grid shows it masked.
        QCOMPARE(back.Servers_List[0].FPassword, std::string("TopSecret"));

        // FormShow reloads the editor from the saved file and must report success.
        QVERIFY(w.d.FormShow());
        QCOMPARE(w.d.servers().Servers_List, back.Servers_List);
        QCOMPARE(w.shown(w.rules, 1, kRuleFilename), QString("values.json"));
    }
};

QTEST_MAIN(FtpClientTest)
#include "ftp_client_test.moc"
