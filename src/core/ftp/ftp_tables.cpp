/*
 * Builds the FTP client editor's two tables and moves records into and out of them. serversGrid
 * and rulesGrid lay out their columns in the order of ServerColumn and RuleColumn, and
 * ShowServersTable fills the servers table from the records. ruleBinding maps each rules column to
 * a TRule field, so ShowRulesTable and Save_Rules can move one server's rules both ways. Blank
 * rule rows get the same checkbox states as a default TRule.
 */
#include "core/ftp/ftp_tables.hpp"

#include "core/common/grid_binding.hpp"
#include "core/common/record_rules.hpp"

namespace velmoran::ftp {

using grid::Column;
using grid::Kind;
using namespace grid::palette;

namespace {

// Enable is checked and the three trigger boxes are cleared, matching TRule's defaults of FEnable
// true and trigger flags false.
void blankRuleRow(grid::Grid &g, int row) {
    g.blankRow(row);
    for (int c : {kRuleEnable, kRuleOnChange, kRuleOnCMD, kRuleOnTimer})
        g.setChecked(row, c, c == kRuleEnable);
}

} // namespace

// Built once on the first call and then shared. A text column pairs with a string member; a
// checkbox column passes nullptr in that place and names a bool member instead. blankRuleRow, the
// same routine rulesGrid uses to seed its rows, is also passed in.
const grid::Binding<TRule> &ruleBinding() {
    static const grid::Binding<TRule> b({{kRuleEnable, nullptr, &TRule::FEnable},
                                         {kRuleRead, nullptr, &TRule::FReadOpt},
                                         {kRulePath, &TRule::FPath},
                                         {kRuleFilename, &TRule::FFilename},
                                         {kRuleOnChange, nullptr, &TRule::FOnChange},
                                         {kRuleOnCMD, nullptr, &TRule::FOnCommand},
                                         {kRuleOnTimer, nullptr, &TRule::FOnTimer},
                                         {kRuleTime, &TRule::FTime},
                                         {kRuleTemplateType, &TRule::FTemplateType},
                                         {kRuleTemplate, &TRule::FTemplate},
                                         {kRuleMnemonic, &TRule::FMnemonic}},
                                        -1, kRuleN, blankRuleRow);
    return b;
}

// Column positions must follow ServerColumn: thirteen columns from the row number to Mnemonic. The
// three cyan file columns are the server certificate, the client certificate and the client key.
// The table has no rows until ShowServersTable adds them.
grid::Grid serversGrid() {
    auto file = Column(Kind::ReadOnly, 120).withColour(kLightCyan);
    auto secret = Column(Kind::ReadOnly, 80).withColour(kLightGreen).asSecret();
    return grid::Grid({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 45).withColour(kLightOrange),
                       Column(Kind::ReadOnly, 50), Column(Kind::ReadOnly, 230).withColour(kLightYellow),
                       Column(Kind::ReadOnly, 50), Column(Kind::ReadOnly, 80), secret,
                       Column(Kind::CheckBox, 30), file, file, file,
                       Column(Kind::ReadOnly, 120).withColour(kLightGreen).asSecret(),
                       Column(Kind::ReadOnly, 130).withCellHints()},
                      0);
}

// Twelve columns in RuleColumn order and kRulesPerServer (512) rows, each blanked by blankRuleRow
// from row 1 to the last.
grid::Grid rulesGrid() {
    auto flag = Column(Kind::CheckBox, 75);
    grid::Grid g({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 45), Column(Kind::CheckBox, 40),
                  Column(Kind::Text, 120).withCellHints(), Column(Kind::Text, 120).withCellHints(), flag,
                  flag, flag, Column(Kind::Text, 65), Column(Kind::List, 100).withItems(kTemplateTypes),
                  Column(Kind::Text, 120).withColour(kLightCyan).withCellHints(),
                  Column(Kind::Text, 200).withCellHints()},
                 kRulesPerServer);
    for (int r = 1; r <= g.rows(); ++r)
        blankRuleRow(g, r);
    return g;
}

void ShowServersTable(const std::vector<TServer> &servers, grid::Grid &table) {
    // showOwnerRows gives each row both its row number and the index of its server. The cells
    // array holds pointers into that server rather than copies of its strings.
    rules::showOwnerRows(table, int(servers.size()), kSrvEnable, kSrvTLS, [&](int row, int index) {
        const TServer &s = servers[std::size_t(index)];
        table.setChecked(row, kSrvEnable, s.FEnable);
        table.setChecked(row, kSrvTLS, s.FEnableTLS);
        const std::pair<int, const std::string *> cells[] = {{kSrvType, &s.FFTPType},
                                                             {kSrvHostname, &s.FHostmane},
                                                             {kSrvPort, &s.FPort},
                                                             {kSrvUsername, &s.FUsername},
                                                             {kSrvPassword, &s.FPassword},
                                                             {kSrvServerCert, &s.FServerCert},
                                                             {kSrvClientCert, &s.FClientCert},
                                                             {kSrvClientKey, &s.FClientKey},
                                                             {kSrvClientKeyPass, &s.FClientKeyPass},
                                                             {kSrvMnemonic, &s.FMnemonic}};
        for (const auto &[column, value] : cells)
            table.setCell(row, column, *value);
    });
}

void ShowRulesTable(const TServer *server, grid::Grid &table) {
    // A null server is shown as this static empty list, which outlives the call.
    static const std::vector<TRule> none;
    ruleBinding().showList(server ? server->Rules_List : none, table);
}

void Save_Rules(const grid::Grid &table, TServer &server) {
    ruleBinding().saveRows(table, server.Rules_List);
}

} // namespace velmoran::ftp
