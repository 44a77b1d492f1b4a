/*
 * Builds the server dialog on top of OwnerDialog: a type combo and host, port, user and password
 * fields, added to the enable box, TLS fields and mnemonic handled through the base. startAdd and
 * startModify both go through fill, which records the mode, loads every field and reapplies the
 * texts for that mode. storeInto copies the fields back into a server, and check validates a copy
 * of them and moves the focus to the field at fault.
 */
#include "gui/ftp/TFFTP_Client_Add_Modify_Server.h"

#include "gui/app/AppContext.h"
#include "gui/widgets/RevealToggle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace velmoran::gui {

TFFTP_Client_Add_Modify_Server::TFFTP_Client_Add_Modify_Server(AppContext &ctx, QWidget *parent)
    : OwnerDialog(ctx, "TFFTP_Client_Add_Modify_Server", 4043, parent) {
    CB_Server_Type = new QComboBox(this);
    CB_Server_Type->setObjectName("CB_Server_Type");
    // Entries in kServerTypes order; entry 0 is the fallback that fill uses for an unknown type.
    for (const std::string &t : ftp::kServerTypes)
        CB_Server_Type->addItem(QString::fromStdString(t));
    addField(L_Server_Type, CB_Server_Type);
    const std::pair<QLineEdit **, const char *> edits[] = {{&E_Hostname, "E_Hostname"},
                                                           {&E_Port, "E_Port"},
                                                           {&E_Username, "E_Username"},
                                                           {&E_Password, "E_Password"}};
    // Creates the four edits from the table and gives each its object name.
    for (const auto &[edit, name] : edits) {
        *edit = new QLineEdit(this);
        (*edit)->setObjectName(name);
    }
    addField(L_Hostname, E_Hostname);
    addField(L_Port, E_Port);
    addField(L_Username, E_Username);
    // The reveal button gets the name "Btn_Show_Password", which is how fill finds it again.
    addField(L_Password, withRevealToggle(E_Password, "Btn_Show_Password", ctx.tr(4043)));
    finishFields();
    // A port typed before is overwritten: each type has its own.
    connect(CB_Server_Type, &QComboBox::activated, this, [this] {
        E_Port->setText(
            QString::fromStdString(ftp::defaultPort(CB_Server_Type->currentText().toStdString())));
    });
    ctx.registerLanguageWindow("TFFTP_Client_Add_Modify_Server", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFFTP_Client_Add_Modify_Server::Set_Lang() {
    // The mode recorded by fill chooses which title texts are shown.
    setModeTexts(m_addMode, 4000, 4001, 4002, 4003);
    const std::tuple<QLabel *, QWidget *, int> rows[] = {{L_Server_Type, CB_Server_Type, 4010},
                                                         {L_Hostname, E_Hostname, 4012},
                                                         {L_Port, E_Port, 4014},
                                                         {L_Username, E_Username, 4016},
                                                         {L_Password, E_Password, 4018}};
    for (const auto &[label, field, text] : rows) {
        label->setText(m_ctx.tr(text));
        // Each label's text id is followed by its tooltip id: for example, the server type label
        // uses 4010 and the combo's tooltip uses 4011.
        field->setToolTip(m_ctx.tr(text + 1));
    }
    setSharedTexts(4008, 4009, 4020, 4021,
                   {4022, 4023, 4024, 4025, 4026, 4027, 4028, 4029, 4030, 4031, 4032, 4042}, 4033, 4034,
                   4004);
}

void TFFTP_Client_Add_Modify_Server::startAdd() {
    // Starts from a default-built TServer, with only Enable set explicitly.
    ftp::TServer s;
    s.FEnable = true;
    fill(s, true);
}

void TFFTP_Client_Add_Modify_Server::startModify(const ftp::TServer &s) {
    fill(s, false);
}

void TFFTP_Client_Add_Modify_Server::fill(const ftp::TServer &s, bool addMode) {
    m_addMode = addMode;
    CB_Enable->setChecked(s.FEnable);
    CB_Server_Type->setCurrentIndex(
        std::max(0, CB_Server_Type->findText(QString::fromStdString(s.FFTPType))));
    E_Hostname->setText(QString::fromStdString(s.FHostmane));
    E_Port->setText(QString::fromStdString(s.FPort));
    E_Username->setText(QString::fromStdString(s.FUsername));
    E_Password->setText(QString::fromStdString(s.FPassword));
    // The toggle is reset so that the password starts hidden each time the dialog is filled.
    if (auto *reveal = findChild<QAbstractButton *>("Btn_Show_Password"))
        reveal->setChecked(false);
    setTlsFields(s);
    E_Mnemonic->setText(QString::fromStdString(s.FMnemonic));
    // Runs after m_addMode is set, so the title matches the mode just chosen.
    Set_Lang();
    E_Hostname->setFocus();
}

void TFFTP_Client_Add_Modify_Server::storeInto(ftp::TServer &s) const {
    s.FEnable = CB_Enable->isChecked();
    s.FFTPType = CB_Server_Type->currentText().toStdString();
    s.FHostmane = textOf(E_Hostname);
    s.FPort = textOf(E_Port);
    s.FUsername = textOf(E_Username);
    s.FPassword = textOf(E_Password);
    storeTlsInto(s);
    s.FMnemonic = textOf(E_Mnemonic);
}

bool TFFTP_Client_Add_Modify_Server::check() {
    // Validates a fresh server filled from the fields, not the server being edited, so a refused
    // dialog changes nothing.
    ftp::TServer s;
    storeInto(s);
    if (auto error = ftp::checkServer(s)) {
        // Only when refuse returns false does the message index choose the field to focus: the
        // port edit for kBadPortText, the username edit for kSftpUserText.
        if (!refuse(*error, s, ftp::kServerTexts, E_Hostname)) {
            if (error->index == ftp::kBadPortText)
                E_Port->setFocus(Qt::OtherFocusReason);
            else if (error->index == ftp::kSftpUserText)
                E_Username->setFocus(Qt::OtherFocusReason);
        }
        // Any error found makes check return false.
        return false;
    }
    return true;
}

} // namespace velmoran::gui
