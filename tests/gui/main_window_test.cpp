/*
 * Exercises the main step window on temporary application folders. It checks which step buttons
 * each product type shows, how steps refuse without a valid project, and how projects are created,
 * opened and reopened along with the model each records. It also covers the Update step's compile,
 * change summary and refusals, the saving of settings, start options and when dialogs are created.
 * Each test builds its own TempApp and window, and createDialogs or its after-first-paint variant
 * runs before a step needs its dialog. Prompts are captured in the app's records, with answers
 * scripted ahead of the step that asks.
 */
#include "core/common/files.hpp"
#include "core/profinet/catalog.hpp"
#include "core/project/model.hpp"
#include "core/update/sent_image.hpp"
#include "gui/app/StartOptions.h"
#include "gui/shell/TFNew_Project.h"
#include "gui/shell/TFOpenConf.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/widgets/QtPrompts.h"
#include "gui_test_support.h"
#include "support/file_size_limit.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
using shell::StepButton;
namespace fs = std::filesystem;

class MainWindowTest : public QObject {
    Q_OBJECT

    static QString confLine2(TFVelmoranFirmWare &w) {
        return w.findChild<QLabel *>("L_Name_Conf_L2")->text();
    }

    // Types the name into the new-project dialog and presses OK; cancels when
    // the dialog stays open after a refusal.
    static void createProject(TFVelmoranFirmWare &w, const QString &name) {
        test::onNextModal([name](QDialog *d) {
            d->findChild<QLineEdit *>("E_New_Proj")->setText(name);
            d->findChild<QPushButton *>("Btn_OK")->click();
            // If OK refused the name, the dialog is still visible. Rejecting it ends the step and
            // leaves the refusal prompt as the last record.
            if (d->isVisible())
                d->reject();
        });
        w.Btn_Click(StepButton::NewConfiguration);
    }

private slots:
    // Without an open project, each guarded step raises exactly one error prompt with the same
    // text. Records are cleared for each button, so the count belongs to that step alone.
    void guardedButtonsRefuseWithoutProject() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        const StepButton guarded[] = {StepButton::SetCommunication, StepButton::SetMqttBroker,
                                      StepButton::MqttSetTopic,     StepButton::MqttSetBridges,
                                      StepButton::ProfinetXml,      StepButton::Update,
                                      StepButton::UserPassword,     StepButton::ReceiveFrames};
        for (StepButton b : guarded) {
            app.prompts.records.clear();
            w.Btn_Click(b);
            QCOMPARE(app.prompts.records.size(), size_t(1));
            QCOMPARE(app.prompts.lastText(), std::string("Error! Project not Valid"));
            QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Error);
        }
    }

    // The default TempApp is model 23: steps 1 to 9 show, Scan/Decode and HTTP/REST do not, and
    // the step labels stop at Step7.
    void layoutOfType23() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        w.show();
        for (StepButton b :
             {StepButton::NewConfiguration, StepButton::OpenConfiguration, StepButton::SetCommunication,
              StepButton::SetMqttBroker, StepButton::MqttSetTopic, StepButton::MqttSetBridges,
              StepButton::ProfinetXml, StepButton::Update, StepButton::UserPassword})
            QVERIFY2(w.button(b)->isVisible(), qPrintable(TFVelmoranFirmWare::buttonObjectName(b)));
        QVERIFY(!w.button(StepButton::ScanDecode)->isVisible());
        QVERIFY(!w.button(StepButton::SetHttpRest)->isVisible());
        QVERIFY(w.findChild<QLabel *>("L_Step7")->isVisible());
        QVERIFY(!w.findChild<QLabel *>("L_Step8")->isVisible());
        QVERIFY(w.findChild<QLabel *>("L_Tools")->isVisible());
        QVERIFY(w.findChild<QLabel *>("L_WebSite")->isVisible());
        // Rows run top to bottom in the layout's order.
        QVERIFY(w.button(StepButton::SetMqttBroker)->y() < w.button(StepButton::ProfinetXml)->y());
        QVERIFY(w.button(StepButton::ProfinetXml)->y() < w.button(StepButton::Update)->y());
        QCOMPARE(w.windowTitle(),
                 QString("www.trevik.example - Configurator QM48C23 - PROFINET / MQTT Broker "));
        QCOMPARE(w.findChild<QLabel *>("L_SW_Code")->text(), QString("QM48C23"));
        QCOMPARE(w.findChild<QLabel *>("L_Name_Conf")->text(), QString("None Configuration Opened "));
        test::screenshot(&w, "main_window_23");
    }

    void programmableUnitFollowsProtocol() {
        // Type 300 shows Update, but not the broker step until its project's general parameters
        // choose the MQTT Broker protocol.
        test::TempApp app(300);
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        w.show();
        QVERIFY(w.button(StepButton::Update)->isVisible());
        QVERIFY(!w.button(StepButton::SetMqttBroker)->isVisible());
        createProject(w, "Unit");
        {
            QFile f(QString::fromStdString((app.path() / "PROJECTS" / "Unit" / "ParGen.xml").string()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<Par_Gen><Select_Protocol_Name>MQTT Broker</Select_Protocol_Name></Par_Gen>");
        }
        // Rereading the project shows the broker and bridges steps but not topics, and the step
        // labels then stop at Step5.
        w.CheckConfBtn();
        QVERIFY(w.button(StepButton::SetMqttBroker)->isVisible());
        QVERIFY(w.button(StepButton::MqttSetBridges)->isVisible());
        QVERIFY(!w.button(StepButton::MqttSetTopic)->isVisible());
        QVERIFY(w.findChild<QLabel *>("L_Step5")->isVisible());
        QVERIFY(!w.findChild<QLabel *>("L_Step6")->isVisible());
    }

    void newProjectCreatesFoldersAndShowsName() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        createProject(w, "Plant A");
        // Creating a project makes its folder with a bin subfolder, puts its name on the caption
        // and points the context's file paths into it.
        QVERIFY(fs::is_directory(app.path() / "PROJECTS" / "Plant A" / "bin"));
        QCOMPARE(confLine2(w), QString("Plant A"));
        QCOMPARE(w.findChild<QLabel *>("L_Name_Conf")->text(),
                 QString("Opened Configuration of the Converter : "));
        QVERIFY(app.ctx->hasProject());
        QCOMPARE(app.ctx->files.parGen, app.path() / "PROJECTS" / "Plant A" / "ParGen.xml");
        // With a project the guard lets the step through: its editor opens.
        app.prompts.records.clear();
        QString opened;
        test::onNextModal([&](QDialog *d) {
            opened = d->objectName();
            d->reject();
        });
        w.Btn_Click(StepButton::SetMqttBroker);
        QCOMPARE(opened, QString("TFMQTT_Broker"));
        QVERIFY(app.prompts.lastText() != "Error! Project not Valid");
    }

    void refusedNamesCreateNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // Every row must leave PROJECTS as it was. "plant a" collides with the existing "Plant A"
        // regardless of letter case. The rest are refused as empty, or as names holding a
        // separator, a parent step or a drive prefix.
        QTest::newRow("empty") << ""
                               << "Error! Name Project is not valid";
        QTest::newRow("other letter case")
            << "plant a"
            << "Error! Name project is not valid because directory already exists";
        QTest::newRow("separator") << "a/b"
                                   << "Error! Name project is not valid";
        QTest::newRow("backslash") << "a\\b"
                                   << "Error! Name project is not valid";
        QTest::newRow("parent") << ".."
                                << "Error! Name project is not valid";
        QTest::newRow("drive") << "C:x"
                               << "Error! Name project is not valid";
    }
    void refusedNamesCreateNothing() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        // "Plant A" exists beforehand for the letter-case row, and the listing taken here must be
        // unchanged after the refusal.
        fs::create_directories(app.path() / "PROJECTS" / "Plant A");
        auto before = shell::listProjects(app.path() / "PROJECTS");
        createProject(w, name);
        QCOMPARE(app.prompts.lastText(), message.toStdString());
        QCOMPARE(shell::listProjects(app.path() / "PROJECTS"), before);
        // No folder "a" may appear at the application root either.
        QVERIFY(!fs::exists(app.path() / "a"));
        QVERIFY(!app.ctx->hasProject());
    }

    void openPreselectsActiveProjectIgnoringCase() {
        test::TempApp app;
        fs::create_directories(app.path() / "PROJECTS" / "Alpha");
        fs::create_directories(app.path() / "PROJECTS" / "Boiler");
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        // The active folder spelled in another letter case still finds its entry.
        app.ctx->projectName = "BOILER";
        app.ctx->projectFolder = app.path() / "PROJECTS" / "BOILER";
        // fillList finds the active folder regardless of letter case and takes the name as spelled
        // on disk: "BOILER" gives "Boiler".
        w.openConfDialog()->fillList();
        QCOMPARE(w.openConfDialog()->Name_Conf, std::string("Boiler"));
        QCOMPARE(w.openConfDialog()->findChild<QListWidget *>("ListBox1")->currentItem()->text(),
                 QString("Boiler"));
        test::screenshot(w.openConfDialog(), "open_configuration");
    }

    void openWithEmptyFolderLeavesNoProject() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        // The project named here has no folder, so accepting the open dialog unchanged leaves no
        // project at all.
        app.ctx->openProject("Gone");
        test::onNextModal([](QDialog *d) { d->accept(); });
        w.Btn_Click(StepButton::OpenConfiguration);
        QVERIFY(!app.ctx->hasProject());
        QCOMPARE(confLine2(w), QString("Use Step1 to open or create new configuration"));
        app.prompts.records.clear();
        // With no project, Update must show no dialog, only the refusal.
        test::NoModals modals;
        w.Btn_Click(StepButton::Update);
        QCOMPARE(modals.shown.join(", "), QString());
        QCOMPARE(app.prompts.lastText(), std::string("Error! Project not Valid"));
    }

    void startupReopensLastProjectAndCloseSavesIt() {
        test::TempApp app;
        fs::create_directories(app.path() / "PROJECTS" / "Line 2");
        {
            shell::AppSettings s;
            s.projectName = "Line 2";
            s.write(app.path() / "Velmoran.xml");
        }
        {
            TFVelmoranFirmWare w(*app.ctx);
            // The settings alone reopen the project, without any dialog being created.
            QVERIFY(app.ctx->hasProject());
            QCOMPARE(confLine2(w), QString("Line 2"));
            // close saves the context's current project name, so the changed name is what the file
            // holds afterwards. The inner block destroys the window before the file is read.
            app.ctx->projectName = "Other";
            w.close();
        }
        QCOMPARE(shell::AppSettings::read(app.path() / "Velmoran.xml").projectName, std::string("Other"));
    }

    // The projects of every model share one folder: the Open dialog says whose each is, another
    // model's project is refused naming both (with a restart offered), an undecided one is asked about once.
    void anotherModelsProjectIsRefusedAndAnUndecidedOneAskedOnce() {
        // "Meters" records a product code that the Open list labels as model 400. "Old" records
        // none, so its model is undecided.
        test::TempApp app;
        const fs::path projects = app.path() / "PROJECTS";
        fs::create_directories(projects / "Meters");
        files::writeFileAtomic(projects / "Meters" / "ParGen.xml",
                               "<Par_Gen><Select_Product_Code>ZR48L31-B2</Select_Product_Code></Par_Gen>");
        fs::create_directories(projects / "Old");
        std::vector<int> restarted;
        // The restart is recorded instead of performed.
        app.ctx->restartAs = [&](int type) { restarted.push_back(type); };
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        // Picks the entry whose label matches exactly, model suffix included, clicks it as a user
        // would and accepts the dialog.
        auto open = [&](const QString &label) {
            test::onNextModal([label](QDialog *d) {
                auto *list = d->findChild<QListWidget *>("ListBox1");
                auto found = list->findItems(label, Qt::MatchExactly);
                QCOMPARE(found.size(), 1);
                list->setCurrentItem(found[0]);
                emit list->itemClicked(found[0]);
                d->accept();
            });
            w.Btn_Click(StepButton::OpenConfiguration);
        };

        // Refusing the restart gives one prompt naming both models, with no project and no
        // restart.
        app.prompts.answers = {Prompts::Answer::No};
        open("Meters   (model 400)");
        QVERIFY(!app.ctx->hasProject());
        QCOMPARE(app.prompts.records.size(), size_t(1));
        const std::string refused = app.prompts.lastText();
        QVERIFY2(refused.find("belongs to model 400") != std::string::npos, refused.c_str());
        QVERIFY2(refused.find("this program is model 23") != std::string::npos, refused.c_str());
        QVERIFY(restarted.empty());
        // Accepting it still opens no project here. It restarts as model 400, and the settings
        // file now names "Meters".
        app.prompts.answers = {Prompts::Answer::Yes};
        open("Meters   (model 400)");
        QVERIFY(!app.ctx->hasProject());
        QCOMPARE(restarted, std::vector<int>{400});
        QCOMPARE(shell::AppSettings::read(app.path() / "Velmoran.xml").projectName, std::string("Meters"));

        app.prompts.records.clear();
        app.prompts.answers = {Prompts::Answer::Yes};
        // Yes to the single question records model 23 in "Old" and opens it. Its label then
        // carries the model, and reopening asks nothing.
        open("Old");
        QVERIFY(app.ctx->hasProject());
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.lastText().find("does not say which model") != std::string::npos);
        QCOMPARE(project::recordedModel(projects / "Old"), std::optional<int>(23));
        app.prompts.records.clear();
        open("Old   (model 23)");
        QVERIFY(app.prompts.records.empty());

        // A new project records its model at once.
        createProject(w, "Fresh");
        QCOMPARE(project::recordedModel(projects / "Fresh"), std::optional<int>(23));
        test::screenshot(w.openConfDialog(), "open_configuration_models");
    }

    // A last project of model 400 is not reopened at construction. The refusal appears only after
    // show, so QTRY_VERIFY lets events run until it does.
    void startupDoesNotReopenAnotherModelsProject() {
        test::TempApp app;
        fs::create_directories(app.path() / "PROJECTS" / "Meters");
        project::recordModel(app.path() / "PROJECTS" / "Meters", 400);
        {
            shell::AppSettings s;
            s.projectName = "Meters";
            s.write(app.path() / "Velmoran.xml");
        }
        TFVelmoranFirmWare w(*app.ctx);
        QVERIFY(!app.ctx->hasProject());
        w.show();
        QTRY_VERIFY(!app.prompts.records.empty());
        QVERIFY(app.prompts.lastText().find("belongs to model 400") != std::string::npos);
    }

    // Update first compiles the project into bin, giving network.json and a 2048-byte bank1.bin.
    // It then asks one confirmation that mentions the first update, and on Yes opens the boot
    // dialog.
    void updateStepCompilesTheDeviceImage() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        createProject(w, "Image");
        app.prompts.records.clear();
        app.prompts.answers = {Prompts::Answer::Yes};
        QString opened;
        test::onNextModal([&](QDialog *d) {
            opened = d->objectName();
            d->reject();
        });
        w.Btn_Click(StepButton::Update);
        fs::path bin = app.path() / "PROJECTS" / "Image" / "bin";
        QVERIFY(fs::exists(bin / "network.json"));
        QCOMPARE(fs::file_size(bin / "bank1.bin"), std::uintmax_t(2048));
        QCOMPARE(opened, QString("TFBoot"));
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QCOMPARE(app.prompts.records[0].kind, std::string("confirm"));
        QVERIFY(app.prompts.lastText().find("first update from this project") != std::string::npos);

        // A ParGen.xml that is not well-formed stops the step before any dialog, with one error
        // naming the file.
        files::writeFileAtomic(app.path() / "PROJECTS" / "Image" / "ParGen.xml", "<Par_Gen><broken>");
        app.prompts.records.clear();
        test::NoModals modals;
        w.Btn_Click(StepButton::Update);
        QCOMPARE(modals.shown.join(", "), QString());
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Error);
        QVERIFY(app.prompts.lastText().find("ParGen.xml") != std::string::npos);
    }

    void updateStepShowsWhatChangesOnTheDeviceAndCanBeCancelled() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        createProject(w, "Changes");
        fs::path project = app.path() / "PROJECTS" / "Changes";
        auto update = [&](Prompts::Answer answer) {
            app.prompts.records.clear();
            app.prompts.answers = {answer};
            // Guard: a dialog that opens is closed at once, so the test never waits on it; it is
            // disarmed afterwards, as it keeps watching when no dialog opened.
            auto armed = std::make_shared<bool>(true);
            // The handler can still be called after this lambda has returned, so its flag and
            // result live in shared pointers rather than in locals captured by reference.
            auto opened = std::make_shared<QString>();
            test::onNextModal([armed, opened](QDialog *d) {
                if (!*armed)
                    return;
                *opened = d->objectName();
                d->reject();
            });
            w.Btn_Click(StepButton::Update);
            *armed = false;
            return *opened;
        };
        // Builds ParGen.xml for one product code with the given PROFINET_NB_IN value.
        auto settings = [](const char *inputBytes) {
            return std::string(
                       "<Par_Gen><Select_Product_Code>ZR48C23-B2</Select_Product_Code><PROFINET_NB_IN>") +
                   inputBytes + "</PROFINET_NB_IN></Par_Gen>";
        };
        files::writeFileAtomic(project / "ParGen.xml", settings("1438"));
        // As if the update program had been started with this image.
        QCOMPARE(update(Prompts::Answer::Yes), QString("TFBoot"));
        // keepSentImage stores the compiled bin images as the ones last sent: the baseline that
        // the next Update compares against.
        update::keepSentImage(project, update::imageFilesInBin(project, app.ctx->productType));

        // With unchanged settings, the summary starts with "nothing since the last update".
        QCOMPARE(update(Prompts::Answer::Yes), QString("TFBoot"));
        QVERIFY(
            app.prompts.lastText().starts_with("What changes on the device: nothing since the last update"));

        // The change from 1438 to 100 is listed as one settings line with an arrow. Answering No
        // cancels, so no dialog opens and the confirmation is the only prompt.
        files::writeFileAtomic(project / "ParGen.xml", settings("100"));
        QCOMPARE(update(Prompts::Answer::No), QString());
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.records[0].kind == "confirm");
        QVERIFY2(app.prompts.lastText().find("Settings: PROFINET_NB_IN 1438 \u2192 100\n") !=
                     std::string::npos,
                 app.prompts.lastText().c_str());
        QVERIFY(app.prompts.lastText().ends_with("Start the update?"));
    }

    void updateStepRefusesWhatTheCheckRefuses() {
        test::TempApp app;
        fs::path project = app.path() / "PROJECTS" / "Gate";
        fs::create_directories(project / "bin");
        // The broker file has a user with no name and user alice with one enabled Read topic
        // containing "$X".
        files::writeFileAtomic(
            project / "MQTTBroker.xml",
            "<MQTT_Users_Topics><MQTT_Users><MQTT_User Enable=\"TRUE\" UserName=\"\" "
            "Password=\"\" Mnemonic=\"\"><MQTT_Topics/></MQTT_User><MQTT_User "
            "Enable=\"TRUE\" UserName=\"alice\" Password=\"pw\" Mnemonic=\"\"><MQTT_Topics>"
            "<MQTT_Topic Enable=\"TRUE\" Topic=\"a/$X/b\" AccessType=\"Read\" "
            "Mnemonic=\"\"/></MQTT_Topics></MQTT_User></MQTT_Users></MQTT_Users_Topics>");
        TFVelmoranFirmWare w(*app.ctx);
        app.ctx->openProject("Gate");
        app.prompts.records.clear();
        // A compile that passed would open the update dialog: it is closed and named here.
        test::NoModals modals;
        w.Btn_Click(StepButton::Update);
        QCOMPARE(modals.shown.join(", "), QString());
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Error);
        // The error points at alice's topic in row 1 and says the broker step refuses it too. bin
        // stays empty, so nothing was compiled into it.
        QVERIFY(app.prompts.lastText().starts_with("User : alice - Row Number : 1 - Error in Topic\n"));
        QVERIFY(app.prompts.lastText().find("Set MQTT Broker refuses") != std::string::npos);
        QVERIFY(fs::is_empty(project / "bin"));
    }

    void failedSettingsSaveIsShownAndKeepsTheOldFile() {
        test::TempApp app;
        fs::path file = app.path() / "Velmoran.xml";
        TFVelmoranFirmWare w(*app.ctx);
        // The first save writes the baseline file.
        w.Save_Setting();
        std::string before = files::readFile(file);
        app.ctx->projectName = "Line 3";
        {
            // While the limit object lives, the save fails: one error prompt names Velmoran.xml,
            // and the file keeps its earlier content.
            support::FileSizeLimit limit(16);
            w.Save_Setting();
        }
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Error);
        QVERIFY(app.prompts.lastText().find("Velmoran.xml") != std::string::npos);
        QCOMPARE(files::readFile(file), before);
    }

    void enterInTheNameBoxActsAsOkOnce() {
        test::TempApp app;
        fs::create_directories(app.ctx->folders.projects);
        TFNew_Project d(*app.ctx);
        d.show();
        auto *name = d.findChild<QLineEdit *>("E_New_Proj");
        // Return on an empty name gives exactly one refusal text, so the key acts as OK only once.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(app.prompts.texts(), std::vector<std::string>{"Error! Name Project is not valid"});
        QVERIFY(d.isVisible());

        // Refused from the button, the name box is where to go on.
        auto *ok = d.findChild<QPushButton *>("Btn_OK");
        ok->setFocus();
        // The click refuses again, adding a second record, and moves focus back to the name box.
        ok->click();
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(name));

        name->setText("Plant A");
        QTest::keyClick(name, Qt::Key_Enter);
        // There are still two records: the accepted name adds no prompt, and the dialog closes
        // accepted with the project's bin folder made.
        QCOMPARE(app.prompts.records.size(), size_t(2));
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(fs::is_directory(app.ctx->folders.projects / "Plant A" / "bin"));
    }

    // Type 27: the catalog loader starts at the first show, the indicator stays
    // until it ends, counting the files decoded, and PROFINET Access waits for it.
    void catalogLoadsBehindTheIndicator() {
        test::TempApp app(27);
        fs::create_directories(app.path() / "PROFINET_Catalog");
        // One fixture catalog file is copied from the folder named by VELMORAN_FIXTURES, so the
        // loader has exactly one file to decode.
        fs::copy_file(fs::path(qgetenv("VELMORAN_FIXTURES").toStdString()) / "gsdml_reader" /
                          "GSDML-V2.4-Trevik-Sample-20240101.xml",
                      app.path() / "PROFINET_Catalog" / "GSDML-V2.4-Trevik-Sample-20240101.xml");
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        test::openProject(app);
        w.show();
        auto *label = w.findChild<QLabel *>("LLoadCat");
        QVERIFY(label->isVisible());
        w.Btn_Click(StepButton::ProfinetAccess);
        // Asked before the load ends, PROFINET Access refuses with a "still loading" prompt.
        QVERIFY(app.prompts.lastText().find("still loading") != std::string::npos);
        // The indicator hides when loading ends, and up to 20 seconds is allowed for that.
        QTRY_VERIFY_WITH_TIMEOUT(!label->isVisible(), 20000);
        QCOMPARE(label->text(), QString("Loading Catalog... 1 of 1")); // files decoded, of all
        QVERIFY(!profinet::programCatalog().MainFamily_List.empty());
    }

    // The program's start: the window paints first, the dialogs follow; a button
    // pressed before then still finds its dialog.
    void dialogsFollowTheFirstPaint() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogsAfterFirstPaint();
        w.show();
        // Right after show the dialogs do not exist yet; they appear once the first paint has
        // happened.
        QVERIFY(!w.optionsDialog());
        QTRY_VERIFY(w.optionsDialog() != nullptr);

        // early is never shown, so its first paint never comes. Pressing a step still creates the
        // new-project dialog that the step needs.
        TFVelmoranFirmWare early(*app.ctx);
        early.createDialogsAfterFirstPaint();
        test::onNextModal([](QDialog *d) { d->reject(); });
        early.Btn_Click(StepButton::NewConfiguration);
        QVERIFY(early.newProjectDialog() != nullptr);
    }

    void updateSaysWhenTheModelHasNothingToSend() {
        // Model 1 has no device image, so Update opens no dialog and gives one message naming the
        // software code.
        test::TempApp app(1);
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        createProject(w, "Unit");
        app.prompts.records.clear();
        test::NoModals modals;
        w.Btn_Click(StepButton::Update);
        QCOMPARE(modals.shown.join(", "), QString());
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QCOMPARE(app.prompts.lastText(), "Update Device UDP is not available for " +
                                             app.ctx->profile.softwareCode +
                                             ": this model has no device image to send.");
    }

    void productTypeOptionPicksTheModel() {
        const char *argv[] = {"velmoran", "-platform", "offscreen", "--product-type", "400"};
        // Five arguments, with 23 as the default model: the platform pair is accepted alongside
        // --product-type, which picks 400.
        StartOptions o = readStartOptions(5, argv, 23);
        QVERIFY(o.action == StartOptions::Action::Run);
        QCOMPARE(o.productType, 400);
        test::TempApp app(o.productType);
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        w.show();
        // Model 400 shows the FTP client and MBusAccess steps but not the broker step.
        QVERIFY(w.button(StepButton::SetFtpClient)->isVisible());
        QVERIFY(w.button(StepButton::MBusAccess)->isVisible());
        QVERIFY(!w.button(StepButton::SetMqttBroker)->isVisible());
        QCOMPARE(w.findChild<QLabel *>("L_SW_Code")->text(),
                 QString::fromStdString(shell::profileFor(400)->softwareCode));
        test::screenshot(&w, "main_window_400");
    }

    void startOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("productType");
        QTest::addColumn<QString>("error");
        using A = StartOptions::Action;
        // An empty list keeps the default 23, and with --version the given type is still reported.
        // Every bad use keeps 23 and carries its own message.
        QTest::newRow("none: the build's model") << QStringList{} << int(A::Run) << 23 << "";
        QTest::newRow("version of another model")
            << QStringList{"--version", "--product-type", "9"} << int(A::Version) << 9 << "";
        QTest::newRow("undefined model") << QStringList{"--product-type", "999"} << int(A::BadUsage) << 23
                                         << "unknown product type \"999\"";
        QTest::newRow("not a number")
            << QStringList{"--product-type", "4x"} << int(A::BadUsage) << 23 << "unknown product type \"4x\"";
        QTest::newRow("missing value") << QStringList{"--product-type"} << int(A::BadUsage) << 23
                                       << "option --product-type needs a value";
        QTest::newRow("unknown option")
            << QStringList{"--nope"} << int(A::BadUsage) << 23 << "unknown option --nope";
    }
    void startOptions() {
        QFETCH(QStringList, args);
        std::vector<std::string> texts{"velmoran"};
        for (const QString &a : args)
            texts.push_back(a.toStdString());
        // argv keeps pointers into texts. texts is complete before any pointer is taken, so no
        // reallocation can move them.
        std::vector<const char *> argv;
        for (const auto &t : texts)
            argv.push_back(t.c_str());
        StartOptions o = readStartOptions(int(argv.size()), argv.data(), 23);
        QTEST(int(o.action), "action");
        QTEST(o.productType, "productType");
        QTEST(QString::fromStdString(o.error), "error");
    }

    // Message boxes carry the software code; window captions are left alone
    // (a display name would be appended to every one of them).
    void captionsAreTheWindowsOwn() {
        test::TempApp app;
        // prompts is a QtPrompts, so a real message box opens and the modal handler can read its
        // title.
        QtPrompts prompts;
        setUpApplication(23, prompts);
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QString boxCaption;
        test::onNextModal([&boxCaption](QDialog *d) {
            boxCaption = d->windowTitle();
            d->reject();
        });
        prompts.message(Prompts::Icon::Information, "Saved");
        QCOMPARE(boxCaption, QString("QM48C23"));
        TFNew_Project d(*app.ctx);
        QCOMPARE(d.windowTitle(), QString("Create New Configuration"));
    }

    void newProjectDialogScreenshot() {
        test::TempApp app;
        TFNew_Project d(*app.ctx);
        d.show();
        // The new-project dialog opens at a fixed 331 by 162 pixels.
        QCOMPARE(d.size(), QSize(331, 162));
        test::screenshot(&d, "new_configuration");
    }

    // The step windows of the other models, for a look at their layouts: as they
    // start, and with a project of a long name open.
    void stepWindowScreenshots() {
        VELMORAN_SCREENSHOT_TEST();
        for (int type : {9, 103, 222, 300, 27, 23, 400}) {
            test::TempApp app(type);
            TFVelmoranFirmWare w(*app.ctx);
            w.createDialogs();
            w.show();
            // A 20 ms wait lets pending events run before the picture is taken.
            QTest::qWait(20);
            if (type != 23 && type != 400) // pictured as they start by the tests above
                test::screenshot(&w, QString("main_window_%1").arg(type));
            // Each model then opens a project with a long name whose parameters select the
            // PROFINET Slave protocol. Set_Lang and CheckConfBtn are called before the second
            // picture is taken.
            test::openProject(app, "Boiler house north, line 2 (2026)",
                              "<Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name>");
            w.Set_Lang();
            w.CheckConfBtn();
            QTest::qWait(20);
            test::screenshot(&w, QString("main_window_%1_project").arg(type));
        }
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
