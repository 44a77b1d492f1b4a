/*
 * Tests the broker user list: adding, modifying and deleting users, the check of topic rights, the
 * XML file written and read back, and the copy to and from the editor grids. Every BrokerUsers
 * starts with the anonymous user at index 0, and Load_Configuration leaves only that user when the
 * file is missing or refused. Two numbering schemes meet here. setEnable, setMnemonic, topicsOf
 * and user() take list indices, where 0 is the anonymous user. ModifyUser, DeleteUser and
 * CheckUserPass take grid rows, where row 1 is the anonymous user and row N is list index N-1.
 * Check results are optional messages: empty means the data passed.
 */
#include "core/common/files.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/broker_tables.hpp"

#include "mqtt_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace velmoran;
using namespace velmoran::mqtt;
using namespace velmoran::mqtt::test;
namespace fs = std::filesystem;

namespace {

// Builds a right with the fields in the order enable, topic, access type, mnemonic; the mnemonic
// is left empty, and the defaults give an enabled Read right.
TTopic right(std::string topic, std::string access = "Read", bool enable = true) {
    return TTopic{enable, std::move(topic), std::move(access), ""};
}

} // namespace

// With no file yet, loading yields the anonymous user alone, and that data passes Check_data. The
// file saved for product type 23 shows the exact layout. The version comment at its end depends on
// the product type given to toXml: 4 and 7 give 1.001, while 9 and 23 give 1.000.
TEST(BrokerUsers, NewProjectWritesTheAnonymousUserAlone) {
    TempDir dir(kBrokerFileName);
    BrokerUsers users;
    // A missing file is not an error here: no exception is expected, only the reset to the
    // anonymous user.
    users.Load_Configuration(dir.file()); // no file yet
    ASSERT_EQ(users.count(), 1);
    EXPECT_EQ(users.user(0), TUser{});
    EXPECT_FALSE(users.Check_data());
    users.Save_Configuration(dir.file(), 23);
    EXPECT_EQ(files::readFile(dir.file()), "<MQTT_Users_Topics>\n"
                                           "  <MQTT_Users>\n"
                                           "    <MQTT_User Enable=\"TRUE\" UserName=\"\" Password=\"\" "
                                           "Mnemonic=\"\">\n"
                                           "      <MQTT_Topics />\n"
                                           "    </MQTT_User>\n"
                                           "  </MQTT_Users>\n"
                                           "</MQTT_Users_Topics>\n"
                                           "<!--SW_VERSION = 1.000-->\n");
    // Only the version comment is looked at for these product types; the rest of the text is
    // checked for 23 above.
    EXPECT_NE(users.toXml(4).find("SW_VERSION = 1.001"), std::string::npos);
    EXPECT_NE(users.toXml(7).find("SW_VERSION = 1.001"), std::string::npos);
    EXPECT_NE(users.toXml(9).find("SW_VERSION = 1.000"), std::string::npos);
}

