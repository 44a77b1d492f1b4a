/*
 * Drives the HTTP/REST server editor of a temporary project through its grid's model, as typing
 * would, and checks what OK refuses, what it writes to the server file and what showing the dialog
 * again loads back. Dialog shows the editor, waits until it is active and offers edits by 1-based
 * row number. The test then runs one sequence in which each step starts from the file that the
 * step before it saved.
 */
#include "core/common/files.hpp"
#include "core/http/server.hpp"
#include "gui/http/TFHTTPREST_Server.h"
#include "gui/widgets/EditorGrid.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
using namespace velmoran::http;

namespace {

struct Dialog {
    explicit Dialog(test::TempProject &p)
        : d(*p.ctx) {
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        table = d.ACG_HTTP_REST;
    }
    void click(const char *button) { QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton); }
    void edit(int row, int column, const QString &text) {
        // Rows are 1-based, as in the editor's messages, while the model index is 0-based: row 2
        // is index 1.
        QVERIFY(table->model()->setData(table->model()->index(row - 1, column), text, Qt::EditRole));
    }
    void fill(int row, bool enable, const QString &endpoint, const QString &method) {
        // Enable is a check box, so it is set through the check-state role rather than as text.
        QVERIFY(table->model()->setData(table->model()->index(row - 1, kSrvEnable),
                                        enable ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
        edit(row, kSrvEndpoint, endpoint);
        edit(row, kSrvMethod, method);
    }
    TFHTTPREST_Server d;
    EditorGrid *table = nullptr;
};

} // namespace

class HttpServerTest : public QObject {
    Q_OBJECT

private slots:
    void endpointsAreCheckedSavedAndReopened() {
        test::TempProject p(103);
        Dialog w(p);
        QAbstractItemModelTester tester(w.table->model());
        QCOMPARE(w.table->grid().cell(1, kSrvEnable), std::string("Y"));

        // A first row without an endpoint: a row typed below it would be lost, so OK refuses it.
        w.fill(2, true, "/later", "GET");
        w.click("Btn_OK");
        QVERIFY(w.d.isVisible());
        QVERIFY2(p.prompts.lastText().find("rows after the first empty one are not kept") !=
                     std::string::npos,
                 p.prompts.lastText().c_str());
        // Row 1 is still empty, so clearing row 2's endpoint leaves no row to keep. The saved file
        // then holds only the root element and the version comment.
        w.fill(2, true, "", "GET");
        w.click("Btn_OK");
        QVERIFY(w.d.result() == QDialog::Accepted);
        QCOMPARE(files::readFile(p.ctx->files.httpRestServer),
                 std::string("<HTTP_REST_Server />\n<!--SW_VERSION = 1.001-->\n"));

        w.d.show(); // showing again reloads the file
        w.fill(1, true, "/values?x=1", "GET");
        w.click("Btn_OK");
        QVERIFY(w.d.isVisible());
        // An enabled endpoint with "?" is refused, and the message names row 1.
        QCOMPARE(p.prompts.lastText(), std::string("Error row 1!! Endpoints has invalid character"));
        w.fill(1, true, "/values_1%20", "GET");
        // A disabled row is not refused for the same character: it is saved and reloaded as typed,
        // with "N" for Enable.
        w.fill(2, false, "\\disabled?", "");
        w.fill(3, true, "/three", "POST");
        test::screenshot(&w.d, "http_server");
        w.click("Btn_OK");
        QVERIFY(w.d.result() == QDialog::Accepted);

        w.d.show(); // showing again reloads the file
        QCOMPARE(w.table->grid().rowData(2), (std::vector<std::string>{"N", "\\disabled?", "", "", ""}));
        QCOMPARE(w.table->grid().cell(3, kSrvEndpoint), std::string("/three"));

        // Delete Row asks with the row number; Insert Row ticks Enable.
        w.table->selectCell(1, kSrvEndpoint);
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click("Btn_Delete_Row");
        QCOMPARE(p.prompts.lastText(), std::string("Are you sure to delete the Row number 1?"));
        // Deleting row 1 moves the disabled row up into its place.
        QCOMPARE(w.table->grid().cell(1, kSrvEndpoint), std::string("\\disabled?"));
        w.click("Btn_Insert_Row");
        QCOMPARE(w.table->grid().rowData(1), (std::vector<std::string>{"Y", "", "", "", ""}));
    }
};

QTEST_MAIN(HttpServerTest)
#include "http_server_test.moc"
