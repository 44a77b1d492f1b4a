/*
 * Tests for the PROFINET master network editor together with its catalog and modules dialogs.
 * NetworkFixture builds a project, decodes a catalog folder synchronously and creates the three
 * dialogs, which are wired together through raw pointers. Tests drive them with buttons, cell
 * editors and onNextModal handlers that act inside the modal catalog or modules dialog while it
 * runs. rowOf, pick and paramRow find rows in the slot and parameter tables and choose drop-down
 * entries. The network goes to PROFINET_Master_Network.xml only on OK. Other tests write that file
 * first, to check what opening reports about missing, stale or damaged content.
 */
#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/profinet/catalog.hpp"
#include "core/profinet/network.hpp"
#include "gui/app/StepForms.h"
#include "gui/profinet/TFPROFINETCatalog.h"
#include "gui/profinet/TFPROFINET_Modules_Def.h"
#include "gui/profinet/TFPROFINET_Network_Access.h"
#include "gui_test_support.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <cstdlib>

using namespace velmoran;
using namespace velmoran::gui;
namespace fs = std::filesystem;
using Col = TFPROFINET_Modules_Def::Column;

namespace {

// Read once during static initialisation, like the catalog test's fixture path but pointing at a
// different subfolder.
const fs::path kFixtures = fs::path(qgetenv("VELMORAN_FIXTURES").toStdString()) / "profinet_network";
const std::string kPlacement = "GSDML-V2.4-Trevik-Placement-20240101.xml";

fs::path corpusDir() {
    if (const char *env = std::getenv("VELMORAN_CORPUS"); env && *env)
        return env;
    return kFixtures / ".." / ".." / ".." / ".." / "shared" / "corpus";
}

/// A type-27 project with a catalog holding the given files and the three dialogs.
struct NetworkFixture {
    // With no argument, the catalog holds only the placement description. Corpus paths can be
    // passed instead, as absolute files.
    explicit NetworkFixture(std::vector<fs::path> catalogFiles = {kFixtures / kPlacement}) {
        fs::path folder = app.path() / "PROFINET_Catalog";
        fs::create_directories(folder);
        for (const auto &f : catalogFiles) {
            fs::copy_file(f, folder / f.filename(), fs::copy_options::overwrite_existing);
            // The catalog leaves read-only files out; corpus files are kept read-only.
            fs::permissions(folder / f.filename(), fs::perms::owner_write, fs::perm_options::add);
        }
        // Decodes the folder synchronously, so no loader or signal wait is needed before the
        // dialogs are built.
        catalog.fill(profinet::decodeCatalogFolder(folder, 1));
        // The catalog dialog and the modules dialog are created before the editor, which takes raw
        // pointers to both. Members are destroyed in reverse declaration order, so the editor goes
        // first.
        catalogDialog = std::make_unique<TFPROFINETCatalog>(*app.ctx, catalog, folder);
        modules = std::make_unique<TFPROFINET_Modules_Def>(*app.ctx);
        editor = std::make_unique<TFPROFINET_Network_Access>(*app.ctx, catalogDialog.get(), modules.get());
    }
    fs::path networkFile() const { return app.ctx->projectFolder / "PROFINET_Master_Network.xml"; }
    fs::path gsdmlFolder() const { return app.ctx->projectFolder / "GSDML"; }
    /// A network of the placement description's first access point, the description in the
    /// project; empty when it cannot be copied there.
    profinet::PROFINET_Network placementNetwork() const {
        std::string reason;
        profinet::PROFINET_Network net;
        if (auto g = profinet::copyIntoProject(kFixtures / kPlacement, gsdmlFolder(), reason))
            net.devices.push_back(profinet::newDevice(g, g->AccessPoints().front()));
        return net;
    }

    /// Add From Catalog with the device node whose text starts with name (or matches it as match says).
    void addFromCatalog(const QString &name, Qt::MatchFlag match = Qt::MatchStartsWith) {
        bool picked = false;
        test::onNextModal([&](QDialog *d) {
            auto *cat = qobject_cast<TFPROFINETCatalog *>(d);
            auto items = cat->tree()->findItems(name, match | Qt::MatchRecursive);
            if (!items.isEmpty()) {
                cat->tree()->setCurrentItem(items.first());
                cat->TW_CatalogClick(items.first());
                picked = true;
            }
            cat->accept();
        });
        QTest::mouseClick(editor->findChild<QPushButton *>("Btn_AddDevice"), Qt::LeftButton);
        QVERIFY(picked);
    }

