#pragma once
// The base of every table editor: title panel, the row-button bar wired to
// the grid the buttons act on, edits committed before a button acts, the
// changed flag of the row grid, the project document loaded through the
// registry with the damaged-file rule, and OK = validate, then save (the
// damaged file kept aside). A form adds its tables, its column texts and the
// few rules of its own.

#include "core/common/damaged.hpp"
#include "core/common/grid.hpp"
#include "core/project/documents.hpp"
#include "core/project/tables.hpp"

#include <QDialog>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QTabWidget;
class QVBoxLayout;

namespace velmoran::gui {

struct AppContext;
class EditorGrid;
class RowButtons;
class TitlePanel;

class TableEditorDialog : public QDialog {
    Q_OBJECT
public:
    /// Loads the document (or its defaults) and shows it. False when the file
    /// is damaged and the user chose not to start from the defaults.
    bool FormShow();

    void Btn_OK_Click();
    void Btn_Delete_Row_Click();
    void Btn_Insert_Row_Click();
    void Btn_Copy_Row_Click();
    void Btn_Paste_Row_Click();
    /// The active table to a CSV file / replaced by one, checked like OK (saved on OK).
    void Btn_Export_Click();
    void Btn_Import_Click();

    /// A row was copied and may be pasted.
    bool Do_Copy = false;

protected:
    TableEditorDialog(AppContext &ctx, const char *formName, shell::Document document, QWidget *parent);

    /// The loaded document's model.
    template <class Model> Model &model() { return static_cast<project::TypedModel<Model> &>(*m_doc).value; }
    template <class Model> const Model &model() const {
        return static_cast<const project::TypedModel<Model> &>(*m_doc).value;
    }

    /// After loading: fill the tables from the model.
    virtual void showModel() = 0;
    /// Ends open cell editors and brings the tables' edits into the model,
    /// as leaving the tables would.
    virtual void commitTables() = 0;
    /// The grid the row buttons act on.
    virtual EditorGrid *rowGrid() const = 0;
    /// Whether rows may be inserted or pasted now (a record list needs its owner selected).
    virtual bool rowsEditable() const { return true; }
    /// Insert Row ticks the new row's enable box (the record lists do).
    virtual bool insertEnabled() const { return true; }
    /// The check on OK; the model's own by default.
    virtual CheckResult validate() const { return m_doc->validate(); }
    /// After validate refused OK: the cell or field at fault gets the focus.
    /// By default the first row of an exchangeable table that the check
    /// refuses, at the column its message names.
    virtual void showFault(const Message &refusal);
    /// Delete Row: the form's rule (see deleteListRow for the record lists).
    virtual void deleteRow() = 0;
    /// The flag that lets Paste act; one per editor unless the form keeps one per table.
    virtual bool &copiedFlag() { return Do_Copy; }
    /// After a row was copied from rowGrid().
    virtual void rowCopied() {}
    /// Insert, Copy and Paste Row after the edits are committed. The defaults
    /// act on rowGrid()'s cells; editors whose rows stand for records that
    /// carry more than the row shows act on the records instead.
    virtual void insertRow();
    virtual void copyRow();
    virtual void pasteRow();
    /// The grids of the document's exchangeable tables, in the order the
    /// table registry lists them (empty: the editor has none); for a table of
    /// records, the grid that shows its records.
    virtual std::vector<EditorGrid *> exchangeGrids() const { return {}; }
    /// After the check passed, before saving: room for warnings that do not stop OK.
    virtual void beforeSave() {}

    /// The rows of rowGrid() were changed by a button or an edit.
    void markRowsChanged() { m_rowsChanged = true; }
    bool rowsChanged() const { return m_rowsChanged; }
    void clearRowsChanged() { m_rowsChanged = false; }
    /// A detail grid: its edits set the changed flag, leaving it runs save.
    void watchRowGrid(EditorGrid *grid, std::function<void()> save);
    /// The exchangeable table Export… and Import… act on: by default the one
    /// rowGrid() shows among exchangeGrids(); nullptr when it is none.
    virtual const project::ExchangeTable *activeTable() const;

    /// Delete Row over a record list shown in rowGrid(): refusedText when the
    /// current row holds no record (count < 0: no owner selected), the Yes/No/
    /// Cancel question, then erase and reshow, the cursor staying on the row.
    void deleteListRow(int count, int refusedText, int questionText, const std::function<void(int)> &erase,
                       const std::function<void()> &reshow, int focusColumn);

    void showEvent(QShowEvent *e) override;

    AppContext &m_ctx;
    const project::DocumentType &m_type;
    TitlePanel *m_title;
    QVBoxLayout *m_layout = nullptr;
    RowButtons *m_buttons;
    std::unique_ptr<project::DocumentModel> m_doc;
    files::DamagedFileGuard m_damaged;

private:
    void wireExchange();
    /// False (the user told, the focus on the row) when a table holds rows after an empty one.
    bool rowsKept();
    /// On the first showing: as wide as the tables' columns, within the screen.
    void fitToColumns();

    bool m_rowsChanged = false;
    bool m_exchangeWired = false;
    bool m_sized = false;
    QPointer<EditorGrid> m_lastGrid; ///< the exchange grid that had the focus last
};

/// Header text and hint of one column (language indexes; -1: none).
struct ColumnTexts {
    int header, hint;
};

/// A table editor whose document is a few tables shown as pages of one tab
/// widget (the read and write tables): the row buttons act on the active
/// page's table, a row pastes only into the table it was copied from, Delete
/// Row asks a question with the row number first, and OK checks the model's
/// tables row by row (their rule table) before saving them.
class PagedTableEditor : public TableEditorDialog {
    Q_OBJECT
public:
    QTabWidget *pages() const { return m_pages; }
    EditorGrid *page(int i) const { return m_grids.at(std::size_t(i)); }
    int pageCount() const { return int(m_grids.size()); }
    /// The copied flag of a page's table.
    bool copied(int i) const { return m_copied.at(std::size_t(i)); }

protected:
    /// One page: the table's component name and its empty grid.
    struct Page {
        const char *name;
        grid::Grid layout;
    };
    /// pagesName names the tab widget; deleteQuestion is the language text
    /// before the row number; enableColumn: Insert Row ticks column 1.
    PagedTableEditor(AppContext &ctx, const char *formName, shell::Document document, QWidget *parent,
                     const char *pagesName, std::vector<Page> pages, int deleteQuestion, bool enableColumn);

    /// The model's tables, one per page in page order.
    virtual std::vector<grid::Grid *> modelTables() = 0;
    /// After the pages were filled from the model.
    virtual void pagesShown() {}

    /// Tab text, column headers and hints of a page.
    void setPageTexts(int i, int tabText, const std::vector<ColumnTexts> &columns);

    void showModel() override;
    void commitTables() override;
    EditorGrid *rowGrid() const override;
    std::vector<EditorGrid *> exchangeGrids() const override { return m_grids; }
    bool insertEnabled() const override { return m_enableColumn; }
    void deleteRow() override;
    bool &copiedFlag() override;
    void rowCopied() override;

private:
    QTabWidget *m_pages;
    std::vector<EditorGrid *> m_grids;
    std::deque<bool> m_copied; ///< one per page; a deque so each flag can be lent by reference
    int m_deleteQuestion;
    bool m_enableColumn;
};

} // namespace velmoran::gui
