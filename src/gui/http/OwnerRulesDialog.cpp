/*
 * Builds the two-table editor: the owners grid with Add / Modify / Delete above a splitter and the
 * rules grid of one owner below it. m_rulesOwner records whose rules the rules grid shows.
 * commitTables writes pending cell edits and saves changed rules to that owner, and it runs before
 * any owner action or selection change. ShowRulesTable then reloads the grid for the newly
 * selected owner. Programmatic selections and redraws run under signal blockers so they do not
 * trigger a commit. The form's records are reached only through the pure virtual hooks.
 */
#include "gui/http/OwnerRulesDialog.h"

#include "core/common/text.hpp"
#include "core/mqtt/template_keywords.hpp"
#include "gui/app/AppContext.h"
#include "gui/mqtt/TFTopicTemplate.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/SplitPanes.h"
#include "gui/widgets/TitlePanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoran::gui {

namespace {

/// Both owners tables have their Enable box in column 1.
constexpr int kOwnerEnable = 1;

// The bold font is a copy of the label's own, so only the weight changes and the size stays.
QLabel *boldLabel(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

} // namespace

OwnerRulesDialog::OwnerRulesDialog(AppContext &ctx, const char *formName, shell::Document document,
                                   grid::Grid owners, grid::Grid rules, int maxOwners, OwnerTexts texts,
                                   TFTopicTemplate &templateDialog, QWidget *parent)
    : TableEditorDialog(ctx, formName, document, parent)
    , m_template(templateDialog)
    , m_maxOwners(maxOwners)
    , m_texts(texts) {
    auto *upper = new QWidget(this);
    auto *uv = new QVBoxLayout(upper);
    uv->setContentsMargins(0, 0, 0, 0);
    L_Owners = boldLabel(upper, "L_Owners");
    ACG_Owners = new EditorGrid(ctx, std::move(owners), upper);
    ACG_Owners->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *bar = new QHBoxLayout;
    Btn_Add = dialogButton(upper, "Btn_Add");
    Btn_Modify = dialogButton(upper, "Btn_Modify");
    Btn_Delete = dialogButton(upper, "Btn_Delete");
    CB_ShowPasswords = new QCheckBox(upper);
    CB_ShowPasswords->setObjectName("CB_ShowPasswords");
    for (QPushButton *b : {Btn_Add, Btn_Modify, Btn_Delete})
        bar->addWidget(b);
    bar->addSpacing(16);
    bar->addWidget(CB_ShowPasswords);
    bar->addStretch(1);
    uv->addWidget(L_Owners);
    uv->addWidget(ACG_Owners, 1);
    uv->addLayout(bar);

    L_Rules = boldLabel(this, "L_Rules");
    ACG_Rules = new EditorGrid(ctx, std::move(rules), this);
    ACG_Rules->setObjectName("ACG_Rules");
    addSplitPanes(m_layout, upper, L_Rules, ACG_Rules, {190, 260});
    m_layout->addLayout(m_buttons);

    connect(Btn_Add, &QPushButton::clicked, this, &OwnerRulesDialog::Btn_Add_Click);
    connect(Btn_Modify, &QPushButton::clicked, this, &OwnerRulesDialog::Btn_Modify_Click);
    connect(Btn_Delete, &QPushButton::clicked, this, &OwnerRulesDialog::Btn_Delete_Click);
    // Show reveals the passwords of the owners grid only.
    connect(CB_ShowPasswords, &QCheckBox::toggled, ACG_Owners, &EditorGrid::setRevealed);
    // A new current owner row commits the tables and, when the owner differs, reloads the rules.
    connect(ACG_Owners->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &OwnerRulesDialog::onOwnerRowChanged);
    connect(ACG_Owners, &EditorGrid::cellEdited, this, &OwnerRulesDialog::ownerCellEdited);
    // Edits the rules grid's watcher reports are written back to the shown owner through
    // SaveRules.
    watchRowGrid(ACG_Rules, [this] { SaveRules(); });
    ACG_Rules->setCellDoubleClick([this](int row, int column) { return rulesDoubleClick(row, column); });
}

// Button texts are add, add+1, add+2 and their hints add+3 to add+5: with add = 3114,
// Add/Modify/Delete get 3114-3116 and hints 3117-3119.
void OwnerRulesDialog::setPanelTexts(int ownersTitle, int rulesTitle, int add, int showPasswords) {
    CB_ShowPasswords->setText(m_ctx.tr(showPasswords));
    L_Owners->setText(m_ctx.tr(ownersTitle));
    L_Rules->setText(m_ctx.tr(rulesTitle));
    QPushButton *const buttons[] = {Btn_Add, Btn_Modify, Btn_Delete};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setText(m_ctx.tr(add + i));
        buttons[i]->setToolTip(m_ctx.tr(add + 3 + i));
    }
}

