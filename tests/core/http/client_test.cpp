// The HTTP/REST client file, its checks and the rule-list operations.

#include "core/common/files.hpp"
#include "core/common/record_rules.hpp"
#include "core/common/text.hpp"
#include "core/http/client.hpp"
#include "core/http/client_tables.hpp"
#include "core/http/http_test_support.hpp"
#include "core/mqtt/mqtt_test_support.hpp"

#include <gtest/gtest.h>

namespace velmoran::http {
namespace {

using mqtt::test::errorIndex;
using mqtt::test::render;
using mqtt::test::TempDir;

/// A fresh rule as the writer writes it; the golden files leave these out.
const std::string kBlankRule = "        <Rule Enable=\"Y\" Read=\"\" Method=\"\" Path=\"\" TimeOut=\"\" "
                               "OnChange=\"N\" OnCommand=\"N\" OnTimer=\"N\" Time=\"\" Template=\"\" "
                               "Mnemonic=\"\">\n          <Headers_List />\n          <Parameters_List />\n"
                               "        </Rule>\n";

TRule goodRule() {
    TRule r;
    r.FReadOpt = "Write";
    r.FMethod = "POST";
    r.FPath = "/api/v1/values";
    r.FTimeOut = "10";
    r.FTemplate = "{\"v\":$VALUE$}";
    return r;
}

/// The sample of the golden file: a TLS client with headers and parameters
/// and a disabled rule, and a plain disabled client with two surplus rules.
HttpRestClient sample() {
    HttpRestClient doc;
    TClient &a = doc.Clients_List.emplace_back();
    a.FEnable = true;
    a.FURL = "https://api.example.com:8443/base";
    a.FEnableTLS = true;
    a.FServerCert = "ca.pem";
    a.FClientCert = "client.pem";
    a.FClientKey = "client.key";
    // Markup characters in the key password and quotes in the mnemonic make the writer escape
    // attribute values.
    a.FClientKeyPass = "k&y<pass>";
    a.FMnemonic = "Plant \"A\"";
    TRule &r1 = a.Rules_List[0];
    r1 = goodRule();
    r1.FOnTimer = true;
    r1.FTime = "60000";
    // The trailing CR LF must survive the round trip, which the writer's character references make
    // possible.
    r1.FTemplate = "{\"v\":$VALUE$}\r\n";
    // Header and parameter rows travel inside the rule, disabled entries included.
    r1.Headers_List = {{true, "Content-Type", "application/json", "json"}, {false, "Accept", "*/*", ""}};
    r1.Parameters_List = {{true, "unit", "kW", ""}};
    TRule &r2 = a.Rules_List[1];
    r2 = goodRule();
    r2.FEnable = false;
    r2.FMethod = "GET";
    r2.FReadOpt = "Read";
    r2.FOnCommand = true;
    r2.FMnemonic = "off";
    TClient &b = doc.Clients_List.emplace_back();
    b.FURL = "10.1.2.3";
    // Two rules beyond kRulesPerClient, with only the last filled, so the writer must keep surplus
    // rules.
    b.Rules_List.resize(kRulesPerClient + 2);
    b.Rules_List[kRulesPerClient + 1] = goodRule();
    return doc;
}

TEST(HttpClientFile, WritesTheGoldenFileAndReadsItBack) {
    HttpRestClient doc = sample();
    std::string xml = doc.toXml(222);
    auto [shown, blanks] = test::without(xml, kBlankRule);
    // Client 1 has 2 filled rules out of kRulesPerClient, and client 2 has one out of
    // kRulesPerClient + 2. That makes (512 - 2) + (514 - 1) = 2 * 512 + 2 - 3 fresh rules to
    // remove.
    EXPECT_EQ(blanks, 2 * kRulesPerClient + 2 - 3);
    EXPECT_EQ(shown, files::readFile(std::string(VELMORAN_FIXTURES) + "/http/client_golden.xml"));

    TempDir dir("HTTP_REST_Client.xml");
    // The reader must rebuild equal clients, the surplus rules of client 2 included.
    files::writeFileAtomic(dir.file(), xml);
    HttpRestClient back;
    back.Load_HTTP_REST_Client_Configuration(dir.file());
    EXPECT_EQ(back.Clients_List, doc.Clients_List);
    EXPECT_EQ(back.Clients_List[1].Rules_List.size(), std::size_t(kRulesPerClient + 2));
    EXPECT_NE(doc.toXml(23).find("<!--SW_VERSION = 1.000-->"), std::string::npos);
}

TEST(HttpClientFile, ReaderDefaultsAndDamagedFiles) {
    TempDir dir("HTTP_REST_Client.xml");
    HttpRestClient doc = sample();
    // The temp file does not exist yet, so the sample's two clients give way to an empty list. The
    // writer then emits only the root, the empty list and the trailing comment.
    doc.Load_HTTP_REST_Client_Configuration(dir.file());
    EXPECT_TRUE(doc.Clients_List.empty()) << "a missing file is an empty list";
    EXPECT_EQ(doc.toXml(23), "<HTTP_REST_Client>\n  <Clients_List />\n</HTTP_REST_Client>\n"
                             "<!--SW_VERSION = 1.000-->\n");

    // A client with fewer rules than the table gets fresh ones; flags are "Y" only.
    dir.write(R"(<HTTP_REST_Client><Clients_List><Anything Enable="y" URL="h.example.com" EnableTLS="N"
        ServerCert="" ClientCert="" ClientKey="" ClientKeyPass="" Mnemonic=""><Rules_List>
        <Rule Enable="N" Read="Read" Method="GET" Path="/p" TimeOut="5" OnChange="Y" OnCommand="N" OnTimer="N"
         Time="" Template="t" Mnemonic=""><Headers_List/><Parameters_List/></Rule>
        </Rules_List></Anything></Clients_List></HTTP_REST_Client>)");
    // The client element is named Anything and is still read, so only its attributes and children
    // matter; Enable="y" therefore reads false.
    doc.Load_HTTP_REST_Client_Configuration(dir.file());
    ASSERT_EQ(doc.Clients_List.size(), 1u);
    const TClient &c = doc.Clients_List[0];
    EXPECT_FALSE(c.FEnable);
    ASSERT_EQ(c.Rules_List.size(), std::size_t(kRulesPerClient));
    EXPECT_FALSE(c.Rules_List[0].FEnable);
    EXPECT_TRUE(c.Rules_List[0].FOnChange);
    // A padding rule equals a default-built TRule.
    EXPECT_EQ(c.Rules_List[1], TRule{});

    // What this program never writes is a damaged file, named with the place.
    const std::pair<const char *, const char *> damaged[] = {
        {"<Other/>", "HTTP_REST_Client is missing"},
        {"<HTTP_REST_Client/>", "Clients_List is missing"},
        {"<HTTP_REST_Client><Clients_List><Client Enable=\"Y\"/></Clients_List></HTTP_REST_Client>",
         "client 1 has no attribute URL"},
        {"<HTTP_REST_Client><Clients_List><Client Enable=\"Y\" URL=\"\" EnableTLS=\"N\" ServerCert=\"\" "
         "ClientCert=\"\" ClientKey=\"\" ClientKeyPass=\"\" "
         "Mnemonic=\"\"/></Clients_List></HTTP_REST_Client>",
         "Rules_List is missing"},
        {"<HTTP_REST_Client><Clients_List>", ""},
    };
    // The last text is not well-formed XML and expects an empty reason.
    for (const auto &[xml, reason] : damaged) {
        dir.write(xml);
        test::expectDamaged([&] { doc.Load_HTTP_REST_Client_Configuration(dir.file()); }, reason, xml);
        // A refused file leaves the client list empty rather than partly read.
        EXPECT_TRUE(doc.Clients_List.empty());
    }
}

TEST(HttpClientCheck, RulesOfEnabledClients) {
    struct Case {
        const char *name;
        void (*edit)(TRule &);
        std::optional<int> error;
    };
    // Cases edit rule 2 of the enabled client 2. Read/Write and the method are matched ignoring
    // case and surrounding blanks. The timeout needs plain digits in 1..100000, so "+5" and empty
    // text fail. The time is checked only with OnTimer set, in 1..10000000, and a disabled rule is
    // not checked.
    const Case cases[] = {
        {"good", [](TRule &) {}, std::nullopt},
        {"no read/write", [](TRule &r) { r.FReadOpt = " "; }, 3168},
        {"no method", [](TRule &r) { r.FMethod = ""; }, 3169},
        // A choice is matched as the compile matches it; what no list entry names is refused.
        {"read in other case", [](TRule &r) { r.FReadOpt = " write "; }, std::nullopt},
        {"read not a choice", [](TRule &r) { r.FReadOpt = "Rd"; }, 3175},
        {"method in lower case", [](TRule &r) { r.FMethod = "post"; }, std::nullopt},
        {"method not a choice", [](TRule &r) { r.FMethod = "FOO"; }, 3176},
        {"timeout 0", [](TRule &r) { r.FTimeOut = "0"; }, 3171},
        {"timeout 1", [](TRule &r) { r.FTimeOut = "1"; }, std::nullopt},
        {"timeout 100000", [](TRule &r) { r.FTimeOut = "100000"; }, std::nullopt},
        {"timeout 100001", [](TRule &r) { r.FTimeOut = "100001"; }, 3171},
        {"timeout +5", [](TRule &r) { r.FTimeOut = "+5"; }, 3171},
        {"timeout empty", [](TRule &r) { r.FTimeOut = ""; }, 3171},
        {"timer time 0", [](TRule &r) { r.FOnTimer = true, r.FTime = "0"; }, 3172},
        {"timer time 1", [](TRule &r) { r.FOnTimer = true, r.FTime = "1"; }, std::nullopt},
        {"timer time max", [](TRule &r) { r.FOnTimer = true, r.FTime = "10000000"; }, std::nullopt},
        {"timer time max+1", [](TRule &r) { r.FOnTimer = true, r.FTime = "10000001"; }, 3172},
        {"no timer, time 0", [](TRule &r) { r.FTime = "0"; }, std::nullopt},
        {"no template", [](TRule &r) { r.FTemplate = "  "; }, 3173},
        {"disabled rule", [](TRule &r) { r.FEnable = false, r.FMethod = ""; }, std::nullopt},
    };
    for (const Case &c : cases) {
        HttpRestClient doc;
        doc.Clients_List.resize(2);
        doc.Clients_List[1].FEnable = true;
        // Rule 1 is good and has a path, so the walk reaches the edited rule 2.
        doc.Clients_List[1].Rules_List[0] = goodRule();
        doc.Clients_List[1].Rules_List[1] = goodRule();
        c.edit(doc.Clients_List[1].Rules_List[1]);
        EXPECT_EQ(errorIndex(doc.Check_Data()), c.error) << c.name;
        // A disabled client is not checked.
        doc.Clients_List[1].FEnable = false;
        EXPECT_EQ(doc.Check_Data(), std::nullopt) << c.name;
    }

    HttpRestClient doc;
    TClient &c = doc.Clients_List.emplace_back();
    c.FEnable = true;
    // Rule 3 gets a bad timer while rules 1 and 2 stay fresh with empty paths.
    c.Rules_List[2] = goodRule();
    c.Rules_List[2].FOnTimer = true;
    c.Rules_List[2].FTime = "0";
    // The first enabled rule with an empty path ends the walk...
    EXPECT_EQ(doc.Check_Data(), std::nullopt);
    // ...a disabled one does not.
    c.Rules_List[0] = goodRule();
    // With rule 1 good and rule 2 disabled, the walk passes rule 2 and fails at rule 3. The
    // default-built client inserted in front raises nothing and moves this client to row 2.
    c.Rules_List[1].FEnable = false;
    doc.Clients_List.insert(doc.Clients_List.begin(), TClient{});
    ASSERT_TRUE(doc.Check_Data());
    EXPECT_EQ(render(*doc.Check_Data()),
              "Error in Clietn Row 2 and in Rule Row 3! Time must between 1 and 10000000 milliseconds");
}

TEST(HttpClientCheck, DialogChecks) {
    struct Case {
        const char *name;
        void (*edit)(TClient &);
        std::optional<int> error;
    };
    // A bare host or a full URL passes. With TLS, a server certificate alone is enough, while a
    // client certificate and key must come together and a key password needs a key. Without TLS,
    // the password is not checked. The path case expects -1 from errorIndex rather than a message
    // number.
    const Case cases[] = {
        {"host", [](TClient &) {}, std::nullopt},
        {"url", [](TClient &c) { c.FURL = "http://127.0.0.1:8080/x"; }, std::nullopt},
        {"empty url", [](TClient &c) { c.FURL = "  "; }, 2926},
        {"bad url", [](TClient &c) { c.FURL = "http://bad host"; }, 2933},
        {"tls, nothing", [](TClient &c) { c.FEnableTLS = true; }, 2927},
        {"tls, server only", [](TClient &c) { c.FEnableTLS = true, c.FServerCert = "ca.pem"; }, std::nullopt},
        {"tls, key only",
         [](TClient &c) { c.FEnableTLS = true, c.FServerCert = "ca.pem", c.FClientKey = "k.pem"; }, 2928},
        {"tls, cert only",
         [](TClient &c) { c.FEnableTLS = true, c.FServerCert = "ca.pem", c.FClientCert = "c.pem"; }, 2929},
        {"tls, password only",
         [](TClient &c) { c.FEnableTLS = true, c.FServerCert = "ca.pem", c.FClientKeyPass = "x"; }, 2930},
        {"no tls, password only", [](TClient &c) { c.FClientKeyPass = "x"; }, std::nullopt},
        {"tls, a path", [](TClient &c) { c.FEnableTLS = true, c.FServerCert = "../ca.pem"; }, -1},
    };
    for (const Case &c : cases) {
        TClient client;
        client.FURL = "api.example.com";
        c.edit(client);
        EXPECT_EQ(errorIndex(checkClient(client)), c.error) << c.name;
    }

    // Row 2 is disabled, so its empty value is not refused; row 3 has an empty key, so row 4's
    // empty value is never looked at.
    EXPECT_EQ(checkHeaderParams(
                  {{true, "A", "1", ""}, {false, "B", "", ""}, {true, "", "", ""}, {true, "C", "", ""}}),
              std::nullopt)
        << "the rows end at the first empty key";
    // An enabled row whose value is only blanks is refused, with rows counted from 1.
    ASSERT_TRUE(checkHeaderParams({{true, "A", "1", ""}, {true, "B", " ", ""}}));
    EXPECT_EQ(render(*checkHeaderParams({{true, "A", "1", ""}, {true, "B", " ", ""}})),
              "Error in Row 2! The Value cannot be Empty");
    // One JSON member per key reaches the device: a key given twice is refused; a disabled row is not sent.
    EXPECT_EQ(render(*checkHeaderParams({{true, "A", "1", ""}, {false, "A", "2", ""}, {true, "A", "3", ""}})),
              "Error in Row 3! The key \"A\" is already used in row 1");
    // Row 3 clashes with row 1 although the disabled row 2 sits between them; here "a" differs
    // from "A" in case and passes, so keys are compared with case.
    EXPECT_EQ(checkHeaderParams({{true, "A", "1", ""}, {false, "A", "2", ""}, {true, "a", "3", ""}}),
              std::nullopt);

    // The document's check names the client (and rule) of a dialog's error.
    HttpRestClient doc = sample();
    // validate() puts the client row, the rule row and the list name before the dialog message;
    // rule 6 is a fresh rule and is still checked.
    doc.Clients_List[0].Rules_List[5].Parameters_List = {{true, "x", "", ""}};
    EXPECT_EQ(render(*doc.validate()),
              "Client row 1, Rule row 6, Parameters: Error in Row 1! The Value cannot be Empty");
    doc.Clients_List[0].Rules_List[5].Parameters_List.clear();
    // With the parameters cleared, the next error is client 2's empty URL, although sample()
    // leaves client 2 disabled.
    doc.Clients_List[1].FURL = "";
    EXPECT_EQ(render(*doc.validate()), "Client row 2: Error! URL cannot be empty");
}

TEST(HttpClientRules, RowOperationsMoveWholeRules) {
    TClient c;
    // Paths 1 to kRulesPerClient number the rules so their moves can be followed.
    for (int i = 0; i < kRulesPerClient; ++i)
        c.Rules_List[std::size_t(i)].FPath = std::to_string(i + 1);
    c.Rules_List[0].Headers_List = {{true, "H", "1", ""}};
    c.Rules_List.push_back(goodRule()); // a surplus rule from a file

    // Inserting at 0 within the first kRulesPerClient rules shifts them down by one. The new rule
    // 1 is fresh, path "512" falls off the end, and the surplus rule past the limit is left alone.
    ASSERT_TRUE(rules::insertRule(c.Rules_List, 0, kRulesPerClient));
    EXPECT_EQ(c.Rules_List[0], TRule{});
    EXPECT_EQ(c.Rules_List[1].FPath, "1");
    EXPECT_EQ(c.Rules_List[1].Headers_List.size(), 1u) << "headers move with their rule";
    EXPECT_EQ(c.Rules_List[kRulesPerClient - 1].FPath, "511") << "rule 512 is dropped";
    EXPECT_EQ(c.Rules_List.back(), goodRule()) << "the surplus rule stays";

    // Deleting rule 1 pulls the rest up and appends a fresh rule at the end; index -1 is refused
    // with false.
    ASSERT_TRUE(rules::deleteRule(c.Rules_List, 0));
    EXPECT_EQ(c.Rules_List[0].FPath, "1");
    EXPECT_EQ(c.Rules_List.back(), TRule{}) << "a fresh rule is appended";
    EXPECT_FALSE(rules::deleteRule(c.Rules_List, -1));

    // The clipboard holds the whole last copied rule.
    rules::RuleClipboard<TRule> clip;
    // paste() returns false while nothing is copied; each copy() replaces the whole stored rule,
    // so only one's single header is pasted.
    TRule target = goodRule();
    EXPECT_FALSE(clip.paste(target));
    TRule two = goodRule(), one = goodRule();
    two.Headers_List = {{true, "A", "1", ""}, {true, "B", "2", ""}};
    one.Headers_List = {{true, "C", "3", ""}};
    clip.copy(two);
    clip.copy(one);
    ASSERT_TRUE(clip.paste(target));
    EXPECT_EQ(target.Headers_List, one.Headers_List);
}

TEST(HttpClientTables, ShowAndSaveRules) {
    TClient c;
    c.Rules_List[0] = goodRule();
    c.Rules_List[0].Headers_List = {{true, "Accept", "text/plain", ""}, {false, "X", "y", ""}};
    grid::Grid g = rulesGrid(23);
    ShowRulesTable(&c, g);
    // Headers show as one summary cell listing the enable flag, key and value of each entry; an
    // empty list shows as an empty cell.
    EXPECT_EQ(g.cell(1, kRuleHeaders), "{[En=1, Key=Accept, Value=text/plain],[En=0, Key=X, Value=y]}");
    EXPECT_EQ(g.cell(1, kRuleParameters), "");
    EXPECT_EQ(g.rowData(2), rulesGrid(23).rowData(2)) << "a fresh rule shows as a blank row";

    // Save_Rules reads every row back, never the summaries.
    g.setCell(1, kRuleHeaders, "typed");
    // Row 1's typed summary leaves its two headers in place, while row 3's new path is taken.
    g.setCell(3, kRulePath, "/new");
    Save_Rules(g, c);
    EXPECT_EQ(c.Rules_List[0].Headers_List.size(), 2u);
    EXPECT_EQ(c.Rules_List[2].FPath, "/new");

    grid::Grid clients = clientsGrid();
    // An empty client list still leaves one blank row, with flags shown as N.
    ShowClientsTable({}, clients);
    EXPECT_EQ(clients.rows(), 1);
    EXPECT_EQ(clients.rowData(1), (std::vector<std::string>{"N", "", "N", "", "", "", "", ""}));

    grid::Grid hp = headerParamsGrid(true);
    hp.setCell(1, kHpKey, "Accept");
    hp.setCell(1, kHpValue, "a");
    // The table reader trims the enable cell and ignores its case, so " y " reads true, unlike the
    // file reader's "Y"-only rule.
    hp.setCell(1, kHpEnable, " y ");
    hp.setCell(3, kHpKey, "Dropped");
    // Reading stops at row 2, the first row with an empty key, so the key on row 3 is dropped.
    auto list = headerParamsFromTable(hp);
    ASSERT_EQ(list.size(), 1u) << "a header below an empty key row is dropped";
    EXPECT_TRUE(list[0].FEnable);
}

} // namespace
} // namespace velmoran::http
