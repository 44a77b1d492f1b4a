/*
 * Lets the user pick one device's module per slot and submodule per subslot, set two options and a
 * mnemonic per subslot, and edit the chosen submodules' parameter values and mnemonics, all on the
 * working copy SlotList. The slot table has one row per subslot of a slot with a chosen module, or
 * one row for a slot without one. m_rows ties each table row to its slot and subslot indices, and
 * m_paramRows ties each parameter-table row to its group and parameter. While the code fills a
 * table, m_filling is set so the cellChanged handlers do not write the new text back into the
 * data. Drop-down cells go through ChoiceDelegate: choicesOf supplies the entries, and a pick
 * reaches ASG_SlotModuleComboChange or ASG_ModPropComboChange only after the editor has closed.
 */
#include "gui/profinet/TFPROFINET_Modules_Def.h"

#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/SplitPanes.h"
#include "gui/widgets/TitlePanel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoran::gui {

using profinet::TParam;
using profinet::TPROFINET_Subslot;

namespace {

QString qs(const std::string &s) {
    return QString::fromStdString(s);
}

// Cell colours group the columns: slot and subslot, module and submodule,
// options and addresses, input and output, mnemonic.
QColor columnColour(int column) {
    using C = TFPROFINET_Modules_Def::Column;
    // The bands follow the enum order: columns 0–1, 2–5, 6–11 and 12–13 each share a colour, and
    // everything from 14 (ColMnemonic) on gets the last one. For example, ColModuleDesc (3) passes
    // the second test and gets the pale yellow.
    if (column <= C::ColSubslot)
        return QColor(0xE8, 0xEE, 0xF6);
    if (column <= C::ColSubmoduleDesc)
        return QColor(0xFF, 0xFB, 0xE6);
    if (column <= C::ColDifferentWord)
        return QColor(0xEC, 0xF6, 0xEA);
    if (column <= C::ColOutput)
        return QColor(0xE6, 0xF4, 0xFA);
    return QColor(0xFB, 0xEE, 0xF2);
}

// A plain text cell that is never checkable; it is editable only when asked, and its background
// marks its column band.
QTableWidgetItem *cell(const QString &text, bool editable, int column) {
    auto *item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setBackground(columnColour(column));
    return item;
}

// Without ItemIsEnabled the box still shows its state, but the user cannot toggle it.
QTableWidgetItem *checkCell(bool checked, bool enabled, int column) {
    auto *item = new QTableWidgetItem;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    if (enabled)
        flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setBackground(columnColour(column));
    return item;
}

/// Cells with a drop-down list: the list comes from choices (empty: the
/// cell's plain editor), a pick is handed to chosen once the editor closed.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using Choices = std::function<QStringList(int row, int column)>;
    using Chosen = std::function<void(int row, int column, const QString &text)>;
    ChoiceDelegate(Choices choices, Chosen chosen, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_choices(std::move(choices))
        , m_chosen(std::move(chosen)) {}

    // Picks the combo's starting entry from the cell's current text, or the first entry when that
    // text is not in the list. Only a user pick raises activated, so setting the starting index
    // here hands nothing to chosen.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        QStringList list = m_choices(index.row(), index.column());
        if (list.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->setObjectName("CB_Choice");
        combo->addItems(list);
        int at = list.indexOf(index.data().toString());
        combo->setCurrentIndex(at < 0 ? 0 : at);
        // createEditor is const, but connect needs a non-const receiver and closeEditor is emitted
        // from this object.
        auto *self = const_cast<ChoiceDelegate *>(this);
        int row = index.row(), column = index.column();
        connect(combo, &QComboBox::activated, self, [self, combo, row, column](int i) {
            QString text = combo->itemText(i);
            emit self->closeEditor(combo);
            // The handler refills the table; let the editor go first.
            QTimer::singleShot(0, self, [self, row, column, text] { self->m_chosen(row, column, text); });
        });
        return combo;
    }
    // A combo keeps the entry chosen in createEditor; the base class would otherwise overwrite it
    // from the model.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        if (!qobject_cast<QComboBox *>(editor))
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // A combo's pick is never written into the cell. The handler changes the data and refills the
    // table, so the cell then shows whatever the data now holds.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        if (!qobject_cast<QComboBox *>(editor)) // a pick goes through chosen
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    Choices m_choices;
    Chosen m_chosen;
};

// Typing any key starts an edit. Rows are 22 pixels high, and only one cell can be selected at a
// time.
QTableWidget *makeTable(QWidget *parent, const char *name, int columns) {
    auto *t = new QTableWidget(0, columns, parent);
    t->setObjectName(name);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(22);
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                       QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    t->horizontalHeader()->setHighlightSections(false);
    return t;
}

} // namespace