void OwnerRulesDialog::showFault(const Message &refusal) {
    // "Error in Client Row %d and in Rule Row %d! ..." carries both rows as its
    // arguments; a lead such as "Client row 2, Rule row 3, Headers: " names them.
    int owner = 0, rule = 0;
    int column = ruleFaultColumn(refusal);
    // With a text index, at least two arguments and a known rule column, the rows come from
    // args[0] and args[1], with unparseable values as 0. Otherwise each "row " in the lead is
    // followed by digits: "Client row 2, Rule row 3, Headers: " gives rows {2, 3}.
    if (refusal.index >= 0 && refusal.args.size() >= 2 && column >= 0) {
        owner = text::toIntDef(refusal.args[0], 0);
        rule = text::toIntDef(refusal.args[1], 0);
    } else {
        std::vector<int> rows;
        for (std::size_t at = refusal.prefix.find("row "); at != std::string::npos;
             at = refusal.prefix.find("row ", at + 4))
            rows.push_back(
                text::toIntDef(refusal.prefix.substr(
                                   at + 4, refusal.prefix.find_first_not_of("0123456789", at + 4) - at - 4),
                               0));
        owner = rows.size() > 0 ? rows[0] : 0;
        rule = rows.size() > 1 ? rows[1] : 0;
    }
    // Rows are 1-based grid rows; an owner outside 1..ownerCount() leaves the selection untouched.
    if (owner < 1 || owner > ownerCount())
        return;
    // Selecting the owner brings its rules into the rules table.
    ACG_Owners->selectCell(owner, 1);
    if (rule < 1) {
        ACG_Owners->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Column fallback order: the refusal's rule column, else the template column, else column 1.
    ACG_Rules->selectCell(rule, column >= 0 ? column : m_templateColumn >= 0 ? m_templateColumn : 1);
    ACG_Rules->setFocus(Qt::OtherFocusReason);
}

int OwnerRulesDialog::selectedOwner() const {
    int row = ACG_Owners->currentDataRow();
    // Grid row 1 is list position 0; the header row or a row past the list gives -1.
    return row >= 1 && row <= ownerCount() ? row - 1 : -1;
}

void OwnerRulesDialog::showModel() {
    clearRuleClipboard();
    // Nothing is shown yet, so no save can target a stale owner.
    m_rulesOwner = -1;
    CB_ShowPasswords->setChecked(false);
    ShowOwnersTable();
    {
        // Blocked so the first-row selection does not commit tables that have not been loaded;
        // ShowRulesTable reads the selection itself next.
        QSignalBlocker block(ACG_Owners->selectionModel());
        ACG_Owners->selectCell(1, kOwnerEnable);
    }
    ShowRulesTable();
    ACG_Rules->selectCell(1, kOwnerEnable);
}

void OwnerRulesDialog::done(int result) {
    clearRuleClipboard();
    TableEditorDialog::done(result);
}

void OwnerRulesDialog::ShowOwnersTable() {
    // The row is remembered before the redraw and afterwards clamped to grid().rows(), so a
    // shorter table gets no selection past its end.
    int row = ACG_Owners->currentDataRow();
    // Redrawing the table must not count as the user picking a row.
    QSignalBlocker block(ACG_Owners->selectionModel());
    showOwners(ACG_Owners->grid());
    ACG_Owners->reload();
    if (row > 0)
        ACG_Owners->selectCell(std::min(row, ACG_Owners->grid().rows()), kOwnerEnable);
}

void OwnerRulesDialog::ShowRulesTable() {
    // m_rulesOwner is set before the load, so later saves go to the owner now shown; the flag is
    // cleared so the reload does not count as an edit.
    m_rulesOwner = selectedOwner();
    clearRowsChanged();
    showRules(m_rulesOwner, ACG_Rules->grid());
    ACG_Rules->reload();
}

void OwnerRulesDialog::SaveRules() {
    // With no owner shown, or an index no longer in the list, nothing is saved, but the change
    // flag is still cleared.
    if (m_rulesOwner >= 0 && m_rulesOwner < ownerCount())
        saveRules(m_rulesOwner, ACG_Rules->grid());
    clearRowsChanged();
}

void OwnerRulesDialog::commitTables() {
    ACG_Owners->commitEdits();
    ACG_Rules->commitEdits();
    if (rowsChanged())
        SaveRules();
}

void OwnerRulesDialog::onOwnerRowChanged() {
    commitTables();
    // Only a different owner reloads the rules grid.
    if (selectedOwner() != m_rulesOwner)
        ShowRulesTable();
}

void OwnerRulesDialog::ownerCellEdited(int row, int column) {
    // The Enable box is the owners table's only editable cell; it takes effect at once.
    if (column == kOwnerEnable && row >= 1 && row <= ownerCount())
        setOwnerEnable(row - 1, ACG_Owners->grid().checked(row, column));
}

void OwnerRulesDialog::ruleButton(rules::RowOp op) {
    int owner = selectedOwner();
    int row = ACG_Rules->currentDataRow();
    // Column is at least 1, so the header column is never reselected.
    int column = std::max(1, ACG_Rules->currentDataColumn());
    if (owner < 0 || row < 1)
        return;
    // After a change the grid is reloaded and the same cell reselected; focus returns to the rules
    // grid either way.
    if (ruleOperation(op, owner, row - 1)) {
        ShowRulesTable();
        ACG_Rules->selectCell(row, column);
    }
    ACG_Rules->setFocus();
}

void OwnerRulesDialog::Btn_Add_Click() {
    commitTables();
    // The limit is checked before the dialog opens; the message gets the limit as its argument.
    if (ownerCount() >= m_maxOwners) {
        m_ctx.show(Message::text(m_texts.maxReached, {std::to_string(m_maxOwners)}));
        return;
    }
    if (!runOwnerDialog(-1))
        return;
    ShowOwnersTable();
    {
        QSignalBlocker block(ACG_Owners->selectionModel());
        // Owners are appended, so the new one is the last row: with 3 owners afterwards, row 3 is
        // list position 2.
        ACG_Owners->selectCell(ownerCount(), kOwnerEnable);
    }
    ShowRulesTable();
}

void OwnerRulesDialog::Btn_Modify_Click() {
    commitTables();
    int owner = selectedOwner();
    if (owner < 0 || !runOwnerDialog(owner))
        return;
    ShowOwnersTable();
    ShowRulesTable();
}

void OwnerRulesDialog::Btn_Delete_Click() {
    commitTables();
    int owner = selectedOwner();
    // Only Yes deletes; No and Cancel both leave the list as it is.
    if (owner < 0 || m_ctx.prompts.askYesNoCancel(m_ctx.text(m_texts.deleteQuestion)) != Prompts::Answer::Yes)
        return;
    eraseOwner(owner);
    // The erased index now names the next owner or none, so it is dropped until ShowRulesTable
    // sets it again.
    m_rulesOwner = -1;
    ShowOwnersTable();
    ShowRulesTable();
}

bool OwnerRulesDialog::rulesDoubleClick(int row, int column) {
    // Cells other than the template's go to the form's own hook.
    if (column != m_templateColumn)
        return ruleCellDoubleClicked(row, column);
    // With no owner selected the click is taken but opens nothing.
    if (selectedOwner() < 0)
        return true;
    commitTables();
    // Only the mode is set: the keywords follow the previous caller's working mode, by design.
    m_template.TopicTemplate = mqtt::kEditingTemplate;
    // An empty result (cancel) changes nothing; otherwise the cell is set, its row redrawn and the
    // rules saved at once.
    if (auto text = m_template.editText(ACG_Rules->grid().cell(row, column))) {
        ACG_Rules->grid().setCell(row, column, std::move(*text));
        ACG_Rules->rowsChanged(row, row);
        markRowsChanged();
        SaveRules();
    }
    return true;
}

} // namespace velmoran::gui
