/*
 * Drives the Ethernet update dialog TFBoot over a scratch application folder: prefilling and
 * typing the address, pinging, writing the update files and starting the update program. A
 * ScriptedPinger installed with setPinger replaces the network check and records the hosts asked,
 * and installProgram puts in place of the update program a shell script that touches a marker file
 * and can linger, so the wait indicator and the still-running guard can be watched. Prompts go to
 * the context's recorder, so each test reads what would have been shown. The last test goes
 * through the main window's Update step and checks the compiled banks and the BACnet variant.
 */
#include "core/common/files.hpp"
#include "core/image/compiler.hpp"
#include "core/project/actions.hpp"
#include "core/update/program.hpp"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/update/TFBoot.h"
#include "gui/widgets/BackgroundTask.h"
#include "gui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <deque>
#include <sys/stat.h>

using namespace velmoran;
using namespace velmoran::gui;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Echo answers from a script; the last one repeats. Never touches the network.
class ScriptedPinger : public update::Pinger {
public:
    // The script starts with one result, which then repeats for every request.
    explicit ScriptedPinger(update::EchoResult r)
        : script{r} {}
    std::deque<update::EchoResult> script;
    std::vector<std::string> hosts;
    update::EchoResult echo(const std::string &host, std::string_view, std::chrono::milliseconds,
                            std::uint16_t) override {
        hosts.push_back(host);
        update::EchoResult r = script.front();
        if (script.size() > 1)
            script.pop_front();
        return r;
    }
};

// A reply with 24 data bytes, which the update check counts as answered with data.
update::EchoResult reply() {
    return {update::EchoResult::Kind::Reply, 24, false, {}};
}

// A fake update program in the application folder: records that it ran, then
// lingers for the given seconds.
void installProgram(const test::TempApp &app, int lingerSeconds = 0) {
    // touch records that the script ran; exec makes the sleep replace the shell, so the lingering
    // process is the one that was started.
    fs::path p = app.path() / "Ethernet_Update_Https";
    files::writeFileAtomic(p,
                           "#!/bin/sh\ntouch \"" + (app.path() / "ran").string() + "\"\n" +
                               (lingerSeconds ? "exec sleep " + std::to_string(lingerSeconds) + "\n" : ""));
    ::chmod(p.c_str(), 0755);
}

} // namespace

class BootTest : public QObject {
    Q_OBJECT

    static QLineEdit *box(TFBoot &d, int i) { return d.findChild<QLineEdit *>(QString("E_IP%1").arg(i)); }
    // Texts of the boxes E_IP1 to E_IP4, in order.
    static QStringList boxes(TFBoot &d) {
        QStringList l;
        for (int i = 1; i <= 4; ++i)
            l << box(d, i)->text();
        return l;
    }
    // Sets the texts directly, without key events; fields needs at least four entries.
    static void typeAddress(TFBoot &d, const QStringList &fields) {
        for (int i = 1; i <= 4; ++i)
            box(d, i)->setText(fields[i - 1]);
    }
    // The pinger is shared with the dialog and returned so the test can read the hosts; a 20 ms
    // total keeps runs of time-outs short.
    static std::shared_ptr<ScriptedPinger> pinger(TFBoot &d, update::EchoResult r) {
        auto p = std::make_shared<ScriptedPinger>(r);
        d.setPinger(p);
        d.pingTiming.total = 20ms;
        return p;
    }
    // The update sends only a whole image: the project is compiled, as the Update step does first.
    static void openProject(test::TempApp &app) {
        test::openProject(app, "P");
        QVERIFY(image::compileDeviceImage(app.ctx->folders.projects / "P", app.ctx->productType).ok);
    }

private slots:
    void showsTheEthernetFormPrefilledFromAValidLastAddress() {
        test::TempApp app;
        TFBoot d(*app.ctx);
        // The address is set after construction yet shows in the boxes, so prefilling happens when
        // the dialog is shown.
        app.ctx->settings.deviceAddress = "127.0.0.5";
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(boxes(d), QStringList({"127", "0", "0", "5"}));
        QCOMPARE(QApplication::focusWidget(), box(d, 1));
        QCOMPARE(d.windowTitle(), QString("Update Device by Ethernet (UDP)"));
        QCOMPARE(d.findChild<QLabel *>("L_SW_Desc")->text(),
                 QString("Update Device Using the Ethernet Port"));
        QCOMPARE(d.findChild<QPushButton *>("Btn_Update")->text(), QString("Execute Update Firmware"));
        QVERIFY(!d.findChild<QWidget *>("P_Options")->isVisible());
        QVERIFY(!d.findChild<QWidget *>("P_Serial")->isVisible());
        test::screenshot(&d, "update_device");
        d.hide();

        // Invalid last addresses (too few parts, a part over 255, letters, five parts) leave the
        // boxes as they were instead of clearing them.
        for (const char *last : {"127.0.0", "127.0.0.256", "a.b.c.d", "1.2.3.4.5"}) {
            typeAddress(d, {"9", "9", "9", "9"});
            app.ctx->settings.deviceAddress = last;
            d.show();
            QCOMPARE(boxes(d), QStringList({"9", "9", "9", "9"}));
            d.hide();
        }
    }

