#include "core/mqtt/broker_tables.hpp"

namespace velmoran::mqtt {

using grid::Column;
using grid::Kind;

namespace {
constexpr grid::Rgb kLightOrange{255, 216, 176};
constexpr grid::Rgb kLightCyan{224, 250, 254};
constexpr grid::Rgb kLightGreen{168, 255, 168};
constexpr grid::Rgb kWhite{255, 255, 255};
} // namespace

grid::Grid usersGrid() {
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
    for (int r = 1; r <= g.rows(); ++r)
        blankTopicRow(g, r);
    return g;
}

void ShowUsersTable(const BrokerUsers &users, grid::Grid &table) {
    table.setRows(users.count());
    table.clear();
    for (int i = 0; i < users.count(); ++i) {
        const TUser &u = users.user(i);
        int row = i + 1;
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
    int shown = 0;
    if (user) {
        for (const TTopic &t : user->TopicList) {
            if (++shown > table.rows())
                break;
            table.setCell(shown, kTopicN, std::to_string(shown));
            table.setChecked(shown, kTopicEnable, t.fEnable);
            table.setCell(shown, kTopicTopic, t.fTopic);
            table.setCell(shown, kTopicAccess, t.fAccessType);
            table.setCell(shown, kTopicMnemonic, t.fMnemonic);
        }
    }
    for (int r = shown + 1; r <= table.rows(); ++r)
        blankTopicRow(table, r);
}

void SaveTopicsforUser(const grid::Grid &table, std::vector<TTopic> &topics) {
    topics.clear();
    for (int r = 1; r <= table.rows(); ++r) {
        if (table.cell(r, kTopicTopic).empty())
            continue;
        TTopic &t = topics.emplace_back();
        t.fEnable = table.checked(r, kTopicEnable);
        t.fTopic = table.cell(r, kTopicTopic);
        t.fAccessType = table.cell(r, kTopicAccess);
        t.fMnemonic = table.cell(r, kTopicMnemonic);
    }
}

} // namespace velmoran::mqtt