TFPROFINET_Modules_Def::TFPROFINET_Modules_Def(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFPROFINET_Modules_Def", qs(ctx.profile.softwareCode), v, 10);
    setWindowFlags(Qt::Dialog); // resizable: real devices have long slot lists

    ASG_SlotModule = makeTable(this, "ASG_SlotModule", ColumnCount);
    // The address and quantity columns (ColAddressIn to ColQuantityOut) stay hidden; fitColumns
    // leaves them out.
    for (int c = ColAddressIn; c <= ColQuantityOut; ++c)
        ASG_SlotModule->setColumnHidden(c, true);
    ASG_SlotModule->horizontalHeader()->setStretchLastSection(true);

    ASG_ModProp = makeTable(this, "ASG_ModProp", PColumnCount);
    // One width for each of the five parameter columns, in ParamColumn order.
    const int pwidths[] = {250, 250, 150, 150, 250};
    for (int c = 0; c < PColumnCount; ++c)
        ASG_ModProp->setColumnWidth(c, pwidths[c]);
    ASG_ModProp->horizontalHeader()->setStretchLastSection(true);

    m_splitter = addSplitPanes(v, ASG_SlotModule, nullptr, ASG_ModProp, {300, 200});
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    resize(1150, 589);

    // Each delegate is parented to its table, so it is destroyed along with the table.
    auto *slotChoices = new ChoiceDelegate(
        [this](int row, int column) { return choicesOf(ASG_SlotModule, row, column); },
        [this](int row, int column, const QString &text) { ASG_SlotModuleComboChange(row, column, text); },
        ASG_SlotModule);
    ASG_SlotModule->setItemDelegate(slotChoices);
    auto *valueChoices = new ChoiceDelegate(
        [this](int row, int column) { return choicesOf(ASG_ModProp, row, column); },
        [this](int row, int, const QString &text) { ASG_ModPropComboChange(row, text); }, ASG_ModProp);
    ASG_ModProp->setItemDelegate(valueChoices);

    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    // Fires only when the row changes. The cellClicked handler below also reshows the parameters
    // when the user clicks the row that is already current.
    connect(ASG_SlotModule, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous && row >= 0)
            Show_Submodule_Parameters(row);
    });
    connect(ASG_SlotModule, &QTableWidget::cellClicked, this,
            [this](int row, int) { Show_Submodule_Parameters(row); });
    connect(ASG_SlotModule, &QTableWidget::cellChanged, this, &TFPROFINET_Modules_Def::slotCellChanged);
    connect(ASG_ModProp, &QTableWidget::cellChanged, this, &TFPROFINET_Modules_Def::paramCellChanged);
    Set_Lang();
}

void TFPROFINET_Modules_Def::Set_Lang() {
    setWindowTitle(m_ctx.tr(2100));
    m_title->setSubtitle(m_ctx.tr(2101));
    Btn_OK->setText(m_ctx.tr(2102));
    Btn_OK->setToolTip(m_ctx.tr(2103));
    Btn_Cancel->setText(m_ctx.tr(2104));
    Btn_Cancel->setToolTip(m_ctx.tr(2105));
    QStringList headers;
    // Fifteen text IDs, one per Column in enum order; they are not in numeric order.
    for (int i : {2106, 2107, 2108, 2109, 2110, 2111, 2112, 2113, 2114, 2115, 2124, 2125, 2122, 2123, 2116})
        headers << m_ctx.tr(i);
    ASG_SlotModule->setHorizontalHeaderLabels(headers);
    QStringList pheaders;
    for (int i : {2117, 2118, 2119, 2120, 2121})
        pheaders << m_ctx.tr(i);
    ASG_ModProp->setHorizontalHeaderLabels(pheaders);
}