    void dotMovesToTheNextBoxAndIsNeverTyped() {
        test::TempApp app;
        TFBoot d(*app.ctx);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        typeAddress(d, {"", "", "", ""});
        box(d, 1)->setFocus();
        for (int i = 1; i <= 4; ++i) {
            // Keys go to whichever box has focus: the dot moves focus on without being typed, and
            // on the fourth box focus stays where it is.
            QTest::keyClicks(QApplication::focusWidget(), "12");
            QTest::keyClick(QApplication::focusWidget(), '.');
        }
        QCOMPARE(boxes(d), QStringList({"12", "12", "12", "12"}));
        QCOMPARE(QApplication::focusWidget(), box(d, 4));
    }

    void failedPingsExplainAndChangeNothing_data() {
        // Per row, kind and notPermitted build the echo result; message and icon are what the
        // single prompt must show.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("notPermitted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("no answer") << int(update::EchoResult::Kind::TimedOut) << false << "Device Not Found!"
                                   << int(Prompts::Icon::Warning);
        QTest::newRow("unusable address") << int(update::EchoResult::Kind::Failed) << false
                                          << "Error!!! Check the Ip Address" << int(Prompts::Icon::Error);
        QTest::newRow("no permission")
            << int(update::EchoResult::Kind::Failed) << true
            << QString::fromStdString(update::pingNotPermittedText()) << int(Prompts::Icon::Error);
    }
    void failedPingsExplainAndChangeNothing() {
        QFETCH(int, kind);
        QFETCH(bool, notPermitted);
        QFETCH(QString, message);
        QFETCH(int, icon);
        test::TempApp app;
        openProject(app);
        installProgram(app);
        TFBoot d(*app.ctx);
        update::EchoResult r{update::EchoResult::Kind(kind), 0, notPermitted, "why"};
        // In the permission row the error text is that of a real permission failure, so the dialog
        // shows it unchanged.
        if (notPermitted)
            r.error = update::pingNotPermittedText();
        pinger(d, r);
        d.show();
        typeAddress(d, {"127", "0", "0", "9"});
        d.findChild<QPushButton *>("Btn_Update")->click();
        // One prompt, the stored address unchanged, no Sitara file and no run marker: a failed
        // ping stops before anything is written or started.
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QCOMPARE(QString::fromStdString(app.prompts.lastText()), message);
        QCOMPARE(int(app.prompts.records[0].icon), icon);
        QCOMPARE(app.ctx->settings.deviceAddress, std::string("192.168.2.205"));
        QVERIFY(!fs::exists(app.path() / "Ethernet_Update_Sitara.xml"));
        QVERIFY(!fs::exists(app.path() / "ran"));
        QVERIFY(d.isVisible());
    }

    void answeredPingWritesTheFilesAndRunsTheProgram() {
        test::TempApp app;
        openProject(app);
        installProgram(app);
        TFBoot d(*app.ctx);
        auto p = pinger(d, reply());
        d.show();
        typeAddress(d, {"127", "0", "0", "9"});
        d.findChild<QPushButton *>("Btn_Update")->click();
        QVERIFY2(app.prompts.records.empty(), app.prompts.lastText().c_str());
        // Two hosts asked, because the update check sends two requests when both come back with
        // data.
        QCOMPARE(p->hosts.size(), size_t(2));
        QCOMPARE(p->hosts.front(), std::string("127.0.0.9"));
        QCOMPARE(app.ctx->settings.deviceAddress, std::string("127.0.0.9"));
        // The project's Ethernet_Update.xml and the application's Sitara file with the device
        // address are written before the program runs.
        QVERIFY(fs::exists(app.path() / "PROJECTS" / "P" / "bin" / "Ethernet_Update.xml"));
        QVERIFY(files::readFile(app.path() / "Ethernet_Update_Sitara.xml").find("127.0.0.9") !=
                std::string::npos);
        QVERIFY(fs::exists(app.path() / "ran"));
        // What the program got is kept for the next update's change list.
        QVERIFY(fs::is_directory(app.path() / "PROJECTS" / "P" / "bin_sent"));
        QVERIFY(d.isVisible());
    }

