/*
 * Base dialog for editors of one project document shown in EditorGrid tables, plus a tabbed
 * subclass with one grid per page. On each showing, FormShow loads the document file, or defaults
 * (which it offers for a damaged file), into m_doc, and showModel fills the grids from it. The row
 * buttons, Export, Import and OK first call commitTables to copy the grid cells back into m_doc.
 * Exchange tables from project::tablesOf are paired by index with exchangeGrids for paste checks,
 * fault placement, gap checks and import/export. OK refuses rows after a gap, runs validate, then
 * writes the file through saveEditorFile and accepts.
 */
#include "gui/widgets/TableEditorDialog.h"

#include "core/common/files.hpp"
#include "core/shell/project.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/DamagedFile.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TableFiles.h"
#include "gui/widgets/TitlePanel.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velmoran::gui {

// Dereferences documentType's result, so document must have a registered type. m_doc starts at the
// product defaults and is replaced by FormShow at each showing.
TableEditorDialog::TableEditorDialog(AppContext &ctx, const char *formName, shell::Document document,
                                     QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_type(*project::documentType(document)) {
    m_title = beginDialog(this, formName, QString::fromStdString(ctx.profile.softwareCode), m_layout);
    // Clears the fixed-size hint so the user can resize the editor.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    m_buttons = new RowButtons(this);
    m_doc = m_type.defaults(ctx.productType);
    connect(m_buttons->Btn_OK, &QPushButton::clicked, this, &TableEditorDialog::Btn_OK_Click);
    connect(m_buttons->Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_buttons->Btn_Delete_Row, &QPushButton::clicked, this, &TableEditorDialog::Btn_Delete_Row_Click);
    connect(m_buttons->Btn_Insert_Row, &QPushButton::clicked, this, &TableEditorDialog::Btn_Insert_Row_Click);
    connect(m_buttons->Btn_Copy_Row, &QPushButton::clicked, this, &TableEditorDialog::Btn_Copy_Row_Click);
    connect(m_buttons->Btn_Paste_Row, &QPushButton::clicked, this, &TableEditorDialog::Btn_Paste_Row_Click);
    // Export and Import are added only when some exchange table belongs to this document.
    bool hasTables =
        std::any_of(project::exchangeTables().begin(), project::exchangeTables().end(),
                    [document](const project::ExchangeTable &t) { return t.document == document; });
    if (hasTables) {
        // Not auto-default: Enter in a table must not open a file dialog.
        QPushButton *exportButton = dialogButton(this, "Btn_Export", {});
        exportButton->setText(ctx.tr(3990));
        QPushButton *importButton = dialogButton(this, "Btn_Import", {});
        importButton->setText(ctx.tr(3991));
        m_buttons->addExtra(exportButton);
        m_buttons->addExtra(importButton);
        connect(exportButton, &QPushButton::clicked, this, &TableEditorDialog::Btn_Export_Click);
        connect(importButton, &QPushButton::clicked, this, &TableEditorDialog::Btn_Import_Click);
    }
}

void TableEditorDialog::fitToColumns() {
    // Wide enough for every shown column of the widest table, as far as the
    // screen allows. Only on the first showing: the form is reused, so a size
    // the user gives it afterwards stays.
    int need = 0;
    for (EditorGrid *g : exchangeGrids()) {
        // Example: vertical header 30, frame 1 (counted twice), scroll bar 17, slack 48 and shown
        // columns of 100 and 200 give 30+2+17+48+300 = 397.
        int w = g->verticalHeader()->sizeHint().width() + 2 * g->frameWidth() +
                g->verticalScrollBar()->sizeHint().width() + 48;
        for (int c = 0; c < g->grid().columns(); ++c)
            if (!g->isColumnHidden(c))
                w += g->columnWidth(c);
        need = std::max(need, w);
    }
    // A fixed 1366x768 area stands in when the dialog has no screen yet.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    // The window frame's width and height are subtracted so the outer frame, not just the client
    // area, fits the screen.
    const int frame = frameGeometry().width() - width();
    // Width grows to need but never shrinks below the current width, and is capped by the screen.
    // Height is only capped.
    resize(std::min(std::max(width(), need), screen.width() - frame),
           std::min(height(), screen.height() - (frameGeometry().height() - height())));
}

// The fit happens once, but FormShow runs at every showing. A failed load rejects through a
// zero-delay timer, after the show event has finished.
void TableEditorDialog::showEvent(QShowEvent *e) {
    if (!m_sized) {
        m_sized = true;
        fitToColumns();
    }
    QDialog::showEvent(e);
    if (!FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TableEditorDialog::FormShow() {
    m_damaged.clear();
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, m_type.id);
    m_damaged.markLoaded(file); // a save checks that no other program replaced it meanwhile
    project::Loaded loaded = project::loadOrDefaults(m_type, file, m_ctx.productType);
    m_doc = std::move(loaded.model);
    // ok is false only when the file is damaged and the user declines the defaults.
    bool ok = !loaded.damaged || offerDefaultsForDamaged(m_ctx, *loaded.damaged, m_damaged);
    Do_Copy = false;
    m_rowsChanged = false;
    showModel();
    // Grids exist by now, so their paste checks and the focus tracking can be connected.
    wireExchange();
    return ok;
}

void TableEditorDialog::wireExchange() {
    // FormShow runs at every showing; without this guard the connections would pile up.
    if (m_exchangeWired)
        return;
    m_exchangeWired = true;
    std::vector<const project::ExchangeTable *> tables = project::tablesOf(m_type.id);
    std::vector<EditorGrid *> grids = exchangeGrids();
    // Grids and tables are paired by index; entries beyond the shorter list are ignored.
    for (std::size_t i = 0; i < grids.size() && i < tables.size(); ++i) {
        // A paste runs the editor's row check over the rows it filled.
        grids[i]->setPasteCheck([this, table = tables[i]](const grid::Grid &after, int first, int last,
                                                          std::optional<std::pair<int, int>> columns) {
            auto refused = project::checkRows(
                *table, after, m_ctx.productType, first, last, [this](int t) { return m_ctx.text(t); },
                columns);
            // An empty string lets the paste through.
            return refused ? refused->text("row") : std::string();
        });
        connect(grids[i], &EditorGrid::cellsPasted, this, [this] { markRowsChanged(); });
    }
    // The grids are kept here: focus also moves while the dialog is destroyed.
    std::vector<QPointer<EditorGrid>> watched(grids.begin(), grids.end());
    // The lambda remembers the last exchange grid that holds the newly focused widget; the
    // QPointer test skips grids already destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this, watched](QWidget *, QWidget *now) {
        for (const QPointer<EditorGrid> &g : watched)
            if (g && now && (now == g || g->isAncestorOf(now)))
                m_lastGrid = g;
    });
}