// The table is rebuilt from SlotList each time the dialog is shown. The parameter table starts
// empty (row -1), and then the first row becomes current.
void TFPROFINET_Modules_Def::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    Compile_Def_Val_Table();
    Show_Submodule_Parameters(-1);
    if (ASG_SlotModule->rowCount() > 0)
        ASG_SlotModule->setCurrentCell(0, ColModule);
}

// With no Device the copy is empty. Resetting m_paramRow to -1 makes paramOf return null until a
// row's parameters are shown again.
void TFPROFINET_Modules_Def::Prepare_Temp_Data() {
    // Templates never change after the device was built, so the copy shares
    // them; the copy's subslots own their values and parameter groups.
    SlotList = Device ? Device->SlotList : std::vector<profinet::TPROFINET_Slot>{};
    m_rows.clear();
    m_paramRows.clear();
    m_paramRow = -1;
}

// The first pass builds m_rows. For example, slot 0 with no module and slot 1 with a module of
// three subslots give {0,-1}, {1,0}, {1,1}, {1,2}, which is four rows.
void TFPROFINET_Modules_Def::Compile_Def_Val_Table() {
    m_filling = true;
    m_rows.clear();
    for (int s = 0; s < static_cast<int>(SlotList.size()); ++s) {
        const auto &slot = SlotList[static_cast<std::size_t>(s)];
        if (!slot.Selected_Module || slot.SubSlotList.empty())
            m_rows.push_back({s, -1});
        else
            for (int i = 0; i < static_cast<int>(slot.SubSlotList.size()); ++i)
                m_rows.push_back({s, i});
    }
    // Every cell of every row is replaced by setItem below. m_filling keeps those cellChanged
    // signals from reaching slotCellChanged.
    ASG_SlotModule->setRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const auto &slot = SlotList[static_cast<std::size_t>(m_rows[r].slot)];
        const auto *module = slot.Selected_Module;
        const TPROFINET_Subslot *sub =
            m_rows[r].subslot >= 0 ? &slot.SubSlotList[static_cast<std::size_t>(m_rows[r].subslot)] : nullptr;
        const auto *submodule = sub ? sub->Selected_SubModule : nullptr;
        auto text = [&](int column, const QString &t, bool editable = false) {
            ASG_SlotModule->setItem(r, column, cell(t, editable, column));
        };
        text(ColSlot, QString::number(slot.FSlotNum));
        text(ColSubslot, sub ? QString::number(sub->FSubslotNum) + " - " + qs(sub->FSubSlotName) : QString());
        // The module is editable only when the slot is not fixed and offers at least one module.
        text(ColModule, qs(slot.choiceText(module)), !slot.FFixed && !slot.ModulesList.empty());
        text(ColModuleDesc, module ? qs(module->FInfo) : QString());
        // The submodule is editable only on a row that has a subslot that is not fixed.
        text(ColSubmodule, sub ? qs(sub->choiceText(submodule)) : QString(), sub && !sub->FFixed);
        if (submodule && submodule->profisafe()) {
            // Said at the module itself: what this controller does with a safety submodule.
            auto *item = ASG_SlotModule->item(r, ColSubmodule);
            item->setToolTip(qs(profinet::profisafeNote(submodule->FParamIndex)));
            item->setForeground(QColor(0xA0, 0x50, 0x00));
        }
        text(ColSubmoduleDesc, submodule ? qs(submodule->FInfo) : QString());
        // The address and quantity values come from the subslot, but are shown only once a
        // submodule is chosen.
        text(ColAddressIn, submodule ? QString::number(sub->FStartAddIn) : QString());
        text(ColQuantityIn, submodule ? QString::number(sub->FQuantityIn) : QString());
        text(ColAddressOut, submodule ? QString::number(sub->FStartAddOut) : QString());
        text(ColQuantityOut, submodule ? QString::number(sub->FQuantityOut) : QString());
        // Options and mnemonic belong to the submodule: without one there is nothing to keep them.
        ASG_SlotModule->setItem(r, ColMapOnlyData,
                                checkCell(submodule && sub->FStatus, submodule != nullptr, ColMapOnlyData));
        ASG_SlotModule->setItem(
            r, ColDifferentWord,
            checkCell(submodule && sub->FWord_Pos, submodule != nullptr, ColDifferentWord));
        // The data lengths come from the chosen submodule template, not from the subslot.
        text(ColInput, submodule ? QString::number(submodule->FDataLenIn) : QString());
        text(ColOutput, submodule ? QString::number(submodule->FDataLenOut) : QString());
        text(ColMnemonic, submodule ? qs(sub->FMnemonic) : QString(), submodule != nullptr);
    }
    fitColumns();
    m_filling = false;
}

