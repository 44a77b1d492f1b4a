/*
 * Tests for the dialog that builds a GSDML export file name and for Export_Profinet_XML, which
 * uses it. The name is a fixed prefix plus a user part plus a date suffix. Export shows the name
 * dialog, asks for a save location, writes the XML there and reports where it went. The fixed
 * kDate keeps the suffix constant. openWithSettings writes the project's ParGen.xml elements, and
 * answerFileName queues a handler for the next modal dialog. readBack reparses the written file
 * with Qt's parser. File-dialog paths and question answers are queued on app.prompts before each
 * call.
 */
#include "core/common/files.hpp"
#include "gui/profinet/TFProfinetFileName.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QXmlStreamReader>
#include <QtTest>

#include <fstream>
#include <memory>

using namespace velmoran;
using namespace velmoran::gui;
using shell::StepButton;
namespace fs = std::filesystem;

namespace {

// A fixed date, passed to every dialog, so each expected file name carries the same date suffix.
constexpr std::chrono::year_month_day kDate{std::chrono::year(2024), std::chrono::March, std::chrono::day(5)};

/// An open project whose ParGen.xml holds the given elements.
void openWithSettings(test::TempApp &app, const std::string &elements, const std::string &name = "Plant") {
    // name defaults to "Plant"; elements become the content of the project's ParGen.xml.
    test::openProject(app, name, elements);
}

/// Types the user part into the file-name dialog and presses OK.
void answerFileName(const QString &userPart) {
    // The handler runs once, when the next modal dialog appears. If OK did not close the dialog,
    // for example because the input was refused, it rejects it so that exec returns and the test
    // cannot hang.
    test::onNextModal([userPart](QDialog *d) {
        d->findChild<QLineEdit *>("E_XML_User")->setText(userPart);
        d->findChild<QPushButton *>("Btn_OK")->click();
        if (d->isVisible())
            d->reject();
    });
}

// Each field stays empty when its element or attribute is not found in the file.
struct ReadBack {
    QString error;
    QString stationName;
    QString inputLength;
    QString outputLength;
};

/// Reads the file with Qt's own parser: well-formed or the error.
ReadBack readBack(const fs::path &file) {
    // io remembers whether the last opened element was Input or Output, so a following DataItem's
    // Length goes to the matching field. With several DataItems under one of them, the last one
    // wins. Fields read before a parse error keep their values, and error then holds Qt's message.
    std::string bytes = files::readFile(file);
    QXmlStreamReader r(QByteArray::fromStdString(bytes));
    ReadBack out;
    QString io;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == u"DeviceAccessPointItem")
            out.stationName = r.attributes().value("DNS_CompatibleName").toString();
        else if (r.name() == u"Input" || r.name() == u"Output")
            io = r.name().toString();
        else if (r.name() == u"DataItem")
            (io == "Input" ? out.inputLength : out.outputLength) = r.attributes().value("Length").toString();
    }
    if (r.hasError())
        out.error = r.errorString();
    return out;
}

} // namespace

class ProfinetFileNameTest : public QObject {
    Q_OBJECT
private slots:
    void dialogShowsFixedPartsAndTexts() {
        test::TempApp app;
        TFProfinetFileName d(*app.ctx, nullptr, kDate);
        d.show();
        // The prefix depends on the app's type, and the suffix comes from kDate.
        QCOMPARE(d.size(), QSize(540, 205));
        QCOMPARE(d.windowTitle(), QString("PROFINET XML File Name"));
        QCOMPARE(d.findChild<QLabel *>("L_Prefix")->text(), QString("GSDML-V2.31-Trevik-ZR48C23"));
        QCOMPARE(d.findChild<QLabel *>("L_Suffix")->text(), QString("-20240305.xml"));
        QCOMPARE(d.findChild<QLabel *>("L_User")->text(), QString("User Part"));
        QCOMPARE(d.findChild<QLineEdit *>("E_XML_User")->toolTip(),
                 QString("Insert here the User part of GSDML file"));
        d.findChild<QLineEdit *>("E_XML_User")->setText("Line1");
        test::screenshot(&d, "profinet_file_name_23");
    }

