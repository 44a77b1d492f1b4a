/*
 * Fills the dialog's fields from one client, reads them back into a client, and checks them before
 * OK may close the dialog. startAdd and startModify both go through fill, which records the mode
 * so that Set_Lang picks the add or the modify texts. storeInto writes only the connection fields,
 * so a caller can copy them onto an existing client without touching its rules. check builds a
 * scratch client from the fields and hands any error to refuse together with the URL field.
 */
#include "gui/http/TFHTTPREST_Client_Add_Modify.h"

#include "gui/app/AppContext.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace velmoran::gui {

TFHTTPREST_Client_Add_Modify::TFHTTPREST_Client_Add_Modify(AppContext &ctx, QWidget *parent)
    : OwnerDialog(ctx, "TFHTTPREST_Client_Add_Modify", 2934, parent) {
    E_Client_URL = new QLineEdit(this);
    E_Client_URL->setObjectName("E_Client_URL");
    addField(L_Client_URL, E_Client_URL);
    finishFields();
    ctx.registerLanguageWindow("TFHTTPREST_Client_Add_Modify", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFHTTPREST_Client_Add_Modify::Set_Lang() {
    setModeTexts(m_addMode, 2900, 2901, 2902, 2903);
    L_Client_URL->setText(m_ctx.tr(2910));
    E_Client_URL->setToolTip(m_ctx.tr(2911));
    setSharedTexts(2908, 2909, 2912, 2913,
                   {2914, 2915, 2916, 2917, 2918, 2919, 2920, 2921, 2932, 2922, 2923, 2931}, 2924, 2925,
                   2904);
}

void TFHTTPREST_Client_Add_Modify::startAdd() {
    http::TClient c;
    // A new client starts enabled; every other field keeps the TClient default.
    c.FEnable = true;
    fill(c, true);
}

void TFHTTPREST_Client_Add_Modify::startModify(const http::TClient &c) {
    fill(c, false);
}

void TFHTTPREST_Client_Add_Modify::fill(const http::TClient &c, bool addMode) {
    m_addMode = addMode;
    CB_Enable->setChecked(c.FEnable);
    E_Client_URL->setText(QString::fromStdString(c.FURL));
    setTlsFields(c);
    E_Mnemonic->setText(QString::fromStdString(c.FMnemonic));
    // Runs after m_addMode is set, because the window texts depend on the mode.
    Set_Lang();
    E_Client_URL->setFocus();
}

void TFHTTPREST_Client_Add_Modify::storeInto(http::TClient &c) const {
    c.FEnable = CB_Enable->isChecked();
    c.FURL = textOf(E_Client_URL);
    storeTlsInto(c);
    c.FMnemonic = textOf(E_Mnemonic);
}

bool TFHTTPREST_Client_Add_Modify::check() {
    // A scratch client, so a refused entry changes no stored client.
    http::TClient c;
    storeInto(c);
    // An empty result from checkClient lets OK through; any error keeps the dialog open.
    if (auto error = http::checkClient(c)) {
        refuse(*error, c, http::kClientTexts, E_Client_URL);
        return false;
    }
    return true;
}

} // namespace velmoran::gui