// A description of, say, 400 pixels is capped at 260 and gets its full text as a tooltip. A name
// cell of 400 pixels widens its column to 400.
void TFPROFINET_Modules_Def::fitColumns() {
    // The given widths are the least; every column grows to its header, and
    // the name columns to their widest cell over all rows (the view's own
    // hint looks only at the rows it shows, which cut "32768 - ..." names).
    // Descriptions stop at a width and carry their full text as a tooltip.
    const int widths[] = {50, 60, 150, 200, 200, 70, 70, 70, 70, 100, 90, 90, 50, 50, 100};
    const int descriptionCap = 260;
    auto *header = ASG_SlotModule->horizontalHeader();
    const QFontMetrics metrics(ASG_SlotModule->font());
    // Adds room for the focus frame on both sides plus a fixed 12 pixels, so measured text is not
    // clipped.
    const int cellMargin = 2 * ASG_SlotModule->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    for (int c = 0; c < ColumnCount; ++c) {
        if (ASG_SlotModule->isColumnHidden(c))
            continue;
        int w = std::max(widths[c], header->sectionSizeHint(c));
        const bool description = c == ColModuleDesc || c == ColSubmoduleDesc;
        for (int r = 0; r < ASG_SlotModule->rowCount(); ++r) {
            QTableWidgetItem *item = ASG_SlotModule->item(r, c);
            if (!item || item->text().isEmpty())
                continue;
            const int need = metrics.horizontalAdvance(item->text()) + cellMargin;
            if (description && need > descriptionCap)
                item->setToolTip(item->text());
            w = std::max(w, description ? std::min(need, descriptionCap) : need);
        }
        ASG_SlotModule->setColumnWidth(c, w);
    }
}

// For the slot table, only a module cell of a slot that is not fixed, or a submodule cell of a
// subslot that is not fixed, can have a list.
QStringList TFPROFINET_Modules_Def::choicesOf(QTableWidget *table, int row, int column) const {
    QStringList out;
    if (table == ASG_SlotModule) {
        if (row < 0 || row >= static_cast<int>(m_rows.size()))
            return out;
        const auto &slot = SlotList[static_cast<std::size_t>(m_rows[row].slot)];
        // Entries are the allowed templates themselves, so each can be told apart and picked.
        std::vector<std::string> names;
        if (column == ColModule && !slot.FFixed)
            names = slot.choiceTexts(); // a slot without allowed modules offers no editor
        else if (column == ColSubmodule && m_rows[row].subslot >= 0) {
            const auto &sub = slot.SubSlotList[static_cast<std::size_t>(m_rows[row].subslot)];
            if (!sub.FFixed)
                names = sub.choiceTexts();
        }
        if (names.empty())
            return out;
        // The leading empty entry is looked up like any other pick; when no template text equals
        // it, the pick clears the module or submodule.
        out << QString();
        for (const auto &n : names)
            out << qs(n);
        return out;
    }
    // Only value cells of parameter rows get a list. Group headers and F-parameter rows have param
    // -1, so they fall through to an empty list.
    if (column != PColValue || row < 0 || row >= static_cast<int>(m_paramRows.size()))
        return out;
    const auto &ref = m_paramRows[static_cast<std::size_t>(row)];
    // paramOf is not const; the cast is needed to call it from this const method.
    auto *self = const_cast<TFPROFINET_Modules_Def *>(this);
    // Only the entries the device accepts are offered.
    if (const TParam *p = self->paramOf(row); p && ref.param >= 0 && p->FChangeable)
        for (const auto &t : p->offeredTexts())
            out << qs(t);
    return out;
}

