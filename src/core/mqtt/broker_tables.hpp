#pragma once
// How the broker editor shows its records: the users table and the topic
// rights table (layouts, colours, widths), and the conversions between the
// user list and those grids.

#include "core/common/grid.hpp"
#include "core/mqtt/broker.hpp"

namespace velmoran::mqtt {

/// Columns of the users table.
enum UsersColumn { kUserN = 0, kUserEnable, kUserName, kUserPassword, kUserMnemonic };
/// Columns of the topic rights table.
enum TopicsColumn { kTopicN = 0, kTopicEnable, kTopicTopic, kTopicAccess, kTopicMnemonic };

/// Shown in the anonymous user's Mnemonic cell; never stored.
inline constexpr const char *kAnonymousMnemonic = "Anonymous Access";
/// Shown after the "User Name : " label for the anonymous user.
inline constexpr const char *kAnonymousLabel = "Anonymous";

/// The empty users table: N, Enable, User, Password (a secret), Mnemonic.
grid::Grid usersGrid();
/// The topic rights table with its 512 blank rows.
grid::Grid topicsGrid();

/// One row per user; row 1, the anonymous user, is read-only.
void ShowUsersTable(const BrokerUsers &users, grid::Grid &table);
/// Enable and Mnemonic of rows 2 and later back into the named users.
void SaveUsers(const grid::Grid &table, BrokerUsers &users);

/// Rows 1..n show the rights of user (nullptr: none), the others are blank.
void ShowUserTopicsTable(const TUser *user, grid::Grid &table);
/// Blank rights row: its number, Enable set, nothing else, so a topic typed
/// into it is enabled.
void blankTopicRow(grid::Grid &table, int row);
/// A user's rights (TopicList) rebuilt from the rows whose Topic cell is not
/// empty, in row order: empty rows vanish and gaps close.
void SaveTopicsforUser(const grid::Grid &table, std::vector<TTopic> &topics);

/// Where a refusal of BrokerUsers::Check_data points: the user's row of the
/// users table, the right's row of the topics table and its column (user 0:
/// the refusal names no right).
struct BrokerFault {
    int user = 0;
    int topic = 0;
    int column = -1;
};
BrokerFault brokerFault(const Message &refusal, const BrokerUsers &users);

} // namespace velmoran::mqtt
