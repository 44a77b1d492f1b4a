/*
 * Covers the software options dialog, meaning its language list, language pages and update
 * settings, plus the about box. writeLanguage places language files in the app's language folder.
 * Some tests open TFSoftOptions directly, and others go through the main window, which creates the
 * dialogs and runs the options modally from Show_Options while onNextModal acts inside them. The
 * checks cover which prompts are raised, when the settings file is written, restarts, the update
 * timer and the links that are opened.
 */
#include "gui/bacnet/TFBACnet_Eng_Unit.h"
#include "gui/options/TFAbout.h"
#include "gui/options/TFSoftOptions.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui/widgets/ClickLabel.h"
#include "gui_test_support.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
namespace fs = std::filesystem;

namespace {
// Creates the language folder when needed and writes the raw content to name + ".lng".
void writeLanguage(const test::TempApp &app, const QString &name, const QByteArray &content) {
    fs::create_directories(app.ctx->folders.language);
    QFile f(QString::fromStdString((app.ctx->folders.language / (name.toStdString() + ".lng")).string()));
    f.open(QIODevice::WriteOnly);
    f.write(content);
}
} // namespace

class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    // English is built in: offered without a file, also beside other languages.
    void noLanguageFileStillOffersEnglish() {
        test::TempApp app;
        TFSoftOptions d(*app.ctx);
        d.show();
        QCOMPARE(d.L_Page_Lang->text(), QString("Page 1 / 1"));
        QVERIFY(!d.Btn_Next->isVisible() && !d.Btn_Prev->isVisible());
        QCOMPARE(d.SL_Languages, QStringList{"English"});
        QVERIFY(d.L_Flag[0]->isVisible());
        QCOMPARE(d.L_Flag[0]->text(), QString("English"));
        QVERIFY(!d.L_Flag[1]->isVisible());
        test::screenshot(&d, "options_language_empty_folder");

        writeLanguage(app, "Deutsch", "STR300 = Software Optionen\r\n");
        // Hiding and showing again makes the dialog read the language folder afresh; the result is
        // sorted and English appears once.
        d.hide();
        d.show();
        QCOMPARE(d.SL_Languages, (QStringList{"Deutsch", "English"}));
    }

    // A language change is applied at once to the windows that can take it, and
    // OK says that a restart completes it and offers one.
    void languageChangeOffersARestart() {
        test::TempApp app;
        writeLanguage(app, "Deutsch", "STR300 = Software Optionen\r\nSTR2700 = Einheit waehlen\r\n");
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        auto *d = w.optionsDialog();
        TFBACnet_Eng_Unit units(*app.ctx); // an open window that takes the new texts at once
        for (bool restart : {false, true}) {
            const std::string to = restart ? "English" : "Deutsch";
            test::onNextModal([&](QDialog *) {
                // The first answer confirms the language change and the second answers the restart
                // question.
                app.prompts.answers = {Prompts::Answer::Yes,
                                       restart ? Prompts::Answer::Yes : Prompts::Answer::No};
                d->pickLanguage(int(d->SL_Languages.indexOf(QString::fromStdString(to))));
                d->Btn_OK->click();
            });
            w.Show_Options();
            QCOMPARE(app.ctx->settings.language, to);
            QCOMPARE(app.prompts.records.back().kind, std::string("confirm"));
            QCOMPARE(app.prompts.lastText(), std::string(TFSoftOptions::kRestartQuestion));
            QCOMPARE(app.restarts, restart ? 1 : 0);
            QVERIFY(fs::exists(app.path() / "Velmoran.xml")); // saved before any restart
            QCOMPARE(units.windowTitle(),
                     QString(restart ? "Select the BACnet Engineering Unit" : "Einheit waehlen"));
        }
        // OK without a change of language asks nothing.
        const std::size_t asked = app.prompts.records.size();
        // OK with no change of language raises no prompt and triggers no restart.
        test::onNextModal([&](QDialog *) { d->Btn_OK->click(); });
        w.Show_Options();
        QCOMPARE(app.prompts.records.size(), asked);
        QCOMPARE(app.restarts, 1);
    }

    // Seven language files plus a directory with the .lng suffix, which is not listed. Six names
    // fit on a page, so seven give two pages, and the sorted list puts the seventh name alone on
    // page 2.
    void sevenLanguagesGiveTwoPages() {
        test::TempApp app;
        for (const char *n : {"English", "Deutsch", "Italiano", "Francais", "Espanol", "Polski", "Cesky"})
            writeLanguage(app, n, "STR1 = x\r\n");
        fs::create_directories(app.ctx->folders.language / "NotAFile.lng");
        TFSoftOptions d(*app.ctx);
        d.show();
        QCOMPARE(d.SL_Languages.size(), 7);
        QCOMPARE(d.SL_Languages.first(), QString("Cesky"));
        QCOMPARE(d.pageCount(), 2);
        QCOMPARE(d.L_Page_Lang->text(), QString("Page 1 / 2"));
        QVERIFY(!d.Btn_Prev->isVisible());
        QVERIFY(d.Btn_Next->isVisible());
        for (int k = 0; k < 6; ++k)
            QVERIFY(d.L_Flag[k]->isVisible());
        QVERIFY(!d.I_Flag[0]->isVisible()); // no picture, no default picture
        test::screenshot(&d, "options_language");
        d.Btn_Next->click();
        QCOMPARE(d.L_Page_Lang->text(), QString("Page 2 / 2"));
        QVERIFY(d.L_Flag[0]->isVisible());
        QCOMPARE(d.L_Flag[0]->text(), QString("Polski"));
        QVERIFY(!d.L_Flag[1]->isVisible());
        QVERIFY(!d.Btn_Next->isVisible());
        QVERIFY(d.Btn_Prev->isVisible());
    }

    // Picking a language retitles the dialog at once, yet Cancel keeps the English setting and
    // writes no settings file. The same pick followed by OK changes the setting and saves it.
    void cancelAfterLanguageChangeKeepsTheSetting() {
        test::TempApp app;
        writeLanguage(app, "Deutsch", "STR300 = Software Optionen\r\nSTR18 = Fehler! Projekt ungueltig\r\n");
        writeLanguage(app, "English", "");
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        auto *d = w.optionsDialog();
        test::onNextModal([&](QDialog *) {
            int slot = d->SL_Languages.indexOf("Deutsch");
            app.prompts.answers.push_back(Prompts::Answer::Yes);
            d->pickLanguage(slot);
            QCOMPARE(app.prompts.lastText(),
                     std::string("Do you want to change the Language from English to Deutsch?"));
            QCOMPARE(d->windowTitle(), QString("Software Optionen"));
            QVERIFY(d->L_Sel_Lang->text().endsWith("Deutsch"));
            d->Btn_Cancel->click();
        });
        w.Show_Options();
        QCOMPARE(app.ctx->settings.language, std::string("English"));
        QCOMPARE(app.ctx->text(18), std::string("Fehler! Projekt ungueltig"));
        QVERIFY2(!fs::exists(app.path() / "Velmoran.xml"), "Cancel saves nothing");

        test::onNextModal([&](QDialog *) {
            app.prompts.answers.push_back(Prompts::Answer::Yes);
            d->pickLanguage(d->SL_Languages.indexOf("Deutsch"));
            d->Btn_OK->click();
        });
        w.Show_Options();
        QCOMPARE(app.ctx->settings.language, std::string("Deutsch"));
        QVERIFY(fs::exists(app.path() / "Velmoran.xml"));
    }

    // The update checkbox is enabled only while the connection box is checked, and the check
    // button only while both are checked. OK saves both settings, but the timer runs only with the
    // connection on.
    void enablingRuleAndUpdateTimer() {
        test::TempApp app;
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        auto *d = w.optionsDialog();
        test::onNextModal([&](QDialog *) {
            QCOMPARE(d->PageControl->currentIndex(), 0); // always opens on the language page
            QVERIFY(!d->LL_Check_Update->isVisible());
            QVERIFY(!d->CB_Update->isEnabled());
            QVERIFY(!d->Btn_Check_Update->isEnabled());
            d->CB_En_Con->setChecked(true);
            QVERIFY(d->CB_Update->isEnabled());
            QVERIFY(!d->Btn_Check_Update->isEnabled());
            d->CB_Update->setChecked(true);
            QVERIFY(d->Btn_Check_Update->isEnabled());
            d->CB_En_Con->setChecked(false); // disabled, but keeps its mark
            QVERIFY(!d->CB_Update->isEnabled());
            QVERIFY(d->CB_Update->isChecked());
            QVERIFY(!d->Btn_Check_Update->isEnabled());
            d->Btn_OK->click();
        });
        w.Show_Options();
        QVERIFY(!app.ctx->settings.internet);
        QVERIFY(app.ctx->settings.update);
        QVERIFY(!w.updateTimer()->isActive());

        test::onNextModal([&](QDialog *) {
            d->CB_En_Con->setChecked(true);
            d->PageControl->setCurrentIndex(1);
            d->Btn_Check_Update->click();
            QCOMPARE(d->LL_Check_Update->text(), QString("No Update Available"));
            app.newerVersion = true;
            d->Btn_Check_Update->click();
            QVERIFY(d->LL_Check_Update->text().contains("/Home/download/download.asp#ZR48C23"));
            test::screenshot(d, "options_connection");
            d->PageControl->setCurrentIndex(2);
            test::screenshot(d, "options_software");
            d->Btn_OK->click();
        });
        w.Show_Options();
        QVERIFY(w.updateTimer()->isActive());
        // The timer starts at 60000 ms, one minute. A tick that finds a newer version shows the
        // link and moves to 7200000 ms, two hours, and a tick without one hides the link.
        QCOMPARE(w.updateTimer()->interval(), 60000);
        w.Timer_UpdateTimer();
        QVERIFY(w.updateLink()->text().contains("New Version Available. Click Here for more Details"));
        QCOMPARE(w.updateTimer()->interval(), 7200000);
        app.newerVersion = false;
        w.Timer_UpdateTimer();
        QVERIFY(w.updateLink()->isHidden());
    }

    // The language file is a link whose reads fail. The main window reports it once, naming the
    // file, and keeps the built-in English texts.
    void unreadableLanguageFileIsReportedOnce() {
        test::TempApp app;
        fs::create_directories(app.ctx->folders.language);
        // Reads of this file fail, even for root.
        fs::create_symlink("/proc/self/mem", app.ctx->folders.language / "English.lng");
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        w.show();
        QTRY_COMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.lastText().find("English.lng") != std::string::npos);
        QCOMPARE(app.ctx->text(18), std::string("Error! Project not Valid"));
    }

    // For the two product types, type 5 makes the box 30 pixels wider and moves the website label
    // right by the same amount.
    void aboutBoxGeometryAndLinks() {
        for (int type : {23, 5}) {
            test::TempApp app(type);
            TFAbout a(*app.ctx);
            a.show();
            QCOMPARE(a.width(), type == 5 ? 455 : 425);
            QCOMPARE(a.height(), 148);
            QCOMPARE(a.L_WebSite->x(), type == 5 ? 346 : 316);
            QCOMPARE(a.windowTitle(), QString("About..."));
            QCOMPARE(a.L_Description->text(), QString::fromStdString(app.ctx->profile.descriptionLine));
            // Emitting clicked directly avoids mouse handling. Each signal opens one link, and the
            // first is built from the product's software code.
            emit a.L_WebSite->clicked();
            emit a.I_Logo->clicked();
            QCOMPARE(app.openedUrls.size(), size_t(2));
            QCOMPARE(app.openedUrls[0],
                     shell::makerUrl("/HOME/default.asp?frompg=" + app.ctx->profile.softwareCode));
            test::screenshot(&a, QString("about_%1").arg(type));
        }
    }

    // The about box of every model, for a look at the longer descriptions.
    void aboutBoxScreenshots() {
        VELMORAN_SCREENSHOT_TEST();
        for (int type : {9, 27, 103, 222, 300, 400}) {
            test::TempApp app(type);
            TFAbout a(*app.ctx);
            a.show();
            test::screenshot(&a, QString("about_%1").arg(type));
        }
    }
};

// Creates the application object and runs each private slot of OptionsTest; the moc include
// belongs to the Q_OBJECT class in this file.
QTEST_MAIN(OptionsTest)
#include "options_test.moc"
