#pragma once
// The table model behind every editor grid: rows x columns of texts with a kind
// per column, and the row operations all editors share (Copy, Paste, Insert,
// Delete Row, Enter-key movement).
//
// Numbering follows the tables the user sees: column 0 holds the row number and
// is never touched by an operation; data columns are 1..columns()-1; data rows
// are 1..rows() (row 0 is the header). Hidden columns are data columns like any
// other: every row operation copies, moves and pastes them.

#include "core/common/prompts.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::grid {

/// How a column's cells are edited.
enum class Kind {
    Text,         ///< free text
    CheckBox,     ///< "Y" / "N"; an empty cell counts as not set
    List,         ///< drop-down restricted to the column's items
    EditableList, ///< drop-down whose items are suggestions; any text allowed
    ReadOnly,     ///< shown, never edited
};

inline constexpr std::string_view kChecked = "Y";
inline constexpr std::string_view kUnchecked = "N";

struct Rgb {
    std::uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Rgb &) const = default;
};

/// Layout and look of one column. Plain value; the front end reads it to build
/// editors, colours, widths and hints. Built as
/// `Column(Kind::List, 100).withItems({...}).withColour({...})`.
struct Column {
    Kind kind = Kind::Text;
    int width = 64;
    std::optional<Rgb> colour;      ///< background of the data cells
    bool hidden = false;            ///< kept and carried by row operations, never shown
    std::vector<std::string> items; ///< drop-down items of List / EditableList
    bool cellHints = false;         ///< a cell's hint is its own text
    bool masked = false;            ///< a secret: shown masked unless the grid is revealed
    std::string header;             ///< header text (set by the editor's language texts)
    std::string hint;               ///< hint of the header cell
    std::string newRowText;         ///< what Insert Row puts into this column's cell

    explicit Column(Kind k = Kind::Text, int w = 64)
        : kind(k)
        , width(w) {}
    Column withColour(Rgb c) const {
        return with([&](Column &x) { x.colour = c; });
    }
    Column withItems(std::vector<std::string> v) const {
        return with([&](Column &x) { x.items = std::move(v); });
    }
    Column asHidden() const {
        return with([](Column &x) { x.hidden = true; });
    }
    Column withCellHints() const {
        return with([](Column &x) { x.cellHints = true; });
    }
    Column asSecret() const {
        return with([](Column &x) { x.masked = true; });
    }
    Column withNewRowText(std::string t) const {
        return with([&](Column &x) { x.newRowText = std::move(t); });
    }

private:
    template <class F> Column with(F f) const {
        Column x = *this;
        f(x);
        return x;
    }
};

struct CellPos {
    int row = 0;
    int column = 0;
    bool operator==(const CellPos &) const = default;
};

/// The program-wide row clipboard: the data cells of the last copied row.
using RowClipboard = std::vector<std::string>;

/// A grid of texts with fixed columns and a settable number of data rows.
/// Owned by the editor that shows it; user-interface thread (or any single
/// thread: it holds no shared state).
class Grid {
public:
    Grid() = default;
    /// columns[0] is the row-number column. Every data row starts blank.
    Grid(std::vector<Column> columns, int rows);

    int rows() const { return m_rows; }
    int columns() const { return int(m_columns.size()); }
    /// Data columns, hidden ones included.
    int dataColumns() const { return columns() - 1; }

    const Column &column(int c) const { return m_columns.at(std::size_t(c)); }
    Column &column(int c) { return m_columns.at(std::size_t(c)); }

    /// Changes the number of data rows; rows that remain keep their cells, new
    /// rows are blank.
    void setRows(int rows);

    bool isDataRow(int row) const { return row >= 1 && row <= m_rows; }
    bool isDataCell(int row, int column) const { return isDataRow(row) && column >= 1 && column < columns(); }

    /// Cell text; an empty text outside the grid.
    const std::string &cell(int row, int column) const;
    /// Ignored outside the grid.
    void setCell(int row, int column, std::string text);
    /// Check-box value of a cell ("Y" means checked).
    bool checked(int row, int column) const { return cell(row, column) == kChecked; }
    void setChecked(int row, int column, bool on) {
        setCell(row, column, std::string(on ? kChecked : kUnchecked));
    }

    /// Locks every cell of a row against editing. A lock belongs to the row
    /// number: row operations move cell texts, not locks.
    void setRowReadOnly(int row, bool locked);
    bool rowReadOnly(int row) const;
    /// Locks one cell against editing (for cells that depend on another cell
    /// of the row). Like row locks, it stays with the cell's position.
    void setCellReadOnly(int row, int column, bool locked);
    bool cellReadOnly(int row, int column) const;
    /// True when the user may edit the cell: a visible data cell of an
    /// editable kind in an unlocked row.
    bool editable(int row, int column) const;

    /// Row number in column 0, every data cell empty.
    void blankRow(int row);
    /// Every row blank and unlocked, its cells too.
    void clear();

    /// Rows, cells and locks of another grid of the same columns; this grid's
    /// column look (headers, widths, drop-down items) stays. Throws
    /// std::invalid_argument for another number of columns.
    void assignCells(const Grid &other);

    /// Data cells of a row, columns 1 to the last, in order.
    std::vector<std::string> rowData(int row) const;

    // Row operations ------------------------------------------------------

    /// Copy Row: the clipboard becomes the row's data cells. The caller sets
    /// its copied flag. False (clipboard untouched) when row is not a data row.
    bool copyRow(int row, RowClipboard &clipboard) const;

    enum class PasteResult { Pasted, NoRow, NotCopied, WrongColumns, Declined };
    /// Paste Row. Refuses without a copy in this table (NotCopied) or when the
    /// clipboard does not hold one text per data column (WrongColumns). When a
    /// data cell other than a check box holds non-blank text, confirmOverwrite
    /// is asked and a No leaves the row unchanged.
    PasteResult pasteRow(int row, const RowClipboard &clipboard, bool copied,
                         const std::function<bool()> &confirmOverwrite);
    /// Paste Row with the program's messages: 1302 without a copy, 1301 for a
    /// clipboard of another shape, question 1300 before overwriting.
    PasteResult pasteRow(int row, const RowClipboard &clipboard, bool copied, Prompts &prompts,
                         const std::function<std::string(int)> &textOf);

    /// Insert Row at row: rows from row down move one down (the last row's
    /// content is lost), row becomes blank; with an Enable column its column 1
    /// is "Y". False when row is not a data row.
    bool insertRow(int row, bool enableColumn);
    /// Delete Row at row: rows below move one up, the last row becomes blank.
    bool deleteRow(int row);

    /// Where Enter moves from a data cell: the next shown column of the row, or
    /// the first shown data column of the next row, wrapping from the last row
    /// to row 1. nullopt when pos is not a data cell or nothing is shown.
    std::optional<CellPos> nextCellOnEnter(CellPos pos) const;

    /// Some data cell other than a check box is non-blank.
    bool rowInUse(int row) const;

private:
    std::size_t index(int row, int column) const {
        return std::size_t(row - 1) * m_columns.size() + std::size_t(column);
    }
    void moveRow(int from, int to);
    int firstShownDataColumn() const;

    std::vector<Column> m_columns;
    int m_rows = 0;
    std::vector<std::string> m_cells; ///< data rows, row-major, column 0 included
    std::vector<char> m_locked;       ///< per data row
    std::vector<char> m_cellLocked;   ///< per cell, same layout as m_cells
};

} // namespace velmoran::grid
