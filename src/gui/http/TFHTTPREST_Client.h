#pragma once
// "HTTP / REST Client": the remote servers the device calls and, per client,
// its request rules with their headers and parameters, kept in the project's
// HTTP_REST_Client.xml.

#include "core/http/client.hpp"
#include "gui/http/OwnerRulesDialog.h"

namespace velmoran::gui {

class TFHTTPREST_Client_Add_Modify;
class TFHTTPREST_Client_Header_Params;

class TFHTTPREST_Client : public OwnerRulesDialog {
    Q_OBJECT
public:
    TFHTTPREST_Client(AppContext &ctx, TFTopicTemplate &templateDialog, QWidget *parent = nullptr);
    void Set_Lang();

    const http::HttpRestClient &clients() const { return model<http::HttpRestClient>(); }
    TFHTTPREST_Client_Add_Modify *addModifyDialog() const { return m_clientDialog; }
    TFHTTPREST_Client_Header_Params *headerParamsDialog() const { return m_headerDialog; }

    /// Double click on a rule's Headers or Parameters cell: edits that list.
    void editHeaderParams(int row, bool headers);

protected:
    int ownerCount() const override { return int(clients().Clients_List.size()); }
    void showOwners(grid::Grid &table) const override;
    void showRules(int owner, grid::Grid &table) const override;
    void saveRules(int owner, const grid::Grid &table) override;
    void setOwnerEnable(int owner, bool on) override;
    bool ruleOperation(rules::RowOp op, int owner, int index) override;
    void clearRuleClipboard() override { CopyRule.clear(); }
    bool runOwnerDialog(int owner) override;
    void eraseOwner(int owner) override;
    bool ruleCellDoubleClicked(int row, int column) override;
    int ruleFaultColumn(const Message &m) const override;

private:
    std::vector<http::TClient> &list() { return model<http::HttpRestClient>().Clients_List; }

    rules::RuleClipboard<http::TRule> CopyRule;
    TFHTTPREST_Client_Add_Modify *m_clientDialog;
    TFHTTPREST_Client_Header_Params *m_headerDialog;
};

} // namespace velmoran::gui
