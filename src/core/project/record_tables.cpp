/*
 * Defines the two MQTT broker tables, the users and their topic rights, and lists them ahead of
 * the link and field-bus tables. Both tables map one mqtt::BrokerUsers model. The users table
 * writes user i on row i from user 1 on, leaving user 0, the anonymous user, out of it. The rights
 * table lists every user's topics under an owner column holding the user's name. Storing the users
 * table rebuilds the user list from its rows and gives each new user the rights of the old user of
 * the same name, so the rights table's owner names keep matching.
 */
#include "core/project/record_tables.hpp"

#include "core/common/grid_binding.hpp"
#include "core/common/text.hpp"
#include "core/mqtt/broker.hpp"
#include "core/project/record_rows.hpp"

#include <algorithm>
#include <functional>

namespace velmoran::project {

namespace {

using exchange::Column;
using exchange::Layout;
using grid::Kind;
using shell::Document;
using namespace records;

// MQTT broker users and their topic rights --------------------------------

/// Users an import can hold; the editor sets none, so this only bounds a file.
constexpr int kUsersRows = 4096;

// Column numbers of the users table; column 0 is the read-only row number gridOf puts first, so
// cell i of userCells() is column i + 1 and these enumerators must keep that list's order.
enum UserCell { kUEnable = 1, kUName, kUPassword, kUMnemonic };
// kRUser is the owner column naming each right's user; the other columns follow rightCells() in
// the same way.
enum RightCell { kRUser = 1, kREnable, kRTopic, kRAccess, kRMnemonic };

const std::vector<Cell> &userCells() {
    static const std::vector<Cell> c = {{grid::Column(Kind::CheckBox), 1425, "Enable"},
                                        {grid::Column(Kind::Text), 1426, "UserName"},
                                        {grid::Column(Kind::Text), 1427, "Password"},
                                        {grid::Column(Kind::Text), 1428, "Mnemonic"}};
    return c;
}

const std::vector<Cell> &rightCells() {
    static const std::vector<Cell> c = {
        {grid::Column(Kind::Text), 1426, "UserName"},
        {grid::Column(Kind::CheckBox), 1434, "Enable"},
        {grid::Column(Kind::Text), 1435, "Topic"},
        {grid::Column(Kind::List).withItems({mqtt::kAccessTypes.begin(), mqtt::kAccessTypes.end()}), 1436,
         "AccessType"},
        {grid::Column(Kind::Text), 1437, "Mnemonic"}};
    return c;
}

/// Blank rows are enabled, as a user or right the editor adds is.
void enabledRow(grid::Grid &g, int row, int enable) {
    g.blankRow(row);
    g.setChecked(row, enable, true);
}

// Binds a topic's fields to their columns; rows are keyed by the Topic cell, and a blank row comes
// enabled, as in the users table.
const grid::Binding<mqtt::TTopic> &rightBinding() {
    static const grid::Binding<mqtt::TTopic> b({{kREnable, nullptr, &mqtt::TTopic::fEnable},
                                                {kRTopic, &mqtt::TTopic::fTopic},
                                                {kRAccess, &mqtt::TTopic::fAccessType},
                                                {kRMnemonic, &mqtt::TTopic::fMnemonic}},
                                               kRTopic, 0,
                                               [](grid::Grid &g, int row) { enabledRow(g, row, kREnable); });
    return b;
}

/// The anonymous user is not a row of the users table; in the rights table
/// its rights have an empty User cell (a named user's name is never empty).
const RecordRows kUsers = {
    [](const DocumentModel &) {
        return gridOf(userCells(), kUsersRows, [](grid::Grid &g, int r) { enabledRow(g, r, kUEnable); });
    },
    [](const DocumentModel &model, grid::Grid &g) {
        const mqtt::BrokerUsers &users = valueOf<mqtt::BrokerUsers>(model);
        // Starts at 1 because user 0 is the anonymous user, so user i lands on row i.
        for (int i = 1; i < users.count(); ++i) {
            const mqtt::TUser &u = users.user(i);
            g.setCell(i, 0, std::to_string(i));
            g.setChecked(i, kUEnable, u.fEnable);
            g.setCell(i, kUName, u.fUserName);
            g.setCell(i, kUPassword, u.fPassword);
            g.setCell(i, kUMnemonic, u.fMnemonic);
        }
    },
    [](const grid::Grid &g, DocumentModel &model) -> std::optional<RowFault> {
        // The imported users keep the rights of the users of the same name.
        mqtt::BrokerUsers before = valueOf<mqtt::BrokerUsers>(model);
        // before is copied first because the next line rebuilds the list; the anonymous user's
        // rights and every old user's rights are read back from this copy.
        mqtt::BrokerUsers &users = valueOf<mqtt::BrokerUsers>(model);
        users.Insert_AnonymousUser();
        users.topicsOf(0) = before.user(0).TopicList;
        // Rows are read up to the first row whose name cell is blank; rows past it are ignored.
        int rows = grid::rowsBeforeBlank(g, kUName);
        for (int row = 1; row <= rows; ++row) {
            // A refusal points at the name cell when the name is blank or the refusal's index is
            // 1442, and at the password cell otherwise.
            if (CheckResult e = users.AddUser(g.cell(row, kUName), g.cell(row, kUPassword)))
                return fault(
                    row, text::trim(g.cell(row, kUName)).empty() || e->index == 1442 ? kUName : kUPassword,
                    *e);
            // AddUser appends, so the user just added is the last one.
            int i = users.count() - 1;
            users.setEnable(i, g.checked(row, kUEnable));
            users.setMnemonic(i, g.cell(row, kUMnemonic));
            // The loop has no break, so when old names repeat, the last old user of that name
            // gives its rights.
            for (const mqtt::TUser &old : before.UserList())
                if (old.fUserName == users.user(i).fUserName)
                    users.topicsOf(i) = old.TopicList;
        }
        return std::nullopt;
    },
    copyValue<mqtt::BrokerUsers>,
};

Nesting<mqtt::TTopic> rightsNesting() {
    return {rightBinding(), kRUser, mqtt::kMaxTopicRights, "user"};
}

const RecordRows kUserRights = {
    [](const DocumentModel &model) {
        // Leaves room for the maximum number of rights of every user, the anonymous user included.
        int users = valueOf<mqtt::BrokerUsers>(model).count();
        return gridOf(rightCells(), users * mqtt::kMaxTopicRights,
                      [](grid::Grid &g, int r) { rightBinding().blankRow(g, r); });
    },
    [](const DocumentModel &model, grid::Grid &g) {
        const mqtt::BrokerUsers &users = valueOf<mqtt::BrokerUsers>(model);
        showNested<mqtt::TTopic>(
            rightsNesting(), g, users.count(), [&](int i) { return users.user(i).fUserName; },
            [&](int i) -> const std::vector<mqtt::TTopic> & { return users.user(i).TopicList; }, kRTopic);
    },
    [](const grid::Grid &g, DocumentModel &model) {
        mqtt::BrokerUsers &users = valueOf<mqtt::BrokerUsers>(model);
        return storeNested<mqtt::TTopic>(
            rightsNesting(), g, kRTopic, users.count(),
            [&](const std::string &name) {
                // A linear search in which the first user of the name wins; -1 makes storeNested
                // refuse the row.
                for (int i = 0; i < users.count(); ++i)
                    if (users.user(i).fUserName == name)
                        return i;
                return -1;
            },
            [&](int i) -> std::vector<mqtt::TTopic> & { return users.topicsOf(i); });
    },
    copyValue<mqtt::BrokerUsers>,
};

} // namespace

std::vector<ExchangeTable> recordTables() {
    std::vector<ExchangeTable> all = {
        {"mqtt-users", Document::MqttBroker, layoutOf(userCells(), kUName), nullptr, &kUsers, true},
        {"mqtt-user-rights", Document::MqttBroker, layoutOf(rightCells(), kRTopic), nullptr, &kUserRights},
    };
    // The link and field-bus tables follow the MQTT ones, in the order their functions return
    // them.
    for (auto *more : {linkTables, fieldTables})
        for (ExchangeTable &t : more())
            all.push_back(std::move(t));
    return all;
}

} // namespace velmoran::project