// Returns nullptr when the chosen grid is not an exchange grid or has no table at its index.
const project::ExchangeTable *TableEditorDialog::activeTable() const {
    std::vector<const project::ExchangeTable *> tables = project::tablesOf(m_type.id);
    std::vector<EditorGrid *> grids = exchangeGrids();
    // The table the user worked in last, while it is still in view; else the one the row buttons act on.
    EditorGrid *active = m_lastGrid && m_lastGrid->isVisible() ? m_lastGrid.data() : rowGrid();
    auto at = std::find(grids.begin(), grids.end(), active);
    std::size_t i = std::size_t(at - grids.begin());
    return at == grids.end() || i >= tables.size() ? nullptr : tables[i];
}

namespace {

/// Makes the page that holds grid the current one, when it sits in a tab widget.
void showPageOf(EditorGrid *grid) {
    // A QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the grid's
    // grandparent.
    QWidget *stack = grid->parentWidget();
    if (auto *pages = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr))
        pages->setCurrentWidget(grid);
}

} // namespace

void TableEditorDialog::Btn_Export_Click() {
    // Committing first makes the export see edits still open in a cell.
    commitTables();
    if (const project::ExchangeTable *table = activeTable())
        exportTableFile(m_ctx, *table, *m_doc);
}

void TableEditorDialog::Btn_Import_Click() {
    commitTables();
    const project::ExchangeTable *table = activeTable();
    // Nothing is refreshed when there is no active table or the import did not happen.
    if (!table || !importTableFile(m_ctx, *table, *m_doc))
        return;
    // rowGrid is taken before showModel, which may switch pages (the paged editor goes to page 0).
    EditorGrid *shown = rowGrid();
    showModel();
    // Back to the imported table's page, which showing the model may have left.
    showPageOf(shown);
    markRowsChanged();
}