// The steps run in order on one BrokerUsers, so each step sees what the earlier ones left behind.
TEST(BrokerUsers, AddModifyDelete) {
    BrokerUsers u;
    struct Step {
        const char *what;
        std::function<CheckResult(BrokerUsers &)> run;
        // nullopt means the step must succeed; otherwise it is the language-table index of the
        // expected error.
        std::optional<int> error;
    };
    // After the first four steps the grid rows are: 1 anonymous, 2 alice, 3 Alice, 4 bob. "  alice
    // " is stored trimmed, so a second "alice" clashes, while "Alice" does not because names are
    // compared with letter case. Names or passwords that are blank after trimming are refused.
    // Rows 0, 1 and 9 all give the same refusal for ModifyUser, because none of them is a named
    // user.
    const Step steps[] = {
        {"add", [](BrokerUsers &b) { return b.AddUser("  alice ", " pw1 "); }, std::nullopt},
        {"same name again", [](BrokerUsers &b) { return b.AddUser("alice", "other"); }, 1442},
        {"other letter case is another name", [](BrokerUsers &b) { return b.AddUser("Alice", "pw1"); },
         std::nullopt},
        {"password may repeat a name", [](BrokerUsers &b) { return b.AddUser("bob", "alice"); },
         std::nullopt},
        {"blank name", [](BrokerUsers &b) { return b.AddUser("   ", "pw"); }, 1443},
        {"blank password", [](BrokerUsers &b) { return b.AddUser("carol", " \t"); }, 1443},
        {"modify keeping its own name", [](BrokerUsers &b) { return b.ModifyUser(2, "alice", "new"); },
         std::nullopt},
        {"modify to a name in use", [](BrokerUsers &b) { return b.ModifyUser(2, "bob", "x"); }, 1444},
        {"modify with a blank password", [](BrokerUsers &b) { return b.ModifyUser(3, "Alice", " "); }, 1445},
        {"modify the anonymous user", [](BrokerUsers &b) { return b.ModifyUser(1, "anon", "x"); }, 1446},
        {"modify without a selection", [](BrokerUsers &b) { return b.ModifyUser(0, "anon", "x"); }, 1446},
        {"modify beyond the list", [](BrokerUsers &b) { return b.ModifyUser(9, "anon", "x"); }, 1446},
        {"delete the anonymous user", [](BrokerUsers &b) { return b.DeleteUser(1); }, 1447},
        {"delete without a selection", [](BrokerUsers &b) { return b.DeleteUser(0); }, 1448},
        {"delete Alice (row 3)", [](BrokerUsers &b) { return b.DeleteUser(3); }, std::nullopt},
    };
    // The step's description is added to a failing expectation, so the failing step can be told
    // apart from the others.
    for (const auto &s : steps)
        EXPECT_EQ(errorIndex(s.run(u)), s.error) << s.what;
    // alice was renamed to itself with password "new", and Alice (row 3) was deleted. That leaves
    // the anonymous user, alice and bob at list indices 0 to 2.
    ASSERT_EQ(u.count(), 3);
    EXPECT_EQ(u.user(0), TUser{});
    EXPECT_EQ(u.user(1).fUserName, "alice");
    EXPECT_EQ(u.user(1).fPassword, "new");
    EXPECT_EQ(u.user(2).fUserName, "bob");
    EXPECT_TRUE(u.user(2).fEnable);
}

// CheckUserPass returns true when the name is free. Its third argument is the grid row to skip:
// row 2 is alice's own row, so renaming alice to alice is allowed, and -1 skips no row. The
// password plays no part, since "zzz" matches neither stored password.
TEST(BrokerUsers, CheckUserPassExcludesTheGivenRowOnly) {
    BrokerUsers u;
    ASSERT_FALSE(u.AddUser("alice", "a"));
    ASSERT_FALSE(u.AddUser("bob", "b"));
    EXPECT_FALSE(u.CheckUserPass("alice", "zzz", -1));
    EXPECT_TRUE(u.CheckUserPass("alice", "zzz", 2));  // alice's own row
    EXPECT_FALSE(u.CheckUserPass("alice", "zzz", 3)); // bob's row
    // An empty name is reported free, because the anonymous row is left out of the comparison.
    EXPECT_TRUE(u.CheckUserPass("", "", -1)) << "the anonymous user is never compared";
}

// Error_In_Topic_Template reports a $ that has no partner. "$X$" is a closed pair, "a/$X/b" has a
// single $, and "$a$b$" has three, which leaves one unpaired.
TEST(BrokerUsers, TopicTemplate) {
    EXPECT_FALSE(Error_In_Topic_Template("a/b/#"));
    EXPECT_TRUE(Error_In_Topic_Template("a/$X/b"));
    EXPECT_FALSE(Error_In_Topic_Template("a/$X$/b"));
    EXPECT_TRUE(Error_In_Topic_Template("$a$b$"));
}

