#pragma once
// Building blocks of the tables of records: a table's cells, its layout and
// blank grid, and nested tables whose rows name their owner record. Each
// document's tables of records use them (record_tables*.cpp).

#include "core/common/grid_binding.hpp"
#include "core/common/text.hpp"
#include "core/project/tables.hpp"

#include <functional>
#include <string>
#include <vector>

namespace velmoran::project::records {

template <class Model> const Model &valueOf(const DocumentModel &m) {
    return static_cast<const TypedModel<Model> &>(m).value;
}
template <class Model> Model &valueOf(DocumentModel &m) {
    return static_cast<TypedModel<Model> &>(m).value;
}
template <class Model> void copyValue(const DocumentModel &from, DocumentModel &to) {
    valueOf<Model>(to) = valueOf<Model>(from);
}

/// Column i + 1 of a table: its kind, caption and attribute name.
struct Cell {
    grid::Column kind;
    int caption;
    const char *attribute;
};

inline exchange::Layout layoutOf(const std::vector<Cell> &cells, int key) {
    exchange::Layout l;
    l.key = key;
    for (std::size_t i = 0; i < cells.size(); ++i)
        l.columns.push_back(exchange::Column{int(i) + 1, cells[i].caption, cells[i].attribute});
    return l;
}

/// The table's grid: the row number, then the cells' columns; rows blank by blankRow.
inline grid::Grid gridOf(const std::vector<Cell> &cells, int rows,
                         const std::function<void(grid::Grid &, int)> &blankRow) {
    std::vector<grid::Column> columns = {grid::Column(grid::Kind::ReadOnly)};
    for (const Cell &c : cells)
        columns.push_back(c.kind);
    grid::Grid g(std::move(columns), rows);
    for (int r = 1; r <= rows; ++r)
        blankRow(g, r);
    return g;
}

inline RowFault fault(int row, int column, Message m) {
    return RowFault{row, column, std::move(m)};
}

/// A nested table: each row one child record of the owner its owner column names.
template <class Child> struct Nesting {
    const grid::Binding<Child> &binding;
    int ownerColumn;
    int perOwner;          ///< children an owner can have
    const char *ownerWord; ///< "user", "bridge": the owner as a refusal names it
};

/// Rows 1.. of g: every owner's children, owner by owner; key(i) names owner i.
/// Children whose key cell would be empty are left out, as the editor drops them.
template <class Child>
void showNested(const Nesting<Child> &n, grid::Grid &g, int owners,
                const std::function<std::string(int)> &key,
                const std::function<const std::vector<Child> &(int)> &children, int keyColumn) {
    int row = 0;
    for (int i = 0; i < owners; ++i)
        for (const Child &c : children(i)) {
            n.binding.showRow(c, g, row + 1);
            if (text::trim(g.cell(row + 1, keyColumn)).empty()) {
                n.binding.blankRow(g, row + 1);
                continue;
            }
            g.setCell(++row, n.ownerColumn, key(i));
        }
}

/// The stored rows of g as the children of the owners they name (ownerNamed:
/// the owner's index, -1 for none), every owner's children replaced.
template <class Child>
std::optional<RowFault> storeNested(const Nesting<Child> &n, const grid::Grid &g, int keyColumn, int owners,
                                    const std::function<int(const std::string &)> &ownerNamed,
                                    const std::function<std::vector<Child> &(int)> &children) {
    for (int i = 0; i < owners; ++i)
        children(i).clear();
    int rows = grid::rowsBeforeBlank(g, keyColumn);
    for (int row = 1; row <= rows; ++row) {
        std::string owner = text::trim(g.cell(row, n.ownerColumn));
        int i = ownerNamed(owner);
        if (i < 0)
            return fault(row, n.ownerColumn,
                         Message::lit("there is no " + std::string(n.ownerWord) + " \"" + owner + "\""));
        std::vector<Child> &list = children(i);
        if (int(list.size()) >= n.perOwner)
            return fault(row, n.ownerColumn,
                         Message::lit("a " + std::string(n.ownerWord) + " has no more than " +
                                      std::to_string(n.perOwner) + " rows"));
        n.binding.saveRow(g, row, list.emplace_back());
    }
    return std::nullopt;
}

} // namespace velmoran::project::records
