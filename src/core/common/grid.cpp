/*
 * Stores a table of texts as one row-major vector that includes the row-number column, with
 * parallel per-row and per-cell lock flags, and implements the row operations on it. Every
 * accessor maps a 1-based data row and 0-based column through index() after a bounds check with
 * isDataRow or isDataCell, so positions outside the grid read as an empty text or are ignored. Row
 * moves shift only columns 1 onward, so the numbers in column 0 and both lock vectors stay with
 * their positions. The message-driven pasteRow overload wraps the callback one.
 */
#include "core/common/grid.hpp"

#include <stdexcept>

#include "core/common/text.hpp"

#include <algorithm>
#include <utility>

namespace velmoran::grid {

namespace {
// Returned by cell() for positions outside the grid, so the returned reference stays valid after
// the call.
const std::string kEmpty;
} // namespace

Grid::Grid(std::vector<Column> columns, int rows)
    : m_columns(std::move(columns)) {
    // A grid built with no columns gets a read-only row-number column, so column 0 always exists
    // for index() and blankRow to write the row number into.
    if (m_columns.empty())
        m_columns.push_back(Column(Kind::ReadOnly));
    setRows(rows);
}

void Grid::setRows(int rows) {
    // Negative counts clamp to zero; shrinking truncates all three vectors, dropping those rows'
    // texts and locks.
    rows = std::max(rows, 0);
    int old = m_rows;
    m_rows = rows;
    m_cells.resize(std::size_t(rows) * m_columns.size());
    m_locked.resize(std::size_t(rows), 0);
    m_cellLocked.resize(m_cells.size(), 0);
    // Only appended rows are blanked: growing from 3 to 5 rows writes numbers into rows 4 and 5,
    // while rows 1 to 3 keep their texts.
    for (int r = old + 1; r <= rows; ++r)
        blankRow(r);
}

const std::string &Grid::cell(int row, int column) const {
    // Unlike isDataCell, this check admits column 0, so the row number can be read and written
    // here.
    if (!isDataRow(row) || column < 0 || column >= columns())
        return kEmpty;
    return m_cells[index(row, column)];
}

void Grid::setCell(int row, int column, std::string text) {
    if (!isDataRow(row) || column < 0 || column >= columns())
        return;
    m_cells[index(row, column)] = std::move(text);
}

void Grid::setRowReadOnly(int row, bool locked) {
    // Row r's lock is stored at r - 1 because the header row 0 has no storage.
    if (isDataRow(row))
        m_locked[std::size_t(row - 1)] = locked ? 1 : 0;
}

bool Grid::rowReadOnly(int row) const {
    return isDataRow(row) && m_locked[std::size_t(row - 1)] != 0;
}

void Grid::setCellReadOnly(int row, int column, bool locked) {
    if (isDataCell(row, column))
        m_cellLocked[index(row, column)] = locked ? 1 : 0;
}

bool Grid::cellReadOnly(int row, int column) const {
    return isDataCell(row, column) && m_cellLocked[index(row, column)] != 0;
}

bool Grid::editable(int row, int column) const {
    // Column 0 fails isDataCell, so the row number is never editable; a hidden or ReadOnly column
    // blocks editing even in an unlocked row.
    if (!isDataCell(row, column) || rowReadOnly(row) || cellReadOnly(row, column))
        return false;
    const Column &c = m_columns[std::size_t(column)];
    return !c.hidden && c.kind != Kind::ReadOnly;
}

void Grid::blankRow(int row) {
    if (!isDataRow(row))
        return;
    std::size_t base = index(row, 0);
    // Row 7 gets "7" in column 0; the data cells are emptied, not removed, so the layout that
    // index() relies on is kept.
    m_cells[base] = std::to_string(row);
    for (std::size_t c = 1; c < m_columns.size(); ++c)
        m_cells[base + c].clear();
}

void Grid::clear() {
    for (int r = 1; r <= m_rows; ++r)
        blankRow(r);
    // blankRow leaves locks alone, so clear() resets both lock vectors itself.
    std::fill(m_locked.begin(), m_locked.end(), 0);
    std::fill(m_cellLocked.begin(), m_cellLocked.end(), 0);
}

void Grid::assignCells(const Grid &other) {
    // Only the column count is compared; m_rows is taken over together with the vectors so that
    // index() matches the copied cells.
    if (other.columns() != columns())
        throw std::invalid_argument("grids of different columns");
    m_rows = other.m_rows;
    m_cells = other.m_cells;
    m_locked = other.m_locked;
    m_cellLocked = other.m_cellLocked;
}

std::vector<std::string> Grid::rowData(int row) const {
    if (!isDataRow(row))
        return {};
    // index(row, 1) skips the row number, so the result holds dataColumns() texts, the shape
    // pasteRow checks the clipboard against.
    auto first = m_cells.begin() + std::ptrdiff_t(index(row, 1));
    return {first, first + dataColumns()};
}

bool Grid::copyRow(int row, RowClipboard &clipboard) const {
    if (!isDataRow(row))
        return false;
    clipboard = rowData(row);
    return true;
}

bool Grid::rowInUse(int row) const {
    // Column 0 never counts, check-box cells are skipped so "Y" or "N" alone does not mark the row
    // in use, and texts are trimmed so spaces count as empty.
    for (int c = 1; c < columns(); ++c)
        if (m_columns[std::size_t(c)].kind != Kind::CheckBox && !text::trim(cell(row, c)).empty())
            return true;
    return false;
}

Grid::PasteResult Grid::pasteRow(int row, const RowClipboard &clipboard, bool copied,
                                 const std::function<bool()> &confirmOverwrite) {
    // The checks run in this order, so a missing copy is reported before a wrong shape or a bad
    // row; a row in use with no confirmOverwrite callback counts as declined.
    if (!copied)
        return PasteResult::NotCopied;
    if (clipboard.size() != std::size_t(dataColumns()))
        return PasteResult::WrongColumns;
    if (!isDataRow(row))
        return PasteResult::NoRow;
    if (rowInUse(row) && !(confirmOverwrite && confirmOverwrite()))
        return PasteResult::Declined;
    // Only columns 1 onward are written; column 0 keeps the row number.
    std::copy(clipboard.begin(), clipboard.end(), m_cells.begin() + std::ptrdiff_t(index(row, 1)));
    return PasteResult::Pasted;
}

Grid::PasteResult Grid::pasteRow(int row, const RowClipboard &clipboard, bool copied, Prompts &prompts,
                                 const std::function<std::string(int)> &textOf) {
    // NoRow and Declined are returned without any message; the question text is fetched only when
    // the row is in use.
    PasteResult r = pasteRow(row, clipboard, copied, [&] { return prompts.confirm(textOf(1300)); });
    if (r == PasteResult::NotCopied)
        prompts.error(textOf(1302));
    else if (r == PasteResult::WrongColumns)
        prompts.error(textOf(1301));
    return r;
}

void Grid::moveRow(int from, int to) {
    // No bounds check here; insertRow and deleteRow pass valid data rows and then overwrite or
    // blank every moved-from source.
    auto src = m_cells.begin() + std::ptrdiff_t(index(from, 1));
    std::move(src, src + dataColumns(), m_cells.begin() + std::ptrdiff_t(index(to, 1)));
}

bool Grid::insertRow(int row, bool enableColumn) {
    if (!isDataRow(row))
        return false;
    // Walks bottom up so each row moves before it is overwritten: inserting at row 2 of 5 moves
    // rows 4, 3, 2 to 5, 4, 3, and row 5's old texts are lost; locks do not move.
    for (int r = m_rows - 1; r >= row; --r)
        moveRow(r, r + 1);
    blankRow(row);
    for (int c = 1; c < columns(); ++c)
        if (!m_columns[std::size_t(c)].newRowText.empty())
            setCell(row, c, m_columns[std::size_t(c)].newRowText);
    // Set after the newRowText loop, so "Y" replaces any newRowText of column 1.
    if (enableColumn && dataColumns() >= 1)
        setCell(row, 1, std::string(kChecked));
    return true;
}

bool Grid::deleteRow(int row) {
    if (!isDataRow(row))
        return false;
    // Walks top down: deleting row 2 of 5 moves rows 3, 4, 5 to 2, 3, 4, and row 5 is then
    // blanked.
    for (int r = row; r < m_rows; ++r)
        moveRow(r + 1, r);
    blankRow(m_rows);
    return true;
}

int Grid::firstShownDataColumn() const {
    for (int c = 1; c < columns(); ++c)
        if (!m_columns[std::size_t(c)].hidden)
            return c;
    // -1 when every data column is hidden or there are none.
    return -1;
}

std::optional<CellPos> Grid::nextCellOnEnter(CellPos pos) const {
    if (!isDataCell(pos.row, pos.column))
        return std::nullopt;
    // Hidden columns are skipped, and column 0 is never a target.
    for (int c = pos.column + 1; c < columns(); ++c)
        if (!m_columns[std::size_t(c)].hidden)
            return CellPos{pos.row, c};
    int first = firstShownDataColumn();
    if (first < 0)
        return std::nullopt;
    // The last row wraps to row 1: with 10 rows, Enter after the last shown column of row 10 goes
    // to row 1 at the first shown data column.
    return CellPos{pos.row < m_rows ? pos.row + 1 : 1, first};
}

} // namespace velmoran::grid
