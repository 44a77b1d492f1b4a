/*
 * Converts between BrokerUsers and the two editor grids. The users table shows one row per list
 * entry, with row 1 locked for the anonymous user, and the rights table goes through a
 * grid::Binding that ties TTopic fields to columns. Grid rows count from 1, so user row r is list
 * position r - 1. brokerFault turns a Check_data refusal back into those row and column numbers.
 */
#include "core/mqtt/broker_tables.hpp"

#include "core/common/grid_binding.hpp"

#include <cstdlib>

namespace velmoran::mqtt {

using grid::Column;
using grid::Kind;
using namespace grid::palette;

namespace {

// Built once on first use, with kTopicTopic as the binding's key column, kTopicN as its number
// column and blankTopicRow as the filler for blank rows.
const grid::Binding<TTopic> &topicBinding() {
    static const grid::Binding<TTopic> b({{kTopicEnable, nullptr, &TTopic::fEnable},
                                          {kTopicTopic, &TTopic::fTopic},
                                          {kTopicAccess, &TTopic::fAccessType},
                                          {kTopicMnemonic, &TTopic::fMnemonic}},
                                         kTopicTopic, kTopicN, blankTopicRow);
    return b;
}

} // namespace

grid::Grid usersGrid() {
    // Starts with no rows; ShowUsersTable sizes it to the user list.
    return grid::Grid({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 60).withColour(kLightOrange),
                       Column(Kind::ReadOnly, 200).withColour(kLightCyan),
                       Column(Kind::ReadOnly, 200).withColour(kLightGreen).asSecret(),
                       Column(Kind::Text, 470).withColour(kWhite)},
                      0);
}

grid::Grid topicsGrid() {
    std::vector<std::string> access(kAccessTypes.begin(), kAccessTypes.end());
    grid::Grid g({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 60),
                  Column(Kind::Text, 300).withCellHints(),
                  Column(Kind::List, 100).withItems(std::move(access)).withCellHints(),
                  Column(Kind::Text, 610).withCellHints()},
                 kMaxTopicRights);
    // Each of the 512 rows goes through blankTopicRow, so its Enable box starts checked.
    for (int r = 1; r <= g.rows(); ++r)
        blankTopicRow(g, r);
    return g;
}

void ShowUsersTable(const BrokerUsers &users, grid::Grid &table) {
    // The table is resized to exactly one row per user, then refilled from the list.
    table.setRows(users.count());
    table.clear();
    for (int i = 0; i < users.count(); ++i) {
        const TUser &u = users.user(i);
        int row = i + 1;
        // The anonymous row shows a checked box and the fixed label, never its stored values, and
        // is locked for editing.
        if (i == 0) {
            table.setChecked(row, kUserEnable, true);
            table.setCell(row, kUserMnemonic, kAnonymousMnemonic);
            table.setRowReadOnly(row, true);
            continue;
        }
        table.setChecked(row, kUserEnable, u.fEnable);
        table.setCell(row, kUserName, u.fUserName);
        table.setCell(row, kUserPassword, u.fPassword);
        table.setCell(row, kUserMnemonic, u.fMnemonic);
    }
}

void SaveUsers(const grid::Grid &table, BrokerUsers &users) {
    // Stops at whichever ends first, the table or the list, so a grid left from a longer list
    // cannot write past the last user.
    for (int row = 2; row <= table.rows() && row <= users.count(); ++row) {
        users.setEnable(row - 1, table.checked(row, kUserEnable));
        users.setMnemonic(row - 1, table.cell(row, kUserMnemonic));
    }
}

void blankTopicRow(grid::Grid &table, int row) {
    table.blankRow(row);
    table.setChecked(row, kTopicEnable, true);
}

void ShowUserTopicsTable(const TUser *user, grid::Grid &table) {
    // A null user shows an empty list, so every row comes out blank.
    topicBinding().showList(user ? user->TopicList : std::vector<TTopic>{}, table);
}

void SaveTopicsforUser(const grid::Grid &table, std::vector<TTopic> &topics) {
    topicBinding().saveList(table, topics);
}

BrokerFault brokerFault(const Message &refusal, const BrokerUsers &users) {
    // Only 1449 and 1450 carry the user's name and the right's row in args; any other refusal
    // points nowhere: user 0, topic 0, column -1.
    if ((refusal.index != 1449 && refusal.index != 1450) || refusal.args.size() < 2)
        return {};
    const auto &list = users.UserList();
    // The anonymous user's empty name matches row 1, since its Enable is never cleared. args[1] is
    // the right's row as text, read with atoi; 1449 points at the Topic column and 1450 at the
    // Access column.
    for (std::size_t i = 0; i < list.size(); ++i)
        // Enabled names are unique, and only enabled users are checked.
        if (list[i].fEnable && list[i].fUserName == refusal.args[0])
            return {int(i) + 1, std::atoi(refusal.args[1].c_str()),
                    refusal.index == 1449 ? kTopicTopic : kTopicAccess};
    return {};
}

} // namespace velmoran::mqtt
