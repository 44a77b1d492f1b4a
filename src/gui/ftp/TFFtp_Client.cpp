/*
 * Edits the FTP client document through OwnerRulesDialog: a table of servers and the rules of the
 * selected server. The base class calls the overrides below, each of which maps an owner index
 * into the servers list. runOwnerDialog drives the single server dialog, where owner < 0 means a
 * new server. ruleFaultColumn maps check-message indices to rule columns.
 */
#include "gui/ftp/TFFtp_Client.h"

#include "core/ftp/ftp_tables.hpp"
#include "gui/app/AppContext.h"
#include "gui/ftp/TFFTP_Client_Add_Modify_Server.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

#include <QHeaderView>

namespace velmoran::gui {

using namespace ftp;

TFFtp_Client::TFFtp_Client(AppContext &ctx, TFTopicTemplate &templateDialog, QWidget *parent)
    : OwnerRulesDialog(ctx, "TFFtp_Client", shell::Document::FtpClient, serversGrid(), rulesGrid(),
                       kMaxServers, {4170, 4171}, templateDialog, parent)
    , m_serverDialog(new TFFTP_Client_Add_Modify_Server(ctx, this)) {
    ACG_Owners->setObjectName("ACG_Servers");
    for (EditorGrid *table : {ACG_Owners, ACG_Rules})
        table->horizontalHeader()->setStretchLastSection(true);
    setTemplateColumn(kRuleTemplate);
    resize(1250, 519);
    ctx.registerLanguageWindow("TFFtp_Client", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFFtp_Client::Set_Lang() {
    setWindowTitle(m_ctx.tr(4100));
    m_title->setSubtitle(m_ctx.tr(4101));
    m_buttons->setTexts(m_ctx, 4102);
    setPanelTexts(4120, 4121, 4114, 4177);
    ACG_Owners->setHeader(0, m_ctx.tr(4122));
    for (int c = 1; c < kSrvColumns; ++c)
        ACG_Owners->setHeader(c, m_ctx.tr(4122 + c), m_ctx.tr(4146 + c));
    ACG_Rules->setHeader(0, m_ctx.tr(4135));
    for (int c = 1; c < kRuleColumns; ++c)
        ACG_Rules->setHeader(c, m_ctx.tr(4135 + c), m_ctx.tr(4158 + c));
}

void TFFtp_Client::showOwners(grid::Grid &table) const {
    ShowServersTable(servers().Servers_List, table);
}

void TFFtp_Client::showRules(int owner, grid::Grid &table) const {
    // With no server selected (owner < 0), ShowRulesTable is given nullptr.
    ftp::ShowRulesTable(owner < 0 ? nullptr : &servers().Servers_List[std::size_t(owner)], table);
}

void TFFtp_Client::saveRules(int owner, const grid::Grid &table) {
    Save_Rules(table, list()[std::size_t(owner)]);
}

void TFFtp_Client::setOwnerEnable(int owner, bool on) {
    list()[std::size_t(owner)].FEnable = on;
}

bool TFFtp_Client::ruleOperation(rules::RowOp op, int owner, int index) {
    // CopyRule duplicates rules, and kRulesPerServer caps how many a server may hold.
    return rules::apply(op, list()[std::size_t(owner)].Rules_List, index, CopyRule, kRulesPerServer);
}

bool TFFtp_Client::runOwnerDialog(int owner) {
    if (owner < 0)
        m_serverDialog->startAdd();
    else
        m_serverDialog->startModify(list()[std::size_t(owner)]);
    // A cancelled dialog leaves the list as it was; an add appends nothing.
    if (m_serverDialog->exec() != QDialog::Accepted)
        return false;
    // Only after OK is a new default server appended (or the chosen one taken) and filled from the
    // dialog.
    m_serverDialog->storeInto(owner < 0 ? list().emplace_back() : list()[std::size_t(owner)]);
    return true;
}

void TFFtp_Client::eraseOwner(int owner) {
    // Erasing shifts every later server down by one index.
    list().erase(list().begin() + owner);
}

int TFFtp_Client::ruleFaultColumn(const Message &m) const {
    switch (m.index) {
    case 4173:
        return ftp::kRuleFilename;
    case 4174:
        return ftp::kRuleTime;
    case 4175:
    case 4178:
        return ftp::kRuleTemplateType;
    case 4176:
        return ftp::kRuleTemplate;
    default:
        // Messages that name no rule column give -1.
        return -1;
    }
}

} // namespace velmoran::gui
