#pragma once
// The fixed rule lists of the editors whose owners (clients, servers) each
// carry a table of rules: every owner keeps exactly as many rules as its table
// shows (more only when a file brought them), so the row operations act on
// the records rather than on the table's cells, and a row's hidden parts
// (headers, parameters) move with it.

#include "core/common/grid.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::rules {

/// Delete Row: the rule at index goes, a fresh rule is appended at the end.
/// False when index is not a rule of the list.
template <class Rule> bool deleteRule(std::vector<Rule> &rules, int index) {
    if (index < 0 || index >= int(rules.size()))
        return false;
    rules.erase(rules.begin() + index);
    rules.emplace_back();
    return true;
}

/// Insert Row: a fresh rule before index; the rule then at position shown
/// (the one pushed out of the table) is dropped, so rules beyond the table
/// that a file brought stay. False when index is not a rule of the list.
template <class Rule> bool insertRule(std::vector<Rule> &rules, int index, std::size_t shown) {
    if (index < 0 || index >= int(rules.size()))
        return false;
    rules.emplace(rules.begin() + index);
    if (rules.size() > shown)
        rules.erase(rules.begin() + std::ptrdiff_t(shown));
    return true;
}

/// The editors' private rule clipboard: Copy Row takes a whole rule, Paste
/// Row puts it back without asking; nothing is pasted before a copy.
template <class Rule> class RuleClipboard {
public:
    void copy(const Rule &r) { m_rule = r; }
    bool paste(Rule &target) const {
        if (!m_rule)
            return false;
        target = *m_rule;
        return true;
    }
    void clear() { m_rule.reset(); }
    bool empty() const { return !m_rule; }

private:
    std::optional<Rule> m_rule;
};

/// The owners table: one row per owner (one blank row when there is none)
/// with its number, its Enable box (editable only on an owner's row) and its
/// TLS box (shown, never ticked here: it belongs to the owner's dialog);
/// fill(row, index) writes the owner's cells.
inline void showOwnerRows(grid::Grid &table, int owners, int enableColumn, int tlsColumn,
                          const std::function<void(int row, int index)> &fill) {
    table.setRows(std::max(1, owners));
    table.clear();
    for (int row = 1; row <= table.rows(); ++row) {
        table.setCell(row, 0, std::to_string(row));
        table.setChecked(row, enableColumn, false);
        table.setChecked(row, tlsColumn, false);
        table.setCellReadOnly(row, tlsColumn, true);
        table.setCellReadOnly(row, enableColumn, row > owners);
        if (row <= owners)
            fill(row, row - 1);
    }
}

/// The row buttons of a rules table.
enum class RowOp { Insert, Delete, Copy, Paste };

/// One row button on rule index of an owner's list, with the editor's
/// clipboard; true when the list changed.
template <class Rule>
bool apply(RowOp op, std::vector<Rule> &rules, int index, RuleClipboard<Rule> &clipboard, std::size_t shown) {
    if (index < 0 || index >= int(rules.size()))
        return false;
    switch (op) {
    case RowOp::Insert:
        return insertRule(rules, index, shown);
    case RowOp::Delete:
        return deleteRule(rules, index);
    case RowOp::Copy:
        clipboard.copy(rules[std::size_t(index)]);
        return false;
    case RowOp::Paste:
        return clipboard.paste(rules[std::size_t(index)]);
    }
    return false;
}

} // namespace velmoran::rules