// Returns null for a row that is out of range or has no subslot. The pointer points into SlotList
// and holds only until SlotList is reassigned.
TPROFINET_Subslot *TFPROFINET_Modules_Def::subslotOf(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].subslot < 0)
        return nullptr;
    return &SlotList[static_cast<std::size_t>(m_rows[row].slot)]
                .SubSlotList[static_cast<std::size_t>(m_rows[row].subslot)];
}

// row is a parameter-table row, but it is resolved against the subslot of m_paramRow, the
// slot-table row whose parameters are shown. Header and F-parameter rows give null, so they are
// never edited.
TParam *TFPROFINET_Modules_Def::paramOf(int row) {
    TPROFINET_Subslot *sub = subslotOf(m_paramRow);
    if (!sub || row < 0 || row >= static_cast<int>(m_paramRows.size()))
        return nullptr;
    const auto &ref = m_paramRows[static_cast<std::size_t>(row)];
    if (ref.param < 0 || ref.group >= static_cast<int>(sub->ParametersList.size()))
        return nullptr;
    auto &grp = sub->ParametersList[static_cast<std::size_t>(ref.group)];
    return ref.param < static_cast<int>(grp.Parameters_List.size())
               ? &grp.Parameters_List[static_cast<std::size_t>(ref.param)]
               : nullptr;
}

