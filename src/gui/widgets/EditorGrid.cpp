/*
 * Shows a grid::Grid in a Qt table view and edits it. GridModel adapts the grid: its rows count
 * from 1 while the model's count from 0 (row + 1 throughout), and cells of masked columns read as
 * mask characters until setRevealed(true). GridDelegate draws check boxes centred in their cell,
 * toggles them only by a left click on the box or Space, and edits list columns in a combo box and
 * other cells in a line edit. EditorGrid is the view. Before each row or cell operation it commits
 * any open editor, then copies and pastes single rows through the AppContext row clipboard and
 * blocks of cells through the system clipboard. It also reports when focus leaves the table and
 * applies the auto-size and jump-on-Enter settings.
 */
#include "gui/widgets/EditorGrid.h"

#include "core/common/table_exchange.hpp"

#include "gui/app/AppContext.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace velmoran::gui {

using grid::Kind;

namespace {

QString qs(const std::string &s) {
    return QString::fromStdString(s);
}

// Null when the index belongs to a model other than GridModel or the column is out of range; each
// delegate method then falls back to the plain QStyledItemDelegate behaviour.
const grid::Column *columnOf(const QModelIndex &index) {
    auto *m = qobject_cast<const GridModel *>(index.model());
    if (!m || index.column() < 0 || index.column() >= m->grid().columns())
        return nullptr;
    return &m->grid().column(index.column());
}

constexpr QChar kMaskChar(0x25CF);

} // namespace

// ---------------------------------------------------------------- GridModel

GridModel::GridModel(grid::Grid g, QObject *parent)
    : QAbstractTableModel(parent)
    , m_grid(std::move(g)) {}

// The swap happens inside a reset, and modelReset is connected to EditorGrid::applyColumns, so
// hidden flags and widths of the new grid are applied too.
void GridModel::setGrid(grid::Grid g) {
    beginResetModel();
    m_grid = std::move(g);
    endResetModel();
}

// A reset with no new grid: views re-read every row, column and header after the grid was changed
// in place.
void GridModel::reload() {
    beginResetModel();
    endResetModel();
}

// Takes grid rows, clamps them to 1..rows() and emits model rows. On a 10-row grid, rowsChanged(0,
// 99) announces model rows 0 to 9 across all columns. Nothing is emitted for an empty range or a
// grid without columns.
void GridModel::rowsChanged(int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, m_grid.rows());
    if (first > last || m_grid.columns() == 0)
        return;
    emit dataChanged(index(first - 1, 0), index(last - 1, m_grid.columns() - 1));
}

void GridModel::headersChanged() {
    if (m_grid.columns() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_grid.columns() - 1);
}

// Revealing or masking changes the display text of every masked cell, so all rows are announced.
void GridModel::setRevealed(bool on) {
    if (m_revealed == on)
        return;
    m_revealed = on;
    rowsChanged(1, m_grid.rows());
}

// One mask character per UTF-16 unit of the secret, so "abc" shows as three mask characters and
// the length stays visible while the content does not.
QString GridModel::displayText(int row, int column) const {
    const std::string &t = m_grid.cell(row, column);
    if (m_grid.column(column).masked && !m_revealed)
        return QString(qsizetype(QString::fromStdString(t).size()), kMaskChar);
    return qs(t);
}

int GridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_grid.rows();
}

int GridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_grid.columns();
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    // Model row 0 is grid row 1.
    int row = index.row() + 1, col = index.column();
    const grid::Column &c = m_grid.column(col);
    switch (role) {
    case Qt::DisplayRole:
        // Check box columns show no text; their state comes from CheckStateRole alone.
        return c.kind == Kind::CheckBox ? QVariant() : QVariant(displayText(row, col));
    case Qt::EditRole:
        // EditRole returns the real text even for masked cells; GridDelegate::createEditor hides
        // it with password echo.
        return qs(m_grid.cell(row, col));
    case Qt::CheckStateRole:
        if (c.kind != Kind::CheckBox)
            return {};
        return m_grid.checked(row, col) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        // A tooltip appears only for columns with cellHints set, and never for a masked cell while
        // hidden, so a secret cannot show through a tooltip.
        if (!c.cellHints || c.kind == Kind::CheckBox || (c.masked && !m_revealed))
            return {};
        return qs(m_grid.cell(row, col));
    case Qt::BackgroundRole:
        // Column 0 gets the button colour and centred text, so it looks like a header cell.
        if (col == 0)
            return QApplication::palette().button();
        if (c.colour)
            return QColor(c.colour->r, c.colour->g, c.colour->b);
        return {};
    case Qt::TextAlignmentRole:
        if (col == 0)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid())
        return false;
    int row = index.row() + 1, col = index.column();
    // Cells the grid marks read-only refuse any role, check state included.
    if (!m_grid.editable(row, col))
        return false;
    const grid::Column &c = m_grid.column(col);
    std::string text;
    // A check box stores grid::kChecked or grid::kUnchecked as cell text. Any other role, or text
    // for a check box, is refused.
    if (role == Qt::CheckStateRole && c.kind == Kind::CheckBox)
        text = std::string(Qt::CheckState(value.toInt()) == Qt::Checked ? grid::kChecked : grid::kUnchecked);
    else if (role == Qt::EditRole && c.kind != Kind::CheckBox)
        text = value.toString().toStdString();
    else
        return false;
    // An unchanged value still reports success but emits nothing, so cellEdited fires only on a
    // real change.
    if (text == m_grid.cell(row, col))
        return true;
    m_grid.setCell(row, col, std::move(text));
    emit dataChanged(index, index);
    // Carries grid numbering, with rows from 1; EditorGrid passes this signal on as its own.
    emit cellEdited(row, col);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    int row = index.row() + 1, col = index.column();
    if (m_grid.editable(row, col))
        f |= m_grid.column(col).kind == Kind::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
    // Vertical headers and sections outside the grid get the base class default.
    if (o != Qt::Horizontal || section < 0 || section >= m_grid.columns())
        return QAbstractTableModel::headerData(section, o, role);
    if (role == Qt::DisplayRole)
        return qs(m_grid.column(section).header);
    if (role == Qt::ToolTipRole && !m_grid.column(section).hint.empty())
        return qs(m_grid.column(section).hint);
    return {};
}

// ------------------------------------------------------------- GridDelegate

QRect GridDelegate::checkBoxRect(const QStyleOptionViewItem &option, const QWidget *widget) {
    // The indicator's size comes from the style and is centred in option.rect. paint, the click
    // hit test and autoSizeColumn all use it; autoSizeColumn passes an empty option and uses only
    // the width.
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    r.moveCenter(option.rect.center());
    return r;
}

void GridDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const grid::Column *c = columnOf(index);
    if (!c || c->kind != Kind::CheckBox) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    // Check boxes sit in the middle of their cell, as in every other table
    // of the program.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The default indicator is turned off so the style draws only background and selection; the
    // box is then drawn on its own in the middle.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    QStyleOptionButton box;
    box.rect = checkBoxRect(option, w);
    box.state = QStyle::State_Enabled;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    // A box the user cannot check is drawn disabled but still shows its state.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        box.state &= ~QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index) {
    const grid::Column *c = columnOf(index);
    // Non-check-box columns and read-only check boxes get the default event handling.
    if (!c || c->kind != Kind::CheckBox || !(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // A release toggles only for the left button inside the centred box, so a click elsewhere
        // in the cell just selects it.
        toggle = me->button() == Qt::LeftButton &&
                 checkBoxRect(option, option.widget).contains(me->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // a double click must not toggle twice or open an editor
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    // The toggle goes through setData, so the editable check and the cellEdited signal apply as
    // for typed text.
    bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    const grid::Column *c = columnOf(index);
    if (!c)
        return QStyledItemDelegate::createEditor(parent, option, index);
    // List offers only its items; EditableList also takes free text.
    if (c->kind == Kind::List || c->kind == Kind::EditableList) {
        auto *box = new QComboBox(parent);
        box->setEditable(c->kind == Kind::EditableList);
        for (const auto &item : c->items)
            box->addItem(qs(item));
        box->setMaxVisibleItems(20);
        return box;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    auto *m = qobject_cast<const GridModel *>(index.model());
    // Masked columns are edited with password echo unless the model is revealing secrets.
    if (c->masked && !(m && m->revealed()))
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    QString text = index.data(Qt::EditRole).toString();
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->isEditable())
            box->setEditText(text);
        else
            box->setCurrentIndex(box->findText(text));
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // A value outside a fixed list is kept until the user picks an item.
        if (!box->isEditable() && box->currentIndex() < 0)
            return;
        model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// --------------------------------------------------------------- EditorGrid

EditorGrid::EditorGrid(AppContext &ctx, grid::Grid g, QWidget *parent)
    : QTableView(parent)
    , m_ctx(ctx)
    , m_model(new GridModel(std::move(g), this)) {
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With AnyKeyPressed, typing on a selected cell starts editing at once.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height of the font height plus 8 pixels, which rows cannot be dragged to change.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // Auto-size on header double click is an application option, so the
    // view's own handle double-click sizing is replaced by it.
    disconnect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int c) {
        if (m_ctx.settings.autoSize)
            autoSizeColumn(c);
    });
    // The handle double-click has the same effect as a double click on the section, and only while
    // the auto-size setting is on.
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, [this](int c) {
        if (m_ctx.settings.autoSize)
            autoSizeColumn(c);
    });
    connect(m_model, &GridModel::cellEdited, this, &EditorGrid::cellEdited);
    connect(m_model, &QAbstractItemModel::modelReset, this, &EditorGrid::applyColumns);
    // Watches focus across the whole application. When focus moves from the table or one of its
    // popups to a widget outside it, the open editor is committed and left is emitted, so a value
    // being typed is not lost when the user clicks elsewhere.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now && contains(old) && !contains(now)) {
            commitEdits();
            emit left();
        }
    });
    applyColumns();
}

