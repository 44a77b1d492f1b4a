/*
 * Tests the HTTP / REST client editor with its add-client dialog, header-parameter dialog and
 * template dialog, through Qt Test on a temporary project of product type 222 with scripted
 * prompts. Each modal dialog is driven by an action queued with onNextModal before the click or
 * double click that opens it, because that click returns only once the dialog closes. Refusals are
 * checked by the last prompt text and by where the focus or the current cell lands. Accepted edits
 * are checked in the editor's data, in the file saved on OK and read back by readBack, and after
 * FormShow loads the editor again.
 */
#include "core/http/client_tables.hpp"
#include "gui/http/TFHTTPREST_Client.h"
#include "gui/http/TFHTTPREST_Client_Add_Modify.h"
#include "gui/http/TFHTTPREST_Client_Header_Params.h"
#include "gui/mqtt/TFTopicTemplate.h"
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
using namespace velmoran::http;
namespace fs = std::filesystem;

namespace {

// One mask character; the client grid shows one of these for each character of a password.
const QString kMasked = QString(QChar(0x25CF));

// Wraps the editor under test; templ is declared before d, so it is built first and d's
// constructor can take it.
struct Dialog {
    explicit Dialog(test::TempProject &p)
        : templ(*p.ctx)
        , d(*p.ctx, templ) {
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        clients = d.findChild<EditorGrid *>("ACG_Client");
        rules = d.findChild<EditorGrid *>("ACG_Rules");
    }
    void click(const char *button) { QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton); }
    // Static, so it also edits grids that belong to other dialogs, such as the headers dialog's;
    // rows are counted from 1.
    static void edit(EditorGrid *table, int row, int column, const QString &text) {
        QVERIFY(table->model()->setData(table->model()->index(row - 1, column), text, Qt::EditRole));
    }
    // Scrolls first, so the cell's rectangle lies inside the viewport where the synthesized double
    // click lands.
    void doubleClick(int row, int column) {
        QModelIndex i = rules->model()->index(row - 1, column);
        rules->scrollTo(i);
        test::doubleClick(rules->viewport(), rules->visualRect(i).center());
    }
    // Returns the display text, which for a password column holds mask characters.
    QString shown(EditorGrid *table, int row, int column) const {
        return table->model()->index(row - 1, column).data().toString();
    }
    /// Adds a client through the dialog; inside is run on the dialog before OK.
    void addClient(const std::function<void(TFHTTPREST_Client_Add_Modify *)> &inside) {
        // Queued before the click, since the click on Btn_Add returns only once this modal dialog
        // is closed.
        test::onNextModal([inside](QDialog *dlg) {
            auto *a = qobject_cast<TFHTTPREST_Client_Add_Modify *>(dlg);
            QVERIFY(a);
            inside(a);
            QTest::mouseClick(a->Btn_OK, Qt::LeftButton);
            // A refused dialog stays open after OK; rejecting it lets the click return. The
            // outcome is then read from the prompts or from the client list.
            if (a->isVisible())
                a->reject();
        });
        click("Btn_Add");
    }

    TFTopicTemplate templ;
    TFHTTPREST_Client d;
    EditorGrid *clients = nullptr;
    EditorGrid *rules = nullptr;
};

