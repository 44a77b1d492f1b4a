/*
 * Ties the owners-and-rules editor to the HTTP/REST client model, with Clients_List as the owners.
 * The http table helpers fill and read the two grids, and rules::apply runs the row buttons over
 * an owner's rules. A double click on a rule's Headers or Parameters cell opens the header dialog
 * and writes the result straight into the record. ruleFaultColumn maps refused-check texts to rule
 * columns so the base can focus the cell.
 */
#include "gui/http/TFHTTPREST_Client.h"

#include "core/http/client_tables.hpp"
#include "gui/app/AppContext.h"
#include "gui/http/TFHTTPREST_Client_Add_Modify.h"
#include "gui/http/TFHTTPREST_Client_Header_Params.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

#include <QHeaderView>

namespace velmoran::gui {

using namespace http;

TFHTTPREST_Client::TFHTTPREST_Client(AppContext &ctx, TFTopicTemplate &templateDialog, QWidget *parent)
    : OwnerRulesDialog(ctx, "TFHTTPREST_Client", shell::Document::HttpRestClient, clientsGrid(),
                       rulesGrid(ctx.productType), kMaxClients, {3167, 3166}, templateDialog, parent)
    , m_clientDialog(new TFHTTPREST_Client_Add_Modify(ctx, this))
    , m_headerDialog(new TFHTTPREST_Client_Header_Params(ctx, this)) {
    ACG_Owners->setObjectName("ACG_Client");
    for (EditorGrid *table : {ACG_Owners, ACG_Rules})
        table->horizontalHeader()->setStretchLastSection(true);
    setTemplateColumn(kRuleTemplate);
    resize(1150, 524);
    ctx.registerLanguageWindow("TFHTTPREST_Client", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFHTTPREST_Client::Set_Lang() {
    setWindowTitle(m_ctx.tr(3100));
    m_title->setSubtitle(m_ctx.tr(3101));
    m_buttons->setTexts(m_ctx, 3102);
    setPanelTexts(3120, 3121, 3114, 3174);
    ACG_Owners->setHeader(0, m_ctx.tr(3122));
    // Owners column c takes text 3122+c and hint 3144+c: column 2 gets 3124 and hint 3146.
    for (int c = 1; c < kCliColumns; ++c)
        ACG_Owners->setHeader(c, m_ctx.tr(3122 + c), m_ctx.tr(3144 + c));
    ACG_Rules->setHeader(0, m_ctx.tr(3131));
    for (int c = 1; c < kRuleColumns; ++c)
        ACG_Rules->setHeader(c, m_ctx.tr(3131 + c), m_ctx.tr(3152 + c));
}

void TFHTTPREST_Client::showOwners(grid::Grid &table) const {
    ShowClientsTable(clients().Clients_List, table);
}

void TFHTTPREST_Client::showRules(int owner, grid::Grid &table) const {
    // Owner -1 passes a null record, which the helper shows as blank rows.
    http::ShowRulesTable(owner < 0 ? nullptr : &clients().Clients_List[std::size_t(owner)], table);
}

void TFHTTPREST_Client::saveRules(int owner, const grid::Grid &table) {
    Save_Rules(table, list()[std::size_t(owner)]);
}

void TFHTTPREST_Client::setOwnerEnable(int owner, bool on) {
    list()[std::size_t(owner)].FEnable = on;
}

bool TFHTTPREST_Client::ruleOperation(rules::RowOp op, int owner, int index) {
    // Runs the row operation on this client's rules with CopyRule as clipboard and kRulesPerClient
    // as the fixed rule count.
    return rules::apply(op, list()[std::size_t(owner)].Rules_List, index, CopyRule, kRulesPerClient);
}

bool TFHTTPREST_Client::runOwnerDialog(int owner) {
    if (owner < 0)
        m_clientDialog->startAdd();
    else
        m_clientDialog->startModify(list()[std::size_t(owner)]);
    if (m_clientDialog->exec() != QDialog::Accepted)
        return false;
    // In add mode a default record is appended and then filled; a cancelled dialog leaves the list
    // unchanged.
    m_clientDialog->storeInto(owner < 0 ? list().emplace_back() : list()[std::size_t(owner)]);
    return true;
}

void TFHTTPREST_Client::eraseOwner(int owner) {
    list().erase(list().begin() + owner);
}

bool TFHTTPREST_Client::ruleCellDoubleClicked(int row, int column) {
    if (column != kRuleHeaders && column != kRuleParameters)
        return false;
    editHeaderParams(row, column == kRuleHeaders);
    return true;
}

void TFHTTPREST_Client::editHeaderParams(int row, bool headers) {
    int owner = selectedOwner();
    // Rule rows 1..kRulesPerClient map to Rules_List positions 0..kRulesPerClient-1; anything else
    // is ignored.
    if (owner < 0 || row < 1 || row > kRulesPerClient)
        return;
    // Pending grid edits are saved first so the reload below does not drop them.
    commitTables();
    TRule &rule = list()[std::size_t(owner)].Rules_List[std::size_t(row - 1)];
    auto &entries = headers ? rule.Headers_List : rule.Parameters_List;
    if (auto edited = m_headerDialog->edit(headers, entries)) {
        // The edited list goes straight into the record, and the grid is reloaded from it with the
        // cell reselected.
        entries = std::move(*edited);
        ShowRulesTable();
        ACG_Rules->selectCell(row, headers ? kRuleHeaders : kRuleParameters);
    }
}

int TFHTTPREST_Client::ruleFaultColumn(const Message &m) const {
    switch (m.index) {
    case 3168:
    case 3175:
        return http::kRuleReadWrite;
    case 3169:
    case 3176:
        return http::kRuleMethod;
    case 3171:
        return http::kRuleTimeout;
    case 3172:
        return http::kRuleTime;
    case 3173:
        return http::kRuleTemplate;
    default:
        break;
    }
    // Indices not listed fall back to the "Rule row n, Headers" or "Parameters" lead.
    if (m.prefix.find(", Headers") != std::string::npos)
        return http::kRuleHeaders;
    if (m.prefix.find(", Parameters") != std::string::npos)
        return http::kRuleParameters;
    return -1;
}

} // namespace velmoran::gui
