#pragma once
// A table's exchange with spreadsheets: the grid's cells as CSV text (and as
// the tab-separated blocks spreadsheets put on the clipboard), and CSV text
// read back into a grid of the same layout. Every table editor and
// `velmoran-cli table` use this one reader and writer, so a file exported
// from one imports in the other.

#include "core/common/grid_binding.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::exchange {

/// One exchanged column: its grid column, its caption in the language table
/// and the attribute name of the project file (also accepted as a header).
struct Column {
    int column;
    int caption; ///< language index; -1: headed by the attribute name
    std::string attribute;
};

/// The columns of one table, in the order they are written. key: the grid
/// column whose empty cell ends the stored rows.
struct Layout {
    std::vector<Column> columns;
    int key = 1;
};

/// Why an import (or a paste) was refused: the CSV line (1 is the header; 0
/// when the fault belongs to no line), the column caption (empty when none)
/// and the reason.
struct Refusal {
    int line = 0;
    std::string column;
    std::string message;
    /// "line 3, column "Slave ID": ..." as the user reads it (lineWord: "row" for a paste).
    std::string text(std::string_view lineWord = "line") const;
};

/// One record of a CSV text and the line it starts on.
struct Record {
    int line;
    std::vector<std::string> cells;
};

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// ',' ';' or tab from a --separator word (",", ";", "tab", "\t"); nullopt otherwise.
std::optional<char> separatorFromName(std::string_view name);
/// The separator the header line uses most (outside quotes); ',' when it uses none.
char detectSeparator(std::string_view text);

/// One field, quoted when it holds the separator, a quote or a line break.
std::string quoteField(std::string_view cell, char separator);

/// A cell a spreadsheet would run as a formula: it begins with '=', '+', '-'
/// or '@' and is not a number ("-5" is none), or it is such a cell behind a
/// guard of its own (so that guarding stays reversible).
bool formulaLike(std::string_view cell);
/// The cell as a file for spreadsheets holds it: a formula-like cell behind a
/// leading "'", which spreadsheets show as text and do not run.
std::string guardFormula(std::string_view cell);
/// The inverse of guardFormula: exactly that guard removed, any other cell as it is.
std::string unguardFormula(std::string_view cell);
/// Splits CSV text (byte-order mark allowed) into records. Refuses an
/// unterminated quote (naming the line it starts on) and text that is not UTF-8.
std::vector<Record> parse(std::string_view text, char separator, std::optional<Refusal> &refusal);

/// Data rows a table stores: those before the first whose key cell is empty.
int storedRows(const grid::Grid &g, const Layout &layout);

/// The CSV text: byte-order mark, a header of captions, one CRLF-ended line per
/// stored row. captions holds one text per layout column.
std::string write(const grid::Grid &g, const Layout &layout, const std::vector<std::string> &captions,
                  char separator = ',');

/// Caption texts of the layout's columns (textOf: the language table); a
/// column without a language caption (caption < 0) is headed by its attribute name.
template <class TextOf> std::vector<std::string> captionsOf(const Layout &layout, const TextOf &textOf) {
    std::vector<std::string> out;
    for (const Column &c : layout.columns)
        out.push_back(c.caption < 0 ? c.attribute : textOf(c.caption));
    return out;
}

/// Reads CSV text into into, whose rows must all be the table's blank rows:
/// the header names columns by caption (current language or English) or
/// attribute name in any order, columns not in the file keep the blank row's
/// cells, data line n fills row n. Refused (into left as it may be, the caller
/// drops it): unknown or repeated columns, more rows than the grid, a row with
/// an empty key cell, a check box other than Y or N, a list cell that is not
/// one of the list's items. separator: detected from the header when nullopt.
/// Returns the number of rows read, or the refusal.
struct ReadResult {
    int rows = 0;
    std::optional<Refusal> refusal;
    /// CSV line of each row read (row 1 first), to name the line a check refuses.
    std::vector<int> lines;
};
ReadResult read(std::string_view text, const Layout &layout, const std::vector<std::string> &captions,
                const std::vector<std::string> &englishCaptions, grid::Grid &into,
                std::optional<char> separator = std::nullopt);

/// The text a check-box or list cell must hold to be stored; nullopt when the
/// text is not of the column's kind (check boxes take y/n, lists their items, in either case).
std::optional<std::string> cellOfKind(const grid::Column &column, const std::string &text);

// Clipboard blocks ----------------------------------------------------------

/// Tab-separated rows, one per line (CRLF), cells quoted as CSV where needed.
std::string writeBlock(const std::vector<std::vector<std::string>> &cells);
/// A tab-separated block back into rows of cells. The clipboard is not CSV: a
/// cell is taken as it stands unless it is wholly quoted the way spreadsheets
/// quote (it holds a tab, quote or line break, its quotes doubled), and then
/// unquoted exactly. One empty line at the end, as spreadsheets and text
/// editors add it, is dropped.
std::vector<std::vector<std::string>> readBlock(std::string_view text);
/// The block without the trailing rows and columns that are wholly empty and
/// reach past rows x columns (the selection's size): an empty cell the user
/// did not select is never written.
void trimBlock(std::vector<std::vector<std::string>> &block, int rows, int columns);

/// The cells of the rectangle from first to last (grid numbering), shown columns only.
std::vector<std::vector<std::string>> copyBlock(const grid::Grid &g, grid::CellPos first, grid::CellPos last);

/// Pastes block into g with its top left cell at from: block column j goes to
/// the j-th shown column from from.column on. Refused with g unchanged (the
/// refusal's line is the grid row, its column the header): a block reaching
/// past the last row or shown column, a cell that cannot be edited, a text
/// not of its column's kind. Whether a cell can be edited is judged with the
/// block's cells to its left applied (rowLocks, when given, sets a row's cell
/// locks from its cells), so a block that turns a column on may fill it.
/// Returns the last row pasted into.
struct PasteResult {
    int lastRow = 0;
    int firstColumn = 0, lastColumn = 0; ///< the grid columns the block covers
    std::optional<Refusal> refusal;
};
using RowLocks = std::function<void(grid::Grid &, int row)>;
PasteResult pasteBlock(grid::Grid &g, grid::CellPos from, const std::vector<std::vector<std::string>> &block,
                       const RowLocks &rowLocks = {});

// What an import changes ------------------------------------------------------

/// One difference between a table before and after an import, by the
/// editor's row: a changed cell (column set), or a row added or removed.
struct Change {
    enum class What { Cell, Added, Removed, Emptied };
    What what = What::Cell;
    int row = 0;        ///< the editor's row (Emptied: 0)
    std::string column; ///< caption of the changed cell
    std::string before, after;
    /// Why the new text looks like a spreadsheet changed it; empty when it does not.
    std::string suspect;
    /// "row 3, column "Slave ID": "1" -> "2"" and the like, as the list shows it.
    std::string text() const;
};

/// Why a text cell's new text looks like a spreadsheet's work (scientific
/// notation, an error value such as #NAME?, leading zeros dropped); empty when
/// it does not. before: the cell's text before the import.
std::string spreadsheetSuspect(const grid::Column &column, const std::string &before,
                               const std::string &after);

/// The stored rows of before and after (tables of the same layout) compared
/// row by row: changed cells, added and removed rows; an after without rows
/// emptying a table that had some is listed first as such.
std::vector<Change> changes(const grid::Grid &before, const grid::Grid &after, const Layout &layout,
                            const std::vector<std::string> &captions);

} // namespace velmoran::exchange
