/*
 * Keeps the broker's user list and its topic rights. Position 0 of m_users is the anonymous user
 * throughout, and the editor's add, modify and delete calls take grid rows, which are one higher
 * than list positions. Check_data walks the enabled users and their enabled rights and stops at
 * the first error. The file is read through pugixml by Reader and written as a hand-built stream
 * by toXml. Loading resets the list to the anonymous user before reading, so a read that throws
 * leaves that state behind.
 */
#include "core/mqtt/broker.hpp"

#include "core/common/field.hpp"

#include "core/mqtt/mqtt_xml.hpp"

#include <algorithm>

namespace velmoran::mqtt {

namespace fs = std::filesystem;

namespace {

// Element names the reader demands; toXml writes the same names as literals, except kUser, which
// it passes for each user's closing tag.
const char *kRoot = "MQTT_Users_Topics";
const char *kUsers = "MQTT_Users";
const char *kUser = "MQTT_User";

using detail::appendAttribute;
using detail::flag;

// Only the word TRUE, in any letter case, counts as set: "true" reads as true, while "1" or an
// empty value reads as false.
bool readFlag(std::string_view s) {
    return text::upper(s) == "TRUE";
}

// Writer's order of attributes; the reader insists on all of them, since a
// file without one was not written by this program.
constexpr const char *kUserAttributes[] = {"Enable", "UserName", "Password", "Mnemonic"};
constexpr const char *kTopicAttributes[] = {"Enable", "Topic", "AccessType", "Mnemonic"};

// Builds a whole user list from one file or throws files::FileError through fail, need and
// requireAttributes; it holds no state but the file's path.
class Reader : detail::FileReader {
public:
    using FileReader::FileReader;