// Loads the saved file into a fresh document, so the test sees what was written rather than the
// editor's copy.
HttpRestClient readBack(const test::TempProject &p) {
    HttpRestClient doc;
    doc.Load_HTTP_REST_Client_Configuration(p.ctx->files.httpRestClient);
    return doc;
}

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    void newProjectShowsOneBlankClientRow() {
        test::TempProject p(222);
        Dialog w(p);
        QAbstractItemModelTester t1(w.clients->model()), t2(w.rules->model());
        // A new project shows one numbered row with Enable and TLS at N, although no client exists
        // yet.
        QCOMPARE(w.clients->model()->rowCount(), 1);
        QCOMPARE(w.shown(w.clients, 1, kCliN), QString("1"));
        QCOMPARE(w.clients->grid().cell(1, kCliEnable), std::string("N"));
        QCOMPARE(w.clients->grid().cell(1, kCliTLS), std::string("N"));
        QVERIFY2(w.rules->isColumnHidden(kRuleOnCMD), "type 222 has no OnCMD");
        w.click("Btn_OK");
        QVERIFY(w.d.result() == QDialog::Accepted);
        // That blank row is not saved: the file holds no client.
        QVERIFY(readBack(p).Clients_List.empty());
    }

    void addClientWithARuleHeadersAndTemplateThenReopen() {
        test::TempProject p(222);
        fs::create_directories(p.ctx->projectFolder / "Certificates");
        Dialog w(p);
        w.addClient([](TFHTTPREST_Client_Add_Modify *a) {
            QCOMPARE(a->windowTitle(), QString("HTTP / REST Client Add Client"));
            QVERIFY(a->CB_Enable->isChecked());
            // The server certificate box stays hidden until TLS is turned on.
            QVERIFY(!a->RE_TLS_Server_Cert->isVisibleTo(a));
            a->E_Client_URL->setText("api.example.com");
            a->CB_Enable_TLS->setChecked(true);
            a->RE_TLS_Server_Cert->setText("ca.pem");
            a->E_TLS_Client_Key_Pass->setText("TopSecret");
            QVERIFY(a->RE_TLS_Server_Cert->isVisibleTo(a));
            QCOMPARE(a->E_TLS_Client_Key_Pass->echoMode(), QLineEdit::Password);
            test::screenshot(a, "http_client_add");
        });
        // TLS on with a key password but no client certificate is refused (2930); fix it and retry.
        QCOMPARE(p.prompts.lastText(),
                 std::string("Error! Client Key Password can be assigned only if Client Key is present"));
        // The refused dialog added no client.
        QVERIFY(w.d.clients().Clients_List.empty());
        w.addClient([](TFHTTPREST_Client_Add_Modify *a) {
            a->E_Client_URL->setText("api.example.com");
            a->CB_Enable_TLS->setChecked(true);
            a->RE_TLS_Server_Cert->setText("ca.pem");
            a->RE_TLS_Client_Cert->setText("c.pem");
            a->RE_TLS_Client_Key->setText("c.key");
            a->E_TLS_Client_Key_Pass->setText("TopSecret");
        });
        QCOMPARE(w.d.clients().Clients_List.size(), std::size_t(1));
        // The added client is the one selected, index 0.
        QCOMPARE(w.d.selectedOwner(), 0);
        // The key password is masked in the table until revealed.
        QCOMPARE(w.shown(w.clients, 1, kCliClientKeyPass), kMasked.repeated(9));
        w.d.findChild<QCheckBox *>("CB_ShowPasswords")->setChecked(true);
        QCOMPARE(w.shown(w.clients, 1, kCliClientKeyPass), QString("TopSecret"));
        w.d.findChild<QCheckBox *>("CB_ShowPasswords")->setChecked(false);

        // Rule 1 of the new client is filled cell by cell through the model.
        Dialog::edit(w.rules, 1, kRuleReadWrite, "Write");
        Dialog::edit(w.rules, 1, kRuleMethod, "POST");
        Dialog::edit(w.rules, 1, kRulePath, "/api/values");
        Dialog::edit(w.rules, 1, kRuleTimeout, "10");
        test::onNextModal([](QDialog *dlg) {
            auto *t = qobject_cast<TFTopicTemplate *>(dlg);
            QVERIFY(t);
            QCOMPARE(t->windowTitle(), QString("Set Template"));
            t->RE_TopicTemplate->setPlainText("{\"v\":$VALUE$}");
            test::screenshot(t, "http_client_template");
            t->accept();
        });
        // The template dialog's text becomes rule 1's template.
        w.doubleClick(1, kRuleTemplate);
        test::onNextModal([](QDialog *dlg) {
            auto *h = qobject_cast<TFHTTPREST_Client_Header_Params *>(dlg);
            QVERIFY(h);
            QCOMPARE(h->windowTitle(), QString("HTTP / REST Client Rule Headers"));
            Dialog::edit(h->ACG_HeaderParams, 1, kHpKey, "Accept");
            // Row 1 gets a key but an empty value, the case the headers dialog refuses.
            Dialog::edit(h->ACG_HeaderParams, 1, kHpValue, "");
            // The current cell is first put elsewhere, on row 3, so the check after OK shows that
            // the refusal moved it to the faulty cell.
            h->ACG_HeaderParams->selectCell(3, kHpMnemonic);
            h->Btn_OK_Click();
            QVERIFY2(h->isVisible(), "an enabled header needs a value");
            QCOMPARE(h->ACG_HeaderParams->currentIndex().row(), 0); // the cell at fault is the current one
            QCOMPARE(h->ACG_HeaderParams->currentIndex().column(), int(kHpValue));
            Dialog::edit(h->ACG_HeaderParams, 1, kHpValue, "text/plain");
            Dialog::edit(h->ACG_HeaderParams, 3, kHpKey, "Dropped");
            // Row 3 is filled as well, yet the rule shows and saves only the Accept header.
            Dialog::edit(h->ACG_HeaderParams, 3, kHpValue, "x");
            QTest::qWait(50); // let the table lay itself out for the picture
            test::screenshot(h, "http_client_headers");
            h->Btn_OK_Click();
        });
        w.doubleClick(1, kRuleHeaders);
        // The refusal's prompt is still the last one, since the second OK raised none.
        QCOMPARE(p.prompts.lastText(), std::string("Error in Row 1! The Value cannot be Empty"));
        QCOMPARE(w.shown(w.rules, 1, kRuleHeaders), QString("{[En=1, Key=Accept, Value=text/plain]}"));
        test::screenshot(&w.d, "http_client");

        w.click("Btn_OK");
        QVERIFY(w.d.result() == QDialog::Accepted);
        HttpRestClient back = readBack(p);
        QCOMPARE(back.Clients_List.size(), std::size_t(1));
        // Only the first rule was edited.
        const TRule &r = back.Clients_List[0].Rules_List[0];
        QCOMPARE(r.FPath, std::string("/api/values"));
        QCOMPARE(r.FTemplate, std::string("{\"v\":$VALUE$}"));
        QCOMPARE(r.Headers_List.size(), std::size_t(1));
        QCOMPARE(back.Clients_List[0].FClientKeyPass, std::string("TopSecret"));
        // Each client is saved with its full fixed count of rules.
        QCOMPARE(back.Clients_List[0].Rules_List.size(), std::size_t(kRulesPerClient));

        // Reopened: the same data.
        QVERIFY(w.d.FormShow());
        QCOMPARE(w.d.clients().Clients_List, back.Clients_List);
        QCOMPARE(w.shown(w.rules, 1, kRulePath), QString("/api/values"));
        QCOMPARE(w.shown(w.clients, 1, kCliURL), QString("api.example.com"));
        QVERIFY(!w.d.findChild<QCheckBox *>("CB_ShowPasswords")->isChecked());
    }

    void okChecksTheRulesAndRowButtonsMoveWholeRules() {
        test::TempProject p(222);
        // The file is written before the editor opens, so OK meets a bad rule at once: client 2's
        // rule 1 runs on its timer with Time 0, outside 1 to 10000000.
        HttpRestClient doc;
        doc.Clients_List.resize(2);
        doc.Clients_List[1].FEnable = true;
        doc.Clients_List[1].FURL = "10.0.0.1";
        TRule &r = doc.Clients_List[1].Rules_List[0];
        r.FReadOpt = "Read";
        r.FMethod = "GET";
        r.FPath = "/p";
        r.FTimeOut = "5";
        r.FTemplate = "$VALUE$";
        r.FOnTimer = true;
        r.FTime = "0";
        r.Parameters_List = {{true, "a", "1", ""}};
        // Client 1 gets only a URL.
        doc.Clients_List[0].FURL = "10.0.0.2";
        doc.Save_HTTP_REST_Client_Configuration(p.ctx->files.httpRestClient, 222);
        Dialog w(p);
        w.click("Btn_OK");
        QVERIFY(w.d.isVisible());
        QCOMPARE(
            p.prompts.lastText(),
            std::string(
                "Error in Clietn Row 2 and in Rule Row 1! Time must between 1 and 10000000 milliseconds"));
        // The cell at fault gets the focus: client 2's rule 1, its Time.
        QCOMPARE(w.clients->currentDataRow(), 2);
        QCOMPARE(w.rules->currentDataRow(), 1);
        QCOMPARE(w.rules->currentDataColumn(), int(kRuleTime));
        QVERIFY(w.rules->hasFocus());

        // Insert Row on row 1 of client 2 moves the rule, its parameters with it.
        w.clients->selectCell(2, kCliEnable);
        // Insert Row on rule 1 pushes that rule to row 2 along with its parameters and leaves a
        // blank rule 1.
        w.rules->selectCell(1, kRulePath);
        w.click("Btn_Insert_Row");
        QCOMPARE(w.shown(w.rules, 2, kRulePath), QString("/p"));
        QCOMPARE(w.shown(w.rules, 2, kRuleParameters), QString("{[En=1, Key=a, Value=1]}"));
        QCOMPARE(w.shown(w.rules, 1, kRuleParameters), QString());
        // Copy row 2, paste into row 3: no question asked.
        w.rules->selectCell(2, kRulePath);
        w.click("Btn_Copy_Row");
        w.rules->selectCell(3, kRulePath);
        // Comparing the prompt count before and after the paste shows that it asked nothing.
        std::size_t asked = p.prompts.records.size();
        w.click("Btn_Paste_Row");
        QCOMPARE(p.prompts.records.size(), asked);
        // The pasted rule equals the copied one in the editor's data, not only in the grid.
        QCOMPARE(w.d.clients().Clients_List[1].Rules_List[2], w.d.clients().Clients_List[1].Rules_List[1]);
        // Delete Row removes it and the list keeps its 512 rules.
        w.click("Btn_Delete_Row");
        QCOMPARE(w.d.clients().Clients_List[1].Rules_List.size(), std::size_t(kRulesPerClient));
        // Row 3, where the copy was pasted, reads empty again.
        QCOMPARE(w.shown(w.rules, 3, kRulePath), QString());

        // The Enable box of a client row takes effect at once: a disabled client is not checked.
        QVERIFY(w.clients->model()->setData(w.clients->model()->index(1, kCliEnable), Qt::Unchecked,
                                            Qt::CheckStateRole));
        QVERIFY(!w.d.clients().Clients_List[1].FEnable);
        // With client 2 disabled, its faulty rule no longer stops OK.
        w.click("Btn_OK");
        QVERIFY(w.d.result() == QDialog::Accepted);

        // Deleting asks first; the 101st client is refused.
        QVERIFY(w.d.FormShow());
        w.clients->selectCell(1, kCliEnable);
        // The scripted Yes answers the question asked before the deletion.
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click("Btn_Delete");
        QCOMPARE(p.prompts.lastText(), std::string("Do you really want to delete the Selected Client?"));
        // One of the two saved clients is left.
        QCOMPARE(w.d.clients().Clients_List.size(), std::size_t(1));
        // A file already holding kMaxClients clients is saved and loaded, so the next Add goes
        // past the limit.
        HttpRestClient full;
        full.Clients_List.resize(kMaxClients);
        for (auto &c : full.Clients_List)
            c.FURL = "10.0.0.3";
        full.Save_HTTP_REST_Client_Configuration(p.ctx->files.httpRestClient, 222);
        QVERIFY(w.d.FormShow());
        w.click("Btn_Add");
        QCOMPARE(p.prompts.lastText(), std::string("Error! Maximum Number of Clinets Reached (100)"));
    }
};

QTEST_MAIN(HttpClientTest)
#include "http_client_test.moc"
