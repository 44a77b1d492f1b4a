/*
 * Drives the M-Bus network editor dialog through simulated clicks and typing on a temporary
 * project, then checks the results. Each test builds a Project and opens it with the Dialog
 * helper. It then acts on the widgets and checks three things: the tree's texts, the prompts the
 * project recorded, and the network file read back from disk. The project's prompts object records
 * every message. It also answers questions from queues of answers and file paths, which a test
 * fills before the action that asks. An unanswered question leaves the data as it was, as the
 * delete and cancel checks show. networkOf builds networks of an exact byte count for the budget
 * checks.
 */
#include "core/common/files.hpp"
#include "core/mbus/network.hpp"
#include "gui/mbus/TFMeter_Bus.h"
#include "gui/mbus/TFNewIDNode.h"
#include "gui/shell/TFVelmoranFirmWare.h"
#include "gui_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace velmoran;
using namespace velmoran::gui;
using namespace velmoran::mbus;
namespace fs = std::filesystem;

namespace {

constexpr int kMBusType = 400; // the model with the "M-Bus Access" step

// A temporary project of the given model type, by default the M-Bus model; file() is the path the
// editor loads the network from and saves it to.
struct Project : test::TempProject {
    explicit Project(int type = kMBusType)
        : TempProject(type) {}
    fs::path file() const { return ctx->files.mBus; }
};

// Opens the editor on a project and waits until its window is active, so key clicks reach it.
// newId is declared before d because members are built in declaration order, and d takes newId by
// reference.
struct Dialog {
    explicit Dialog(Project &p)
        : newId(*p.ctx)
        , d(*p.ctx, newId) {
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        tree = d.findChild<QTreeWidget *>("TV_MBus");
    }
    void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Clears the box first so the typed text replaces its contents. keyClicks sends real key
    // events, so validators and text-change handlers run as they would for a user.
    void type(QLineEdit *e, const QString &text) {
        e->clear();
        QTest::keyClicks(e, text);
    }
    // Flattens the tree depth first from its single top-level item, indenting two spaces per
    // level, e.g. "M-Bus Network", "  ID 5 - Water", "    VAR - Volume". An empty tree gives an
    // empty list.
    QStringList treeTexts() const {
        QStringList t;
        // A std::function is needed here because a lambda cannot call itself by its own name.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *i, int depth) {
            t << QString(depth * 2, ' ') + i->text(0);
            for (int c = 0; c < i->childCount(); ++c)
                walk(i->child(c), depth + 1);
        };
        if (tree->topLevelItemCount())
            walk(tree->topLevelItem(0), 0);
        return t;
    }
    // Selects the root first, so the Add button creates a new node instead of modifying the
    // selected one, as the button reads "MODIFY NODE" once a node is selected.
    void addNode(const QString &description, int idType, const QString &id) {
        d.selectItem(-1);
        type(d.E_Description, description);
        d.CB_Node_ID_Type->setCurrentIndex(idType);
        // idType 1 routes the text to the secondary ID box; any other index routes it to the
        // primary box.
        type(idType == 1 ? d.E_ID_Secondary : d.E_ID_Primary, id);
        click(d.btn_Add_Node);
    }

    TFNewIDNode newId;
    TFMeter_Bus d;
    QTreeWidget *tree = nullptr;
};

/// A network whose bytes used are total (one node, variable-length variables).
NodeList networkOf(int total) {
    TNodo n;
    n.Node_ID_Primary = 1;
    while (total > 0) {
        TVariabile v;
        v.Dimension = kDimensionVariableLength;
        v.Length = std::min(total, kMaxVariableLength);
        // Each pass takes at most kMaxVariableLength bytes; the last variable gets the remainder,
        // and the loop stops once nothing is left.
        total -= int(v.Length);
        n.Var_List.push_back(v);
    }
    return {n};
}

} // namespace

