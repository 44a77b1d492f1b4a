/*
 * Exercises the change-user/password dialog end to end: each test builds a temporary app context,
 * opens the dialog, fills its fields by object name and clicks OK, then checks the prompts the
 * context recorded, the hosts the pinger was asked about and the requests a local TLS test server
 * received. A FixedPinger is injected through setPinger, so the reachability check never leaves
 * the process and the tests can see whether it ran. Certificate trust is driven by a pin file in
 * the app directory, and by Yes answers queued on the prompt recorder before a click. Without a
 * queued answer, a confirmation is answered No.
 */
#include "core/common/files.hpp"
#include "core/update/device_trust.hpp"
#include "gui/update/TFChangeUserPassword.h"
#include "gui_test_support.h"
#include "support/tls_test_server.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
using support::TlsTestServer;
using namespace std::chrono_literals;

namespace {

// Never touches the network: every echo gets the same answer.
class FixedPinger : public update::Pinger {
public:
    // The kind given here is returned by every echo this pinger answers.
    explicit FixedPinger(update::EchoResult::Kind kind)
        : m_kind(kind) {}
    // Hosts in call order, so a test can show the ping was skipped (empty) or aimed at exactly the
    // typed address.
    std::vector<std::string> hosts;
    // Records the host, then builds the result from the fixed kind. Only a Reply carries a nonzero
    // second value. For any other kind that value is zero, and the third member is false in every
    // case.
    update::EchoResult echo(const std::string &host, std::string_view, std::chrono::milliseconds,
                            std::uint16_t) override {
        hosts.push_back(host);
        return {m_kind, m_kind == update::EchoResult::Kind::Reply ? 24u : 0u, false, {}};
    }

private:
    update::EchoResult::Kind m_kind;
};

} // namespace

class ChangeUserPasswordTest : public QObject {
    Q_OBJECT

    static QLineEdit *field(QDialog &d, const char *name) { return d.findChild<QLineEdit *>(name); }
    // Returns the shared pointer so the test can still read hosts after the dialog also holds the
    // pinger.
    static std::shared_ptr<FixedPinger>
    answering(TFChangeUserPassword &d, update::EchoResult::Kind kind = update::EchoResult::Kind::Reply) {
        auto p = std::make_shared<FixedPinger>(kind);
        d.setPinger(p);
        return p;
    }
    // A filled-in dialog aimed at the test server.
    static void fill(TFChangeUserPassword &d, int port) {
        field(d, "E_New_User")->setText("operator");
        field(d, "E_New_Pwd")->setText("s3cret");
        field(d, "E_Ip_Address")->setText("127.0.0.1");
        // Points the dialog at the test server's port instead of its own default port.
        d.devicePort = port;
        // Gives the HTTPS exchange two short durations, so the failing-connection cases end
        // quickly.
        d.httpsTiming = {2000ms, 5000ms};
    }
    static void clickOk(QDialog &d) { d.findChild<QPushButton *>("Btn_OK")->click(); }

private slots:
    // With no login file in the temporary app, the dialog falls back to admin/tevlo and the
    // default address. The reveal button unmasks only the new password. The second click is not
    // checked, and the screenshot is taken after it, with the new fields filled.
    void showsTextsFactoryLoginAndMaskedPasswords() {
        test::TempApp app;
        TFChangeUserPassword d(*app.ctx);
        d.show();
        QCOMPARE(d.size(), QSize(497, 257));
        QCOMPARE(d.windowTitle(), QString("Change User Password"));
        QCOMPARE(d.findChild<QLabel *>("L_Notice1")->text(),
                 QString("Attention! The Software does not save the User and Password"));
        QCOMPARE(field(d, "E_Old_User")->text(), QString("admin"));
        QCOMPARE(field(d, "E_Old_Pwd")->text(), QString("tevlo"));
        QCOMPARE(d.findChild<QLabel *>("L_Notice2")->text(), QString("The Default Values are admin/tevlo"));
        QCOMPARE(field(d, "E_Ip_Address")->text(), QString("192.168.2.205"));
        QCOMPARE(field(d, "E_Old_Pwd")->echoMode(), QLineEdit::Password);
        QCOMPARE(field(d, "E_New_Pwd")->echoMode(), QLineEdit::Password);
        d.findChild<QToolButton *>("Btn_Reveal_New_Pwd")->click();
        QCOMPARE(field(d, "E_New_Pwd")->echoMode(), QLineEdit::Normal);
        QCOMPARE(field(d, "E_Old_Pwd")->echoMode(), QLineEdit::Password);
        d.findChild<QToolButton *>("Btn_Reveal_New_Pwd")->click();
        field(d, "E_New_User")->setText("operator");
        field(d, "E_New_Pwd")->setText("s3cret");
        test::screenshot(&d, "change_user_password");
    }