bool EditorGrid::contains(const QWidget *w) const {
    // Walks across window borders too: a drop-down list's popup belongs to
    // the table although it is a window of its own.
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

// Runs at construction and after each model reset. fitHeader may then widen a column beyond the
// width the grid asks for.
void EditorGrid::applyColumns() {
    const grid::Grid &g = grid();
    for (int c = 0; c < g.columns(); ++c) {
        setColumnHidden(c, g.column(c).hidden);
        setColumnWidth(c, g.column(c).width);
        fitHeader(c);
    }
}

// A column is never narrower than its header's text (translations are longer).
void EditorGrid::fitHeader(int column) {
    const QString text = QString::fromStdString(grid().column(column).header);
    // The header text's width plus 16 pixels of padding: text 60 pixels wide gives at least 76.
    const int need = horizontalHeader()->fontMetrics().horizontalAdvance(text) + 16;
    if (columnWidth(column) < need)
        setColumnWidth(column, need);
}

void EditorGrid::setHeader(int column, const QString &text, const QString &hint) {
    if (column < 0 || column >= grid().columns())
        return;
    // The hint becomes the header's tooltip through headerData.
    grid().column(column).header = text.toStdString();
    grid().column(column).hint = hint.toStdString();
    m_model->headersChanged();
    fitHeader(column);
}

// 0 when no cell is current, otherwise a grid row counting from 1.
int EditorGrid::currentDataRow() const {
    QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

// Returns 0 both with no current cell and on column 0; callers that paste use std::max(..., 1) so
// both land on column 1.
int EditorGrid::currentDataColumn() const {
    QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void EditorGrid::selectCell(int row, int column) {
    // Converts a grid row to a model row. Row 0 or a row past the end gives an invalid index, and
    // then the current cell is cleared.
    QModelIndex i = m_model->index(row - 1, column);
    if (!i.isValid()) {
        setCurrentIndex({});
        return;
    }
    setCurrentIndex(i);
    scrollTo(i);
}

void EditorGrid::commitEdits() {
    // Acts only while an editor is open: its value goes into the model and the editor closes, so
    // the row and cell operations that follow see what was typed.
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool EditorGrid::copyRow(bool &copied) {
    commitEdits();
    // The row goes to m_ctx.rowClipboard, which all grids share through AppContext. copied is set
    // only on success and is later passed to pasteRow.
    if (!grid().copyRow(currentDataRow(), m_ctx.rowClipboard))
        return false;
    copied = true;
    return true;
}

bool EditorGrid::pasteRow(bool copied) {
    commitEdits();
    int row = currentDataRow();
    auto r = grid().pasteRow(row, m_ctx.rowClipboard, copied, m_ctx.prompts,
                             [this](int i) { return m_ctx.text(i); });
    // Any result other than Pasted returns false, and no rows are announced. The grid may ask the
    // user through m_ctx.prompts.
    if (r != grid::Grid::PasteResult::Pasted)
        return false;
    rowsChanged(row, row);
    return true;
}

bool EditorGrid::copyCells() {
    commitEdits();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return false;
    // The rectangle around the selection, in grid numbering.
    grid::CellPos first{INT_MAX, INT_MAX}, last{0, 0};
    for (const QModelIndex &i : selected) {
        first = {std::min(first.row, i.row() + 1), std::min(first.column, i.column())};
        last = {std::max(last.row, i.row() + 1), std::max(last.column, i.column())};
    }
    // The system clipboard is readable by every program: secrets go there only while shown.
    for (int c = first.column; c <= last.column && !m_model->revealed(); ++c) {
        if (grid().column(c).masked && !grid().column(c).hidden) {
            m_ctx.prompts.error(
                "Not copied: the cells include secrets, which are copied only while they are shown");
            return false;
        }
    }
    // The rectangle is copied out of the grid and written as text, then put on the clipboard.
    std::string block = exchange::writeBlock(exchange::copyBlock(grid(), first, last));
    QGuiApplication::clipboard()->setText(QString::fromStdString(block));
    return true;
}

bool EditorGrid::pasteCells() {
    commitEdits();
    // The clipboard text is parsed into rows of cells. An empty block, or no current row (0),
    // pastes nothing.
    auto block = exchange::readBlock(QGuiApplication::clipboard()->text().toStdString());
    int row = currentDataRow();
    if (block.empty() || row < 1)
        return false;
    // Whole rows go through the editor's row check; a block of some columns
    // leaves rows half filled, so only a fault in its own columns refuses it
    // (the rest is judged on OK, once the rows are complete).
    int shown = 0;
    // Counts visible data columns, column 0 excluded. With 4 of them, a block whose rows all have
    // at least 4 cells counts as whole rows.
    for (int c = 1; c < grid().columns(); ++c)
        shown += grid().column(c).hidden ? 0 : 1;
    bool wholeRows =
        std::all_of(block.begin(), block.end(), [&](const auto &r) { return int(r.size()) >= shown; });
    // Empty cells of the block outside the selection (a copied line end) clear nothing.
    int selectedRows = 1, selectedColumns = 1;
    if (const QModelIndexList selected = selectionModel()->selectedIndexes(); !selected.isEmpty()) {
        int top = INT_MAX, bottom = 0, left = INT_MAX, right = 0;
        for (const QModelIndex &i : selected) {
            top = std::min(top, i.row() + 1), bottom = std::max(bottom, i.row() + 1);
            left = std::min(left, i.column()), right = std::max(right, i.column());
        }
        // The selection limits the block only when it starts at the paste anchor. selectedColumns
        // counts the left column plus each visible column to its right: a selection of rows 3 to 5
        // and columns 2 to 4, with 3 hidden, gives 3 rows and 2 columns. Otherwise both stay 1.
        if (top == row && left == std::max(currentDataColumn(), 1)) {
            selectedRows = bottom - top + 1;
            for (int c = left; c <= right; ++c)
                selectedColumns += c > left && !grid().column(c).hidden ? 1 : 0;
        }
    }
    exchange::trimBlock(block, selectedRows, selectedColumns);
    // The paste goes into a copy, so a refusal at either check leaves the shown grid untouched;
    // assignCells applies it only once both checks have passed.
    grid::Grid after = grid();
    exchange::PasteResult pasted =
        exchange::pasteBlock(after, {row, std::max(currentDataColumn(), 1)}, block, m_rowLocks);
    std::string refused = pasted.refusal ? pasted.refusal->text("row") : std::string();
    // The editor's own check runs only when pasteBlock refused nothing and at least one row was
    // written. It gets std::nullopt for whole rows, or else the range of columns written.
    if (refused.empty() && m_pasteCheck && pasted.lastRow >= row)
        refused = m_pasteCheck(after, row, pasted.lastRow,
                               wholeRows ? std::nullopt
                                         : std::optional(std::pair(pasted.firstColumn, pasted.lastColumn)));
    if (!refused.empty()) {
        m_ctx.prompts.error("Not pasted: " + refused);
        return false;
    }
    grid().assignCells(after);
    // The model is told about rows first and cellsPasted is emitted second; both use grid rows
    // from the anchor to the last row written.
    rowsChanged(row, pasted.lastRow);
    emit cellsPasted(row, pasted.lastRow);
    return true;
}

bool EditorGrid::insertRow(bool enableColumn) {
    commitEdits();
    int row = currentDataRow();
    if (!grid().insertRow(row, enableColumn))
        return false;
    // Inserting shifts every row below the current one, so all rows from it to the end are
    // announced.
    rowsChanged(row, grid().rows());
    return true;
}

bool EditorGrid::deleteRow() {
    commitEdits();
    int row = currentDataRow();
    if (!grid().deleteRow(row))
        return false;
    rowsChanged(row, grid().rows());
    return true;
}

void EditorGrid::autoSizeColumn(int column) {
    const grid::Grid &g = grid();
    if (column < 0 || column >= g.columns())
        return;
    const QFontMetrics fm = fontMetrics();
    // Padding of twice the style's focus frame margin plus one, plus 6 pixels, added to each
    // measured cell.
    int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
    // Starts from the header's size hint, so the column is never sized narrower than its header.
    int widest = horizontalHeader()->sectionSizeHint(column);
    if (g.column(column).kind == Kind::CheckBox) {
        widest = std::max(widest, GridDelegate::checkBoxRect({}, this).width() + margin);
    } else {
        // Measures the display text, so a hidden secret is measured by its mask characters; empty
        // cells are skipped.
        for (int r = 1; r <= g.rows(); ++r)
            if (!g.cell(r, column).empty())
                widest = std::max(widest, fm.horizontalAdvance(m_model->displayText(r, column)) + margin);
    }
    setColumnWidth(column, widest);
}

bool EditorGrid::moveOnEnter() {
    // Without the jump option this returns false and Enter keeps the view's default handling.
    if (!m_ctx.settings.jumpField)
        return false;
    auto next = grid().nextCellOnEnter({currentDataRow(), currentDataColumn()});
    if (!next)
        return false;
    selectCell(next->row, next->column);
    return true;
}

void EditorGrid::keyPressEvent(QKeyEvent *e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && moveOnEnter()) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste)) {
        // Copy and paste shortcuts are always consumed, even when the copy or paste is refused;
        // the refusal reaches the user through prompts.
        e->matches(QKeySequence::Copy) ? copyCells() : pasteCells();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

bool EditorGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    if (trigger == DoubleClicked && m_cellDoubleClick && index.isValid()) {
        // The view's own double-click handling runs first, without its
        // editor: it cancels the edit a first click on the selected cell has
        // scheduled, which would otherwise open behind the cell's dialog.
        EditTriggers triggers = editTriggers();
        setEditTriggers(triggers & ~DoubleClicked);
        QTableView::edit(index, trigger, event);
        setEditTriggers(triggers);
        // The handler gets grid numbering. True means it dealt with the double click, for example
        // by opening its own dialog, and no editor opens; false falls through to ordinary editing.
        if (m_cellDoubleClick(index.row() + 1, index.column()))
            return true;
    }
    return QTableView::edit(index, trigger, event);
}

void EditorGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Enter inside a cell editor ends the edit with this hint; with the jump
    // option it also moves on, as Enter on a selected cell does.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveOnEnter();
}

} // namespace velmoran::gui
