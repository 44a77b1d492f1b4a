#pragma once
// "HTTP / REST Client Add Client" / "Modify Client": one client's connection
// settings (URL, TLS files, key password, mnemonic), checked on OK.

#include "core/http/client.hpp"
#include "gui/http/OwnerDialog.h"

namespace velmoran::gui {

class TFHTTPREST_Client_Add_Modify : public OwnerDialog {
    Q_OBJECT
public:
    TFHTTPREST_Client_Add_Modify(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    /// Add mode: Enable ticked, TLS unticked, every text empty.
    void startAdd();
    /// Modify mode: the client's values.
    void startModify(const http::TClient &client);
    /// The connection settings shown, into client (its rules untouched).
    void storeInto(http::TClient &client) const;

    QLineEdit *E_Client_URL;

protected:
    bool check() override;

private:
    void fill(const http::TClient &c, bool addMode);

    bool m_addMode = true;
    QLabel *L_Client_URL;
};

} // namespace velmoran::gui