// m_paramRows gets exactly one entry per inserted row, so its indices match the table's rows. For
// example, a group with A visible, B hidden and C visible gives rows {0,-1}, {0,0}, {0,2}, so
// table row 2 maps to parameter index 2.
void TFPROFINET_Modules_Def::Show_Submodule_Parameters(int row) {
    m_filling = true;
    m_paramRow = row;
    m_paramRows.clear();
    // Spans from earlier header rows would otherwise carry over to the new rows.
    ASG_ModProp->clearSpans();
    ASG_ModProp->setRowCount(0);
    TPROFINET_Subslot *sub = subslotOf(row);
    const profinet::TPROFINET_Submodule *chosen = sub ? sub->Selected_SubModule : nullptr;
    // A PROFIsafe submodule with no parameter groups still gets a table, for its F-parameters.
    if (!sub || (sub->ParametersList.empty() && !(chosen && chosen->profisafe()))) {
        // One empty row, as a table without parameters shows.
        ASG_ModProp->setRowCount(1);
        // A default ParamRef (-1,-1) keeps m_paramRows the same length as the table, and paramOf
        // returns null for it.
        m_paramRows.push_back({});
        m_filling = false;
        return;
    }
    for (int g = 0; g < static_cast<int>(sub->ParametersList.size()); ++g) {
        const auto &grp = sub->ParametersList[static_cast<std::size_t>(g)];
        int r = ASG_ModProp->rowCount();
        ASG_ModProp->insertRow(r);
        auto *header = new QTableWidgetItem(qs(grp.FGroupName));
        header->setFlags(Qt::ItemIsEnabled);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        header->setBackground(QColor(0xDD, 0xE4, 0xEE));
        ASG_ModProp->setItem(r, 0, header);
        ASG_ModProp->setSpan(r, 0, 1, PColumnCount);
        m_paramRows.push_back({g, -1});
        for (int p = 0; p < static_cast<int>(grp.Parameters_List.size()); ++p) {
            const TParam &param = grp.Parameters_List[static_cast<std::size_t>(p)];
            if (!param.FVisible)
                continue; // the description keeps it from the user; it goes out at its value
            r = ASG_ModProp->rowCount();
            ASG_ModProp->insertRow(r);
            auto put = [&](int column, const std::string &t, bool editable) {
                auto *item = new QTableWidgetItem(qs(t));
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                               (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
                if (!editable)
                    item->setForeground(QColor(0x44, 0x44, 0x44));
                ASG_ModProp->setItem(r, column, item);
            };
            put(PColName, param.FName, false);
            // The value is editable only when the parameter is changeable; the mnemonic is always
            // editable.
            put(PColValue, param.shownValue(), param.FChangeable);
            put(PColAllowed, param.FAllowedValues, false);
            put(PColDefault, param.shownDefault(), false);
            put(PColMnemonic, param.FMnemonic, true);
            m_paramRows.push_back({g, p});
        }
    }
    if (chosen && chosen->profisafe())
        showFParameters(*chosen);
    m_filling = false;
}

// Every row added here maps to {-1,-1}, so paramOf and choicesOf ignore it. Its cells lack
// ItemIsEditable in any case.
void TFPROFINET_Modules_Def::showFParameters(const profinet::TPROFINET_Submodule &s) {
    // Shown as the description gives them, read-only: this controller sends none of them.
    int r = ASG_ModProp->rowCount();
    ASG_ModProp->insertRow(r);
    auto *header = new QTableWidgetItem(qs("PROFIsafe F-Parameters (record " + std::to_string(s.FParamIndex) +
                                           "): not sent by this controller"));
    header->setFlags(Qt::ItemIsEnabled);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setBackground(QColor(0xF6, 0xE3, 0xC8));
    header->setToolTip(qs(profinet::profisafeNote(s.FParamIndex)));
    ASG_ModProp->setItem(r, 0, header);
    ASG_ModProp->setSpan(r, 0, 1, PColumnCount);
    m_paramRows.push_back({-1, -1});
    for (const auto &f : s.FParameters) {
        r = ASG_ModProp->rowCount();
        ASG_ModProp->insertRow(r);
        // The default column repeats FValue. The mnemonic column instead says whether the
        // description lets the value change.
        const std::string texts[PColumnCount] = {f.FName, f.FValue, f.FAllowedValues, f.FValue,
                                                 f.FChangeable ? "changeable in the description"
                                                               : "fixed by the description"};
        for (int c = 0; c < PColumnCount; ++c) {
            auto *item = new QTableWidgetItem(qs(texts[c]));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setForeground(QColor(0x44, 0x44, 0x44));
            ASG_ModProp->setItem(r, c, item);
        }
        m_paramRows.push_back({-1, -1});
    }
}

// Warns only when the subslot's chosen submodule is a PROFIsafe one; otherwise it does nothing.
void TFPROFINET_Modules_Def::tellProfisafe(const TPROFINET_Subslot &sub) {
    if (const auto *s = sub.Selected_SubModule; s && s->profisafe())
        m_ctx.prompts.message(Prompts::Icon::Warning,
                              s->FName + ": " + profinet::profisafeNote(s->FParamIndex));
}

void TFPROFINET_Modules_Def::ASG_SlotModuleComboChange(int row, int column, const QString &choice) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    auto &slot = SlotList[static_cast<std::size_t>(m_rows[row].slot)];
    // The offered texts are distinct, so the entry picked is the template at that place.
    auto indexOf = [&choice](const std::vector<std::string> &texts) {
        auto at = std::find(texts.begin(), texts.end(), choice.toStdString());
        return at == texts.end() ? -1 : static_cast<int>(at - texts.begin());
    };
    if (column == ColModule) {
        if (slot.FFixed)
            return;
        int i = indexOf(slot.choiceTexts());
        const profinet::TPROFINET_Module *m =
            i >= 0 ? slot.ModulesList[static_cast<std::size_t>(i)] : nullptr;
        // A device holds only so much; a module past that is not taken.
        if (std::string why =
                m ? profinet::moduleRoomRefusal(SlotList, static_cast<std::size_t>(m_rows[row].slot), *m)
                  : std::string();
            !why.empty()) {
            m_ctx.prompts.error(m->choiceName() + ": " + why);
            // The pick was never written into the cell, but the refill restores the old text and
            // closes any leftover state. The current row is left as it was.
            Compile_Def_Val_Table();
            return;
        }
        slot.chooseModule(m);
        // A new module can bring several subslots, and each PROFIsafe submodule among them gets
        // its own warning.
        for (const auto &sub : slot.SubSlotList)
            tellProfisafe(sub);
    } else if (column == ColSubmodule) {
        TPROFINET_Subslot *sub = subslotOf(row);
        if (!sub || sub->FFixed)
            return;
        int i = indexOf(sub->choiceTexts());
        sub->chooseSubmodule(i >= 0 ? sub->SubmodulesList[static_cast<std::size_t>(i)] : nullptr);
        tellProfisafe(*sub);
    } else {
        return;
    }
    Compile_Def_Val_Table();
    // A new module can change the slot's number of subslots, and with it the number of rows. For
    // example, if row 3 was the last of four rows and the slot now has one row fewer, the row is
    // clamped to 2.
    row = std::min(row, ASG_SlotModule->rowCount() - 1);
    ASG_SlotModule->setCurrentCell(row, column);
    // Called directly, because setCurrentCell does not emit currentCellChanged for a row that is
    // already current.
    Show_Submodule_Parameters(row);
}

