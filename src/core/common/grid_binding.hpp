#pragma once
// How an editor's record list is shown in a grid and read back: each column
// bound to a text or flag field of the record, a key column whose empty cell
// skips the row on reading, an optional row-number column and the look of a
// blank row. One binding per table replaces a pair of hand-written show and
// save loops, so the two can never disagree about a column.

#include "core/common/field.hpp"
#include "core/common/files.hpp"
#include "core/common/grid.hpp"
#include "core/common/json.hpp"
#include "core/common/message.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"

#include <filesystem>
#include <functional>
#include <pugixml.hpp>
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

// Rule tables -----------------------------------------------------------
// Editors whose tables are the data check them row by row: each row against
// a list of rules in order, the first failure shown as "Error row " + the row
// number + the rule's text.

/// Rows a table keeps: those before the first whose key cell, trimmed, is empty.
inline int rowsBeforeBlank(const Grid &g, int keyColumn) {
    int r = 1;
    while (r <= g.rows() && !text::trim(g.cell(r, keyColumn)).empty())
        ++r;
    return r - 1;
}

/// One rule of a row: its message (without the row), nullopt when the row passes.
using RowRule = std::function<CheckResult(const Grid &g, int row)>;

/// m preceded by the text prefixText ("Error row ") and the row number.
inline Message rowMessage(int prefixText, int row, Message m) {
    m.prefixIndex = prefixText;
    m.prefix = std::to_string(row);
    return m;
}

/// The first row after the rows a table keeps (rowsBeforeBlank) that still
/// holds something; 0 when there is none. The editor and the writer keep rows
/// only up to the first empty key, so such a row would be lost on saving, or
/// (read from a file) never checked: the checks refuse it.
inline int firstRowAfterGap(const Grid &g, int keyColumn) {
    for (int r = rowsBeforeBlank(g, keyColumn) + 1; r <= g.rows(); ++r)
        if (g.rowInUse(r))
            return r;
    return 0;
}

/// The refusal of such a row (see firstRowAfterGap), led by prefixText and
/// the row number; key is the key column's caption, table the table's name.
inline Message rowAfterGapMessage(int prefixText, const Grid &g, int row, int keyColumn,
                                  const std::string &table, const std::string &key) {
    const int gap = rowsBeforeBlank(g, keyColumn) + 1;
    std::string why = row == gap ? "This row has no " + key
                                 : "This row comes after the empty " + key + " of row " + std::to_string(gap);
    return rowMessage(prefixText, row,
                      Message::lit("!! [" + table + "] " + why +
                                   ": the table keeps its rows only up to the first "
                                   "empty " +
                                   key + ". Fill that row or delete it."));
}

/// checkRows' refusal of the first row the table would not keep; nullopt when there is none.
inline CheckResult rowAfterGap(int prefixText, const Grid &g, int keyColumn, const std::string &table,
                               const std::string &key) {
    if (int row = firstRowAfterGap(g, keyColumn))
        return rowAfterGapMessage(prefixText, g, row, keyColumn, table, key);
    return std::nullopt;
}

/// A cell read by the one number rule (field.hpp) within [lo, hi]; nullopt
/// when it is not such a number. The checks and the compile both read cells here.
inline std::optional<long long> integerCell(const Grid &g, int row, int column, long long lo, long long hi) {
    if (column < 0)
        return std::nullopt;
    return field::parseInteger(g.cell(row, column), lo, hi);
}

/// A whole number (as the device image takes it) between lo and hi, else text + suffix.
inline RowRule rangeRule(int column, long long lo, long long hi, int textIndex, std::string suffix = {}) {
    return [=](const Grid &g, int row) -> CheckResult {
        if (integerCell(g, row, column, lo, hi))
            return std::nullopt;
        Message m = Message::text(textIndex);
        m.suffix = suffix;
        return m;
    };
}

/// Runs rules over rows 1..rows in order; rows for which skip says so are
/// passed over. The first failure, with prefixText and the row number.
inline CheckResult checkRows(const Grid &g, int rows, int prefixText, const std::vector<RowRule> &rules,
                             const std::function<bool(const Grid &, int)> &skip = {}) {
    for (int row = 1; row <= rows; ++row) {
        if (skip && skip(g, row))
            continue;
        for (const RowRule &rule : rules)
            if (CheckResult e = rule(g, row))
                return rowMessage(prefixText, row, std::move(*e));
    }
    return std::nullopt;
}

// File mapping ------------------------------------------------------------
// Tables stored as elements of <row .../> whose attributes are the cell texts.

/// One attribute of a stored row: the cell it holds and what a file without
/// it means.
struct RowAttribute {
    const char *name;
    int column;          ///< -1: not kept in the table (written empty)
    const char *missing; ///< the cell's text when the file lacks it; nullptr: required
    bool omitWhenEmpty =
        false; ///< left out of a row whose cell is empty (files without it stay as they were)
};

/// Appends element name under parent with one row per table row 1..rows,
/// attributes in the given order.
inline pugi::xml_node appendRows(pugi::xml_node parent, const char *name, const Grid &g, int rows,
                                 const std::vector<RowAttribute> &attributes) {
    pugi::xml_node table = parent.append_child(name);
    for (int r = 1; r <= rows; ++r) {
        pugi::xml_node row = table.append_child("row");
        for (const RowAttribute &a : attributes) {
            const std::string &cell = a.column < 0 ? std::string() : g.cell(r, a.column);
            if (!(a.omitWhenEmpty && cell.empty()))
                row.append_attribute(a.name).set_value(cell.c_str());
        }
    }
    return table;
}

/// Fills rows 1, 2, ... of g from the element children of table. Throws
/// files::FileError naming file when a row lacks a required attribute or the
/// table holds more rows than g (they could not be shown and the next save
/// would lose them).
inline void readRows(pugi::xml_node table, const std::vector<RowAttribute> &attributes, Grid &g,
                     const std::filesystem::path &file) {
    int row = 0;
    for (pugi::xml_node n : table.children()) {
        if (n.type() != pugi::node_element)
            continue;
        if (++row > g.rows())
            throw files::FileError(file, std::string("the element ") + table.name() + " has more than the " +
                                             std::to_string(g.rows()) + " rows the editor can hold");
        for (const RowAttribute &a : attributes) {
            pugi::xml_attribute value = n.attribute(a.name);
            if (!value && !a.missing)
                throw files::FileError(file, "row " + std::to_string(row) + " of " + table.name() +
                                                 " has no attribute " + a.name);
            if (a.column >= 0)
                g.setCell(row, a.column, value ? value.value() : a.missing);
        }
    }
}

/// The child element name of root holding a table; throws files::FileError naming file when it is missing.
inline pugi::xml_node tableElement(pugi::xml_node root, const char *name, const std::filesystem::path &file) {
    pugi::xml_node n = root.child(name);
    if (!n)
        throw files::FileError(file, std::string("the element ") + name + " is missing");
    return n;
}

/// Loads a table file into blank tables: blank() first; a missing file stops
/// there; otherwise read(root) fills them, and when reading fails the tables
/// are blanked again before the error (files::FileError) goes on.
inline void loadTableFile(const std::filesystem::path &file, const std::function<void()> &blank,
                          const std::function<void(pugi::xml_node root)> &read) {
    blank();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;
    try {
        pugi::xml_document doc = xml::loadFile(file);
        read(xml::root(doc));
    } catch (...) {
        blank();
        throw;
    }
}

} // namespace velmoran::grid
