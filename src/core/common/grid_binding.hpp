#pragma once
// How an editor's record list is shown in a grid and read back: each column
// bound to a text or flag field of the record, a key column whose empty cell
// skips the row on reading, an optional row-number column and the look of a
// blank row. One binding per table replaces a pair of hand-written show and
// save loops, so the two can never disagree about a column.

#include "core/common/grid.hpp"

#include <functional>
#include <string>
#include <vector>

namespace velmoran::grid {

/// The colours of the editors' columns, one palette for every table.
namespace palette {
inline constexpr Rgb kLightOrange{255, 216, 176};
inline constexpr Rgb kLightCyan{224, 250, 254};
inline constexpr Rgb kLightGreen{168, 255, 168};
inline constexpr Rgb kLightYellow{255, 255, 168};
inline constexpr Rgb kWhite{255, 255, 255};
} // namespace palette

/// One grid column bound to one field of Record.
template <class Record> struct Field {
    int column;
    std::string Record::*text = nullptr; ///< a text cell
    bool Record::*flag = nullptr;        ///< a check-box cell
};

/// A table of Records: field bindings, key column and blank-row rule. Constant; any thread.
template <class Record> class Binding {
public:
    Binding(std::vector<Field<Record>> fields, int keyColumn = -1, int numberColumn = -1,
            std::function<void(Grid &, int)> blankRow = {})
        : m_fields(std::move(fields))
        , m_key(keyColumn)
        , m_number(numberColumn)
        , m_blank(std::move(blankRow)) {}

    void showRow(const Record &r, Grid &g, int row) const {
        if (m_number >= 0)
            g.setCell(row, m_number, std::to_string(row));
        for (const auto &f : m_fields) {
            if (f.text)
                g.setCell(row, f.column, r.*(f.text));
            else if (f.flag)
                g.setChecked(row, f.column, r.*(f.flag));
        }
    }

    void saveRow(const Grid &g, int row, Record &r) const {
        for (const auto &f : m_fields) {
            if (f.text)
                r.*(f.text) = g.cell(row, f.column);
            else if (f.flag)
                r.*(f.flag) = g.checked(row, f.column);
        }
    }

    /// A row with nothing in it, as the table's rule wants it.
    void blankRow(Grid &g, int row) const {
        if (m_blank)
            m_blank(g, row);
        else
            g.blankRow(row);
    }

    /// The records in rows 1.. (as many as the grid holds), blank rows after.
    void showList(const std::vector<Record> &records, Grid &g) const {
        int shown = 0;
        for (const Record &r : records) {
            if (++shown > g.rows())
                break;
            showRow(r, g, shown);
        }
        for (int row = shown + 1; row <= g.rows(); ++row)
            blankRow(g, row);
    }

    /// Every row back into the record of the same row (rows beyond the
    /// records, or records beyond the rows, are left alone): for fixed lists
    /// whose table shows each record in its own row.
    void saveRows(const Grid &g, std::vector<Record> &records) const {
        for (int row = 1; row <= g.rows() && row <= int(records.size()); ++row)
            saveRow(g, row, records[std::size_t(row - 1)]);
    }

    /// The rows whose key cell is not empty, in order.
    void saveList(const Grid &g, std::vector<Record> &records) const {
        records.clear();
        for (int row = 1; row <= g.rows(); ++row) {
            if (m_key >= 0 && g.cell(row, m_key).empty())
                continue;
            saveRow(g, row, records.emplace_back());
        }
    }

private:
    std::vector<Field<Record>> m_fields;
    int m_key;
    int m_number;
    std::function<void(Grid &, int)> m_blank;
};

} // namespace velmoran::grid
