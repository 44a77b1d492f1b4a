/*
 * Tests for the PROFINET device catalog: its loader and the dialog built on it. Fixture GSDML
 * files are copied into a PROFINET_Catalog folder of a temporary app. The asynchronous loader
 * fills a DeviceCatalog from that folder. Each test calls loadCatalog before it constructs the
 * dialog, then checks the dialog's tree texts, its skipped-file label, the selection fields set by
 * a click, and the Add Device flow. The screenshot test copies a shared corpus and connects the
 * loader's started and finished signals to the main window's loading indicator.
 */
#include "core/common/files.hpp"
#include "gui/profinet/TFPROFINETCatalog.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>

using namespace velmoran;
using namespace velmoran::gui;
namespace fs = std::filesystem;

namespace {

// Built once during static initialisation, so VELMORAN_FIXTURES must be set before the binary
// starts. If it is unset, qgetenv yields an empty value and the path becomes the relative
// "gsdml_reader".
const fs::path kFixtures = fs::path(qgetenv("VELMORAN_FIXTURES").toStdString()) / "gsdml_reader";
// The sample decodes into exactly one product family, while the broken file ends up in the
// catalog's Skipped list with the reason "missing ProfileBody".
const std::string kSample = "GSDML-V2.4-Trevik-Sample-20240101.xml";
const std::string kBroken = "GSDML-V2.4-Broken-NoProfileBody-20240101.xml";

// Binary mode writes the bytes without newline translation. The temporary stream is flushed and
// closed at the end of the statement, and write errors are ignored.
void writeFile(const fs::path &p, const std::string &bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

/// A catalog folder holding copies of the given fixture files.
fs::path catalogFolder(test::TempApp &app, std::initializer_list<std::string> names) {
    // overwrite_existing lets a test call this twice on the same app and replace earlier copies.
    // create_directories does nothing if the folder already exists.
    fs::path folder = app.path() / "PROFINET_Catalog";
    fs::create_directories(folder);
    for (const auto &n : names)
        fs::copy_file(kFixtures / n, folder / n, fs::copy_options::overwrite_existing);
    return folder;
}

/// Loads folder through the loader and waits until the catalog is filled.
void loadCatalog(profinet::DeviceCatalog &catalog, const fs::path &folder) {
    // The spies are created before start so that they see its first signal. started must already
    // have fired once when start returns, and the loader must report running until finished. A
    // failing QVERIFY here returns only from this helper: the calling test goes on but is marked
    // failed.
    TPROFINETCatLoad loader(catalog);
    QSignalSpy started(&loader, &TPROFINETCatLoad::started);
    QSignalSpy finished(&loader, &TPROFINETCatLoad::finished);
    loader.start(folder);
    QCOMPARE(started.count(), 1);
    QVERIFY(loader.isRunning());
    // Waits up to 20 seconds in the event loop. wait returns false on timeout, which fails the
    // check.
    QVERIFY(finished.wait(20000));
    QVERIFY(!loader.isRunning());
}

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text) {
    // MatchRecursive searches every level of column 0. Only the first exact match is returned, or
    // nullptr when there is none.
    auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

fs::path corpusDir() {
    // A non-empty VELMORAN_CORPUS wins. An empty or unset variable falls back to the path relative
    // to the fixture folder.
    if (const char *env = std::getenv("VELMORAN_CORPUS"); env && *env)
        return env;
    return kFixtures / ".." / ".." / ".." / ".." / "shared" / "corpus";
}

} // namespace

// QtTest runs each private slot as a separate test, in declaration order. QTEST_MAIN below creates
// the application they need.
class ProfinetCatalogTest : public QObject {
    Q_OBJECT

private slots:
    void loaderFillsTheCatalogOnTheWindowThread() {
        test::TempApp app(27);
        fs::path folder = catalogFolder(app, {kSample, kBroken});
        profinet::DeviceCatalog catalog;
        TPROFINETCatLoad loader(catalog);
        QSignalSpy progress(&loader, &TPROFINETCatLoad::progress);
        QSignalSpy finished(&loader, &TPROFINETCatLoad::finished);
        // The folder holds two files, and the checks below expect two progress signals whose last
        // one carries 2 as its second argument.
        loader.start(folder, 2);
        QVERIFY(catalog.MainFamily_List.empty()); // nothing is added before the load ends
        loader.start(folder);                     // ignored while running
        // A finished count of one proves that the second start did not queue another run.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.last().at(1).toInt(), 2);
        // The sample gives one family and the broken file one Skipped entry, so both files were
        // read in the single run.
        QCOMPARE(catalog.MainFamily_List.size(), size_t(1));
        QCOMPARE(catalog.Skipped.size(), size_t(1));

        // A folder that does not exist ends at once with an empty catalog.
        profinet::DeviceCatalog none;
        // loadCatalog still requires started and a running loader right after start, so even this
        // immediate end is reported asynchronously.
        loadCatalog(none, {});
        QVERIFY(none.MainFamily_List.empty());
    }