// The message is not read. The tables are scanned in order and the first fault found is selected;
// a negative column marks the whole row, so the table's key column is selected instead.
void TableEditorDialog::showFault(const Message &) {
    std::vector<const project::ExchangeTable *> tables = project::tablesOf(m_type.id);
    std::vector<EditorGrid *> grids = exchangeGrids();
    for (std::size_t i = 0; i < grids.size() && i < tables.size(); ++i) {
        auto place = project::faultIn(*tables[i], grids[i]->grid(), m_ctx.productType,
                                      [this](int t) { return m_ctx.text(t); });
        if (!place)
            continue;
        showPageOf(grids[i]);
        grids[i]->selectCell(place->row, place->column >= 0 ? place->column : tables[i]->layout.key);
        grids[i]->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void TableEditorDialog::watchRowGrid(EditorGrid *grid, std::function<void()> save) {
    connect(grid, &EditorGrid::cellEdited, this, [this] { markRowsChanged(); });
    connect(grid, &EditorGrid::cellsPasted, this, [this] { markRowsChanged(); });
    connect(grid, &EditorGrid::left, this, std::move(save));
}

// Stops at the first table with rows after a gap, shows why, and selects that row's key cell.
bool TableEditorDialog::rowsKept() {
    std::vector<const project::ExchangeTable *> tables = project::tablesOf(m_type.id);
    std::vector<EditorGrid *> grids = exchangeGrids();
    for (std::size_t i = 0; i < grids.size() && i < tables.size(); ++i) {
        auto refused = project::rowsAfterGap(*tables[i], grids[i]->grid());
        if (!refused)
            continue;
        m_ctx.prompts.error("Not saved: " + refused->text("row"));
        showPageOf(grids[i]);
        grids[i]->selectCell(refused->line, tables[i]->layout.key);
        grids[i]->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void TableEditorDialog::Btn_OK_Click() {
    commitTables();
    // The file keeps a table's rows up to the first empty one: rows typed below it would vanish.
    if (!rowsKept())
        return;
    if (auto error = validate()) {
        m_ctx.show(*error);
        showFault(*error);
        return;
    }
    beforeSave();
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, m_type.id);
    // The dialog closes only when the save succeeds.
    if (saveEditorFile(m_ctx, m_damaged, [&] { m_doc->write(file); }))
        accept();
}

void TableEditorDialog::Btn_Delete_Row_Click() {
    commitTables();
    deleteRow();
}

void TableEditorDialog::Btn_Insert_Row_Click() {
    commitTables();
    insertRow();
}

void TableEditorDialog::Btn_Copy_Row_Click() {
    commitTables();
    copyRow();
}

void TableEditorDialog::Btn_Paste_Row_Click() {
    commitTables();
    pasteRow();
}

void TableEditorDialog::insertRow() {
    // A row is inserted only while rowsEditable allows it; the focus goes back to the grid either
    // way.
    if (rowsEditable() && rowGrid()->insertRow(insertEnabled()))
        markRowsChanged();
    rowGrid()->setFocus();
}

void TableEditorDialog::copyRow() {
    bool copied = false;
    // copiedFlag is set only when the grid reports the copy succeeded; rowCopied then lets the
    // subclass adjust other flags.
    if (!rowGrid()->copyRow(copied))
        return;
    copiedFlag() = true;
    rowCopied();
}

void TableEditorDialog::pasteRow() {
    if (rowGrid()->pasteRow(copiedFlag()))
        markRowsChanged();
    rowGrid()->setFocus();
}

void TableEditorDialog::deleteListRow(int count, int refusedText, int questionText,
                                      const std::function<void(int)> &erase,
                                      const std::function<void()> &reshow, int focusColumn) {
    // currentDataRow is 1-based and 0 with no selection.
    int row = rowGrid()->currentDataRow();
    // A negative count, no selection or a row past the list's end shows refusedText instead.
    if (count < 0 || row < 1 || row > count) {
        m_ctx.show(Message::text(refusedText));
        return;
    }
    // Only Yes deletes; No and Cancel leave the list as it is.
    if (m_ctx.prompts.askYesNoCancel(m_ctx.text(questionText)) != Prompts::Answer::Yes)
        return;
    // erase takes a zero-based index: row 3 erases entry 2. The same row number is selected again
    // after reshow.
    erase(row - 1);
    reshow();
    rowGrid()->selectCell(row, focusColumn);
}

PagedTableEditor::PagedTableEditor(AppContext &ctx, const char *formName, shell::Document document,
                                   QWidget *parent, const char *pagesName, std::vector<Page> pages,
                                   int deleteQuestion, bool enableColumn)
    : TableEditorDialog(ctx, formName, document, parent)
    , m_deleteQuestion(deleteQuestion)
    , m_enableColumn(enableColumn) {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(pagesName);
    for (Page &p : pages) {
        // The grid starts as a child of m_pages; addTab then places it as a page.
        auto *table = new EditorGrid(ctx, std::move(p.layout), m_pages);
        table->setObjectName(p.name);
        // The last column (the description) takes what the window's width leaves.
        table->horizontalHeader()->setStretchLastSection(true);
        m_pages->addTab(table, QString());
        m_grids.push_back(table);
        // Each page has its own copied flag, indexed like m_grids.
        m_copied.push_back(false);
    }
    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(10, 0, 10, 4);
    middle->addWidget(m_pages);
    m_layout->addLayout(middle, 1);
    m_layout->addLayout(m_buttons);
}

void PagedTableEditor::setPageTexts(int i, int tabText, const std::vector<ColumnTexts> &columns) {
    m_pages->setTabText(i, m_ctx.tr(tabText));
    // A negative text number leaves that header or hint empty.
    for (std::size_t c = 0; c < columns.size(); ++c)
        page(i)->setHeader(int(c), columns[c].header < 0 ? QString() : m_ctx.tr(columns[c].header),
                           columns[c].hint < 0 ? QString() : m_ctx.tr(columns[c].hint));
}

void PagedTableEditor::showModel() {
    std::vector<grid::Grid *> tables = modelTables();
    for (std::size_t i = 0; i < m_grids.size() && i < tables.size(); ++i) {
        // Rows and cells: the model may hold another number of rows than the page was built with.
        m_grids[i]->grid().assignCells(*tables[i]);
        m_copied[i] = false;
    }
    // Every load returns to the first page; pagesShown runs before the grids reload.
    m_pages->setCurrentIndex(0);
    pagesShown();
    for (EditorGrid *table : m_grids) {
        table->reload();
        // Selects the first data cell of each table.
        table->selectCell(1, 1);
    }
}

void PagedTableEditor::commitTables() {
    std::vector<grid::Grid *> tables = modelTables();
    for (std::size_t i = 0; i < m_grids.size() && i < tables.size(); ++i) {
        // An open cell editor is closed first so its text reaches the grid before the cells are
        // copied.
        m_grids[i]->commitEdits();
        tables[i]->assignCells(m_grids[i]->grid());
    }
}

EditorGrid *PagedTableEditor::rowGrid() const {
    // currentIndex is -1 with no tabs and is clamped to 0; at() throws when there are no grids.
    return m_grids.at(std::size_t(std::max(m_pages->currentIndex(), 0)));
}

bool &PagedTableEditor::copiedFlag() {
    return m_copied.at(std::size_t(std::max(m_pages->currentIndex(), 0)));
}

void PagedTableEditor::rowCopied() {
    // A row pastes only into the table it was copied from.
    for (std::size_t i = 0; i < m_grids.size(); ++i)
        m_copied[i] = m_grids[i] == rowGrid();
}

void PagedTableEditor::deleteRow() {
    EditorGrid *table = rowGrid();
    int row = table->currentDataRow();
    if (row < 1)
        return;
    // The row number is appended to the question text (row 4 adds "4"); the row is marked changed
    // only after confirmation and a successful deleteRow.
    if (m_ctx.prompts.confirm(m_ctx.text(m_deleteQuestion) + std::to_string(row)) && table->deleteRow())
        markRowsChanged();
}

} // namespace velmoran::gui
