#pragma once
// "FTP Client Add Server" / "Modify Server": one server's connection settings
// (type, host, port, login, TLS files, key password, mnemonic), checked on OK
// when the server is enabled.

#include "core/ftp/ftp_client.hpp"
#include "gui/http/OwnerDialog.h"

class QComboBox;

namespace velmoran::gui {

class TFFTP_Client_Add_Modify_Server : public OwnerDialog {
    Q_OBJECT
public:
    TFFTP_Client_Add_Modify_Server(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    /// Add mode: Enable ticked, Type "SFTP", Port "22", TLS unticked, the rest empty.
    void startAdd();
    /// Modify mode: the server's values (an unknown type shows the first entry).
    void startModify(const ftp::TServer &server);
    /// The connection settings shown, into server (its rules untouched).
    void storeInto(ftp::TServer &server) const;

    QComboBox *CB_Server_Type;
    QLineEdit *E_Hostname;
    QLineEdit *E_Port;
    QLineEdit *E_Username;
    QLineEdit *E_Password;

protected:
    bool check() override;

private:
    void fill(const ftp::TServer &s, bool addMode);

    bool m_addMode = true;
    QLabel *L_Server_Type;
    QLabel *L_Hostname;
    QLabel *L_Port;
    QLabel *L_Username;
    QLabel *L_Password;
};

} // namespace velmoran::gui
