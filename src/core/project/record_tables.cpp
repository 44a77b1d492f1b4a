#include "core/project/record_tables.hpp"

#include "core/common/grid_binding.hpp"
#include "core/common/text.hpp"
#include "core/mqtt/broker.hpp"

#include <algorithm>
#include <functional>

namespace velmoran::project {

namespace {

using exchange::Column;
using exchange::Layout;
using grid::Kind;
using shell::Document;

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

Layout layoutOf(const std::vector<Cell> &cells, int key) {
    Layout l;
    l.key = key;
    for (std::size_t i = 0; i < cells.size(); ++i)
        l.columns.push_back(Column{int(i) + 1, cells[i].caption, cells[i].attribute});
    return l;
}

/// The table's grid: the row number, then the cells' columns; rows blank by blankRow.
grid::Grid gridOf(const std::vector<Cell> &cells, int rows,
                  const std::function<void(grid::Grid &, int)> &blankRow) {
    std::vector<grid::Column> columns = {grid::Column(Kind::ReadOnly)};
    for (const Cell &c : cells)
        columns.push_back(c.kind);
    grid::Grid g(std::move(columns), rows);
    for (int r = 1; r <= rows; ++r)
        blankRow(g, r);
    return g;
}

RowFault fault(int row, int column, Message m) {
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

// MQTT broker users and their topic rights --------------------------------

/// Users an import can hold; the editor sets none, so this only bounds a file.
constexpr int kUsersRows = 4096;

enum UserCell { kUEnable = 1, kUName, kUPassword, kUMnemonic };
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
        mqtt::BrokerUsers &users = valueOf<mqtt::BrokerUsers>(model);
        users.Insert_AnonymousUser();
        users.topicsOf(0) = before.user(0).TopicList;
        int rows = grid::rowsBeforeBlank(g, kUName);
        for (int row = 1; row <= rows; ++row) {
            if (CheckResult e = users.AddUser(g.cell(row, kUName), g.cell(row, kUPassword)))
                return fault(
                    row, text::trim(g.cell(row, kUName)).empty() || e->index == 1442 ? kUName : kUPassword,
                    *e);
            int i = users.count() - 1;
            users.setEnable(i, g.checked(row, kUEnable));
            users.setMnemonic(i, g.cell(row, kUMnemonic));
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
    return {
        {"mqtt-users", Document::MqttBroker, layoutOf(userCells(), kUName), nullptr, &kUsers, true},
        {"mqtt-user-rights", Document::MqttBroker, layoutOf(rightCells(), kRTopic), nullptr, &kUserRights},
    };
}

} // namespace velmoran::project
