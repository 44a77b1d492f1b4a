#pragma once
// The device broker's users and their topic rights, kept in MQTTBroker.xml:
// the records, the user list with its anonymous first entry, the user
// operations of the editor, the check on OK, and the file's reader and writer.

#include "core/common/message.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::mqtt {

/// One topic right of a user.
struct TTopic {
    bool fEnable = true;
    std::string fTopic;               ///< topic or filter; "$" pairs mark template keywords
    std::string fAccessType = "Read"; ///< normally one of kAccessTypes; other values are kept
    std::string fMnemonic;
    bool operator==(const TTopic &) const = default;
};

/// One broker user; owns its rights.
struct TUser {
    bool fEnable = true;
    std::string fUserName; ///< stored trimmed
    std::string fPassword; ///< stored trimmed, in clear: the device needs it
    std::string fMnemonic;
    std::vector<TTopic> TopicList;
    bool operator==(const TUser &) const = default;
};

inline constexpr std::array<const char *, 4> kAccessTypes = {"Read", "Write", "ReadWrite", "Deny"};
/// The access type a right's cell names (trimmed, letter case ignored) as the
/// device takes it ("readwrite"); empty for any other text, which the check refuses.
std::string accessTypeText(std::string_view cell);
/// Rows of the rights table, so rights per user.
inline constexpr int kMaxTopicRights = 512;
inline constexpr const char *kBrokerFileName = "MQTTBroker.xml";

/// An odd number of "$" in a topic: a template keyword is left open.
bool Error_In_Topic_Template(std::string_view topic);

/// The broker users of one editing session. Entry 0 is always the anonymous
/// user (no name, no password, enabled, no mnemonic); only its rights change.
/// Owned by the editor (or a reader); not shared between threads.
class BrokerUsers {
public:
    BrokerUsers() { Insert_AnonymousUser(); }

    const std::vector<TUser> &UserList() const { return m_users; }
    int count() const { return int(m_users.size()); }
    const TUser &user(int index) const { return m_users.at(std::size_t(index)); }
    /// The rights of a user (the anonymous user's included).
    std::vector<TTopic> &topicsOf(int index) { return m_users.at(std::size_t(index)).TopicList; }
    /// Enable and mnemonic of a named user; ignored for the anonymous user.
    void setEnable(int index, bool on);
    void setMnemonic(int index, std::string mnemonic);

    /// Back to the anonymous user alone, without rights.
    void Insert_AnonymousUser();

    /// True unless a named user other than the one shown in grid row index
    /// (list position index - 1; -1 excludes nobody) has exactly this name.
    /// The password takes no part.
    bool CheckUserPass(const std::string &user, const std::string &password, int index) const;

    /// Appends an enabled user with the trimmed name and password. Errors: 1443
    /// (blank name or password), 1442 (name taken).
    CheckResult AddUser(std::string_view name, std::string_view password);
    /// Changes name and password of the user shown in grid row row (2 or
    /// more). Errors: 1446 (no named user selected), 1445 (blank), 1444 (taken).
    CheckResult ModifyUser(int row, std::string_view name, std::string_view password);
    /// Removes the user shown in grid row row with its rights. Errors: 1447
    /// (row 1, the anonymous user), 1448 (no user selected).
    CheckResult DeleteUser(int row);

    /// The check on OK: in every enabled user's enabled rights, an open
    /// template keyword (1449) or an empty access type (1450), with the user's
    /// name and the right's row. Only the first error is reported.
    CheckResult Check_data() const;

    /// Replaces the list with the file's users. A missing file leaves the
    /// anonymous user alone. Throws files::FileError (the list then holds the
    /// anonymous user alone) when the file cannot be read, is not well-formed,
    /// or lacks an element or attribute the writer always writes.
    void Load_Configuration(const std::filesystem::path &file);
    /// Writes the whole file anew, atomically. Throws files::FileError.
    void Save_Configuration(const std::filesystem::path &file, int productType) const;
    /// The file's text as Save_Configuration writes it.
    std::string toXml(int productType) const;

private:
    std::vector<TUser> m_users;
};

} // namespace velmoran::mqtt
