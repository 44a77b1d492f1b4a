/*
 * Edits the M-Bus network, a list of nodes that each hold variables, in a tree beside a node panel
 * and a variable panel. Nodi_List is the working copy: FormShow loads it from the project file
 * each time the window is shown, and tree items carry node and variable indexes into it as item
 * data. The Add buttons, the context-menu actions and table import change the list, then call
 * refresh to rebuild the tree and reselect. Nothing is written until OK passes checkBudget and
 * saves through saveEditorFile, and Cancel asks first while m_changed is set.
 */
#include "gui/mbus/TFMeter_Bus.h"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/project/documents.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/project.hpp"
#include "gui/app/AppContext.h"
#include "gui/mbus/TFNewIDNode.h"
#include "gui/widgets/DamagedFile.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TableFiles.h"
#include "gui/widgets/TitlePanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoran::gui {

using namespace mbus;

namespace {

// Item data roles read by selection: the item's kind, its node index in Nodi_List and its variable
// index in that node's Var_List.
constexpr int kKindRole = Qt::UserRole;
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kVarRole = Qt::UserRole + 2;
enum ItemKind { RootItem, NodeItem, VarItem };

QString q(const std::string &s) {
    return QString::fromStdString(s);
}
// Trimmed text for the numeric and code fields; nodeFromPanel and variableFromPanel read the
// descriptions untrimmed instead.
std::string s(const QLineEdit *e) {
    return e->text().trimmed().toStdString();
}

QComboBox *combo(QWidget *parent, const char *name, const std::vector<std::string> &items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    for (const auto &i : items)
        c->addItem(q(i));
    return c;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text) {
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QLineEdit *edit(QWidget *parent, const char *name, int width = 0) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

/// An index of a fixed list, or none when the value is not one of its entries.
void setIndex(QComboBox *c, int64_t index) {
    // For a combo with 2 entries, an index of 2 or -1 clears the choice instead of picking an
    // entry.
    c->setCurrentIndex(index >= 0 && index < c->count() ? int(index) : -1);
}

/// Two check boxes side by side in one form row.
QWidget *pair(QWidget *parent, QWidget *a, QWidget *b) {
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(a);
    h->addWidget(b);
    h->addStretch(1);
    return w;
}

} // namespace

// Builds the tree, both panels and the button row. The network is loaded later, in showEvent, so
// each showing starts from the file.
TFMeter_Bus::TFMeter_Bus(AppContext &ctx, TFNewIDNode &newId, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_newId(newId)
    , m_wireless(shell::capabilitiesOf(ctx.productType).wirelessMBus) {
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFMeter_Bus", q(ctx.profile.softwareCode), v);
    // Removes the fixed-size hint, so the window can be resized.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setWindowTitle(m_ctx.tr(3800));
    m_title->setSubtitle(m_ctx.tr(3800));
    L_Bytes_Used = new QLabel(this);
    L_Bytes_Used->setObjectName("L_Bytes_Used");
    QFont bold = L_Bytes_Used->font();
    bold.setBold(true);
    L_Bytes_Used->setFont(bold);
    // The bytes-used label sits in the title panel's right area, and updateBytesUsed fills it.
    m_title->rightArea()->addWidget(L_Bytes_Used);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    TV_MBus = new QTreeWidget(this);
    TV_MBus->setObjectName("TV_MBus");
    TV_MBus->setHeaderHidden(true);
    TV_MBus->setMinimumWidth(280);
    // The actions added below become the tree's right-click menu.
    TV_MBus->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto action = [this](const char *name, const QString &text, void (TFMeter_Bus::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        TV_MBus->addAction(a);
        return a;
    };
    PM_Copy_Variable = action("PM_Copy_Variable", m_ctx.tr(3801), &TFMeter_Bus::Copy_Variable);
    PM_Paste_Variable = action("PM_Paste_Variable", m_ctx.tr(3802), &TFMeter_Bus::Paste_Variable);
    PM_Copy_Node = action("PM_Copy_Node", m_ctx.tr(3803), &TFMeter_Bus::Copy_Node);
    PM_Paste_Node = action("PM_Paste_Node", m_ctx.tr(3804), &TFMeter_Bus::Paste_Node);
    PM_Delete_Items = action("PM_Delete_Items", m_ctx.tr(3805), &TFMeter_Bus::Delete_Items);
    body->addWidget(TV_MBus, 1);

    CP_Node = new QGroupBox(m_ctx.tr(3806), this);
    CP_Node->setObjectName("CP_Node");
    auto *nodeBox = new QVBoxLayout(CP_Node);
    m_nodeForm = new QFormLayout;
    buildNodePanel(m_nodeForm);
    nodeBox->addLayout(m_nodeForm);
    // CP_Wireless is created inside buildNodePanel, so that call must come before this line.
    nodeBox->addWidget(CP_Wireless);
    nodeBox->addStretch(1);
    btn_Add_Node = dialogButton(this, "btn_Add_Node", {160, 0});
    nodeBox->addWidget(btn_Add_Node, 0, Qt::AlignRight);
    body->addWidget(CP_Node);

    CP_Variable = new QGroupBox(m_ctx.tr(3807), this);
    CP_Variable->setObjectName("CP_Variable");
    auto *varBox = new QVBoxLayout(CP_Variable);
    m_varForm = new QFormLayout;
    buildVariablePanel(m_varForm);
    varBox->addLayout(m_varForm);
    varBox->addStretch(1);
    btn_Add_Var = dialogButton(this, "btn_Add_Var", {160, 0});
    varBox->addWidget(btn_Add_Var, 0, Qt::AlignRight);
    body->addWidget(CP_Variable);
    v->addLayout(body, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 6, 0, 0);
    Btn_Import_Network = dialogButton(this, "Btn_Import_Network");
    Btn_Import_Network->setText(m_ctx.tr(3808));
    Btn_Export_Add_Map = dialogButton(this, "Btn_Export_Add_Map");
    Btn_Export_Add_Map->setText(m_ctx.tr(3809));
    Btn_Export = dialogButton(this, "Btn_Export");
    Btn_Export->setText(m_ctx.tr(3990));
    Btn_Import = dialogButton(this, "Btn_Import");
    Btn_Import->setText(m_ctx.tr(3991));
    bottom->addWidget(Btn_Import_Network);
    bottom->addWidget(Btn_Export_Add_Map);
    bottom->addWidget(Btn_Export);
    bottom->addWidget(Btn_Import);
    addOkCancelRow(this, bottom, Btn_OK, Btn_Cancel);
    Btn_OK->setText(m_ctx.tr(3810));
    Btn_Cancel->setText(m_ctx.tr(3811));
    // OK is not the default button, so pressing Enter in a field does not save and close.
    Btn_OK->setAutoDefault(false);
    Btn_OK->setDefault(false);
    v->addLayout(bottom);

    connect(TV_MBus, &QTreeWidget::currentItemChanged, this, &TFMeter_Bus::onSelectionChanged);
    connect(btn_Add_Node, &QPushButton::clicked, this, &TFMeter_Bus::btn_Add_Node_Click);
    connect(btn_Add_Var, &QPushButton::clicked, this, &TFMeter_Bus::btn_Add_Var_Click);
    connect(Btn_OK, &QPushButton::clicked, this, &TFMeter_Bus::Btn_OK_Click);
    connect(Btn_Import_Network, &QPushButton::clicked, this, &TFMeter_Bus::Btn_Import_Network_Click);
    connect(Btn_Export_Add_Map, &QPushButton::clicked, this, &TFMeter_Bus::Btn_Export_Add_Map_Click);
    connect(Btn_Export, &QPushButton::clicked, this, &TFMeter_Bus::Btn_Export_Click);
    connect(Btn_Import, &QPushButton::clicked, this, &TFMeter_Bus::Btn_Import_Click);
    // Every control that changes which fields are enabled or visible reruns updatePanels.
    for (QCheckBox *c : {CB_Reset_App, CB_Enable_MS, CB_wMBus_En_Key})
        connect(c, &QCheckBox::toggled, this, &TFMeter_Bus::updatePanels);
    for (QComboBox *c : {CB_Node_ID_Type, CB_Var_List_Type, CB_MBus_Type, CB_Type_Of_Data, CB_Dimension})
        connect(c, &QComboBox::currentIndexChanged, this, &TFMeter_Bus::updatePanels);
    // One reveal box switches the echo mode of all key fields at once.
    connect(CB_Show_Key, &QCheckBox::toggled, this, [this](bool on) {
        for (QLineEdit *e : E_wMBus_Key)
            e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    // The bytes-used label is the one text of the window in the language table.
    ctx.registerLanguageWindow("TFMeter_Bus", this, [this] { updateBytesUsed(); });
    resize(1240, 680);
}

void TFMeter_Bus::buildNodePanel(QFormLayout *f) {
    CB_Enable_Node = check(this, "CB_Enable_Node", m_ctx.tr(3812));
    f->addRow(CB_Enable_Node);
    E_Description = edit(this, "E_Description");
    f->addRow(m_ctx.tr(3813), E_Description);
    CB_Node_ID_Type = combo(this, "CB_Node_ID_Type", {"Primary Address", "Secondary Address"});
    f->addRow(m_ctx.tr(3814), CB_Node_ID_Type);
    E_ID_Primary = edit(this, "E_ID_Primary", 120);
    f->addRow(m_ctx.tr(3815), E_ID_Primary);
    E_ID_Secondary = edit(this, "E_ID_Secondary", 120);
    f->addRow(m_ctx.tr(3816), E_ID_Secondary);
    CB_Send_SNK = check(this, "CB_Send_SNK", m_ctx.tr(3817));
    f->addRow(CB_Send_SNK);
    CB_Reset_App = check(this, "CB_Reset_App", m_ctx.tr(3818));
    E_Reset_App_Code = edit(this, "E_Reset_App_Code", 60);
    E_Reset_App_Code->setPlaceholderText("none");
    f->addRow(pair(this, CB_Reset_App, E_Reset_App_Code));
    // CB_Cut_After lists the numbers 1 to kMaxCutAfterFrames, so entry index i shows the number i
    // + 1. showNode and nodeFromPanel use the index, so a Cut_After of 0 shows as "1".
    std::vector<std::string> frames;
    for (int i = 1; i <= kMaxCutAfterFrames; ++i)
        frames.push_back(std::to_string(i));
    CB_Cut_After = combo(this, "CB_Cut_After", frames);
    f->addRow(m_ctx.tr(3819), CB_Cut_After);
    CB_Var_List_Type = combo(this, "CB_Var_List_Type", varListTypeNames());
    f->addRow(m_ctx.tr(3820), CB_Var_List_Type);
    CB_Node_State = check(this, "CB_Node_State", m_ctx.tr(3821));
    CB_Enable_AN = check(this, "CB_Enable_AN", m_ctx.tr(3822));
    f->addRow(pair(this, CB_Node_State, CB_Enable_AN));
    CB_Ident_Num = check(this, "CB_Ident_Num", m_ctx.tr(3823));
    CB_BCDtoINT_IN = check(this, "CB_BCDtoINT_IN", m_ctx.tr(3824));
    f->addRow(pair(this, CB_Ident_Num, CB_BCDtoINT_IN));
    CB_Swap_Ident = combo(this, "CB_Swap_Ident", swapIdentNames());
    f->addRow(m_ctx.tr(3825), CB_Swap_Ident);
    CB_Enable_MS = check(this, "CB_Enable_MS", m_ctx.tr(3826));
    f->addRow(CB_Enable_MS);
    E_MSD_Length = edit(this, "E_MSD_Length", 60);
    E_MSD_Offset = edit(this, "E_MSD_Offset", 60);
    auto *msd = new QWidget(this);
    auto *h = new QHBoxLayout(msd);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(m_ctx.tr(3827), msd));
    h->addWidget(E_MSD_Length);
    h->addWidget(new QLabel(m_ctx.tr(3828), msd));
    h->addWidget(E_MSD_Offset);
    h->addStretch(1);
    // An unlabelled row holds the length and offset fields side by side.
    f->addRow("", msd);

    // The radio fields, for the product types that read wireless meters.
    CP_Wireless = new QGroupBox(m_ctx.tr(3829), this);
    CP_Wireless->setObjectName("CP_Wireless");
    auto *w = new QFormLayout(CP_Wireless);
    CB_MBus_Type = combo(this, "CB_MBus_Type", {"Wired", "Wireless"});
    w->addRow(m_ctx.tr(3830), CB_MBus_Type);
    E_wMBus_ManID = edit(this, "E_wMBus_ManID", 80);
    w->addRow(m_ctx.tr(3831), E_wMBus_ManID);
    E_wMBus_Add = edit(this, "E_wMBus_Add", 120);
    w->addRow(m_ctx.tr(3832), E_wMBus_Add);
    E_wMBus_Ver = edit(this, "E_wMBus_Ver", 60);
    w->addRow(m_ctx.tr(3833), E_wMBus_Ver);
    E_wMBus_DevType = edit(this, "E_wMBus_DevType", 60);
    w->addRow(m_ctx.tr(3834), E_wMBus_DevType);
    CB_wMBus_En_Key = check(this, "CB_wMBus_En_Key", m_ctx.tr(3835));
    CB_Show_Key = check(this, "CB_Show_Key", m_ctx.tr(3836));
    w->addRow(pair(this, CB_wMBus_En_Key, CB_Show_Key));
    auto *keys = new QWidget(this);
    auto *grid = new QGridLayout(keys);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    // The key fields are laid out 8 per row: field k goes to row k / 8 and column k % 8, so k = 8
    // starts the second row.
    for (std::size_t k = 0; k < E_wMBus_Key.size(); ++k) {
        std::string name = "E_wMBus_Key_" + std::to_string(k + 1);
        E_wMBus_Key[k] = edit(this, name.c_str(), 34);
        // Masked until CB_Show_Key is ticked.
        E_wMBus_Key[k]->setEchoMode(QLineEdit::Password);
        grid->addWidget(E_wMBus_Key[k], int(k / 8), int(k % 8));
    }
    w->addRow(keys);
    CB_RSSI = check(this, "CB_RSSI", m_ctx.tr(3837));
    w->addRow(CB_RSSI);
    // For other products the radio group stays hidden, and nodeFromPanel ignores its fields.
    CP_Wireless->setVisible(m_wireless);
}

void TFMeter_Bus::buildVariablePanel(QFormLayout *f) {
    CB_Enable_Var = check(this, "CB_Enable_Var", m_ctx.tr(3838));
    f->addRow(CB_Enable_Var);
    E_Var_Desc = edit(this, "E_Var_Desc");
    f->addRow(m_ctx.tr(3813), E_Var_Desc);
    CB_Type_Of_Data = combo(this, "CB_Type_Of_Data", typeOfDataNames());
    f->addRow(m_ctx.tr(3839), CB_Type_Of_Data);
    CB_Function_Field = combo(this, "CB_Function_Field", functionFieldNames());
    f->addRow(m_ctx.tr(3840), CB_Function_Field);
    CB_Dimension = combo(this, "CB_Dimension", dimensionNames());
    f->addRow(m_ctx.tr(3841), CB_Dimension);
    E_Length = edit(this, "E_Length", 60);
    f->addRow(m_ctx.tr(3861), E_Length);
    std::vector<std::string> units;
    // CB_Unita offers 0 to 10, so each entry's index equals the number it shows.
    for (int i = 0; i <= 10; ++i)
        units.push_back(std::to_string(i));
    CB_Unita = combo(this, "CB_Unita", units);
    f->addRow(m_ctx.tr(3862), CB_Unita);
    E_Storage_Number = edit(this, "E_Storage_Number", 120);
    f->addRow(m_ctx.tr(3863), E_Storage_Number);
    E_Tariff = edit(this, "E_Tariff", 120);
    f->addRow(m_ctx.tr(3864), E_Tariff);
    CB_VIFE = combo(this, "CB_VIFE", vifeNames());
    CB_VIFE->setMaximumWidth(300);
    f->addRow(m_ctx.tr(3865), CB_VIFE);
    E_VIF_ASCII = edit(this, "E_VIF_ASCII", 120);
    f->addRow(m_ctx.tr(3866), E_VIF_ASCII);
    E_Position = edit(this, "E_Position", 60);
    f->addRow(m_ctx.tr(3867), E_Position);
    CB_Post_Operation = combo(this, "CB_Post_Operation", postOperationNames());
    f->addRow(m_ctx.tr(3868), CB_Post_Operation);
    CB_Scale = check(this, "CB_Scale", m_ctx.tr(3869));
    CB_SWAP = check(this, "CB_SWAP", m_ctx.tr(3870));
    f->addRow(pair(this, CB_Scale, CB_SWAP));
    CB_BCDtoINT = check(this, "CB_BCDtoINT", m_ctx.tr(3824));
    f->addRow(CB_BCDtoINT);
    CB_TP_Mod_Regs = check(this, "CB_TP_Mod_Regs", m_ctx.tr(3871));
    f->addRow(CB_TP_Mod_Regs);
    CB_ForceInteger32 = check(this, "CB_ForceInteger32", m_ctx.tr(3872));
    CB_Conv_Float = check(this, "CB_Conv_Float", m_ctx.tr(3873));
    f->addRow(pair(this, CB_ForceInteger32, CB_Conv_Float));
}

void TFMeter_Bus::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // FormShow runs after the base show event. When it returns false, the reject is queued with a
    // zero timer, so it happens after the show event instead of inside it. QDialog::reject is
    // called directly, which skips this class's unsaved-changes prompt.
    if (!FormShow())
        QTimer::singleShot(0, this, [this] { QDialog::reject(); });
}

bool TFMeter_Bus::FormShow() {
    // Each showing starts with a fresh damaged-file record.
    m_damaged.clear();
    const project::DocumentType &type = *project::documentType(shell::Document::MBus);
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, shell::Document::MBus);
    m_damaged.markLoaded(file); // a save checks that no other program replaced it meanwhile
    project::Loaded loaded = project::loadOrDefaults(type, file, m_ctx.productType);
    // The model is dereferenced unchecked, so loadOrDefaults must always yield one of the MBus
    // type.
    Nodi_List = static_cast<project::TypedModel<NodeList> &>(*loaded.model).value;
    // A damaged file is acceptable only when offerDefaultsForDamaged says so; otherwise showEvent
    // closes the window.
    bool ok = !loaded.damaged || offerDefaultsForDamaged(m_ctx, *loaded.damaged, m_damaged);
    // Both panels are reset to default node and variable values before the tree is filled.
    showNode(TNodo{});
    showVariable(TVariabile{});
    ShowTree();
    // With no current item, onSelectionChanged sees an empty selection: it leaves the panels as
    // they are and disables the variable panel.
    TV_MBus->setCurrentItem(nullptr);
    onSelectionChanged();
    // Loading is not a change, so Cancel right after showing does not prompt.
    m_changed = false;
    return ok;
}

void TFMeter_Bus::ShowTree() {
    TV_MBus->clear();
    // One root item holds all nodes, and selectItem finds it as top-level item 0.
    auto *root = new QTreeWidgetItem(TV_MBus, QStringList{m_ctx.tr(3800)});
    root->setData(0, kKindRole, RootItem);
    for (std::size_t i = 0; i < Nodi_List.size(); ++i) {
        const TNodo &n = Nodi_List[i];
        auto *item = new QTreeWidgetItem(root, QStringList{q(nodeTreeText(n))});
        item->setData(0, kKindRole, NodeItem);
        // Variable items also store their node index, so a variable selection knows its node.
        item->setData(0, kNodeRole, int(i));
        // Disabled nodes and variables are greyed in the tree.
        if (!n.Enable)
            item->setForeground(0, Qt::gray);
        for (std::size_t k = 0; k < n.Var_List.size(); ++k) {
            auto *vi = new QTreeWidgetItem(item, QStringList{q(variableTreeText(n.Var_List[k]))});
            vi->setData(0, kKindRole, VarItem);
            vi->setData(0, kNodeRole, int(i));
            vi->setData(0, kVarRole, int(k));
            if (!n.Var_List[k].Enable)
                vi->setForeground(0, Qt::gray);
        }
    }
    TV_MBus->expandAll();
    updateBytesUsed();
}

void TFMeter_Bus::selectItem(int node, int variable) {
    QTreeWidgetItem *item = TV_MBus->topLevelItem(0);
    // An out-of-range node leaves the root selected, and an out-of-range variable leaves its node
    // selected; refresh(-1) thus selects the root.
    if (item && node >= 0 && node < item->childCount()) {
        item = item->child(node);
        if (variable >= 0 && variable < item->childCount())
            item = item->child(variable);
    }
    TV_MBus->setCurrentItem(item);
}

TFMeter_Bus::Selection TFMeter_Bus::selection() const {
    Selection sel;
    QTreeWidgetItem *item = TV_MBus->currentItem();
    if (!item)
        return sel;
    int kind = item->data(0, kKindRole).toInt();
    // A root item sets only root; node items add their node index, and variable items add both
    // indexes.
    sel.root = kind == RootItem;
    if (kind != RootItem)
        sel.node = item->data(0, kNodeRole).toInt();
    if (kind == VarItem)
        sel.variable = item->data(0, kVarRole).toInt();
    return sel;
}

void TFMeter_Bus::onSelectionChanged() {
    Selection sel = selection();
    // The node panel changes only for a node or variable selection, and the variable panel only
    // for a variable selection; otherwise the panels keep what they showed.
    if (sel.node >= 0 && sel.node < int(Nodi_List.size())) {
        const TNodo &n = Nodi_List[std::size_t(sel.node)];
        showNode(n);
        if (sel.variable >= 0 && sel.variable < int(n.Var_List.size()))
            showVariable(n.Var_List[std::size_t(sel.variable)]);
    }
    // btn_Add_Node_Click uses the same test to decide whether the node is replaced or added.
    bool nodeSelected = sel.node >= 0 && sel.variable < 0;
    btn_Add_Node->setText(nodeSelected ? m_ctx.tr(3874) : m_ctx.tr(3876));
    btn_Add_Var->setText(sel.variable >= 0 ? m_ctx.tr(3875) : m_ctx.tr(3877));
    // A variable needs a node, so the panel is disabled when the root is selected or nothing is.
    CP_Variable->setEnabled(sel.node >= 0);
    updatePanels();
}

void TFMeter_Bus::showNode(const TNodo &n) {
    CB_Enable_Node->setChecked(n.Enable);
    E_Description->setText(q(n.Description));
    setIndex(CB_Node_ID_Type, n.Node_ID_Type);
    E_ID_Primary->setText(QString::number(n.Node_ID_Primary));
    E_ID_Secondary->setText(QString::number(n.Node_ID_Secondary));
    CB_Send_SNK->setChecked(n.Send_SNK);
    CB_Reset_App->setChecked(n.Reset_App);
    E_Reset_App_Code->setText(q(n.Reset_App_Code));
    setIndex(CB_Cut_After, n.Cut_After);
    setIndex(CB_Var_List_Type, n.Var_List_Type);
    CB_Node_State->setChecked(n.Node_State);
    CB_Ident_Num->setChecked(n.Ident_Num);
    CB_BCDtoINT_IN->setChecked(n.BCDtoINT_IN);
    setIndex(CB_Swap_Ident, n.Swap_Ident);
    CB_Enable_AN->setChecked(n.Enable_AN);
    CB_Enable_MS->setChecked(n.Enable_MS);
    E_MSD_Length->setText(QString::number(n.MSD_Length));
    E_MSD_Offset->setText(QString::number(n.MSD_Offset));
    // MBus_Type is shown through wired(): index 0 when wired, 1 otherwise.
    CB_MBus_Type->setCurrentIndex(n.wired() ? 0 : 1);
    E_wMBus_ManID->setText(q(n.wMBus_ManID));
    E_wMBus_Add->setText(q(n.wMBus_Add));
    E_wMBus_Ver->setText(q(n.wMBus_Ver));
    E_wMBus_DevType->setText(q(n.wMBus_DevType));
    CB_wMBus_En_Key->setChecked(n.wMBus_En_Key);
    for (std::size_t k = 0; k < E_wMBus_Key.size(); ++k)
        E_wMBus_Key[k]->setText(QString::number(n.wMBus_Key[k]));
    CB_RSSI->setChecked(n.RSSI);
}

void TFMeter_Bus::showVariable(const TVariabile &v) {
    CB_Enable_Var->setChecked(v.Enable);
    E_Var_Desc->setText(q(v.Description));
    setIndex(CB_Type_Of_Data, v.Type_Of_Data);
    setIndex(CB_Function_Field, v.Function_Field);
    setIndex(CB_Dimension, v.Dimension);
    E_Length->setText(QString::number(v.Length));
    setIndex(CB_Unita, v.Unita);
    E_Storage_Number->setText(QString::number(v.Storage_Number));
    E_Tariff->setText(QString::number(v.Tariff));
    setIndex(CB_VIFE, v.VIFE);
    E_VIF_ASCII->setText(q(v.VIF_ASCII));
    E_Position->setText(QString::number(v.Position));
    setIndex(CB_Post_Operation, v.Post_Operation);
    CB_Scale->setChecked(v.Scale);
    CB_BCDtoINT->setChecked(v.BCDtoINT);
    CB_SWAP->setChecked(v.SWAP);
    CB_TP_Mod_Regs->setChecked(v.TP_Mod_Regs);
    CB_ForceInteger32->setChecked(v.ForceInteger32);
    CB_Conv_Float->setChecked(v.Conv_Float);
}

TNodo TFMeter_Bus::nodeFromPanel() const {
    TNodo n;
    n.Enable = CB_Enable_Node->isChecked();
    n.Description = E_Description->text().toStdString();
    // Any index but 1, including no choice, is stored as 0.
    n.Node_ID_Type = CB_Node_ID_Type->currentIndex() == 1 ? 1 : 0;
    n.Node_ID_Primary = panelNumber(s(E_ID_Primary));
    n.Node_ID_Secondary = panelNumber(s(E_ID_Secondary));
    n.Send_SNK = CB_Send_SNK->isChecked();
    n.Reset_App = CB_Reset_App->isChecked();
    n.Reset_App_Code = s(E_Reset_App_Code);
    // No choice (index -1) is stored as 0; Swap_Ident and the variable's combos below do the same.
    n.Cut_After = std::max(CB_Cut_After->currentIndex(), 0);
    n.Var_List_Type = CB_Var_List_Type->currentIndex() == 1 ? 1 : 0;
    n.Node_State = CB_Node_State->isChecked();
    n.Ident_Num = CB_Ident_Num->isChecked();
    n.BCDtoINT_IN = CB_BCDtoINT_IN->isChecked();
    n.Swap_Ident = std::max(CB_Swap_Ident->currentIndex(), 0);
    n.Enable_AN = CB_Enable_AN->isChecked();
    n.Enable_MS = CB_Enable_MS->isChecked();
    n.MSD_Length = panelNumber(s(E_MSD_Length));
    n.MSD_Offset = panelNumber(s(E_MSD_Offset));
    // The radio fields are read only for a wireless product with Wireless chosen; otherwise they
    // keep TNodo's defaults.
    if (m_wireless && CB_MBus_Type->currentIndex() == 1) {
        n.MBus_Type = 0;
        // The manufacturer ID and the address are stored in upper case.
        n.wMBus_ManID = text::upper(s(E_wMBus_ManID));
        n.wMBus_Add = text::upper(s(E_wMBus_Add));
        n.wMBus_Ver = s(E_wMBus_Ver);
        n.wMBus_DevType = s(E_wMBus_DevType);
        n.wMBus_En_Key = CB_wMBus_En_Key->isChecked();
        for (std::size_t k = 0; k < E_wMBus_Key.size(); ++k)
            n.wMBus_Key[k] = panelNumber(s(E_wMBus_Key[k]));
        n.RSSI = CB_RSSI->isChecked();
    }
    return n;
}

TVariabile TFMeter_Bus::variableFromPanel() const {
    TVariabile v;
    v.Enable = CB_Enable_Var->isChecked();
    v.Description = E_Var_Desc->text().toStdString();
    v.Type_Of_Data = std::max(CB_Type_Of_Data->currentIndex(), 0);
    v.Function_Field = std::max(CB_Function_Field->currentIndex(), 0);
    v.Dimension = std::max(CB_Dimension->currentIndex(), 0);
    // Length is kept only for the variable-length dimension and is 0 otherwise, which matches when
    // updatePanels enables E_Length.
    v.Length = v.Dimension == kDimensionVariableLength ? panelNumber(s(E_Length)) : 0;
    v.Unita = std::max(CB_Unita->currentIndex(), 0);
    v.Storage_Number = panelNumber(s(E_Storage_Number));
    v.Tariff = panelNumber(s(E_Tariff));
    v.VIFE = std::max(CB_VIFE->currentIndex(), 0);
    // The ASCII VIF text is kept only for the ASCII data type and is empty otherwise.
    v.VIF_ASCII = v.Type_Of_Data == kTypeAscii ? s(E_VIF_ASCII) : std::string();
    v.Position = panelNumber(s(E_Position));
    v.Post_Operation = std::max(CB_Post_Operation->currentIndex(), 0);
    v.Scale = CB_Scale->isChecked();
    v.BCDtoINT = CB_BCDtoINT->isChecked();
    v.SWAP = CB_SWAP->isChecked();
    v.TP_Mod_Regs = CB_TP_Mod_Regs->isChecked();
    v.ForceInteger32 = CB_ForceInteger32->isChecked();
    v.Conv_Float = CB_Conv_Float->isChecked();
    return v;
}

void TFMeter_Bus::updatePanels() {
    // A radio meter has no bus address and is not polled.
    bool radio = m_wireless && CB_MBus_Type->currentIndex() == 1;
    // A secondary address enables the secondary ID field and disables the primary one; a radio
    // node disables both.
    bool secondary = CB_Node_ID_Type->currentIndex() == 1;
    for (QWidget *w :
         std::initializer_list<QWidget *>{CB_Node_ID_Type, CB_Send_SNK, CB_Reset_App, CB_Cut_After})
        w->setEnabled(!radio);
    E_ID_Primary->setEnabled(!radio && !secondary);
    E_ID_Secondary->setEnabled(!radio && secondary);
    E_Reset_App_Code->setEnabled(!radio && CB_Reset_App->isChecked());
    // The MSD length and offset fields follow the Enable_MS box.
    E_MSD_Length->setEnabled(CB_Enable_MS->isChecked());
    E_MSD_Offset->setEnabled(CB_Enable_MS->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{
             E_wMBus_ManID, E_wMBus_Add, E_wMBus_Ver, E_wMBus_DevType, CB_wMBus_En_Key, CB_Show_Key, CB_RSSI})
        w->setEnabled(radio);
    for (QLineEdit *e : E_wMBus_Key)
        e->setEnabled(radio && CB_wMBus_En_Key->isChecked());

    // The variable panel follows how the node lists its variables.
    bool byPosition = CB_Var_List_Type->currentIndex() == 1;
    // Listing by position (index 1) hides these coding rows and shows only the Position row; any
    // other listing does the reverse.
    for (QWidget *w : std::initializer_list<QWidget *>{CB_Type_Of_Data, CB_Unita, E_Storage_Number, E_Tariff,
                                                       CB_VIFE, E_VIF_ASCII})
        m_varForm->setRowVisible(w, !byPosition);
    m_varForm->setRowVisible(E_Position, byPosition);
    // Enabling is set separately from visibility, so the ASCII field stays disabled for other data
    // types even when its row is shown.
    E_VIF_ASCII->setEnabled(CB_Type_Of_Data->currentIndex() == kTypeAscii);
    E_Length->setEnabled(CB_Dimension->currentIndex() == kDimensionVariableLength);
}

void TFMeter_Bus::updateBytesUsed() {
    // Counts the working list, so the label includes unsaved edits; ShowTree refreshes it after
    // each change.
    L_Bytes_Used->setText(m_ctx.tr(3859) + QString::number(Calcola_Byte_Usati(Nodi_List)));
}

void TFMeter_Bus::setChanged() {
    m_changed = true;
}

// Every change of Nodi_List ends here: the window is marked changed, the whole tree is rebuilt,
// and the item is reselected by node and variable position.
void TFMeter_Bus::refresh(int node, int variable) {
    setChanged();
    ShowTree();
    selectItem(node, variable);
}

void TFMeter_Bus::btn_Add_Node_Click() {
    Selection sel = selection();
    bool modify = sel.node >= 0 && sel.variable < 0;
    TNodo n = nodeFromPanel();
    // When modifying, the index of the node being replaced is passed; when adding, -1.
    if (auto error = Controllo_Dati_New_Nodo(n, Nodi_List, modify ? sel.node : -1)) {
        m_ctx.show(*error);
        return;
    }
    if (modify) {
        TNodo &old = Nodi_List[std::size_t(sel.node)];
        // The panel holds no variables, so the old node's list is moved into the replacement
        // before it overwrites the node.
        n.Var_List = std::move(old.Var_List);
        old = std::move(n);
        refresh(sel.node);
    } else {
        Nodi_List.push_back(std::move(n));
        refresh(int(Nodi_List.size()) - 1);
    }
}

void TFMeter_Bus::btn_Add_Var_Click() {
    Selection sel = selection();
    // Adding or replacing a variable needs a node or one of its variables selected.
    if (sel.node < 0) {
        m_ctx.show(Message::text(3854));
        return;
    }
    TVariabile v = variableFromPanel();
    if (auto error = Controllo_Dati_New_Var(v)) {
        m_ctx.show(*error);
        return;
    }
    auto &vars = Nodi_List[std::size_t(sel.node)].Var_List;
    if (sel.variable >= 0) {
        // A selected variable is replaced in place; otherwise the new one is appended to the node.
        vars[std::size_t(sel.variable)] = std::move(v);
        refresh(sel.node, sel.variable);
    } else {
        vars.push_back(std::move(v));
        refresh(sel.node, int(vars.size()) - 1);
    }
}

void TFMeter_Bus::Copy_Variable() {
    Selection sel = selection();
    if (sel.variable < 0) {
        // The message differs between a node or root selection and no selection at all.
        m_ctx.show(Message::text(sel.node >= 0 || sel.root ? 3853 : 3852));
        return;
    }
    // Kept by value, so later edits to the source variable do not change the copy.
    m_copiedVariable = Nodi_List[std::size_t(sel.node)].Var_List[std::size_t(sel.variable)];
}

void TFMeter_Bus::Paste_Variable() {
    Selection sel = selection();
    if (!m_copiedVariable) {
        m_ctx.show(Message::text(3855));
        return;
    }
    // Pasting needs the node itself selected; the copy is appended to its variables.
    if (sel.node < 0 || sel.variable >= 0) {
        m_ctx.show(Message::text(3856));
        return;
    }
    auto &vars = Nodi_List[std::size_t(sel.node)].Var_List;
    vars.push_back(*m_copiedVariable);
    refresh(sel.node, int(vars.size()) - 1);
}

void TFMeter_Bus::Copy_Node() {
    Selection sel = selection();
    if (sel.node < 0 || sel.variable >= 0) {
        m_ctx.show(Message::text(3854));
        return;
    }
    m_copiedNode = Nodi_List[std::size_t(sel.node)];
}

void TFMeter_Bus::Paste_Node() {
    if (!m_copiedNode) {
        m_ctx.show(Message::lit("Error! Copy a Node before"));
        return;
    }
    NewIdKind kind = newIdKindOf(*m_copiedNode);
    // A pasted node needs a new ID of the copied node's kind, asked for through TFNewIDNode with
    // the current list; cancelling leaves the list unchanged.
    auto id = m_newId.Ask(kind, Nodi_List);
    if (!id)
        return;
    // The copied node, variables included, is appended with the new ID.
    Nodi_List.push_back(withNewId(*m_copiedNode, kind, *id));
    refresh(int(Nodi_List.size()) - 1);
}

void TFMeter_Bus::Delete_Items() {
    Selection sel = selection();
    // The root deletes every node, a variable deletes only itself, and a node deletes itself with
    // its variables; each asks first, and no selection does nothing.
    if (sel.root) {
        if (!m_ctx.prompts.confirm(m_ctx.text(3849)))
            return;
        Nodi_List.clear();
        refresh(-1);
    } else if (sel.variable >= 0) {
        if (!m_ctx.prompts.confirm(m_ctx.text(3851)))
            return;
        auto &vars = Nodi_List[std::size_t(sel.node)].Var_List;
        vars.erase(vars.begin() + sel.variable);
        // After a variable is erased, its node is selected, not a neighbouring variable.
        refresh(sel.node);
    } else if (sel.node >= 0) {
        if (!m_ctx.prompts.confirm(m_ctx.text(3850)))
            return;
        Nodi_List.erase(Nodi_List.begin() + sel.node);
        refresh(-1);
    }
}

void TFMeter_Bus::Btn_OK_Click() {
    // A budget warning blocks saving, and the window stays open.
    if (auto warning = checkBudget(Nodi_List)) {
        m_ctx.show(*warning);
        return;
    }
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, shell::Document::MBus);
    // When saveEditorFile reports no save, the window and the list stay as they are.
    if (!saveEditorFile(m_ctx, m_damaged, [&] { writeNetwork(Nodi_List, file, m_wireless); }))
        return;
    // The list is emptied; the next showing loads it again through FormShow.
    Nodi_List.clear();
    m_changed = false;
    accept();
}

// Cancel and closing the window come here; while there are unsaved changes the window closes only
// if the user confirms, and the prompt's default answer is No.
void TFMeter_Bus::reject() {
    if (m_changed && !m_ctx.prompts.confirmDefaultNo(m_ctx.text(3857)))
        return;
    m_changed = false;
    QDialog::reject();
}

void TFMeter_Bus::Btn_Import_Network_Click() {
    auto chosen =
        m_ctx.prompts.openFile("Import Network", files::toUtf8(m_ctx.projectFolder), "XML File (*.xml)");
    if (!chosen)
        return;
    // The file must be a network before anything of the present one is touched.
    std::filesystem::path source = files::u8path(*chosen);
    // importProblem gives the reason the file is refused, or nothing when it is a network.
    if (auto problem = importProblem(source)) {
        m_ctx.prompts.error("The file " + *chosen + " is not an M-Bus network: " + *problem);
        return;
    }
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, shell::Document::MBus);
    std::error_code ec;
    // An existing network file is replaced only after confirmation. The error code keeps a failing
    // exists check from throwing, and that failure counts as no file.
    if (std::filesystem::exists(file, ec) && !m_ctx.prompts.confirm(m_ctx.text(3858)))
        return;
    // The project file is replaced on disk at once, not on OK. FormShow then reloads from it,
    // which drops unsaved edits in the window and clears m_changed.
    if (!saveEditorFile(m_ctx, m_damaged, [&] { replaceNetworkFile(source, file); }))
        return;
    FormShow();
}

