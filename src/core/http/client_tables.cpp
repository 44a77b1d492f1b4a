/*
 * Builds the HTTP/REST client editor's three grid layouts and moves data between them and the
 * TClient, TRule and THeaderParam records. The column specs are listed in the order of the
 * header's column enums, so each enum value is its column's index. The two bindings pair columns
 * with record fields and are built once, on first use. The show functions fill rows from the
 * records, and Save_Rules and headerParamsFromTable read them back. The grid builders and the
 * bindings clear rows with the same blank-row helpers, so a new table and a cleared row look
 * alike.
 */
#include "core/http/client_tables.hpp"

#include "core/common/grid_binding.hpp"
#include "core/common/record_rules.hpp"
#include "core/common/text.hpp"
#include "core/shell/capabilities.hpp"

namespace velmoran::http {

using grid::Column;
using grid::Kind;
using namespace grid::palette;

namespace {

// A blank rule row has Enable ticked and the OnChange, OnCMD and OnTimer boxes cleared; rulesGrid
// and ruleBinding both use it, so new rows and cleared rows match.
void blankRuleRow(grid::Grid &g, int row) {
    g.blankRow(row);
    g.setChecked(row, kRuleEnable, true);
    for (int c : {kRuleOnChange, kRuleOnCMD, kRuleOnTimer})
        g.setChecked(row, c, false);
}

void blankHeaderParamRow(grid::Grid &g, int row) {
    g.blankRow(row);
    g.setChecked(row, kHpEnable, true);
}

const grid::Binding<THeaderParam> &headerParamBinding() {
    // Enable is bound through the third slot, after nullptr, while Key, Value and Mnemonic take
    // the second slot.
    static const grid::Binding<THeaderParam> b({{kHpEnable, nullptr, &THeaderParam::FEnable},
                                                {kHpKey, &THeaderParam::FKey},
                                                {kHpValue, &THeaderParam::FValue},
                                                {kHpMnemonic, &THeaderParam::FMnemonic}},
                                               kHpKey, kHpN, blankHeaderParamRow);
    return b;
}

} // namespace

const grid::Binding<TRule> &ruleBinding() {
    // Headers and Parameters have no entry here, so saveRows never writes them back;
    // ShowRulesTable fills those cells separately with summaries of the lists.
    static const grid::Binding<TRule> b({{kRuleEnable, nullptr, &TRule::FEnable},
                                         {kRuleReadWrite, &TRule::FReadOpt},
                                         {kRuleMethod, &TRule::FMethod},
                                         {kRulePath, &TRule::FPath},
                                         {kRuleTimeout, &TRule::FTimeOut},
                                         {kRuleOnChange, nullptr, &TRule::FOnChange},
                                         {kRuleOnCMD, nullptr, &TRule::FOnCommand},
                                         {kRuleOnTimer, nullptr, &TRule::FOnTimer},
                                         {kRuleTime, &TRule::FTime},
                                         {kRuleTemplate, &TRule::FTemplate},
                                         {kRuleMnemonic, &TRule::FMnemonic}},
                                        -1, kRuleN, blankRuleRow);
    return b;
}

// Read from the product type's capabilities; rulesGrid hides the OnCMD column when this is false.
bool rulesHaveOnCommand(int productType) {
    return shell::capabilitiesOf(productType).httpClientOnCommand;
}

grid::Grid clientsGrid() {
    // One spec serves the server certificate, client certificate and client key columns, which sit
    // side by side after TLS.
    auto file = Column(Kind::ReadOnly, 120).withColour(kLightCyan);
    // Zero rows here; the rows come from ShowClientsTable.
    return grid::Grid({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 45).withColour(kLightOrange),
                       Column(Kind::ReadOnly, 270).withColour(kLightYellow).withCellHints(),
                       Column(Kind::CheckBox, 30), file, file, file,
                       Column(Kind::ReadOnly, 120).withColour(kLightGreen).asSecret(),
                       Column(Kind::ReadOnly, 239).withCellHints()},
                      0);
}