// Each case adds dave as list index 1 and then replaces the rights of both users. An expected
// message carries the user name and the 1-based number of the right. The anonymous user is checked
// first, so its empty-named error wins over dave's bad template in the fifth case. A disabled
// right, or any right of a disabled user, is not checked.
TEST(BrokerUsers, CheckDataReportsTheFirstErrorOfEnabledRights) {
    struct Case {
        const char *name;
        std::vector<TTopic> anonymous;
        bool userEnabled;
        std::vector<TTopic> named;
        std::optional<Message> expected;
    };
    // A literal message keeps printf-style placeholders that are filled from args, so both the
    // pattern and the args must match. The access type is compared after trimming and without
    // regard to letter case: " readwrite " passes, and " " counts as empty.
    Message unknownAccess = Message::lit(
        "User \"%s\", right %s: the access type \"Publish\" is not Read, Write, ReadWrite or Deny");
    unknownAccess.args = {"dave", "1"};
    const Case cases[] = {
        {"all fine", {right("a/$X$/b")}, true, {right("c", "Deny")}, std::nullopt},
        {"odd $ in an enabled right",
         {},
         true,
         {right("ok"), right("a/$X/b")},
         Message::text(1449, {"dave", "2"})},
        {"odd $ in a disabled right", {}, true, {right("a/$X/b", "Read", false)}, std::nullopt},
        {"odd $ under a disabled user", {}, false, {right("a/$X/b")}, std::nullopt},
        {"anonymous user first, with an empty name",
         {right("x", " ")},
         true,
         {right("a/$X/b")},
         Message::text(1450, {"", "1"})},
        {"empty access type", {}, true, {right("t", "")}, Message::text(1450, {"dave", "1"})},
        // The device would be sent "publish": refused, as the image reads only the four entries.
        {"unknown access type", {}, true, {right("t", "Publish")}, unknownAccess},
        {"access type in other letter case", {}, true, {right("t", " readwrite ")}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BrokerUsers u;
        ASSERT_FALSE(u.AddUser("dave", "pw"));
        // List index 1 is dave; the anonymous user at index 0 stays enabled.
        u.setEnable(1, c.userEnabled);
        u.topicsOf(0) = c.anonymous;
        u.topicsOf(1) = c.named;
        EXPECT_EQ(u.Check_data(), c.expected);
    }
}

// Saving and reloading must give back the same users. The test covers XML-escaped characters in a
// password, a non-ASCII mnemonic, a tab and line breaks in topic and mnemonic, an access type the
// check would refuse, and a disabled user.
TEST(BrokerFile, WriteThenReadGivesTheSameUsers) {
    TempDir dir(kBrokerFileName);
    BrokerUsers u;
    // The anonymous user's rights include a disabled right, and it too must come back unchanged.
    u.topicsOf(0) = {right("public/#"), right("$SYS/#", "Deny", false)};
    ASSERT_FALSE(u.AddUser("alice", "p<&\">'"));
    ASSERT_FALSE(u.AddUser("bob", "pw"));
    // List index 2 is bob, the second named user.
    u.setEnable(2, false);
    u.setMnemonic(1, "Ålesund office");
    u.topicsOf(1) = {right("a/$ID$/x", "ReadWrite"), TTopic{false, "b", "Odd", "note"},
                     TTopic{true, "tab\there", "Read", "two\nlines\r\n"}};
    u.Save_Configuration(dir.file(), 23);
    BrokerUsers back;
    back.Load_Configuration(dir.file());
    EXPECT_EQ(back.UserList(), u.UserList());
    // Attribute order as the device expects it.
    std::string xml = files::readFile(dir.file());
    // In the expected text <, &, " and > appear as entities, while the apostrophe is left as it
    // is.
    EXPECT_NE(xml.find("<MQTT_User Enable=\"TRUE\" UserName=\"alice\" Password=\"p&lt;&amp;&quot;&gt;'\" "
                       "Mnemonic=\"Ålesund office\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<MQTT_Topic Enable=\"FALSE\" Topic=\"b\" AccessType=\"Odd\" Mnemonic=\"note\" />"),
              std::string::npos);
}

// The reader goes by position, not by tag name or by what the first entry claims to be. Enable is
// true only for TRUE in any letter case, so "yes" and "1" read as false. Names and passwords are
// kept untrimmed.
TEST(BrokerFile, ReadingQuirks) {
    TempDir dir(kBrokerFileName);
    auto file = dir.write(R"(<?xml version="1.0"?>
<MQTT_Users_Topics>
  <MQTT_Users>
    <MQTT_User Enable="false" UserName="root" Password="x" Mnemonic="ignored">
      <MQTT_Topics><MQTT_Topic Enable="true" Topic="anon/t" AccessType="Write" Mnemonic=""/></MQTT_Topics>
    </MQTT_User>
    <Someone Enable="True" UserName=" spaced " Password=" pw " Mnemonic="m">
      <MQTT_Topics>
        <MQTT_Topic Enable="yes" Topic="a" AccessType="" Mnemonic=""/>
        <MQTT_Topic Enable="TrUe" Topic="b" AccessType="Read" Mnemonic=""/>
      </MQTT_Topics>
    </Someone>
    <MQTT_User Enable="1" UserName="eve" Password="e" Mnemonic=""><MQTT_Topics/></MQTT_User>
  </MQTT_Users>
</MQTT_Users_Topics>
)");
    BrokerUsers u;
    u.Load_Configuration(file);
    ASSERT_EQ(u.count(), 3);
    // The first entry is the anonymous user whatever its attributes say; the
    // rights under it are its own.
    EXPECT_EQ(u.user(0).fUserName, "");
    EXPECT_TRUE(u.user(0).fEnable);
    ASSERT_EQ(u.user(0).TopicList.size(), 1u);
    EXPECT_EQ(u.user(0).TopicList[0], (TTopic{true, "anon/t", "Write", ""}));
    // Later users by position, names untrimmed, TRUE in any letter case.
    EXPECT_TRUE(u.user(1).fEnable);
    EXPECT_EQ(u.user(1).fUserName, " spaced ");
    EXPECT_EQ(u.user(1).fPassword, " pw ");
    ASSERT_EQ(u.user(1).TopicList.size(), 2u);
    EXPECT_FALSE(u.user(1).TopicList[0].fEnable);
    EXPECT_TRUE(u.user(1).TopicList[1].fEnable);
    // "1" is the only numeric Enable value tried; it reads as false like "yes" above.
    EXPECT_FALSE(u.user(2).fEnable) << "\"1\" is not TRUE";
}

// Each case is a file the writer could not produce. Load_Configuration must throw files::FileError
// naming the file, with a reason that contains the given text. User and right numbers in the
// reasons are 1-based positions within the file.
TEST(BrokerFile, FilesThisProgramCannotHaveWrittenAreRefusedByName) {
    const std::string user = R"(<MQTT_User Enable="TRUE" UserName="" Password="" Mnemonic="">)";
    struct Case {
        const char *name;
        std::string xml;
        std::string reason; // part of the error
    };
    // 513 rights under the anonymous user, a count the load refuses and reports in its reason.
    std::string manyRights;
    for (int i = 0; i < 513; ++i)
        manyRights += R"(<MQTT_Topic Enable="TRUE" Topic="t" AccessType="Read" Mnemonic=""/>)";
    const Case cases[] = {
        {"not XML", "<MQTT_Users_Topics><MQTT_Users>", "line"},
        {"other root", "<Other/>", "MQTT_Users_Topics is missing"},
        {"no users element", "<MQTT_Users_Topics/>", "MQTT_Users is missing"},
        {"no user at all", "<MQTT_Users_Topics><MQTT_Users/></MQTT_Users_Topics>", "holds no MQTT_User"},
        {"user without topics",
         "<MQTT_Users_Topics><MQTT_Users>" + user + "</MQTT_User></MQTT_Users></MQTT_Users_Topics>",
         "MQTT_User 1 has no element MQTT_Topics"},
        {"user without password",
         "<MQTT_Users_Topics><MQTT_Users>" + user +
             R"(<MQTT_Topics/></MQTT_User><MQTT_User Enable="TRUE" UserName="a" Mnemonic=""><MQTT_Topics/>)"
             "</MQTT_User></MQTT_Users></MQTT_Users_Topics>",
         "MQTT_User 2 has no attribute Password"},
        {"right without access type",
         "<MQTT_Users_Topics><MQTT_Users>" + user +
             R"(<MQTT_Topics><MQTT_Topic Enable="TRUE" Topic="t" Mnemonic=""/></MQTT_Topics>)"
             "</MQTT_User></MQTT_Users></MQTT_Users_Topics>",
         "MQTT_Topic 1 of MQTT_User 1 has no attribute AccessType"},
        {"more rights than the table holds",
         "<MQTT_Users_Topics><MQTT_Users>" + user + "<MQTT_Topics>" + manyRights +
             "</MQTT_Topics></MQTT_User></MQTT_Users></MQTT_Users_Topics>",
         "513 topic rights"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir(kBrokerFileName);
        auto file = dir.write(c.xml);
        BrokerUsers u;
        // Adding "kept" first shows that a refused load still resets the list, since only the
        // anonymous user may remain.
        ASSERT_FALSE(u.AddUser("kept", "no"));
        try {
            u.Load_Configuration(file);
            // This is reached only when Load_Configuration returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const files::FileError &e) {
            EXPECT_EQ(e.file(), file);
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        }
        EXPECT_EQ(u.count(), 1) << "the anonymous user alone after a refused file";
    }
}

// ShowUsersTable writes one grid row per user, with the anonymous user in row 1 labelled
// "Anonymous Access". Its Enable cell cannot be edited, no name cell can be edited, and the
// password column is masked. SaveUsers copies back only Enable and Mnemonic, and only for named
// users, so the edited name cell is ignored and the anonymous user stays as it was.
TEST(BrokerTables, UsersTable) {
    BrokerUsers u;
    ASSERT_FALSE(u.AddUser("alice", "secret"));
    u.setMnemonic(1, "m");
    grid::Grid g = usersGrid();
    ShowUsersTable(u, g);
    // Two rows: the anonymous user and alice.
    ASSERT_EQ(g.rows(), 2);
    EXPECT_EQ(g.rowData(1), (std::vector<std::string>{"Y", "", "", "Anonymous Access"}));
    EXPECT_EQ(g.rowData(2), (std::vector<std::string>{"Y", "alice", "secret", "m"}));
    EXPECT_FALSE(g.editable(1, kUserEnable));
    EXPECT_FALSE(g.editable(2, kUserName));
    EXPECT_TRUE(g.editable(2, kUserEnable));
    EXPECT_TRUE(g.column(kUserPassword).masked);
    // Back: Enable and Mnemonic of named users only.
    g.setChecked(2, kUserEnable, false);
    g.setCell(2, kUserMnemonic, "new");
    g.setCell(2, kUserName, "ignored");
    SaveUsers(g, u);
    EXPECT_FALSE(u.user(1).fEnable);
    EXPECT_EQ(u.user(1).fMnemonic, "new");
    EXPECT_EQ(u.user(1).fUserName, "alice");
    EXPECT_EQ(u.user(0), TUser{});
}

// ShowUserTopicsTable fills the grid with the user's rights and pads it with enabled blank rows up
// to kMaxTopicRights. SaveTopicsforUser keeps only rows whose topic is not empty, in grid order.
// So clearing row 2 and typing into row 5 leaves "a" then "typed". The typed row takes "Y" and the
// empty access type from its blank row. A null user clears every cell but keeps kMaxTopicRights
// rows.
TEST(BrokerTables, EmptyTopicRowsCloseUp) {
    TUser user;
    user.TopicList = {right("a"), right("b", "Write", false)};
    grid::Grid g = topicsGrid();
    ShowUserTopicsTable(&user, g);
    EXPECT_EQ(g.rowData(2), (std::vector<std::string>{"N", "b", "Write", ""}));
    EXPECT_EQ(g.rowData(3), (std::vector<std::string>{"Y", "", "", ""})) << "blank rows are enabled";
    // Typed into row 5, row 2's topic cleared: rows 1 and 5 remain, in order.
    g.setCell(5, kTopicTopic, "typed");
    g.setCell(2, kTopicTopic, "");
    SaveTopicsforUser(g, user.TopicList);
    ASSERT_EQ(user.TopicList.size(), 2u);
    EXPECT_EQ(user.TopicList[0], right("a"));
    EXPECT_EQ(user.TopicList[1], (TTopic{true, "typed", "", ""}));
    ShowUserTopicsTable(&user, g);
    EXPECT_EQ(g.cell(2, kTopicTopic), "typed");
    EXPECT_EQ(g.cell(5, kTopicTopic), "");
    ShowUserTopicsTable(nullptr, g);
    EXPECT_EQ(g.cell(1, kTopicTopic), "");
    EXPECT_EQ(g.rows(), kMaxTopicRights);
}