    // The login file is written before the dialog is constructed; both old-login fields and the
    // notice text come from it without show() being called.
    void factoryLoginComesFromTheSetting() {
        test::TempApp app;
        files::writeFileAtomic(app.path() / update::FactoryLogin::kFileName,
                               "<Device_Login><user>root</user><password>factory</password></Device_Login>");
        TFChangeUserPassword d(*app.ctx);
        QCOMPARE(field(d, "E_Old_User")->text(), QString("root"));
        QCOMPARE(field(d, "E_Old_Pwd")->text(), QString("factory"));
        QCOMPARE(d.findChild<QLabel *>("L_Notice2")->text(), QString("The Default Values are root/factory"));
    }

    // Each row breaks one rule. A whitespace-only user counts as blank. The first row also has an
    // empty password yet reports the user, so the user is checked first. A one-space password
    // counts as empty. An address with three parts is rejected.
    void inputErrorsStopBeforeThePing_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("atFault");
        QTest::newRow("blank user first") << "   "
                                          << ""
                                          << "127.0.0.1"
                                          << "Error!! New User cannot be empty"
                                          << "E_New_User";
        QTest::newRow("empty password") << "u"
                                        << " "
                                        << "127.0.0.1"
                                        << "Error!! New Password cannot be empty"
                                        << "E_New_Pwd";
        QTest::newRow("three fields") << "u"
                                      << "p"
                                      << "127.0.0"
                                      << "Error!! Ip Address must be Valid (Ex. 192.168.2.205)"
                                      << "E_Ip_Address";
    }
    // Each error must appear as the last prompt, leave the pinger unasked, keep the dialog open
    // and move focus to the faulty field.
    void inputErrorsStopBeforeThePing() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, address);
        QFETCH(QString, message);
        QFETCH(QString, atFault);
        test::TempApp app;
        TFChangeUserPassword d(*app.ctx);
        auto pinger = answering(d);
        d.show();
        field(d, "E_New_User")->setText(user);
        field(d, "E_New_Pwd")->setText(password);
        field(d, "E_Ip_Address")->setText(address);
        clickOk(d);
        QCOMPARE(QString::fromStdString(app.prompts.lastText()), message);
        QVERIFY(pinger->hosts.empty());
        QVERIFY(d.isVisible());
        // field() returns a QLineEdit pointer, so it is cast to compare against focusWidget().
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(field(d, atFault.toStdString().c_str())));
    }

    // Kinds and statuses are stored as int columns. TimedOut maps to kPingReplyWithoutData with a
    // warning icon. Failed maps to kPingNoReply with an icon other than Warning.
    void unansweredPingSendsNothingAndSaysWhy_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");
        QTest::newRow("silent device") << int(update::EchoResult::Kind::TimedOut)
                                       << int(update::kPingReplyWithoutData) << "Device Not Found!" << true;
        QTest::newRow("request not sent")
            << int(update::EchoResult::Kind::Failed) << int(update::kPingNoReply)
            << "Error!!! Check the Ip Address" << false;
    }
    // The ping runs exactly once, against the typed address. It stores its status in ping_res and
    // yields exactly one prompt. No HTTPS request reaches the server, and the dialog stays open.
    void unansweredPingSendsNothingAndSaysWhy() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        test::TempApp app;
        TlsTestServer server;
        TFChangeUserPassword d(*app.ctx);
        auto pinger = answering(d, update::EchoResult::Kind(kind));
        d.show();
        fill(d, server.port());
        clickOk(d);
        QCOMPARE(pinger->hosts, std::vector<std::string>{"127.0.0.1"});
        QCOMPARE(d.ping_res, status);
        QCOMPARE(app.prompts.texts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(app.prompts.records[0].icon == Prompts::Icon::Warning, warning);
        QVERIFY(server.requests().empty());
        QVERIFY(d.isVisible());
    }

    // The old password is cleared to show that an empty old password is still sent, as "" in the
    // JSON body. The first prompt is the unknown-certificate confirmation, which quotes the
    // server's fingerprint and is accepted by the queued Yes. Then comes the success message, and
    // the dialog closes as Accepted after exactly one request.
    void trustedDeviceChangesTheLoginAndTheFieldsStay() {
        test::TempApp app;
        TlsTestServer server;
        TFChangeUserPassword d(*app.ctx);
        answering(d);
        d.show();
        fill(d, server.port());
        field(d, "E_Old_Pwd")->setText("");
        app.prompts.answers = {Prompts::Answer::Yes};
        clickOk(d);
        auto texts = app.prompts.texts();
        QCOMPARE(texts.size(), size_t(2));
        QVERIFY2(texts[0].find(server.fingerprint()) != std::string::npos, texts[0].c_str());
        QCOMPARE(texts[1], std::string("User and Password Changed"));
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(server.requests().size(), size_t(1));
        QVERIFY(server.requests()[0].find(
                    R"({"username":"operator","password":"s3cret","old_password":""})") != std::string::npos);

        // Opened again: what was typed is still there; the device is known, its refusal is shown.
        server.setStatus(401);
        // Clears the first round's prompts so texts() compares only this round.
        app.prompts.records.clear();
        d.show();
        QCOMPARE(field(d, "E_New_User")->text(), QString("operator"));
        clickOk(d);
        QCOMPARE(app.prompts.texts(), std::vector<std::string>{"Error!! Old User/Password is not correct"});
        QVERIFY(d.isVisible());
    }

    // Three clicks on one dialog. First contact with no answer queued gives a plain confirm, and
    // nothing is sent. A pinned fingerprint followed by a renewed certificate gives a warning
    // saying it "has changed"; answered No, nothing is sent. With Yes queued, the request goes out
    // and the pin file then holds the new fingerprint.
    void unknownOrChangedCertificateNeedsTheUsersYes() {
        test::TempApp app;
        TlsTestServer server;
        TFChangeUserPassword d(*app.ctx);
        answering(d);
        d.show();
        fill(d, server.port());
        clickOk(d); // first contact, answered No
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QCOMPARE(app.prompts.records[0].kind, std::string("confirm"));
        QVERIFY(server.requests().empty());

        // The pin is written straight into the file the dialog reads, keyed by "host:port", with
        // the current fingerprint. The renewal that follows makes it a mismatch.
        update::CertificatePins(app.path() / update::CertificatePins::kFileName)
            .pin("127.0.0.1:" + std::to_string(server.port()), server.fingerprint());
        server.renewCertificate();
        app.prompts.records.clear();
        clickOk(d); // changed, answered No
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Warning);
        QVERIFY(app.prompts.lastText().find("has changed") != std::string::npos);
        QVERIFY(server.requests().empty());

        app.prompts.records.clear();
        app.prompts.answers = {Prompts::Answer::Yes};
        clickOk(d); // changed, accepted: re-pinned and sent
        QCOMPARE(server.requests().size(), size_t(1));
        QCOMPARE(app.prompts.lastText(), std::string("User and Password Changed"));
        // A fresh CertificatePins read of the file proves the re-pin was saved.
        update::CertificatePins pins(app.path() / update::CertificatePins::kFileName);
        QVERIFY(pins.check("127.0.0.1:" + std::to_string(server.port()), server.fingerprint()) ==
                update::CertificatePins::State::Matches);
    }

    // A closed loopback port gives one Error prompt saying HTTPS could not be reached. A server
    // offering only TLS 1.1 also ends in one Error prompt, and its exchange never gets as far as a
    // request.
    void failedConnectionShowsItsMessage() {
        test::TempApp app;
        TFChangeUserPassword d(*app.ctx);
        answering(d);
        d.show();
        fill(d, support::closedLoopbackPort());
        clickOk(d);
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Error);
        QVERIFY2(app.prompts.lastText().find("could not be reached over HTTPS") != std::string::npos,
                 app.prompts.lastText().c_str());
        QVERIFY(d.isVisible());

        TlsTestServer old({TLS1_1_VERSION, TLS1_1_VERSION, 200});
        app.prompts.records.clear();
        // Only the port changes; the fields filled earlier are reused.
        d.devicePort = old.port();
        clickOk(d);
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Error);
        QVERIFY(old.requests().empty());
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(ChangeUserPasswordTest)
#include "change_user_password_test.moc"