void TFPROFINET_Modules_Def::ASG_ModPropComboChange(int row, const QString &choice) {
    TParam *p = paramOf(row);
    if (!p || !p->FChangeable)
        return;
    // The picked text is turned into its number with GetValueByDiscrete, and that number is stored
    // as a string. A refused value is dropped without a message.
    std::string value = std::to_string(p->GetValueByDiscrete(choice.toStdString()));
    if (p->refusal(value).empty())
        p->FValue = value;
    m_filling = true;
    // The cell is rewritten because the combo never wrote to it. m_filling stops paramCellChanged
    // from handling the new text again.
    if (auto *item = ASG_ModProp->item(row, PColValue))
        item->setText(qs(p->shownValue()));
    m_filling = false;
}

// Checkbox toggles and mnemonic edits arrive here; module and submodule picks go through the
// delegate instead. Rows without a subslot are ignored.
void TFPROFINET_Modules_Def::slotCellChanged(int row, int column) {
    if (m_filling)
        return;
    TPROFINET_Subslot *sub = subslotOf(row);
    QTableWidgetItem *item = ASG_SlotModule->item(row, column);
    if (!sub || !item)
        return;
    // Every row keeps its edits, the first one included.
    if (column == ColMapOnlyData)
        sub->FStatus = item->checkState() == Qt::Checked;
    else if (column == ColDifferentWord)
        sub->FWord_Pos = item->checkState() == Qt::Checked;
    else if (column == ColMnemonic)
        sub->FMnemonic = item->text().toStdString();
}

// Typed values are handled only for parameters without a discrete list; discrete values arrive
// through ASG_ModPropComboChange. Mnemonics are stored as typed, without any check.
void TFPROFINET_Modules_Def::paramCellChanged(int row, int column) {
    if (m_filling)
        return;
    TParam *p = paramOf(row);
    QTableWidgetItem *item = ASG_ModProp->item(row, column);
    if (!p || !item)
        return;
    if (column == PColValue && p->DiscreteList.empty()) {
        std::string value = item->text().toStdString();
        // On refusal, the error names the parameter, and the cell goes back to the stored value
        // without raising this handler again.
        if (std::string why = p->refusal(value); !why.empty()) {
            m_ctx.prompts.error(p->FName + ": " + why);
            m_filling = true;
            item->setText(qs(p->shownValue())); // the value kept
            m_filling = false;
            return;
        }
        p->FValue = value; // stored as typed
    } else if (column == PColMnemonic)
        p->FMnemonic = item->text().toStdString();
}

} // namespace velmoran::gui