void TFMeter_Bus::Btn_Export_Add_Map_Click() {
    // Said before a file is chosen, as OK says it: no map for a network the device cannot take.
    if (auto warning = checkBudget(Nodi_List)) {
        m_ctx.show(*warning);
        return;
    }
    auto chosen = m_ctx.prompts.saveFile("Export Add Map", files::toUtf8(m_ctx.projectFolder),
                                         "comma-separated value (*.csv)");
    if (!chosen)
        return;
    // The file written is named by addressMapFileName, and that name is what the messages below
    // report.
    std::string name = addressMapFileName(*chosen);
    try {
        // A returned warning is shown in place of the written message, and a FileError from
        // writing is reported with its file and reason.
        if (auto warning = exportAddressMap(Nodi_List, files::u8path(name)))
            m_ctx.show(*warning);
        else
            m_ctx.showWritten("The address map", files::u8path(name));
    } catch (const files::FileError &e) {
        m_ctx.prompts.error("The file " + files::toUtf8(e.file()) + " could not be saved: " + e.reason());
    }
}

// Wraps a copy of Nodi_List in a default model of the MBus document type, so table export and
// import can work on it without touching the working list.
std::unique_ptr<project::DocumentModel> TFMeter_Bus::networkModel() const {
    auto model = project::documentType(shell::Document::MBus)->defaults(m_ctx.productType);
    static_cast<project::TypedModel<NodeList> &>(*model).value = Nodi_List;
    return model;
}

const project::ExchangeTable &TFMeter_Bus::activeTable() const {
    // A selected variable picks the variables table; anything else picks the nodes table.
    return *project::exchangeTable(selection().variable >= 0 ? "mbus-variables" : "mbus-nodes");
}

void TFMeter_Bus::Btn_Export_Click() {
    exportTableFile(m_ctx, activeTable(), *networkModel());
}

void TFMeter_Bus::Btn_Import_Click() {
    // The import works on a copy, and Nodi_List is replaced only when importTableFile succeeds.
    auto model = networkModel();
    if (!importTableFile(m_ctx, activeTable(), *model))
        return;
    // Saved on OK, as every other change of the list.
    Nodi_List = std::move(static_cast<project::TypedModel<NodeList> &>(*model).value);
    // The root is selected and the window is marked changed.
    refresh(-1);
}

} // namespace velmoran::gui
