/*
 * Binds the shared owners-and-rules editor to the FTP client model, with the servers in
 * Servers_List as the owners. Every owner hook reads or writes that vector through the model
 * accessor. The row buttons act on ftp::TRule entries through this editor's own clipboard, which
 * the base clears when the editor is shown and when it closes.
 */
#pragma once
// "FTP Client": the FTP, FTPS and SFTP servers of the device and, per
// server, its transfer rules, kept in the project's FTP_Client.xml.

#include "core/ftp/ftp_client.hpp"
#include "gui/http/OwnerRulesDialog.h"

namespace velmoran::gui {

class TFFTP_Client_Add_Modify_Server;

class TFFtp_Client : public OwnerRulesDialog {
    Q_OBJECT
public:
    TFFtp_Client(AppContext &ctx, TFTopicTemplate &templateDialog, QWidget *parent = nullptr);
    void Set_Lang();

    const ftp::FtpClient &servers() const { return model<ftp::FtpClient>(); }
    TFFTP_Client_Add_Modify_Server *serverDialog() const { return m_serverDialog; }

protected:
    int ownerCount() const override { return int(servers().Servers_List.size()); }
    void showOwners(grid::Grid &table) const override;
    void showRules(int owner, grid::Grid &table) const override;
    void saveRules(int owner, const grid::Grid &table) override;
    void setOwnerEnable(int owner, bool on) override;
    bool ruleOperation(rules::RowOp op, int owner, int index) override;
    void clearRuleClipboard() override { CopyRule.clear(); }
    bool runOwnerDialog(int owner) override;
    void eraseOwner(int owner) override;
    int ruleFaultColumn(const Message &m) const override;

private:
    // Mutable view of the same vector that servers() reads; ownerCount() is its size, so appending
    // or erasing here shifts which owner indices are valid.
    std::vector<ftp::TServer> &list() { return model<ftp::FtpClient>().Servers_List; }

    rules::RuleClipboard<ftp::TRule> CopyRule;
    TFFTP_Client_Add_Modify_Server *m_serverDialog;
};

} // namespace velmoran::gui