    // The dialog of the PROFINET slave model, for a look at its fixed parts.
    void otherModelScreenshot() {
        VELMORAN_SCREENSHOT_TEST();
        test::TempApp app(222);
        TFProfinetFileName d(*app.ctx, nullptr, kDate);
        d.show();
        d.findChild<QLineEdit *>("E_XML_User")->setText("Line1");
        test::screenshot(&d, "profinet_file_name_222");
    }

    // Each row gives the app type, the typed user part and the full expected name. An empty or
    // blank-only user part adds nothing between prefix and suffix. Otherwise one underscore is put
    // in front, unless the user part already starts with one.
    void okComposesTheName_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("userPart");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << 23 << ""
                               << "GSDML-V2.31-Trevik-ZR48C23-20240305.xml";
        QTest::newRow("underscore added") << 122 << "Hall"
                                          << "GSDML-V2.31-Trevik-ZR48G51_Hall-20240305.xml";
        QTest::newRow("underscore kept") << 222 << "_Hall"
                                         << "GSDML-V2.31-Trevik-ZR48G50_Hall-20240305.xml";
        QTest::newRow("blanks only") << 300 << "  "
                                     << "GSDML-V2.31-Trevik-ZR48H98-20240305.xml";
    }
    // answerFileName must be queued before exec, because exec blocks until the dialog closes.
    void okComposesTheName() {
        QFETCH(int, type);
        QFETCH(QString, userPart);
        QFETCH(QString, expected);
        test::TempApp app(type);
        TFProfinetFileName d(*app.ctx, nullptr, kDate);
        answerFileName(userPart);
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(d.Name_File_XML), expected);
    }

    void userPartWithSeparatorIsRefused() {
        test::TempApp app;
        TFProfinetFileName d(*app.ctx, nullptr, kDate);
        d.show();
        // A path separator in the user part is refused: the dialog stays open, Name_File_XML stays
        // empty, and exactly one error prompt names the field.
        d.findChild<QLineEdit *>("E_XML_User")->setText("../outside");
        d.findChild<QPushButton *>("Btn_OK")->click();
        QVERIFY(d.isVisible());
        QVERIFY(d.result() != QDialog::Accepted);
        QVERIFY(d.Name_File_XML.empty());
        QCOMPARE(app.prompts.records.size(), size_t(1));
        QVERIFY(app.prompts.lastText().find("User Part") != std::string::npos);
        QVERIFY(app.prompts.records[0].icon == Prompts::Icon::Error);
    }

    // The name picked in the save dialog only selects the folder; an escaped
    // station name still gives a file Qt's parser accepts.
    void exportWritesComposedNameIntoPickedFolder() {
        test::TempApp app;
        openWithSettings(app, "<PROFINET_NAME_STA>a&amp;b&lt;c\"d</PROFINET_NAME_STA>"
                              "<PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>200</PROFINET_NB_OUT>");
        fs::path elsewhere = app.path() / "export";
        fs::create_directories(elsewhere);
        app.prompts.paths.push_back((elsewhere / "whatever.txt").string());
        TFProfinetFileName d(*app.ctx, nullptr, kDate);
        answerFileName("Line1");
        Export_Profinet_XML(*app.ctx, d);
        fs::path written = elsewhere / "GSDML-V2.31-Trevik-ZR48C23_Line1-20240305.xml";
        QVERIFY(fs::exists(written));
        QVERIFY(!fs::exists(elsewhere / "whatever.txt"));
        // The save dialog, no question, no error, and where the file went.
        QVERIFY(app.prompts.texts() ==
                (std::vector<std::string>{app.ctx->text(2800),
                                          "The PROFINET XML file was written to " + written.string()}));
        ReadBack r = readBack(written);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.stationName, QString("a&b<c\"d"));
        // The Input DataItem's Length equals PROFINET_NB_OUT (200) and the Output one equals
        // PROFINET_NB_IN (100).
        QCOMPARE(r.inputLength, QString("200"));
        QCOMPARE(r.outputLength, QString("100"));
    }

    void overwriteAsksFirst() {
        test::TempApp app;
        openWithSettings(app, "<PROFINET_NAME_STA>new</PROFINET_NAME_STA>");
        fs::path target = app.ctx->projectFolder / "GSDML-V2.31-Trevik-ZR48C23-20240305.xml";
        std::ofstream(target) << "old";
        TFProfinetFileName d(*app.ctx, nullptr, kDate);
        // The first pass answers No, the second Yes. Records are cleared each pass, so text 1 is
        // always the question that follows the save dialog.
        for (auto answer : {Prompts::Answer::No, Prompts::Answer::Yes}) {
            app.prompts.records.clear();
            app.prompts.paths.push_back((app.ctx->projectFolder / "x.xml").string());
            app.prompts.answers.push_back(answer);
            answerFileName("");
            Export_Profinet_XML(*app.ctx, d);
            QCOMPARE(app.prompts.texts().at(1),
                     std::string("File already exists! Do you want to overwrite the file?"));
            // The old content survives only when No was answered.
            QCOMPARE(files::readFile(target) == "old", answer == Prompts::Answer::No);
        }
        // After the Yes pass, the file holds a freshly written station name.
        QCOMPARE(readBack(target).stationName, QString("new"));
    }

    void cancelAndDamagedSettingsWriteNothing() {
        test::TempApp app;
        openWithSettings(app, "");
        // Truncates ParGen.xml after the project is opened, leaving an unclosed element.
        std::ofstream(app.ctx->files.parGen) << "<Par_Gen><PROFINET_NAME_STA>";
        TFProfinetFileName d(*app.ctx, nullptr, kDate);
        // Rejecting the name dialog ends the export before any prompt, including the save dialog.
        test::onNextModal([](QDialog *dlg) { dlg->reject(); });
        Export_Profinet_XML(*app.ctx, d);
        QVERIFY(app.prompts.records.empty()); // no save dialog after Cancel

        app.prompts.paths.push_back((app.ctx->projectFolder / "x.xml").string());
        answerFileName("");
        Export_Profinet_XML(*app.ctx, d);
        // With a name given, the unreadable settings produce an error naming ParGen.xml, and no
        // file is written.
        QVERIFY(app.prompts.lastText().find("ParGen.xml could not be read") != std::string::npos);
        QVERIFY(!fs::exists(app.ctx->projectFolder / "GSDML-V2.31-Trevik-ZR48C23-20240305.xml"));
    }

    void mainWindowStepRunsForProfinetDevicesOnly() {
        // offered says whether the file-name dialog should appear for that type and protocol
        // setting. Type 23 gets it with empty settings; type 300 gets it only when the protocol is
        // PROFINET Slave.
        struct Case {
            int type;
            const char *parGen;
            bool offered;
        } cases[] = {
            {23, "", true},
            {300, "<Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name>", true},
            {300, "<Select_Protocol_Name>MQTT Broker</Select_Protocol_Name>", false},
        };
        for (const Case &c : cases) {
            test::TempApp app(c.type);
            TFVelmoranFirmWare w(*app.ctx);
            // The dialogs are created before the project is opened, so the step button has
            // something to show.
            w.createDialogs();
            openWithSettings(app, c.parGen);
            // Outlives the case: when no dialog comes, the watcher gives up on its own.
            auto shown = std::make_shared<bool>(false);
            test::onNextModal([shown](QDialog *d) {
                *shown = d->objectName() == "TFProfinetFileName";
                d->reject();
            });
            w.Btn_Click(StepButton::ProfinetXml);
            QCOMPARE(*shown, c.offered);
            // No case may produce any prompt, whether the dialog is offered or not.
            QVERIFY(app.prompts.records.empty());
        }
    }
};

QTEST_MAIN(ProfinetFileNameTest)
#include "profinet_file_name_test.moc"
