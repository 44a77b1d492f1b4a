// The main window's Set HTTP/REST and Set FTP Client steps open the editor
// that the product type's capability row names.
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui_test_support.h"

#include <QPushButton>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
using shell::StepButton;

class HttpFtpStepsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names a product type, the step button pressed and the object name of the dialog
    // that must open. Types 103 and 122 expect the server editor, 222 the client editor and 400
    // the FTP client editor.
    void stepsOpenTheirEditors_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("form");
        QTest::newRow("server 103") << 103 << int(StepButton::SetHttpRest) << "TFHTTPREST_Server";
        QTest::newRow("server 122") << 122 << int(StepButton::SetHttpRest) << "TFHTTPREST_Server";
        QTest::newRow("client 222") << 222 << int(StepButton::SetHttpRest) << "TFHTTPREST_Client";
        QTest::newRow("ftp 400") << 400 << int(StepButton::SetFtpClient) << "TFFtp_Client";
    }

    void stepsOpenTheirEditors() {
        QFETCH(int, type);
        QFETCH(int, button);
        QFETCH(QString, form);
        test::TempProject app(type);
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        QString opened;
        // The next modal dialog has its object name recorded and is rejected at once, so the step
        // returns and the name can be compared.
        test::onNextModal([&](QDialog *d) {
            opened = d->objectName();
            d->reject();
        });
        w.Btn_Click(StepButton(button));
        QCOMPARE(opened, form);
        // No prompt at all: the step went straight to its editor.
        QVERIFY(app.prompts.records.empty());
    }
};

QTEST_MAIN(HttpFtpStepsTest)
#include "http_ftp_steps_test.moc"
