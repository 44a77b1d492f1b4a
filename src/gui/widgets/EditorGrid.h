#pragma once
// The grid view every editor table uses: a core grid::Grid shown through one
// table model and one delegate (check boxes, drop-down lists, masked secrets),
// with column colours and widths, header and cell hints, the shared row
// operations, Enter-key movement and header double-click auto-size (each
// behind its application option), and a signal when the focus leaves the
// table so record-list editors can read their rows back.

#include "core/common/grid.hpp"
#include "core/common/table_exchange.hpp"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <utility>

namespace velmoran::gui {

struct AppContext;

/// Qt model over a grid::Grid it owns. Qt row r is data row r + 1; Qt column c
/// is grid column c (hidden columns stay in the model and are hidden by the
/// view). User-interface thread.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(grid::Grid g, QObject *parent = nullptr);

    grid::Grid &grid() { return m_grid; }
    const grid::Grid &grid() const { return m_grid; }
    /// Replaces the whole grid (layout included).
    void setGrid(grid::Grid g);
    /// After the grid's row count or most of its cells changed.
    void reload();
    /// After cells of data rows first..last changed.
    void rowsChanged(int first, int last);
    /// After header texts or hints changed.
    void headersChanged();

    /// Masked columns show their text when revealed.
    void setRevealed(bool on);
    bool revealed() const { return m_revealed; }

    /// Text a cell shows (masked when it is a secret and not revealed).
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

signals:
    /// The user changed a cell (grid numbering).
    void cellEdited(int row, int column);

private:
    grid::Grid m_grid;
    bool m_revealed = false;
};

/// Editors and painting by column kind.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    /// Where the check box of a check-box cell is drawn.
    static QRect checkBoxRect(const QStyleOptionViewItem &option, const QWidget *widget);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

/// The grid view of an editor table. Object name = the table's component name.
class EditorGrid : public QTableView {
    Q_OBJECT
public:
    EditorGrid(AppContext &ctx, grid::Grid g, QWidget *parent = nullptr);
    using QTableView::edit;

    grid::Grid &grid() { return m_model->grid(); }
    const grid::Grid &grid() const { return m_model->grid(); }
    GridModel *gridModel() const { return m_model; }

    /// Shows the grid again after the editor changed it in bulk.
    void reload() { m_model->reload(); }
    void rowsChanged(int first, int last) { m_model->rowsChanged(first, last); }
    /// Sets header text and hint of a column.
    void setHeader(int column, const QString &text, const QString &hint = {});
    /// Applies widths and hidden flags of the grid's columns.
    void applyColumns();
    void fitHeader(int column);

    /// Selected cell in grid numbering; 0 when none.
    int currentDataRow() const;
    int currentDataColumn() const;
    /// Selects a cell (grid numbering) and scrolls to it.
    void selectCell(int row, int column);
    /// Ends an open cell editor, keeping what was typed.
    void commitEdits();

    // The shared row operations on the selected row, with the program's
    // messages and clipboard. Each returns true when the table changed (Copy:
    // when something was copied; it then sets copied).
    bool copyRow(bool &copied);
    bool pasteRow(bool copied);
    bool insertRow(bool enableColumn);
    bool deleteRow();

    /// Ctrl+C: the selected rectangle of cells (shown columns) on the system
    /// clipboard as tab-separated text. False when nothing is selected, or
    /// (with a message) when it holds secrets that are not shown.
    bool copyCells();
    /// Ctrl+V: the clipboard's tab-separated block from the current cell on,
    /// as many rows as it has up to the table's last. Each cell must suit its
    /// column and, for a block of whole rows, the paste check must pass;
    /// otherwise the table stays as it was and the reason is shown. True when
    /// cells were pasted.
    bool pasteCells();
    /// A check over the grid as a paste would leave it (rows first..last
    /// pasted; columns given for a block narrower than the rows): the reason
    /// to refuse, or empty.
    using PasteCheck = std::function<std::string(const grid::Grid &after, int first, int last,
                                                 std::optional<std::pair<int, int>> columns)>;
    void setPasteCheck(PasteCheck check) { m_pasteCheck = std::move(check); }
    /// Sets a row's cell locks from its cells (a TLS box unlocking certificate
    /// cells), so a pasted block may fill the cells its own cells unlock.
    void setRowLocks(exchange::RowLocks locks) { m_rowLocks = std::move(locks); }

    /// Sizes a column to its widest text over all rows (header included).
    void autoSizeColumn(int column);
    /// Masked columns show their text.
    void setRevealed(bool on) { m_model->setRevealed(on); }

    /// Called with a data cell (grid numbering) that the user double-clicked,
    /// before a cell editor would open; returning true takes the double click
    /// (no cell editor opens), for cells that open a dialog of their own.
    void setCellDoubleClick(std::function<bool(int row, int column)> handler) {
        m_cellDoubleClick = std::move(handler);
    }

signals:
    /// The focus went from the table (or its cell editor) to another widget;
    /// pending edits are committed.
    void left();
    /// The user changed a cell (grid numbering).
    void cellEdited(int row, int column);
    /// Rows first..last took a pasted block of cells.
    void cellsPasted(int first, int last);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    bool contains(const QWidget *w) const;
    bool moveOnEnter();

    AppContext &m_ctx;
    GridModel *m_model;
    std::function<bool(int, int)> m_cellDoubleClick;
    PasteCheck m_pasteCheck;
    exchange::RowLocks m_rowLocks;
};

} // namespace velmoran::gui