    void aMissingProgramIsReported() {
        test::TempApp app;
        openProject(app);
        TFBoot d(*app.ctx);
        pinger(d, reply());
        d.show();
        typeAddress(d, {"127", "0", "0", "9"});
        // No program is installed, so starting fails and one error prompt names the program file.
        d.findChild<QPushButton *>("Btn_Update")->click();
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Error);
        QVERIFY(app.prompts.lastText().find("Ethernet_Update_Https.exe") != std::string::npos);
        QVERIFY(app.prompts.lastText().find("could not be started") != std::string::npos);
        QVERIFY(d.isVisible());
    }

    void waitIndicatorShowsElapsedTimeAndTheWaitEnds() {
        test::TempApp app;
        openProject(app);
        // The program lingers 3 s while the wait limit is 2.5 s, so the dialog stops waiting
        // before the program ends.
        installProgram(app, 3);
        TFBoot d(*app.ctx);
        pinger(d, reply());
        d.programTiming.limit = 2500ms;
        d.show();
        typeAddress(d, {"127", "0", "0", "9"});
        // Samples the indicator while the program runs: what it says, and whether the dialog waits.
        QStringList seen;
        bool updateEnabled = true;
        // Every 100 ms, while the click runs its wait, the timer looks at the modal indicator;
        // each new elapsed text is recorded once, together with whether Btn_Update was enabled at
        // that moment.
        QTimer sampler;
        sampler.setInterval(100);
        connect(&sampler, &QTimer::timeout, [&] {
            auto *w = qobject_cast<WaitIndicator *>(QApplication::activeModalWidget());
            if (!w || seen.contains(w->elapsedText()))
                return;
            seen << w->elapsedText();
            updateEnabled = updateEnabled && d.findChild<QPushButton *>("Btn_Update")->isEnabled();
            if (w->elapsedText().startsWith("Elapsed time: 0:01"))
                test::screenshot(w, "update_wait");
        });
        sampler.start();
        QElapsedTimer clock;
        clock.start();
        d.findChild<QPushButton *>("Btn_Update")->click();
        sampler.stop();
        QVERIFY(clock.elapsed() < 8000);
        // The 2500 ms limit shows as 0:02.
        QVERIFY2(seen.contains("Elapsed time: 0:01 (at most 0:02)"), qPrintable(seen.join(" | ")));
        // Btn_Update stayed disabled in every sample; once the wait ends it is enabled again and
        // no indicator is left open.
        QVERIFY(!updateEnabled);
        QVERIFY(!qobject_cast<WaitIndicator *>(QApplication::activeModalWidget()));
        QVERIFY(d.findChild<QPushButton *>("Btn_Update")->isEnabled());
        QVERIFY(app.prompts.records.empty());
    }

    void aSecondUpdateWaitsForTheFirstProgram() {
        QTRY_VERIFY_WITH_TIMEOUT(!update::programStillRunning(), 10000); // an earlier test's program
        test::TempApp app;
        openProject(app);
        installProgram(app, 2);
        TFBoot d(*app.ctx);
        pinger(d, reply());
        // The 200 ms wait ends while the 2-second program still runs, so the second click finds it
        // running and refuses with one prompt.
        d.programTiming.limit = 200ms;
        d.show();
        typeAddress(d, {"127", "0", "0", "9"});
        d.findChild<QPushButton *>("Btn_Update")->click();
        QVERIFY(app.prompts.records.empty());
        QVERIFY(update::programStillRunning());
        d.findChild<QPushButton *>("Btn_Update")->click();
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.lastText().find("still running") != std::string::npos);
        // Waiting for the program to end keeps it from disturbing later tests.
        QTRY_VERIFY_WITH_TIMEOUT(!update::programStillRunning(), 10000);
    }

    // Type 9 compiles its whole image (BACnet table in bank 2) and Update opens
    // the dialog; the BACnet variant it hands on is read from the settings.
    void mainWindowSetsTheBacnetVariant() {
        // Product type 9; createDialogs builds the dialogs, among them the one bootDialog returns.
        test::TempApp app(9);
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        openProject(app);
        // The product code is written into ParGen.xml after the project has been opened and
        // compiled.
        files::writeFileAtomic(
            app.path() / "PROJECTS" / "P" / "ParGen.xml",
            "<Par_Gen><Select_Product_Code>ZR48C09-MSTP-B2</Select_Product_Code></Par_Gen>");
        app.prompts.answers = {Prompts::Answer::Yes}; // start it, whatever changes on the device
        bool opened = false;
        // The boot dialog is rejected as soon as it opens, so only the compile before it and the
        // opening itself are exercised.
        test::onNextModal([&](QDialog *d) {
            opened = d == w.bootDialog();
            d->reject();
        });
        w.Btn_Click(shell::StepButton::Update);
        QVERIFY(opened);
        QVERIFY(fs::exists(app.path() / "PROJECTS" / "P" / "bin" / "bank1.bin"));
        QVERIFY(fs::exists(app.path() / "PROJECTS" / "P" / "bin" / "bank2.bin"));
        project::UpdateInputs in;
        in.productType = 9;
        in.projectFolder = app.path() / "PROJECTS" / "P";
        // prepareUpdate reads the same project folder and must find a BACnet variant for this
        // product code.
        QVERIFY(project::prepareUpdate(in).bacnetType);
    }
};

// QTEST_MAIN runs the slots in order in one application; the moc include is needed for the
// Q_OBJECT class declared in this .cpp.
QTEST_MAIN(BootTest)
#include "boot_test.moc"