class MbusNetworkTest : public QObject {
    Q_OBJECT

private slots:
    void addNodeTwoVariablesCopyPasteAndSave() {
        Project p;
        Dialog w(p);
        QCOMPARE(w.d.windowTitle(), QString("M-Bus Network"));
        QCOMPARE(w.treeTexts(), QStringList{"M-Bus Network"});
        // An empty network already counts one byte.
        QCOMPARE(w.d.findChild<QLabel *>("L_Bytes_Used")->text(), QString("Bytes Used : 1"));
        QCOMPARE(w.d.CB_Cut_After->count(), 250);
        QVERIFY(!w.d.CP_Wireless->isVisibleTo(&w.d));

        // A node reading one frame: "Cut after" 1 is stored as 0.
        w.d.CB_Node_State->setChecked(true);
        w.d.CB_Cut_After->setCurrentText("1");
        w.addNode("Water", 0, "5");
        QCOMPARE(w.treeTexts(), (QStringList{"M-Bus Network", "  ID 5 - Water"}));
        // The node just added stays selected, so the node button turns to modify and the variable
        // button adds to it.
        QCOMPARE(w.d.btn_Add_Node->text(), QString("MODIFY NODE"));
        QCOMPARE(w.d.btn_Add_Var->text(), QString("ADD VARIABLE"));

        // Two variables: a 32-bit volume, then a variable-length text (192 refused, 191 taken).
        w.type(w.d.E_Var_Desc, "Volume");
        w.d.CB_Dimension->setCurrentText("32");
        w.d.CB_Scale->setChecked(true);
        w.click(w.d.btn_Add_Var);
        // The variable just added is now selected; selecting the node again below makes the next
        // click add a second variable instead of modifying "Volume".
        QCOMPARE(w.d.btn_Add_Var->text(), QString("MODIFY VARIABLE"));
        w.d.selectItem(0);
        w.type(w.d.E_Var_Desc, "Serial");
        w.d.CB_Scale->setChecked(false);
        w.d.CB_Dimension->setCurrentText("Variable Length");
        QVERIFY(w.d.E_Length->isEnabled());
        w.type(w.d.E_Length, "192");
        w.click(w.d.btn_Add_Var);
        QCOMPARE(p.prompts.lastText(),
                 std::string("Error!! Length (Variable Len) must be between 0 and 191 "));
        w.type(w.d.E_Length, "191");
        w.click(w.d.btn_Add_Var);
        // 197 bytes after the 32-bit variable and the 191-byte text, up from 1 for the empty
        // network.
        QCOMPARE(w.d.findChild<QLabel *>("L_Bytes_Used")->text(), QString("Bytes Used : 197"));

        // Copy the node and paste it under a new ID: a used one is refused in the dialog.
        w.d.selectItem(0);
        // Copies the node with both its variables; pasting then asks for a new ID in a modal
        // dialog.
        w.d.PM_Copy_Node->trigger();
        bool asked = false;
        // Registered before the paste, because the modal ID dialog blocks until this handler
        // closes it.
        test::onNextModal([&](QDialog *dlg) {
            auto *id = dlg->findChild<QLineEdit *>("E_ID_Primary");
            // The dialog offers only the primary box, matching the copied node's primary
            // addressing.
            asked = id && id->isVisible() && !dlg->findChild<QLineEdit *>("E_ID_Secondary")->isVisible();
            QCOMPARE(dlg->windowTitle(), QString("New Node ID "));
            id->setText("5");
            QTest::mouseClick(dlg->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
            QCOMPARE(p.prompts.lastText(), std::string("Error!! ID Node is already used "));
            // A refused ID keeps the dialog open, so a second ID can be tried; 6 is free and
            // accepted.
            QVERIFY(dlg->isVisible());
            id->setText("6");
            QTest::mouseClick(dlg->findChild<QPushButton *>("Btn_OK"), Qt::LeftButton);
        });
        w.d.PM_Paste_Node->trigger();
        QVERIFY(asked);
        QCOMPARE(w.treeTexts(),
                 (QStringList{"M-Bus Network", "  ID 5 - Water", "    VAR - Volume", "    VAR - Serial",
                              "  ID 6 - Water", "    VAR - Volume", "    VAR - Serial"}));
        QVERIFY(w.d.changed());

        // OK writes the file and accepts the dialog; the checks read the saved file back from
        // disk.
        w.click(w.d.Btn_OK);
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        NodeList saved = readNetwork(p.file());
        QCOMPARE(saved.size(), size_t(2));
        QCOMPARE(saved[0].Cut_After, int64_t(0));
        QCOMPARE(saved[1].Node_ID_Primary, int64_t(6));
        // The pasted node's variables equal the original's, so the copy holds both variables with
        // their settings.
        QCOMPARE(saved[1].Var_List, saved[0].Var_List);
        QCOMPARE(saved[0].Var_List[1].Length, int64_t(191));
        QVERIFY(files::readFile(p.file()).find("Cut_After=\"0\"") != std::string::npos);
    }

    void addressingKindsAndNodeChecks() {
        Project p;
        Dialog w(p);
        // 01234567 is the secondary number 1234567; 5 may be primary and secondary at once.
        w.addNode("Heat", 1, "01234567");
        w.addNode("Water", 0, "5");
        w.addNode("Gas", 1, "5");
        QCOMPARE(w.treeTexts(),
                 (QStringList{"M-Bus Network", "  ID 1234567 - Heat", "  ID 5 - Water", "  ID 5 - Gas"}));
        // No record at all, so none of the three nodes was refused.
        QVERIFY(p.prompts.records.empty());
        // A second primary 5 is refused even though a secondary 5 exists; the two kinds are
        // checked separately.
        w.addNode("Again", 0, "5");
        QCOMPARE(p.prompts.lastText(), std::string("Error!! ID Node is already used"));
        w.addNode("Far", 0, "256");
        QCOMPARE(p.prompts.lastText(),
                 std::string("Error!! Primary ID Node M-Bus must be between 0 and 255 "));

        // Modifying a node keeps its variables and may keep its own ID.
        w.d.selectItem(1);
        w.type(w.d.E_Var_Desc, "Volume");
        w.click(w.d.btn_Add_Var);
        // Selecting the node again makes the node button modify node 1 in place.
        w.d.selectItem(1);
        w.type(w.d.E_Description, "Cold water");
        w.d.CB_Enable_MS->setChecked(true);
        w.type(w.d.E_MSD_Length, "11");
        w.type(w.d.E_MSD_Offset, "231");
        // 11 plus 231 is 242, over the 241 limit; with a length of 10 the sum is exactly 241 and
        // is accepted.
        w.click(w.d.btn_Add_Node);
        QCOMPARE(p.prompts.lastText(),
                 std::string("Error!! Length plus Offset of Manufacturer Specific Data must "
                             "be less than or equal to 241"));
        w.type(w.d.E_MSD_Length, "10");
        w.click(w.d.btn_Add_Node);
        // Node 1 keeps its own primary ID 5 without a duplicate error, and keeps its one variable.
        QCOMPARE(w.d.nodes()[1].Description, std::string("Cold water"));
        QCOMPARE(w.d.nodes()[1].Var_List.size(), size_t(1));
        QCOMPARE(w.d.nodes()[1].MSD_Length, int64_t(10));

        // The variable panel follows the node's list type.
        auto *form = w.d.CP_Variable->findChild<QFormLayout *>();
        QVERIFY(form->isRowVisible(w.d.CB_VIFE) && !form->isRowVisible(w.d.E_Position));
        // List type 1 swaps the rows: VIFE and Tariff hide, Position and TP_Mod_Regs show.
        w.d.CB_Var_List_Type->setCurrentIndex(1);
        QVERIFY(!form->isRowVisible(w.d.CB_VIFE) && !form->isRowVisible(w.d.E_Tariff));
        QVERIFY(form->isRowVisible(w.d.E_Position) && form->isRowVisible(w.d.CB_TP_Mod_Regs));
        w.d.CB_Var_List_Type->setCurrentIndex(0);
        // The ASCII VIF box is enabled only for the ASCII data type; type index 2 disables it
        // again.
        w.d.CB_Type_Of_Data->setCurrentIndex(kTypeAscii);
        QVERIFY(w.d.E_VIF_ASCII->isEnabled());
        w.d.CB_Type_Of_Data->setCurrentIndex(2);
        QVERIFY(!w.d.E_VIF_ASCII->isEnabled());
    }

    void copyPasteVariableAndDeleteQuestions() {
        Project p;
        Dialog w(p);
        w.addNode("A", 0, "1");
        w.addNode("B", 0, "2");
        // Nothing has been copied yet, so paste refuses.
        w.d.PM_Paste_Variable->trigger();
        QCOMPARE(p.prompts.lastText(), std::string("Error! Copy a Variable before"));
        // With a node selected rather than a variable, copy refuses.
        w.d.selectItem(0);
        w.d.PM_Copy_Variable->trigger();
        QCOMPARE(p.prompts.lastText(), std::string("Error! Select a Variable from a Node"));
        w.type(w.d.E_Var_Desc, "Energy");
        w.click(w.d.btn_Add_Var);
        w.d.PM_Copy_Variable->trigger(); // the new variable is selected
        // Selects node B itself as the paste target; the copied variable is added at its end.
        w.d.selectItem(1, -1);
        w.d.PM_Paste_Variable->trigger();
        QCOMPARE(w.treeTexts(), (QStringList{"M-Bus Network", "  ID 1 - A", "    VAR - Energy", "  ID 2 - B",
                                             "    VAR - Energy"}));

        // Delete asks first; No keeps, Yes removes.
        w.d.selectItem(1, 0);
        // No answer is queued, so the question counts as No and the variable stays.
        w.d.PM_Delete_Items->trigger();
        QCOMPARE(p.prompts.lastText(), std::string("Are you sure to want to cancel this Variable?"));
        QCOMPARE(w.d.nodes()[1].Var_List.size(), size_t(1));
        // One answer is queued per question, so each delete below sets its own Yes.
        p.prompts.answers = {Prompts::Answer::Yes};
        w.d.PM_Delete_Items->trigger();
        QCOMPARE(w.d.nodes()[1].Var_List.size(), size_t(0));
        w.d.selectItem(1);
        p.prompts.answers = {Prompts::Answer::Yes};
        w.d.PM_Delete_Items->trigger();
        QCOMPARE(p.prompts.lastText(), std::string("Are you sure to want to cancel this Node?"));
        QCOMPARE(w.d.nodes().size(), size_t(1));
        // With the root selected, delete removes every node.
        w.d.selectItem(-1);
        p.prompts.answers = {Prompts::Answer::Yes};
        w.d.PM_Delete_Items->trigger();
        QCOMPARE(p.prompts.lastText(), std::string("Are you sure to want to cancel all Nodes?"));
        QVERIFY(w.d.nodes().empty());

        // Cancel with changes asks; No stays, Yes leaves without writing.
        w.click(w.d.Btn_Cancel);
        QCOMPARE(p.prompts.lastText(), std::string("Do you want to exit without saving changes?"));
        QVERIFY(w.d.isVisible());
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click(w.d.Btn_Cancel);
        QVERIFY(!w.d.isVisible());
        // The project had no network file, and cancel did not create one.
        QVERIFY(!fs::exists(p.file()));
    }

    void okWarnsOverTheBudget() {
        Project p;
        // 1438 is the budget quoted in the warning below.
        NodeList over = networkOf(1438);
        over[0].Var_List.push_back(TVariabile{}); // one 8-bit variable more
        writeNetwork(over, p.file());
        // Snapshot of the file, to show that a refused OK writes nothing.
        const std::string before = files::readFile(p.file());
        Dialog w(p);
        QCOMPARE(w.d.findChild<QLabel *>("L_Bytes_Used")->text(), QString("Bytes Used : 1439"));
        // 1439 is over 1438, so OK shows a warning and keeps the dialog open.
        w.click(w.d.Btn_OK);
        QCOMPARE(p.prompts.lastText(),
                 std::string("Warning!! Bytes Used for the configuration are major of the "
                             "Bytes set in the Set Communication Section (1438)"));
        QCOMPARE(p.prompts.records.back().icon, Prompts::Icon::Warning);
        QVERIFY(w.d.isVisible());
        QCOMPARE(files::readFile(p.file()), before);
        // Export Add Map warns the same way and writes no map.
        const std::size_t asked = p.prompts.records.size();
        // Answers the export's file dialog with "map"; the exporter adds ".csv", as the next test
        // shows.
        p.prompts.paths = {files::toUtf8(p.path() / "map")};
        w.click(w.d.Btn_Export_Add_Map);
        QCOMPARE(p.prompts.records.size(), asked + 1);
        QCOMPARE(p.prompts.records.back().icon, Prompts::Icon::Warning);
        QVERIFY(p.prompts.lastText().starts_with("Warning!! Bytes Used"));
        QVERIFY(!fs::exists(p.path() / "map.csv"));
        // Cleared so no later action picks up a stale path.
        p.prompts.paths.clear();

        // One byte less saves.
        w.d.selectItem(0, int(w.d.nodes()[0].Var_List.size()) - 1);
        p.prompts.answers = {Prompts::Answer::Yes};
        w.d.PM_Delete_Items->trigger();
        // Exactly 1438 equals the budget, which is allowed, so OK saves.
        QCOMPARE(Calcola_Byte_Usati(w.d.nodes()), 1438);
        w.click(w.d.Btn_OK);
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        QCOMPARE(Calcola_Byte_Usati(readNetwork(p.file())), 1438);
    }

    void importNetworkChecksTheFileAndAsksBeforeReplacing() {
        Project p;
        writeNetwork(networkOf(10), p.file());
        const std::string before = files::readFile(p.file());
        // A well-formed XML file that is not a network, to test that import rejects it.
        fs::path other = p.path() / "ParGen_copy.xml";
        files::writeFileAtomic(other, "<Par_Gen><IP_1>10</IP_1></Par_Gen>");
        TNodo n;
        n.Description = "Imported";
        n.Node_ID_Primary = 42;
        fs::path good = p.path() / "network.xml";
        writeNetwork({n}, good);
        Dialog w(p);

        // Not a network: refused before any question, the project's file untouched.
        p.prompts.paths = {files::toUtf8(other)};
        // The wrong file gets a message, not a question, and the project's file is untouched.
        w.click(w.d.Btn_Import_Network);
        QCOMPARE(p.prompts.records.back().kind, std::string("message"));
        QVERIFY(p.prompts.lastText().find("is not an M-Bus network") != std::string::npos);
        QCOMPARE(files::readFile(p.file()), before);

        // A network: only after Yes to the question.
        p.prompts.paths = {files::toUtf8(good)};
        // No answer queued, so the overwrite question declines and the file stays as it was.
        w.click(w.d.Btn_Import_Network);
        QCOMPARE(p.prompts.lastText(),
                 std::string("Do you really want to overwrite the existing M-Bus Network?"));
        QCOMPARE(files::readFile(p.file()), before);
        // The path is queued again because the previous click used it up.
        p.prompts.paths = {files::toUtf8(good)};
        p.prompts.answers = {Prompts::Answer::Yes};
        w.click(w.d.Btn_Import_Network);
        // Import replaces the project file with the chosen file byte for byte; the dialog then
        // matches the disk, so changed() is false.
        QCOMPARE(files::readFile(p.file()), files::readFile(good));
        QCOMPARE(w.treeTexts(), (QStringList{"M-Bus Network", "  ID 42 - Imported"}));
        QVERIFY(!w.d.changed());
    }

    void exportAddMapAppendsCsv() {
        Project p;
        writeNetwork(networkOf(3), p.file());
        Dialog w(p);
        p.prompts.paths = {files::toUtf8(p.path() / "map")};
        w.click(w.d.Btn_Export_Add_Map);
        // The map file holds exactly the CSV that addressMapCsv gives for the same network.
        QCOMPARE(files::readFile(p.path() / "map.csv"), addressMapCsv(networkOf(3)));
        QCOMPARE(p.prompts.lastText(), "The address map was written to " + (p.path() / "map.csv").string());
    }

    void csvExportAndImportActOnTheSelectedKindOfItem() {
        Project p;
        writeNetwork(networkOf(3), p.file());
        const std::string before = files::readFile(p.file());
        Dialog w(p);
        const std::string csv = files::toUtf8(p.path() / "table.csv");

        // A variable selected: the variables, each naming its node.
        w.d.selectItem(0, 0);
        p.prompts.paths = {csv};
        w.click(w.d.findChild<QPushButton *>("Btn_Export"));
        QVERIFY(files::readFile(files::u8path(csv)).find("ID Node,Enable Variable,") != std::string::npos);

        // The root selected: the nodes. The variables of node 1 stay with it, node 9 is new.
        files::writeFileAtomic(files::u8path(csv), "Primary ID Node,Description\n9,Gas\n1,Water\n");
        w.d.selectItem(-1);
        p.prompts.paths = {csv};
        // Yes confirms the summary of changes the import shows before applying them.
        p.prompts.answers = {Prompts::Answer::Yes}; // the list of changes
        w.click(w.d.findChild<QPushButton *>("Btn_Import"));
        // rfind from position 0 is a starts-with test.
        QCOMPARE(p.prompts.lastText().rfind("The import changes", 0), 0u);
        QCOMPARE(w.treeTexts(),
                 (QStringList{"M-Bus Network", "  ID 9 - Gas", "  ID 1 - Water", "    VAR - "}));
        QVERIFY(w.d.changed());
        QCOMPARE(files::readFile(p.file()), before); // saved on OK only

        // Refused: the list stays as it is.
        files::writeFileAtomic(files::u8path(csv), "Primary ID Node\n9\n300\n");
        p.prompts.paths = {csv};
        w.click(w.d.findChild<QPushButton *>("Btn_Import"));
        QCOMPARE(p.prompts.lastText().rfind("Not imported: line 3, column \"Primary ID Node\"", 0), 0u);
        QCOMPARE(w.d.nodes().size(), std::size_t(2));
    }

    void damagedFileIsKeptAside() {
        Project p;
        // A truncated file; on loading, the dialog asks a question naming M_Bus.xml, answered Yes.
        files::writeFileAtomic(p.file(), "<M-Bus_Network><Nodo>");
        p.prompts.answers = {Prompts::Answer::Yes};
        Dialog w(p);
        QVERIFY(p.prompts.lastText().find("M_Bus.xml") != std::string::npos);
        // After the damaged file, the editor starts with an empty network.
        QCOMPARE(w.treeTexts(), QStringList{"M-Bus Network"});
        w.addNode("New", 0, "1");
        w.click(w.d.Btn_OK);
        QCOMPARE(w.d.result(), int(QDialog::Accepted));
        // Saving keeps the damaged bytes in a separate copy and writes the new one-node network in
        // its place.
        QCOMPARE(files::readFile(files::DamagedFileGuard::damagedCopyOf(p.file())),
                 std::string("<M-Bus_Network><Nodo>"));
        QCOMPARE(readNetwork(p.file()).size(), size_t(1));
    }

    void wirelessNodesWhereTheProfileHasThem() {
        // Model type 1 shows the wireless panel, unlike the M-Bus model of the other tests.
        Project p(1);
        Dialog w(p);
        QVERIFY(w.d.CP_Wireless->isVisible());
        // The wireless address box stays disabled until the bus type is switched to index 1.
        QVERIFY(!w.d.E_wMBus_Add->isEnabled());
        w.d.CB_MBus_Type->setCurrentIndex(1);
        w.type(w.d.E_Description, "Radio");
        w.type(w.d.E_wMBus_Add, "00345678");
        w.d.CB_wMBus_En_Key->setChecked(true);
        QCOMPARE(w.d.E_wMBus_Key[0]->echoMode(), QLineEdit::Password);
        // Index 2 is reported as "Key Byte 3"; 256 is refused, and 255, the top of the byte range,
        // is accepted.
        w.type(w.d.E_wMBus_Key[2], "256");
        w.click(w.d.btn_Add_Node);
        QCOMPARE(p.prompts.lastText(), std::string("Error!! Key Byte 3 must be between 0 and 255"));
        w.type(w.d.E_wMBus_Key[2], "255");
        w.click(w.d.btn_Add_Node);
        QCOMPARE(w.treeTexts(), (QStringList{"M-Bus Network", "  ID 00345678 - Radio"}));
        w.click(w.d.Btn_OK);
        NodeList saved = readNetwork(p.file(), true);
        QCOMPARE(saved.size(), size_t(1));
        QCOMPARE(saved[0].wMBus_Key[2], int64_t(255));
    }

    void mbusAccessStepOpensTheEditor() {
        // Opens the full main window on a project and presses its M-Bus Access step.
        test::TempApp app(kMBusType);
        TFVelmoranFirmWare w(*app.ctx);
        w.createDialogs();
        test::openProject(app);
        w.show();
        QString opened;
        // Registered before the click, because the step opens the editor modally; the handler
        // records its name and rejects it.
        test::onNextModal([&](QDialog *d) {
            opened = d->objectName();
            d->reject();
        });
        w.Btn_Click(shell::StepButton::MBusAccess);
        QCOMPARE(opened, QString("TFMeter_Bus"));
    }

    void screenshot() {
        VELMORAN_SCREENSHOT_TEST();
        Project p;
        TNodo water;
        water.Description = "Water meter, building A";
        water.Node_ID_Primary = 5;
        water.Node_State = water.Ident_Num = true;
        water.Cut_After = 2;
        TVariabile volume;
        volume.Description = "Volume";
        volume.Type_Of_Data = 2;
        volume.Dimension = 2;
        volume.Scale = true;
        TVariabile flow = volume;
        flow.Description = "Volume flow";
        flow.Type_Of_Data = 8;
        water.Var_List = {volume, flow};
        // The heat node copies the water node, then switches to secondary addressing with its own
        // description and first variable.
        TNodo heat = water;
        heat.Description = "Heat meter";
        heat.Node_ID_Type = 1;
        heat.Node_ID_Secondary = 12345678;
        heat.Var_List[0].Description = "Energy";
        heat.Var_List[0].Type_Of_Data = 0;
        writeNetwork({water, heat}, p.file());
        Dialog w(p);
        w.d.selectItem(0, 0);
        test::screenshot(&w.d, "mbus_network");
        Project radio(1);
        Dialog r(radio);
        r.d.CB_MBus_Type->setCurrentIndex(1);
        test::screenshot(&r.d, "mbus_network_wireless");
        // Ask opens the new-ID dialog modally; the handler takes its picture and rejects it.
        test::onNextModal([&](QDialog *dlg) {
            test::screenshot(dlg, "mbus_new_node_id");
            dlg->reject();
        });
        w.newId.Ask(NewIdKind::Secondary, w.d.nodes());
    }
};

QTEST_MAIN(MbusNetworkTest)
#include "mbus_network_test.moc"
