// The FTP client file, its checks and its tables.

#include "core/common/files.hpp"
#include "core/ftp/ftp_client.hpp"
#include "core/ftp/ftp_tables.hpp"
#include "core/http/http_test_support.hpp"
#include "core/mqtt/mqtt_test_support.hpp"

#include <gtest/gtest.h>

namespace velmoran::ftp {
namespace {

using mqtt::test::errorIndex;
using mqtt::test::render;
using mqtt::test::TempDir;

// The exact line the writer emits for an untouched rule at this indent; the golden fixture leaves
// these lines out, so the test strips and counts them.
const std::string kBlankRule =
    "        <Rule Enable=\"Y\" ReadOpt=\"N\" Path=\"\" Filename=\"\" OnChange=\"N\" "
    "OnCommand=\"N\" OnTimer=\"N\" Time=\"\" TemplateType=\"raw\" Template=\"\" "
    "Mnemonic=\"\" />\n";

// Filled so the rule checks pass: path, file name, a template type from the list and a template;
// the comma operator only chains the assignments.
TRule goodRule() {
    TRule r;
    r.FPath = "/upload", r.FFilename = "values.json", r.FTemplateType = "json",
    r.FTemplate = "{\"v\":$VALUE$}";
    return r;
}

// An enabled server of the default type, which the table test shows as SFTP on port 22; the quote
// and ampersand in the password make the writer escape it.
TServer sftpServer() {
    TServer s;
    s.FEnable = true, s.FHostmane = "files.example.com", s.FUsername = "gateway", s.FPassword = "s3cr\"t&";
    return s;
}

TEST(FtpClientFile, WritesTheGoldenFileAndReadsItBack) {
    FtpClient doc;
    TServer &s = doc.Servers_List.emplace_back(sftpServer());
    s.FMnemonic = "backup";
    s.Rules_List[0] = goodRule();
    s.Rules_List[0].FOnTimer = true;
    s.Rules_List[0].FTime = "1000";
    s.Rules_List[1] = goodRule();
    s.Rules_List[1].FEnable = false;
    s.Rules_List[1].FReadOpt = true;
    s.Rules_List[1].FOnCommand = true;
    // The second server switches to FTPS and fills every TLS field.
    TServer &t = doc.Servers_List.emplace_back();
    t.FFTPType = kFtpFtps;
    t.FPort = "21";
    t.FHostmane = "10.0.0.9";
    t.FEnableTLS = true;
    t.FServerCert = "ca.pem";
    t.FClientCert = "c.pem";
    t.FClientKey = "c.key";
    t.FClientKeyPass = "kp";

    std::string xml = doc.toXml(400);
    auto [shown, blanks] = http::test::without(xml, kBlankRule);
    // Server 1 has two filled rules and server 2 none, so 2 * kRulesPerServer - 2 fresh rule lines
    // are removed before comparing.
    EXPECT_EQ(blanks, 2 * kRulesPerServer - 2);
    EXPECT_EQ(shown, files::readFile(std::string(VELMORAN_FIXTURES) + "/ftp/ftp_golden.xml"));

    TempDir dir("FTP_Client.xml");
    // Loading the written file must give equal server lists and write the same text again, so
    // reader and writer agree on every field.
    files::writeFileAtomic(dir.file(), xml);
    FtpClient back;
    back.Load_Configuration(dir.file());
    EXPECT_EQ(back.Servers_List, doc.Servers_List);
    EXPECT_EQ(back.toXml(400), xml);
}

TEST(FtpClientFile, ReaderDefaultsAndDamagedFiles) {
    TempDir dir("FTP_Client.xml");
    FtpClient doc;
    doc.Servers_List.resize(1);
    // The temp file was never written, so loading it empties the list that held one server.
    doc.Load_Configuration(dir.file());
    EXPECT_TRUE(doc.Servers_List.empty());

    // Surplus rules are kept; a short list is filled with fresh rules.
    std::string xml =
        "<FTP_Client><Servers_List><Server Enable=\"Y\" FTPType=\"SFTP\" Hostname=\"h.example.com\" "
        "Port=\"22\" Username=\"u\" Password=\"p\" EnableTLS=\"N\" ServerCert=\"\" ClientCert=\"\" "
        "ClientKey=\"\" ClientKeyPass=\"\" Mnemonic=\"\"><Rules_List>";
    // Three rules more than kRulesPerServer; the reader keeps each of them instead of cutting to
    // the table size.
    for (int i = 0; i < kRulesPerServer + 3; ++i)
        xml +=
            "<Rule Enable=\"Y\" ReadOpt=\"Y\" Path=\"/p\" Filename=\"f" + std::to_string(i) +
            "\" OnChange=\"N\" OnCommand=\"N\" OnTimer=\"N\" Time=\"\" TemplateType=\"raw\" Template=\"x\" "
            "Mnemonic=\"\"/>";
    xml += "</Rules_List></Server></Servers_List></FTP_Client>";
    dir.write(xml);
    doc.Load_Configuration(dir.file());
    ASSERT_EQ(doc.Servers_List.size(), 1u);
    ASSERT_EQ(doc.Servers_List[0].Rules_List.size(), std::size_t(kRulesPerServer + 3));
    // The last file name is "f" followed by kRulesPerServer + 2; "f514" means kRulesPerServer is
    // 512.
    EXPECT_EQ(doc.Servers_List[0].Rules_List.back().FFilename, "f514");
    EXPECT_TRUE(doc.Servers_List[0].Rules_List[0].FReadOpt);

    // Each pair is a file text and the reason the loader must report when it refuses that file.
    const std::pair<const char *, const char *> damaged[] = {
        {"<Servers_List/>", "FTP_Client is missing"},
        {"<FTP_Client/>", "Servers_List is missing"},
        {"<FTP_Client><Servers_List><Server Enable=\"Y\"/></Servers_List></FTP_Client>",
         "server 1 has no attribute FTPType"},
    };
    for (const auto &[text, reason] : damaged) {
        dir.write(text);
        http::test::expectDamaged([&] { doc.Load_Configuration(dir.file()); }, reason, text);
    }
}

TEST(FtpClientCheck, Rules) {
    struct Case {
        const char *name;
        void (*edit)(TRule &);
        std::optional<int> error;
    };
    // Cases edit rule 3 of server 2. The time is checked only with OnTimer set and must lie in
    // 1..10000000. The template type must be a list choice, but its case is ignored. A rule with a
    // blank path is skipped even without a file name, and so is a disabled rule.
    const Case cases[] = {
        {"good", [](TRule &) {}, std::nullopt},
        {"no file name", [](TRule &r) { r.FFilename = " "; }, 4173},
        {"timer 0", [](TRule &r) { r.FOnTimer = true, r.FTime = "0"; }, 4174},
        {"timer 1", [](TRule &r) { r.FOnTimer = true, r.FTime = "1"; }, std::nullopt},
        {"timer max", [](TRule &r) { r.FOnTimer = true, r.FTime = "10000000"; }, std::nullopt},
        {"timer max+1", [](TRule &r) { r.FOnTimer = true, r.FTime = "10000001"; }, 4174},
        {"timer text", [](TRule &r) { r.FOnTimer = true, r.FTime = "1s"; }, 4174},
        {"no timer, bad time", [](TRule &r) { r.FTime = "x"; }, std::nullopt},
        {"no template type", [](TRule &r) { r.FTemplateType = ""; }, 4175},
        {"template type not a choice", [](TRule &r) { r.FTemplateType = "xml"; }, 4178},
        {"template type in upper case", [](TRule &r) { r.FTemplateType = "JSON"; }, std::nullopt},
        {"no template", [](TRule &r) { r.FTemplate = ""; }, 4176},
        {"no path", [](TRule &r) { r.FPath = " ", r.FFilename = ""; }, std::nullopt},
        {"disabled", [](TRule &r) { r.FEnable = false, r.FFilename = ""; }, std::nullopt},
    };
    for (const Case &c : cases) {
        FtpClient doc;
        // Two enabled servers; rules 1 and 2 of server 2 keep their fresh, empty paths.
        doc.Servers_List = {sftpServer(), sftpServer()};
        // A rule without a path is skipped, not the end of the walk.
        doc.Servers_List[1].Rules_List[2] = goodRule();
        c.edit(doc.Servers_List[1].Rules_List[2]);
        EXPECT_EQ(errorIndex(doc.Check_Data()), c.error) << c.name;
        // Disabling the server hides each of the rule errors above.
        doc.Servers_List[1].FEnable = false;
        EXPECT_EQ(doc.Check_Data(), std::nullopt) << c.name;
    }
    FtpClient doc;
    doc.Servers_List = {sftpServer(), sftpServer()};
    // Only the path is set, so rule 4 of server 2 fails on its empty file name; the message counts
    // rows from 1.
    doc.Servers_List[1].Rules_List[3].FPath = "/p";
    EXPECT_EQ(render(*doc.Check_Data()), "Error in Server Row 2 and in Rule Row 4! Filename cannot be empty");
}

TEST(FtpClientCheck, ServerDialog) {
    struct Case {
        const char *name;
        void (*edit)(TServer &);
        std::optional<int> error;
    };
    // Cases show the ranges and the order of the checks. Ports run 0 to 65535 inclusive, and empty
    // or negative ports are refused. A user name is needed only for SFTP, with the type matched
    // ignoring blanks and case. With TLS, a server certificate comes first, then a client
    // certificate and key as a pair, and a key password only with a key. The path case expects -1
    // from errorIndex rather than a message number.
    const Case cases[] = {
        {"good", [](TServer &) {}, std::nullopt},
        {"address", [](TServer &s) { s.FHostmane = "127.0.0.1"; }, std::nullopt},
        {"bad host", [](TServer &s) { s.FHostmane = "no host"; }, 4035},
        {"disabled, bad host", [](TServer &s) { s.FEnable = false, s.FHostmane = "no host"; }, std::nullopt},
        {"port 0", [](TServer &s) { s.FPort = "0"; }, std::nullopt},
        {"port 65535", [](TServer &s) { s.FPort = "65535"; }, std::nullopt},
        {"port 65536", [](TServer &s) { s.FPort = "65536"; }, 4036},
        {"port empty", [](TServer &s) { s.FPort = ""; }, 4036},
        {"port -1", [](TServer &s) { s.FPort = "-1"; }, 4036},
        {"sftp, no user", [](TServer &s) { s.FUsername = " "; }, 4037},
        {"ftp, no user", [](TServer &s) { s.FFTPType = kFtpFtps, s.FUsername = ""; }, std::nullopt},
        {"sftp in lower case, no user", [](TServer &s) { s.FFTPType = " sftp ", s.FUsername = ""; }, 4037},
        {"type not a choice", [](TServer &s) { s.FFTPType = "TFTP"; }, 4044},
        {"no type", [](TServer &s) { s.FFTPType = " "; }, 4044},
        {"tls, nothing", [](TServer &s) { s.FEnableTLS = true; }, 4038},
        {"tls, key only", [](TServer &s) { s.FEnableTLS = true, s.FServerCert = "a", s.FClientKey = "k"; },
         4039},
        {"tls, cert only", [](TServer &s) { s.FEnableTLS = true, s.FServerCert = "a", s.FClientCert = "c"; },
         4040},
        {"tls, password",
         [](TServer &s) { s.FEnableTLS = true, s.FServerCert = "a", s.FClientKeyPass = "p"; }, 4041},
        // The rules this dialog shares with the HTTP/REST client's: a blank
        // host, the order host - own fields - TLS, and names that are paths.
        {"blank host", [](TServer &s) { s.FHostmane = " "; }, 4035},
        {"bad port before tls", [](TServer &s) { s.FPort = "65536", s.FEnableTLS = true; }, 4036},
        {"tls, a path", [](TServer &s) { s.FEnableTLS = true, s.FServerCert = "../ca.pem"; }, -1},
    };
    for (const Case &c : cases) {
        TServer s = sftpServer();
        c.edit(s);
        EXPECT_EQ(errorIndex(checkServer(s)), c.error) << c.name;
    }
    // Default port per connection type.
    EXPECT_EQ(defaultPort(kSftp), "22");
    EXPECT_EQ(defaultPort(kFtpFtps), "21");

    // Enabled in the table without its dialog: the editor's check still finds it.
    FtpClient doc;
    doc.Servers_List = {sftpServer(), sftpServer()};
    doc.Servers_List[1].FHostmane = "no host";
    // The message puts the 1-based server row before the dialog's text.
    EXPECT_EQ(render(*doc.validate()), "Server row 2: Error! Hostname is not correct");
}

TEST(FtpClientTables, ShowAndSave) {
    grid::Grid servers = serversGrid();
    // Each server becomes one row in column order; flags show as Y or N and the row's TLS cell is
    // not editable.
    ShowServersTable({sftpServer()}, servers);
    EXPECT_EQ(servers.rowData(1), (std::vector<std::string>{"Y", "SFTP", "files.example.com", "22", "gateway",
                                                            "s3cr\"t&", "N", "", "", "", "", ""}));
    EXPECT_TRUE(servers.column(kSrvPassword).masked);
    EXPECT_TRUE(servers.column(kSrvClientKeyPass).masked);
    EXPECT_FALSE(servers.editable(1, kSrvTLS));

    TServer s;
    grid::Grid rules = rulesGrid();
    // With a fresh server, the rows show the fresh rule's defaults, template type "raw" among
    // them.
    ShowRulesTable(&s, rules);
    EXPECT_EQ(rules.cell(1, kRuleTemplateType), "raw");
    EXPECT_EQ(rules.cell(1, kRuleRead), "N");
    // Without a server, each row gets the blank-row look, with the template type empty.
    ShowRulesTable(nullptr, rules);
    EXPECT_EQ(rules.rowData(1), (std::vector<std::string>{"Y", "", "", "", "N", "N", "N", "", "", "", ""}));
    rules.setCell(2, kRulePath, "/p");
    rules.setChecked(2, kRuleRead, true);
    // Save_Rules reads each row back as it stands, so row 1's empty template type replaces "raw".
    Save_Rules(rules, s);
    EXPECT_EQ(s.Rules_List[1].FPath, "/p");
    EXPECT_TRUE(s.Rules_List[1].FReadOpt);
    EXPECT_EQ(s.Rules_List[0].FTemplateType, "") << "the blank row was read back as it stood";
}

} // namespace
} // namespace velmoran::ftp