    std::vector<TUser> read() {
        pugi::xml_document doc = xml::loadFile(file());
        pugi::xml_node users = need(need(doc, kRoot), kUsers);
        // Starts with one default entry so that the first element fills the anonymous user in
        // place; every later element is appended after it.
        std::vector<TUser> list(1);
        int position = 0;
        // Users are taken by position: the first child always stands for the
        // anonymous user, whatever its attributes say.
        for (pugi::xml_node u : users.children()) {
            if (u.type() != pugi::node_element)
                continue;
            ++position;
            std::string where = std::string(kUser) + " " + std::to_string(position);
            // Every user element, the first included, must carry all four attributes, even though
            // the first one's values are then ignored.
            requireAttributes(u, kUserAttributes, where);
            TUser *user = &list.front();
            if (position > 1) {
                user = &list.emplace_back();
                user->fEnable = readFlag(u.attribute("Enable").value());
                user->fUserName = u.attribute("UserName").value();
                user->fPassword = u.attribute("Password").value();
                user->fMnemonic = u.attribute("Mnemonic").value();
            }
            // For the anonymous user only the rights are read, so it keeps the TUser defaults:
            // enabled, no name, no password.
            readTopics(u, where, user->TopicList);
        }
        // A Users element without any element child would leave only the default entry, and is
        // refused instead.
        if (position == 0)
            fail(std::string("the element ") + kUsers + " holds no " + kUser);
        return list;
    }

private:
    void readTopics(pugi::xml_node user, const std::string &where, std::vector<TTopic> &out) const {
        // topicElements already fails past kMaxTopicRights (512), so no user is given more rights
        // than the rights table has rows.
        for (const auto &[t, name] : topicElements(user, where, kMaxTopicRights, "topic rights")) {
            requireAttributes(t, kTopicAttributes, name);
            TTopic &topic = out.emplace_back();
            topic.fEnable = readFlag(t.attribute("Enable").value());
            topic.fTopic = t.attribute("Topic").value();
            topic.fAccessType = t.attribute("AccessType").value();
            topic.fMnemonic = t.attribute("Mnemonic").value();
        }
    }
};

} // namespace

// "a/$USER$/b" has two dollars and passes; "a/$USER/b" has one and is refused.
bool Error_In_Topic_Template(std::string_view topic) {
    return std::count(topic.begin(), topic.end(), '$') % 2 != 0;
}

// assign drops every user with its rights and leaves one default TUser, which ShowUsersTable and
// toXml treat as anonymous by its position alone.
void BrokerUsers::Insert_AnonymousUser() {
    m_users.assign(1, TUser{});
}

void BrokerUsers::setEnable(int index, bool on) {
    // Index 0 is skipped so the anonymous user stays enabled; an out-of-range index is ignored
    // rather than thrown on.
    if (index >= 1 && index < count())
        m_users[std::size_t(index)].fEnable = on;
}

void BrokerUsers::setMnemonic(int index, std::string mnemonic) {
    if (index >= 1 && index < count())
        m_users[std::size_t(index)].fMnemonic = std::move(mnemonic);
}

// Only positions 1..count-1 are compared, so the anonymous user's empty name never counts as
// taken. index is a grid row, hence index - 1: ModifyUser on row 3 skips position 2, while
// AddUser's -1 skips position -2, which no user has.
bool BrokerUsers::CheckUserPass(const std::string &user, const std::string &, int index) const {
    for (int i = 1; i < count(); ++i)
        if (i != index - 1 && m_users[std::size_t(i)].fUserName == user)
            return false;
    return true;
}

CheckResult BrokerUsers::AddUser(std::string_view name, std::string_view password) {
    std::string n = text::trim(name), p = text::trim(password);
    if (n.empty() || p.empty())
        return Message::text(1443);
    if (!CheckUserPass(n, p, -1))
        return Message::text(1442);
    TUser &u = m_users.emplace_back();
    u.fUserName = std::move(n);
    u.fPassword = std::move(p);
    return std::nullopt;
}

CheckResult BrokerUsers::ModifyUser(int row, std::string_view name, std::string_view password) {
    // Row 1 is the anonymous user and row count() the last named user, so only rows 2..count() map
    // to a named user at position row - 1.
    if (row < 2 || row > count())
        return Message::text(1446);
    std::string n = text::trim(name), p = text::trim(password);
    if (n.empty() || p.empty())
        return Message::text(1445);
    if (!CheckUserPass(n, p, row))
        return Message::text(1444);
    TUser &u = m_users[std::size_t(row - 1)];
    u.fUserName = std::move(n);
    u.fPassword = std::move(p);
    return std::nullopt;
}

CheckResult BrokerUsers::DeleteUser(int row) {
    // Row 1 gets its own message before the range test, which would otherwise report it as no
    // selection.
    if (row == 1)
        return Message::text(1447);
    if (row < 2 || row > count())
        return Message::text(1448);
    // Erasing position row - 1 moves every later user up one place, so the users grid must be
    // shown again from this list.
    m_users.erase(m_users.begin() + (row - 1));
    return std::nullopt;
}

// Matches the cell against kAccessTypes ignoring case and returns the matched name lower-cased:
// "READWRITE" gives "readwrite", and text that matches none gives an empty string.
std::string accessTypeText(std::string_view cell) {
    static const std::vector<std::string_view> names(kAccessTypes.begin(), kAccessTypes.end());
    std::optional<std::size_t> i = field::matchChoice(names, cell, field::Match::IgnoreCase);
    return i ? text::lower(names[*i]) : std::string();
}

CheckResult BrokerUsers::Check_data() const {
    for (std::size_t i = 0; i < m_users.size(); ++i) {
        const TUser &u = m_users[i];
        // The anonymous user (first) has no Enable of its own: its rights always reach the device.
        if (i > 0 && !u.fEnable)
            continue;
        // p counts every right, disabled ones too, so the number reported is the right's row in
        // the rights table it was saved from.
        int p = 0;
        for (const TTopic &t : u.TopicList) {
            ++p;
            if (!t.fEnable)
                continue;
            if (Error_In_Topic_Template(t.fTopic))
                return Message::text(1449, {u.fUserName, std::to_string(p)});
            // Blank is tested first, so an empty cell gets message 1450 rather than the
            // unknown-type text below.
            if (text::trim(t.fAccessType).empty())
                return Message::text(1450, {u.fUserName, std::to_string(p)});
            if (accessTypeText(t.fAccessType).empty()) {
                // The offending text is built into the literal itself; the user's name and the
                // right's row fill its two %s places through args.
                Message m = Message::lit("User \"%s\", right %s: the access type \"" + t.fAccessType +
                                         "\" is not Read, Write, ReadWrite or Deny");
                m.args = {u.fUserName, std::to_string(p)};
                return m;
            }
        }
    }
    return std::nullopt;
}

void BrokerUsers::Load_Configuration(const fs::path &file) {
    // Reset comes first. A missing file stops here with the anonymous user alone, and a read that
    // throws leaves that same state, since m_users is assigned only on success.
    Insert_AnonymousUser();
    std::error_code ec;
    if (!fs::exists(file, ec))
        return;
    m_users = Reader(file).read();
}

std::string BrokerUsers::toXml(int productType) const {
    // Written as a stream rather than through a DOM: a full file (100 users
    // of 512 rights) is several megabytes and must save without a pause.
    std::string out;
    std::size_t rights = 0;
    for (const TUser &u : m_users)
        rights += u.TopicList.size();
    // A size estimate so the string grows once: for 100 users of 512 rights, 256 + 100*160 +
    // 51200*128 reserves 6,569,856 bytes.
    out.reserve(256 + m_users.size() * 160 + rights * 128);
    out += "<MQTT_Users_Topics>\n  <MQTT_Users>\n";
    for (std::size_t i = 0; i < m_users.size(); ++i) {
        const TUser &u = m_users[i];
        bool anonymous = i == 0;
        out += "    <MQTT_User";
        // The anonymous user is always written enabled, with empty name, password and mnemonic,
        // whatever its entry holds; only its rights come from the list.
        appendAttribute(out, "Enable", flag(anonymous || u.fEnable));
        appendAttribute(out, "UserName", anonymous ? "" : u.fUserName);
        appendAttribute(out, "Password", anonymous ? "" : u.fPassword);
        appendAttribute(out, "Mnemonic", anonymous ? "" : u.fMnemonic);
        detail::appendTopicsAndClose(out, kUser, u.TopicList, [](std::string &o, const TTopic &t) {
            appendAttribute(o, "Enable", flag(t.fEnable));
            appendAttribute(o, "Topic", t.fTopic);
            appendAttribute(o, "AccessType", t.fAccessType);
            appendAttribute(o, "Mnemonic", t.fMnemonic);
        });
    }
    out += "  </MQTT_Users>\n</MQTT_Users_Topics>\n";
    out += detail::swVersionComment(productType);
    return out;
}

void BrokerUsers::Save_Configuration(const fs::path &file, int productType) const {
    // User passwords are kept in clear for the device.
    files::writeFileAtomic(file, toXml(productType), files::Readers::OwnerOnly);
}

} // namespace velmoran::mqtt