    test::TempProject app{27};
    profinet::DeviceCatalog catalog;
    std::unique_ptr<TFPROFINETCatalog> catalogDialog;
    std::unique_ptr<TFPROFINET_Modules_Def> modules;
    std::unique_ptr<TFPROFINET_Network_Access> editor;
};

// Returns the first row whose slot text is equal and whose subslot text starts with subslotStart,
// or -1. An empty subslotStart matches the slot's first row. A start of "1" would also match
// "10...", which is why the PROFIsafe test appends a space. Both items are assumed to exist in
// every row.
int rowOf(QTableWidget *t, const QString &slot, const QString &subslotStart = {}) {
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, Col::ColSlot)->text() == slot &&
            (subslotStart.isEmpty() || t->item(r, Col::ColSubslot)->text().startsWith(subslotStart)))
            return r;
    return -1;
}

/// Opens the drop-down of a cell and picks the entry with that text.
bool pick(QTableWidget *t, int row, int column, const QString &text) {
    // Opening the editor creates the combo named CB_Choice as a child of the table. false means
    // the cell has no drop-down or lacks the entry.
    t->setCurrentCell(row, column);
    t->editItem(t->item(row, column));
    auto *combo = t->findChild<QComboBox *>("CB_Choice");
    if (!combo)
        return false;
    int i = combo->findText(text);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    // setCurrentIndex alone never emits activated, which Qt reserves for user interaction, so the
    // signal is emitted by hand to commit the choice.
    emit combo->activated(i);
    return true;
}

int paramRow(QTableWidget *t, const QString &name) {
    // Rows whose column 0 spans several columns are group headings, like "Channel settings", and
    // are skipped, so only real parameter rows match.
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0) && t->item(r, 0)->text() == name && t->columnSpan(r, 0) == 1)
            return r;
    return -1;
}

} // namespace