grid::Grid rulesGrid(int productType) {
    // A product without OnCMD gets the column hidden rather than removed, so every later column
    // keeps the index the RuleColumn enum gives it.
    Column onCommand = Column(Kind::CheckBox, 50);
    if (!rulesHaveOnCommand(productType))
        onCommand = onCommand.asHidden();
    // Shared by the read-only Headers and Parameters columns, which only show summaries.
    auto summary = Column(Kind::ReadOnly, 75).withColour(kLightCyan).withCellHints();
    grid::Grid g({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 45),
                  Column(Kind::List, 75).withItems(kReadWrite), Column(Kind::List, 60).withItems(kMethods),
                  Column(Kind::Text, 120).withCellHints(), summary, summary, Column(Kind::Text, 75),
                  Column(Kind::CheckBox, 65), onCommand, Column(Kind::CheckBox, 55), Column(Kind::Text, 70),
                  Column(Kind::EditableList, 120).withItems({"$VALUE$"}).withCellHints(),
                  Column(Kind::Text, 178).withCellHints()},
                 kRulesPerClient);
    // Data rows are numbered 1 to rows(), as in every loop here.
    for (int r = 1; r <= g.rows(); ++r)
        blankRuleRow(g, r);
    return g;
}

grid::Grid headerParamsGrid(bool headerMode) {
    // In header mode the Key cell offers the usual header names and still takes typed text;
    // parameters get a plain text cell.
    Column key =
        headerMode ? Column(Kind::EditableList, 200).withItems(kHeaderKeys) : Column(Kind::Text, 200);
    grid::Grid g({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 60), key.withCellHints(),
                  Column(Kind::Text, 300).withCellHints(), Column(Kind::Text, 150).withCellHints()},
                 kHeaderParamRows);
    for (int r = 1; r <= g.rows(); ++r)
        blankHeaderParamRow(g, r);
    return g;
}

void ShowClientsTable(const std::vector<TClient> &clients, grid::Grid &table) {
    // showOwnerRows decides which rows there are and calls back with each row and its client's
    // index; the callback copies that client's fields into the row.
    rules::showOwnerRows(table, int(clients.size()), kCliEnable, kCliTLS, [&](int row, int index) {
        const TClient &c = clients[std::size_t(index)];
        table.setChecked(row, kCliEnable, c.FEnable);
        table.setChecked(row, kCliTLS, c.FEnableTLS);
        table.setCell(row, kCliURL, c.FURL);
        table.setCell(row, kCliServerCert, c.FServerCert);
        table.setCell(row, kCliClientCert, c.FClientCert);
        table.setCell(row, kCliClientKey, c.FClientKey);
        table.setCell(row, kCliClientKeyPass, c.FClientKeyPass);
        table.setCell(row, kCliMnemonic, c.FMnemonic);
    });
}

void ShowRulesTable(const TClient *client, grid::Grid &table) {
    // A null client shows this empty list, so showList is given nothing to fill.
    static const std::vector<TRule> none;
    const std::vector<TRule> &rules = client ? client->Rules_List : none;
    ruleBinding().showList(rules, table);
    // Bounded by both the table's rows and the rule count, so a list longer than the table never
    // writes past the last row.
    for (int row = 1; row <= table.rows() && row <= int(rules.size()); ++row) {
        const TRule &r = rules[std::size_t(row - 1)];
        // The summaries are built from the lists, and Save_Rules never parses them back.
        table.setCell(row, kRuleHeaders, headerParamSummary(r.Headers_List));
        table.setCell(row, kRuleParameters, headerParamSummary(r.Parameters_List));
    }
}

void Save_Rules(const grid::Grid &table, TClient &client) {
    ruleBinding().saveRows(table, client.Rules_List);
}

void ShowHeaderParams(const std::vector<THeaderParam> &list, grid::Grid &table) {
    headerParamBinding().showList(list, table);
}

std::vector<THeaderParam> headerParamsFromTable(const grid::Grid &table) {
    std::vector<THeaderParam> list;
    for (int row = 1; row <= table.rows(); ++row) {
        // Reading stops at the first blank Key: with Keys "Accept", "" and "Host" in rows 1 to 3,
        // only row 1 is returned.
        if (text::trim(table.cell(row, kHpKey)).empty())
            break;
        // emplace_back supplies a default record, which saveRow then fills in place.
        THeaderParam &p = list.emplace_back();
        headerParamBinding().saveRow(table, row, p);
        // A typed "y" or " Y " counts as ticked, as the dialog reads it.
        p.FEnable = text::upper(text::trim(table.cell(row, kHpEnable))) == grid::kChecked;
    }
    return list;
}

} // namespace velmoran::http