    void treeTextsAndSelection() {
        test::TempApp app(27);
        fs::path folder = catalogFolder(app, {kSample, kBroken});
        profinet::DeviceCatalog catalog;
        loadCatalog(catalog, folder);
        TFPROFINETCatalog d(*app.ctx, catalog, folder);
        // The model tester checks the tree model's consistency through every change the rest of
        // this test makes.
        QAbstractItemModelTester tester(d.tree()->model());
        d.show();
        QCOMPARE(d.windowTitle(), QString("PROFINET Devices Catalog"));
        QCOMPARE(d.findChild<QPushButton *>("Btn_OK")->toolTip(),
                 QString("Insert the current PROFINET Device in the Network"));
        QCOMPARE(d.findChild<QPushButton *>("Btn_Cancel")->toolTip(),
                 QString("Exit without insert PROFINET Device"));
        QCOMPARE(d.findChild<QPushButton *>("Btn_AddDevice")->text(), QString("Add Device"));
        QCOMPARE(d.size(), QSize(800, 500));

        QTreeWidget *tree = d.tree();
        QVERIFY(!tree->rootIsDecorated());
        QCOMPARE(tree->topLevelItemCount(), 1);
        // The family node sits two levels below the single top-level item; its children are
        // categories or devices.
        QTreeWidgetItem *family = tree->topLevelItem(0)->child(0)->child(0);
        QCOMPARE(family->text(0), QString("Sample heads"));
        QCOMPARE(family->child(0)->text(0), QString("Heads"));
        QCOMPARE(family->child(0)->child(0)->text(0), QString("Compact"));
        // Without a category the device hangs directly under its product family.
        QCOMPARE(family->child(1)->text(0), QString::fromStdString("Head H1 (" + kSample + ")"));

        auto *skipped = d.findChild<QLabel *>("L_Skipped");
        QVERIFY(skipped->isVisible());
        // The label is shown only because one file was skipped. Its tooltip lists "file: reason"
        // for each skipped file.
        QVERIFY(skipped->toolTip().contains(QString::fromStdString(kBroken + ": missing ProfileBody")));

        // Calls the click slot directly instead of simulating a mouse click. The device's file,
        // access point ID, name and category are then exposed as public fields.
        d.TW_CatalogClick(findItem(tree, QString::fromStdString("Head H4 (" + kSample + ")")));
        QVERIFY(d.Selected_GSDML != nullptr);
        QCOMPARE(d.Selected_GSDML->FGSDML_FileName, kSample);
        QCOMPARE(d.Selected_Device_ID, std::string("T_Dap"));
        QCOMPARE(d.Selected_Device, std::string("Head H4"));
        QCOMPARE(d.Selected_CategoryRef, std::string("Heads"));
        // What tells look-alikes apart: order number, releases, the file's version and date.
        QVERIFY(d.findChild<QLabel *>("L_DeviceDetails")->text().contains("GSDML: V2.4 of 2024-01-01"));
        QVERIFY(d.findChild<QLabel *>("L_DeviceDetails")->text().startsWith("Order number: "));
        // Clicking a node that is not a device clears every selection field.
        d.TW_CatalogClick(family);
        QVERIFY(d.Selected_GSDML == nullptr);
        QVERIFY(d.Selected_Device.empty());

        // Showing again clears the selection.
        d.TW_CatalogClick(family->child(1));
        QVERIFY(d.Selected_GSDML != nullptr);
        d.hide();
        d.show();
        QVERIFY(d.Selected_GSDML == nullptr);
    }