class ProfinetNetworkTest : public QObject {
    Q_OBJECT

private slots:
    void addChooseSaveAndReopen() {
        NetworkFixture f;
        auto *list = f.editor->deviceList();
        QAbstractItemModelTester tester(list->model());
        f.editor->show();
        // Adding a device replaces the blank row instead of adding a second one.
        QCOMPARE(list->rowCount(), 1); // an empty network shows one blank row
        f.addFromCatalog("Head P1");
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 0)->text(), QString("0"));
        QCOMPARE(list->item(0, 1)->text(), QString("Trevik"));
        QCOMPARE(list->item(0, 4)->text(), QString::fromStdString(kPlacement));
        QVERIFY(fs::exists(f.gsdmlFolder() / kPlacement));
        // The station name is derived from the device name: "Head P1" gives "head-p1". The IP
        // address starts empty.
        QCOMPARE(f.editor->findChild<QLineEdit *>("E_NameOfStation")->text(), QString("head-p1"));
        QCOMPARE(f.editor->findChild<QLineEdit *>("E_IPAddress")->text(), QString());
        // Only usable times, the first one shown as selected, as it is saved.
        auto *update = f.editor->findChild<QComboBox *>("CB_UpdateTime");
        // Index 0 ("0.5") is stored as FUpdateTime 0 with FSendClock 8, as the reopened device
        // shows below.
        QCOMPARE(update->count(), 3);
        QCOMPARE(update->currentText(), QString("0.5"));

        bool done = false;
        test::onNextModal([&](QDialog *d) {
            auto *m = qobject_cast<TFPROFINET_Modules_Def *>(d);
            auto *grid = m->slotTable();
            QAbstractItemModelTester slotTester(grid->model());
            // The access point's slot cannot change its module.
            int first = rowOf(grid, "0");
            QVERIFY(!(grid->item(first, Col::ColModule)->flags() & Qt::ItemIsEditable));
            QVERIFY(m->choicesOf(grid, first, Col::ColModule).isEmpty());
            // A mnemonic in the first row is kept like any other.
            grid->item(first, Col::ColMnemonic)->setText("head");
            // Slot 3 offers both modules after an empty entry.
            int row = rowOf(grid, "3");
            QCOMPARE(m->choicesOf(grid, row, Col::ColModule),
                     QStringList({"", "Mixed I/O (ZR-A)", "Blank (ZR-B)"}));
            QVERIFY(pick(grid, row, Col::ColModule, "Mixed I/O (ZR-A)"));
            // rowOf is called again because choosing a module can rebuild the slot's rows.
            QTRY_COMPARE(grid->item(rowOf(grid, "3"), Col::ColModule)->text(), QString("Mixed I/O (ZR-A)"));
            QCOMPARE(grid->item(rowOf(grid, "3", "2"), Col::ColSubmodule)->text(), QString("Drive channel"));
            // A submodule the description fixes in its subslot cannot be removed.
            int fixedSub = rowOf(grid, "3", "1");
            QVERIFY(!(grid->item(fixedSub, Col::ColSubmodule)->flags() & Qt::ItemIsEditable));
            QVERIFY(m->choicesOf(grid, fixedSub, Col::ColSubmodule).isEmpty());
            // Without a submodule there are no options or mnemonic to keep.
            int empty = rowOf(grid, "3", "4");
            QVERIFY(!(grid->item(empty, Col::ColMnemonic)->flags() & Qt::ItemIsEditable));
            QVERIFY(!(grid->item(empty, Col::ColMapOnlyData)->flags() & Qt::ItemIsEnabled));
            QVERIFY(!(grid->item(empty, Col::ColDifferentWord)->flags() & Qt::ItemIsEnabled));
            // A parameter value from its value list.
            int sub = rowOf(grid, "2", "2");
            grid->setCurrentCell(sub, Col::ColSlot);
            auto *params = m->parameterTable();
            QCOMPARE(params->item(0, 0)->text(), QString("Channel settings"));
            int mode = paramRow(params, "Mode");
            // The value starts at the default; the Default column shows its text.
            QCOMPARE(params->item(mode, TFPROFINET_Modules_Def::PColValue)->text(), QString("Slow"));
            QCOMPARE(params->item(mode, TFPROFINET_Modules_Def::PColDefault)->text(), QString("Slow"));
            // The entry text "Fast" is stored as its value "2", as the reopened device shows.
            QVERIFY(pick(params, mode, TFPROFINET_Modules_Def::PColValue, "Fast"));
            QTRY_COMPARE(params->item(mode, TFPROFINET_Modules_Def::PColValue)->text(), QString("Fast"));
            // A value outside AllowedValues is refused and the value kept.
            auto *limit = params->item(paramRow(params, "Limit"), TFPROFINET_Modules_Def::PColValue);
            QCOMPARE(limit->text(), QString("100"));
            // Editing the cell triggers validation at once. The refused value brings an error
            // prompt and reverts the cell to 100.
            limit->setText("5");
            QCOMPARE(f.app.prompts.lastText(),
                     std::string("Limit: \"5\" is not among the allowed values 10..1000"));
            // Cleared so that the empty-prompts check after OK covers only what follows.
            f.app.prompts.records.clear();
            QCOMPARE(limit->text(), QString("100"));
            limit->setText("250");
            // Checking MapOnlyData sets FStatus on that subslot, as the reopened device shows.
            grid->item(sub, Col::ColMapOnlyData)->setCheckState(Qt::Checked);
            QTest::mouseClick(m->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
            done = true;
        });
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_Modules"), Qt::LeftButton);
        QVERIFY(done);
        auto *ip = f.editor->findChild<QLineEdit *>("E_IPAddress");
        ip->setText("10.1.2.3");
        // setText never emits editingFinished, so the signal is emitted by hand to apply the
        // address.
        emit ip->editingFinished();
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        QVERIFY(!f.editor->isVisible());
        QVERIFY(f.app.prompts.records.empty());

        // Reopened: the choices are back.
        TFPROFINET_Network_Access again(*f.app.ctx, f.catalogDialog.get(), f.modules.get());
        again.show();
        QCOMPARE(again.findChild<QLineEdit *>("E_IPAddress")->text(), QString("10.1.2.3"));
        const auto &d = *again.network().devices.at(0);
        QCOMPARE(d.SlotList[0].SubSlotList[0].FMnemonic, std::string("head"));
        QCOMPARE(d.SlotList[3].Selected_Module->FID, std::string("M_A"));
        const auto &chan = d.SlotList[2].SubSlotList[1];
        QVERIFY(chan.FStatus);
        QCOMPARE(chan.ParametersList[0].Parameters_List[0].FValue, std::string("2"));
        QCOMPARE(chan.ParametersList[0].Parameters_List[1].FValue, std::string("250"));
        QCOMPARE(d.FUpdateTime, 0);
        QCOMPARE(d.FSendClock, 8);
        test::onNextModal([&](QDialog *dlg) {
            auto *m = qobject_cast<TFPROFINET_Modules_Def *>(dlg);
            QCOMPARE(m->slotTable()->item(rowOf(m->slotTable(), "3"), Col::ColModule)->text(),
                     QString("Mixed I/O (ZR-A)"));
            dlg->reject();
        });
        // Calls the slot directly; the handler queued just before inspects the dialog it opens.
        again.Modules_Definition();
    }

    void csvImportAddsDevicesOfTheProjectsDescriptions() {
        NetworkFixture f;
        fs::create_directories(f.gsdmlFolder());
        // The description is copied straight into the project's GSDML folder, since the import
        // takes its devices from there.
        fs::copy_file(kFixtures / kPlacement, f.gsdmlFolder() / kPlacement);
        f.editor->show();
        std::string csv = files::toUtf8(f.app.path() / "devices.csv");
        files::writeFileAtomic(files::u8path(csv),
                               "Name of Station,IP Address,Name of GSDML,DeviceAccessPointID\n"
                               "io-a,10.1.2.3," +
                                   kPlacement +
                                   ",DAP 1\n"
                                   "io-b,10.1.2.4," +
                                   kPlacement + ",DAP 2\n");
        // Assignment replaces anything already queued. The single Yes confirms the list of changes
        // the import shows.
        f.app.prompts.paths = {csv};
        f.app.prompts.answers = {Prompts::Answer::Yes}; // the list of changes
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_Import"), Qt::LeftButton);
        // rfind with position 0 tests that the last prompt starts with the summary, here two
        // changes.
        QCOMPARE(f.app.prompts.lastText().rfind("The import changes 2 cells or rows", 0), 0u);
        QCOMPARE(f.editor->network().devices.size(), std::size_t(2));
        QCOMPARE(f.editor->deviceList()->rowCount(), 2);
        QCOMPARE(f.editor->findChild<QLineEdit *>("E_IPAddress")->text(), QString("10.1.2.3"));
        QVERIFY(!fs::exists(f.networkFile())); // written on OK only
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        QVERIFY(files::readFile(f.networkFile()).find("NameOfStation=\"io-b\"") != std::string::npos);
    }

    void cancelInTheModulesDialogChangesNothing() {
        NetworkFixture f;
        f.editor->show();
        f.addFromCatalog("Head P1");
        auto *device = f.editor->selectedDevice();
        test::onNextModal([&](QDialog *d) {
            auto *m = qobject_cast<TFPROFINET_Modules_Def *>(d);
            auto *grid = m->slotTable();
            // Picking the empty first entry removes slot 2's module.
            QVERIFY(pick(grid, rowOf(grid, "2"), Col::ColModule, ""));
            // The emptied slot keeps one row with empty cells.
            QTRY_COMPARE(grid->item(rowOf(grid, "2"), Col::ColModule)->text(), QString());
            QCOMPARE(grid->item(rowOf(grid, "2"), Col::ColSubslot)->text(), QString());
            d->reject();
        });
        f.editor->Modules_Definition();
        // After Cancel, slot 2 still has its module and its four subslots, so edits in the dialog
        // reach the device only through OK.
        QCOMPARE(device->SlotList[2].Selected_Module->FID, std::string("M_A"));
        QCOMPARE(device->SlotList[2].SubSlotList.size(), std::size_t(4));
    }

    void propertiesRefuseWhatTheDeviceCannotTake() {
        NetworkFixture f;
        f.editor->show();
        auto &prompts = f.app.prompts;
        // Without a device: Delete and Modules say so.
        f.editor->Delete_Device();
        QCOMPARE(prompts.lastText(), std::string("Error!! Select a Device before Delete"));
        f.editor->Modules_Definition();
        QCOMPARE(prompts.lastText(), std::string("Error!! Select a Device before Managed Modules"));

        f.addFromCatalog("Head P1");
        auto *d = f.editor->selectedDevice();
        auto *name = f.editor->findChild<QLineEdit *>("E_NameOfStation");
        // 32 characters are refused and 31 accepted; the stored name keeps its old value after
        // each refusal.
        name->setText(QString(32, 'n'));
        emit name->editingFinished();
        QCOMPARE(prompts.lastText(), std::string("PROFINET Name of Station must have 31 characters or less"));
        QCOMPARE(d->FNameOfStation, std::string("head-p1"));
        // Upper case and underscore are refused; the message lists the allowed characters.
        name->setText("Head_1");
        emit name->editingFinished();
        QVERIFY(prompts.lastText().find("a-z, 0-9") != std::string::npos);
        QCOMPARE(d->FNameOfStation, std::string("head-p1"));
        name->setText(QString(31, 'n'));
        emit name->editingFinished();
        QCOMPARE(d->FNameOfStation, std::string(31, 'n'));

        auto *ip = f.editor->findChild<QLineEdit *>("E_IPAddress");
        // An octet of 256 is out of range. Surrounding blanks are accepted and stored as typed.
        ip->setText("10.0.0.256");
        emit ip->editingFinished();
        QCOMPARE(prompts.lastText(), std::string("IP Address must be Valid (Ex. 192.168.1.112)"));
        ip->setText(" 10.0.0.1 ");
        emit ip->editingFinished();
        QCOMPARE(d->FIPAddress, std::string(" 10.0.0.1 "));

        auto *update = f.editor->findChild<QComboBox *>("CB_UpdateTime");
        QCOMPARE(d->FUpdateTime, 0);
        QCOMPARE(d->FSendClock, 8);
        // Index 2 is 2 ms, stored as FUpdateTime 2 and FSendClock 32. The answer-time label then
        // reads 6 ms, three update periods at answer index 0.
        emit update->activated(2); // 2 ms
        QCOMPARE(d->FUpdateTime, 2);
        QCOMPARE(d->FSendClock, 32);
        QCOMPARE(f.editor->findChild<QLabel *>("L_AnswerTime")->text(), QString("6 ms"));
        auto *answer = f.editor->findChild<QComboBox *>("CB_AnswerTime");
        // The 253 entries map to factors 3 to 255 of the update time, so index 252 at 2 ms gives
        // 255 × 2 = 510 ms.
        QCOMPARE(answer->count(), 253);
        emit answer->activated(252); // 255 x 2 ms
        QCOMPARE(d->FAnswerTime, 252);
        QCOMPARE(f.editor->findChild<QLabel *>("L_AnswerTime")->text(), QString("510 ms"));
        f.editor->findChild<QCheckBox *>("CB_ResetDataOnFail")->setChecked(true);
        QVERIFY(d->FResetDataOnFail);

        // Ten devices at most; the same device added again gets a name of its own.
        for (int i = 1; i < 10; ++i)
            f.addFromCatalog("Head P0");
        QCOMPARE(f.editor->deviceList()->rowCount(), 10);
        QCOMPARE(f.editor->network().devices[1]->FNameOfStation, std::string("head-p0"));
        QCOMPARE(f.editor->network().devices[2]->FNameOfStation, std::string("head-p0-2"));
        // A name or address another device has is refused.
        prompts.records.clear();
        // Names are compared with every other device, and the message gives that device's number
        // and name.
        name->setText("head-p0");
        emit name->editingFinished();
        QCOMPARE(prompts.lastText(),
                 std::string("Device #1 (\"Head P0\") already has the Name of Station head-p0"));
        ip->setText("10.0.0.1");
        emit ip->editingFinished();
        QVERIFY(prompts.lastText().find("already has the IP Address 10.0.0.1") != std::string::npos);
        // An eleventh device is refused with this exact text, misspelling included.
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_AddDevice"), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), std::string("Error!! Maximun number devices are already present"));
        f.editor->Delete_Device();
        QCOMPARE(f.editor->deviceList()->rowCount(), 9);
        // Cancel writes nothing.
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_Cancel"), Qt::LeftButton);
        QVERIFY(!fs::exists(f.networkFile()));
    }

    void thePickedAccessPointIsTheOneBuilt() {
        // Two access points named alike: the one with one port is built, not the first of that name.
        fs::path file = corpusDir() / "gsdml" / "plc4x" / "GSDML-V2.43-SIEMENS-SIMOCODEproVPN-20220817.xml";
        // Skips when the shared corpus is not available.
        if (!fs::exists(file))
            QSKIP("shared corpus not found (set VELMORAN_CORPUS or place it at ../shared/corpus)");
        NetworkFixture f({file});
        f.editor->show();
        // The node text ends with the access point ID in brackets, which tells the look-alikes
        // apart.
        f.addFromCatalog("[DAP_3UF7_GP2]", Qt::MatchEndsWith);
        QCOMPARE(f.editor->network().devices.size(), std::size_t(1));
        const auto &d = *f.editor->network().devices[0];
        QCOMPARE(d.FDeviceAccessPointID, std::string("DAP_3UF7_GP2"));
        QVERIFY(d.accessPoint());
        QCOMPARE(std::string(d.accessPoint()->FID), std::string("DAP_3UF7_GP2"));
        std::vector<int> subslots;
        for (const auto &sub : d.SlotList.front().SubSlotList)
            subslots.push_back(sub.FSubslotNum);
        // Among slot 0's subslots, 32769 must be present and 32770 absent, which marks the access
        // point that was built.
        QVERIFY(std::find(subslots.begin(), subslots.end(), 32769) != subslots.end());
        QVERIFY(std::find(subslots.begin(), subslots.end(), 32770) == subslots.end());
    }

    // The picked entry's value, 2147483648, is one above the largest 32-bit int and must be stored
    // as its full decimal text.
    void valueListEntriesBeyondIntAreStoredAsPicked() {
        NetworkFixture f({kFixtures / "GSDML-V2.4-Trevik-WideValues-20240101.xml"});
        f.editor->show();
        f.addFromCatalog("Wide (");
        bool done = false;
        test::onNextModal([&](QDialog *d) {
            auto *m = qobject_cast<TFPROFINET_Modules_Def *>(d);
            auto *grid = m->slotTable();
            grid->setCurrentCell(rowOf(grid, "0", "1"), Col::ColSlot);
            auto *params = m->parameterTable();
            int mask = paramRow(params, "Channel mask");
            QVERIFY(mask >= 0);
            // The parameter starts at its default entry.
            QCOMPARE(params->item(mask, TFPROFINET_Modules_Def::PColValue)->text(), QString("All channels"));
            QVERIFY(pick(params, mask, TFPROFINET_Modules_Def::PColValue, "Top channel"));
            QTRY_COMPARE(params->item(mask, TFPROFINET_Modules_Def::PColValue)->text(),
                         QString("Top channel"));
            QTest::mouseClick(m->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
            done = true;
        });
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_Modules"), Qt::LeftButton);
        QVERIFY(done);
        const auto &sub = f.editor->network().devices.at(0)->SlotList.at(0).SubSlotList.at(0);
        QCOMPARE(sub.ParametersList.at(0).Parameters_List.at(0).FValue, std::string("2147483648"));
    }

    void devicesWithoutTheirGsdmlAreNamedOnOpening() {
        NetworkFixture f;
        std::string reason;
        auto g = profinet::copyIntoProject(kFixtures / kPlacement, f.gsdmlFolder(), reason);
        QVERIFY(g);
        profinet::PROFINET_Network net;
        net.devices.push_back(profinet::newDevice(g, "", "", "Head P0", ""));
        // The network is saved while its GSDML file is present; the file is then removed before
        // the editor opens it.
        profinet::saveNetwork(net, f.networkFile(), "1");
        fs::remove(f.gsdmlFolder() / kPlacement);
        f.editor->show();
        // The one visible row is the blank row of an empty network. The device is dropped and
        // reported by number and name.
        QCOMPARE(f.editor->deviceList()->rowCount(), 1);
        QVERIFY(f.editor->network().devices.empty());
        QVERIFY(f.app.prompts.lastText().find("Device #0 (\"Head P0\") was left out: its GSDML file " +
                                              kPlacement + " is missing") != std::string::npos);
    }

    void savedChoicesThatNoLongerFitAreNamedOnOpening() {
        NetworkFixture f;
        profinet::PROFINET_Network net = f.placementNetwork();
        QCOMPARE(net.devices.size(), std::size_t(1));
        // The slot's first offered module is chosen and saved. Rewriting its slot number to 9
        // makes the saved choice point at a slot the description lacks.
        auto &slot = net.devices[0]->SlotList.back(); // slot 5
        slot.chooseModule(slot.ModulesList.front());
        profinet::saveNetwork(net, f.networkFile(), "1");
        std::string bytes = files::readFile(f.networkFile());
        files::writeFileAtomic(f.networkFile(),
                               text::replaceAll(bytes, "SlotNumber=\"5\"", "SlotNumber=\"9\""));
        f.editor->show();
        // The device is kept, and the module that could not be placed is named in the prompt.
        QCOMPARE(f.editor->network().devices.size(), std::size_t(1));
        QVERIFY(
            f.app.prompts.lastText().find("Device #0 (\"Head P1\"): slot 9 is no longer in the description; "
                                          "its module \"M_B\" was not applied") != std::string::npos);
    }

    void anUnofferedUpdateTimeShowsTheTimeItSaves() {
        NetworkFixture f;
        profinet::PROFINET_Network net = f.placementNetwork();
        QCOMPARE(net.devices.size(), std::size_t(1));
        net.devices[0]->selectUpdateTime(64, 2); // send clock 64: not one this device lists
        profinet::saveNetwork(net, f.networkFile(), "1");
        f.editor->show();
        auto *times = f.editor->findChild<QComboBox *>("CB_UpdateTime");
        // No entry is selected. The placeholder shows the saved time, 4 ms for send clock 64, the
        // same 16-to-1 ratio as 8 for 0.5 ms and 32 for 2 ms, and the saved clock is kept
        // unchanged.
        QCOMPARE(times->currentIndex(), -1);
        QCOMPARE(times->placeholderText(), QString("4 (not offered by the device)"));
        QCOMPARE(f.editor->network().devices.at(0)->FSendClock, 64);
    }

    void profisafeSubmodulesShowTheirFParametersAndWhatHappensToThem() {
        fs::path file = corpusDir() / "gsdml" / "axopen" / "GSDML-V2.33-KUKA-KRC4-ProfiNet_5.0-20181102.xml";
        if (!fs::exists(file))
            QSKIP("shared corpus not found (set VELMORAN_CORPUS or place it at ../shared/corpus)");
        NetworkFixture f({file});
        f.editor->show();
        f.addFromCatalog("(" + QString::fromStdString(file.filename().string()) + ")", Qt::MatchEndsWith);
        const auto &d = *f.editor->network().devices.at(0);
        QString slotNum, subslotNum;
        // The isEmpty guard keeps the first PROFIsafe submodule found in slot and subslot order.
        for (const auto &slot : d.SlotList)
            for (const auto &sub : slot.SubSlotList)
                if (sub.Selected_SubModule && sub.Selected_SubModule->profisafe() && slotNum.isEmpty()) {
                    slotNum = QString::number(slot.FSlotNum);
                    subslotNum = QString::number(sub.FSubslotNum);
                }
        QVERIFY(!slotNum.isEmpty()); // the module the description uses in its slot is placed there
        bool done = false;
        test::onNextModal([&](QDialog *dlg) {
            auto *m = qobject_cast<TFPROFINET_Modules_Def *>(dlg);
            auto *grid = m->slotTable();
            // The trailing space stops subslot "1" from matching "10" and similar rows.
            int row = rowOf(grid, slotNum, subslotNum + " ");
            QVERIFY(row >= 0);
            QVERIFY(grid->item(row, Col::ColSubmodule)->toolTip().contains("not a PROFIsafe F-Host"));
            grid->setCurrentCell(row, Col::ColSlot);
            auto *params = m->parameterTable();
            bool header = false;
            // The table must contain a group heading for the F-Parameters.
            for (int r = 0; r < params->rowCount(); ++r)
                header |=
                    params->item(r, 0) && params->item(r, 0)->text().startsWith("PROFIsafe F-Parameters");
            QVERIFY(header);
            int sil = paramRow(params, "F_SIL");
            QVERIFY(sil >= 0);
            // F-Parameters are shown read-only.
            QVERIFY(!(params->item(sil, TFPROFINET_Modules_Def::PColValue)->flags() & Qt::ItemIsEditable));
            test::screenshot(dlg, "profinet_modules_def_profisafe");
            m->reject();
            done = true;
        });
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_Modules"), Qt::LeftButton);
        QVERIFY(done);
    }

    void damagedFileOffersAnEmptyNetwork() {
        NetworkFixture f;
        // The Device element lacks its GSDML_FileName, so opening reports the damage. The queued
        // Yes accepts an empty network instead.
        files::writeFileAtomic(
            f.networkFile(),
            "<PROFINET_Master_Network><Network><Device/></Network></PROFINET_Master_Network>");
        f.app.prompts.answers.push_back(Prompts::Answer::Yes);
        f.editor->show();
        QVERIFY(f.app.prompts.lastText().find("GSDML_FileName is missing") != std::string::npos);
        QTest::mouseClick(f.editor->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        // Saving on OK keeps the damaged file next to the new one, under a ".damaged" suffix.
        QVERIFY(fs::exists(f.networkFile().string() + ".damaged"));
    }

    void theAccessStepOpensTheEditorWithItsDialogs() {
        test::TempProject app(27);
        StepForms forms;
        // Registers every step form, then creates them on the project, so the editor comes with
        // its dialogs wired.
        registerStepForms(forms);
        forms.createAll(*app.ctx, nullptr);
        auto *editor =
            qobject_cast<TFPROFINET_Network_Access *>(forms.editor(shell::Document::ProfinetMasterNetwork));
        QVERIFY(editor);
        QString opened;
        // The outer handler receives the editor itself. Inside it, a second handler catches the
        // catalog opened by Add Device, and rejecting the editor ends openEditor.
        test::onNextModal([&](QDialog *d) {
            QCOMPARE(d, static_cast<QDialog *>(editor));
            test::onNextModal([&](QDialog *catalog) {
                opened = catalog->objectName();
                catalog->reject();
            });
            QTest::mouseClick(editor->findChild<QPushButton *>("Btn_AddDevice"), Qt::LeftButton);
            editor->reject();
        });
        QVERIFY(forms.openEditor(shell::Document::ProfinetMasterNetwork));
        QCOMPARE(opened, QString("TFPROFINETCatalog"));
    }

    // Pictures of both windows with a real device of the shared corpus.
    void screenshots() {
        VELMORAN_SCREENSHOT_TEST();
        fs::path file =
            corpusDir() / "gsdml" / "plc-commissioning-lib" / "GSDML-V2.41-LEUZE-BCL348i-20211213.xml";
        if (!fs::exists(file))
            QSKIP("shared corpus not found (set VELMORAN_CORPUS or place it at ../shared/corpus)");
        NetworkFixture f({file, kFixtures / kPlacement});
        f.editor->show();
        f.addFromCatalog("BCL");
        f.addFromCatalog("Head P1");
        f.editor->deviceList()->setCurrentCell(0, 0);
        auto *ip = f.editor->findChild<QLineEdit *>("E_IPAddress");
        ip->setText("10.10.0.21");
        emit ip->editingFinished();
        test::screenshot(f.editor.get(), "profinet_network_access");
        test::onNextModal([&](QDialog *d) {
            auto *m = qobject_cast<TFPROFINET_Modules_Def *>(d);
            auto *grid = m->slotTable();
            // Choose a module where the device offers several, then show the
            // subslot with the most parameters.
            for (int r = 0; r < grid->rowCount(); ++r) {
                QStringList choices = m->choicesOf(grid, r, Col::ColModule);
                if (choices.size() > 2 && grid->item(r, Col::ColModule)->text().isEmpty()) {
                    pick(grid, r, Col::ColModule, choices.at(1));
                    QTest::qWait(50);
                    break;
                }
            }
            int best = 0, most = 0;
            // Shows each row's parameters in turn to find the row with the most parameter rows,
            // then shows that row again so it is on screen for the picture.
            for (int r = 0; r < grid->rowCount(); ++r) {
                m->Show_Submodule_Parameters(r);
                if (m->parameterTable()->rowCount() > most) {
                    most = m->parameterTable()->rowCount();
                    best = r;
                }
            }
            grid->setCurrentCell(best, Col::ColSubmodule);
            m->Show_Submodule_Parameters(best);
            QTest::qWait(50);
            test::screenshot(d, "profinet_modules_def");
            d->reject();
        });
        f.editor->Modules_Definition();
    }
};

QTEST_MAIN(ProfinetNetworkTest)
#include "profinet_network_test.moc"