    // The test queues the path the file dialog returns in prompts.paths and the answer to a
    // question in prompts.answers. With no path queued, the file dialog counts as cancelled.
    void addDeviceAsksBeforeOverwriting() {
        test::TempApp app(27);
        fs::path folder = catalogFolder(app, {kSample});
        profinet::DeviceCatalog catalog;
        loadCatalog(catalog, folder);
        TFPROFINETCatalog d(*app.ctx, catalog, folder);
        d.show();

        // A file that does not decode: its reason is shown, nothing is copied.
        app.prompts.paths.push_back((kFixtures / kBroken).string());
        d.Btn_AddDeviceClick();
        // The broken file is shown with the same "file: reason" text used for skipped files, at
        // error level.
        QCOMPARE(app.prompts.lastText(), kBroken + ": missing ProfileBody");
        QVERIFY(app.prompts.records.back().icon == Prompts::Icon::Error);
        QVERIFY(!fs::exists(folder / kBroken));

        // The same name again: asked; No keeps the folder as it was.
        fs::path download = app.path() / "download";
        fs::create_directories(download);
        std::string bytes = files::readFile(kFixtures / kSample);
        std::string changed = bytes;
        // Swaps one seven-character device name for another of the same length, so the file keeps
        // its layout but differs in content. If "Head H1" were absent, find would return npos and
        // replace would throw.
        changed.replace(changed.find("Head H1"), 7, "Head Z1");
        writeFile(download / kSample, changed);
        app.prompts.paths.push_back((download / kSample).string());
        app.prompts.answers.push_back(Prompts::Answer::No);
        d.Btn_AddDeviceClick();
        // No was answered, so the byte comparison proves the folder copy is untouched.
        QCOMPARE(app.prompts.lastText(), std::string(profinet::kCatalogOverwriteQuestion));
        QCOMPARE(files::readFile(folder / kSample), bytes);

        // Yes replaces the folder copy; the catalog keeps the entry it listed.
        app.prompts.paths.push_back((download / kSample).string());
        app.prompts.answers.push_back(Prompts::Answer::Yes);
        d.Btn_AddDeviceClick();
        QCOMPARE(files::readFile(folder / kSample), changed);
        // The folder now holds the changed file, yet the tree still lists the old device name; the
        // catalog is not re-read after an overwrite.
        QVERIFY(findItem(d.tree(), QString::fromStdString("Head H1 (" + kSample + ")")));

        // A new name is added and shown at once.
        writeFile(download / "GSDML-V2.4-Trevik-Other-20240101.xml", changed);
        app.prompts.paths.push_back((download / "GSDML-V2.4-Trevik-Other-20240101.xml").string());
        size_t prompts = app.prompts.records.size();
        d.Btn_AddDeviceClick();
        QCOMPARE(app.prompts.records.size(), prompts + 1); // the file dialog only
        QVERIFY(findItem(d.tree(), "Head Z1 (GSDML-V2.4-Trevik-Other-20240101.xml)"));
        QVERIFY(fs::exists(folder / "GSDML-V2.4-Trevik-Other-20240101.xml"));

        // Cancel in the file dialog does nothing.
        prompts = app.prompts.records.size();
        d.Btn_AddDeviceClick();
        QCOMPARE(app.prompts.records.size(), prompts + 1);
    }

    // Pictures of the dialog over the whole corpus and of the main window's
    // indicator while the loader runs (wired as the main window wires it).
    void screenshots() {
        fs::path corpus = corpusDir() / "gsdml";
        // Skips rather than fails when the corpus is absent.
        if (!fs::is_directory(corpus))
            QSKIP("shared corpus not found (set VELMORAN_CORPUS or place it at ../shared/corpus)");
        test::TempApp app(27);
        fs::path folder = app.path() / "PROFINET_Catalog";
        fs::create_directories(folder);
        // Corpus files may sit in nested folders. Files from different folders with the same name
        // overwrite each other in the flat catalog folder.
        for (const auto &e : fs::recursive_directory_iterator(corpus)) {
            if (e.path().extension() != ".xml")
                continue;
            std::string name = e.path().filename().string();
            // Prefixes every name not already starting with GSDML or gsdml.
            if (!name.starts_with("GSDML") && !name.starts_with("gsdml"))
                name = "GSDML-" + name;
            writeFile(folder / name, files::readFile(e.path()));
        }

        TFVelmoranFirmWare w(*app.ctx);
        w.show();
        auto *icon = w.findChild<QLabel *>("ILoadCat");
        auto *label = w.findChild<QLabel *>("LLoadCat");
        profinet::DeviceCatalog catalog;
        TPROFINETCatLoad loader(catalog);
        // The lambdas use the window as context, so they disconnect if it is destroyed. The icon
        // and label are captured as raw pointers.
        connect(&loader, &TPROFINETCatLoad::started, &w, [icon, label] {
            icon->show();
            label->show();
        });
        connect(&loader, &TPROFINETCatLoad::finished, &w, [icon, label] {
            icon->hide();
            label->hide();
        });
        QSignalSpy finished(&loader, &TPROFINETCatLoad::finished);
        loader.start(folder);
        // The label is visible right after start only because started is emitted before start
        // returns.
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QString("Loading Catalog..."));
        test::screenshot(&w, "profinet_catalog_loading");
        // The whole corpus takes longer than the fixtures, hence the 60-second wait.
        QVERIFY(finished.wait(60000));
        QVERIFY(!label->isVisible());

        TFPROFINETCatalog d(*app.ctx, catalog, folder);
        d.show();
        // The exact text includes the run of spaces inside the device name, so MatchExactly must
        // reproduce it as written.
        QTreeWidgetItem *rf = findItem(d.tree(), "RF185C   V2.x (GSDML-V2.41-SIEMENS-RF18xC-20210415.xml)");
        QVERIFY(rf);
        d.tree()->setCurrentItem(rf);
        d.tree()->scrollToItem(rf);
        // At least one corpus file is expected to be skipped, and its name must appear in the
        // label text.
        QVERIFY(d.findChild<QLabel *>("L_Skipped")->text().contains("GSDML-demo.gsdml.xml"));
        test::screenshot(&d, "profinet_catalog");
    }
};

// The moc include supplies the meta-object code for the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(ProfinetCatalogTest)
#include "profinet_catalog_test.moc"
