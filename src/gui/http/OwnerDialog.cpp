/*
 * Builds the common frame of the add/modify-server dialogs. The constructor creates the Enable box
 * in row 0, the hidden-or-shown TLS box and the mnemonic widgets. A subclass then places its own
 * rows with addField and must call finishFields afterwards to put the TLS box and mnemonic below
 * them. setTlsFields and storeTlsInto move an http::TlsSettings between record and widgets. OK
 * closes the dialog only when the subclass's check() accepts, and refuse turns a refused check
 * into focus on the field it names.
 */
#include "gui/http/OwnerDialog.h"

#include "core/settings/certificates.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/RevealToggle.h"
#include "gui/widgets/TitlePanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmoran::gui {

OwnerDialog::OwnerDialog(AppContext &ctx, const char *formName, int showText, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    // beginDialog hands back the title panel and fills v with the dialog's vertical layout, which
    // the body and button row go into.
    m_title = beginDialog(this, formName, QString::fromStdString(ctx.profile.softwareCode), v, 12);
    auto *body = new QWidget(this);
    m_fields = new QGridLayout(body);
    m_fields->setContentsMargins(16, 8, 16, 8);
    // The field column takes all width the labels leave.
    m_fields->setColumnStretch(1, 1);
    v->addWidget(body);

    CB_Enable = new QCheckBox(this);
    CB_Enable->setObjectName("CB_Enable");
    // The Enable box fills row 0 across both columns, so the first addField row lands on row 1.
    m_fields->addWidget(CB_Enable, 0, 0, 1, 2);

    CB_Enable_TLS = new QCheckBox(this);
    CB_Enable_TLS->setObjectName("CB_Enable_TLS");
    m_tlsBox = new QWidget(this);
    m_tlsGrid = new QGridLayout(m_tlsBox);
    m_tlsGrid->setContentsMargins(0, 0, 0, 0);
    m_tlsGrid->setColumnStretch(1, 1);
    // addFileRow returns a QWidget; the pickers are kept as buttons so setSharedTexts can give
    // them tooltips.
    m_pickers[0] = qobject_cast<QPushButton *>(
        addFileRow(0, L_Server_Cert, RE_TLS_Server_Cert, "RE_TLS_Server_Cert", "Btn_Server_Cert"));
    m_pickers[1] = qobject_cast<QPushButton *>(
        addFileRow(1, L_Client_Cert, RE_TLS_Client_Cert, "RE_TLS_Client_Cert", "Btn_Client_Cert"));
    m_pickers[2] = qobject_cast<QPushButton *>(
        addFileRow(2, L_Client_Key, RE_TLS_Client_Key, "RE_TLS_Client_Key", "Btn_Client_Key"));
    L_Key_Pass = new QLabel(m_tlsBox);
    E_TLS_Client_Key_Pass = new QLineEdit(m_tlsBox);
    E_TLS_Client_Key_Pass->setObjectName("E_TLS_Client_Key_Pass");
    m_tlsGrid->addWidget(L_Key_Pass, 3, 0);
    // The password row spans columns 1 and 2 so its reveal toggle lines up with the file fields
    // plus their pickers.
    m_tlsGrid->addWidget(withRevealToggle(E_TLS_Client_Key_Pass, "Btn_Show_Key_Pass", ctx.tr(showText)), 3, 1,
                         1, 2);

    // Created here but placed only by finishFields, so the mnemonic ends up below the form's own
    // fields.
    L_Mnemonic = new QLabel(this);
    E_Mnemonic = new QLineEdit(this);
    E_Mnemonic->setObjectName("E_Mnemonic");

    addOkCancelRow(this, v, Btn_OK, Btn_Cancel, 16);
    setFixedWidth(400);
    // OK does not accept directly: a false check() keeps the dialog open.
    connect(Btn_OK, &QPushButton::clicked, this, [this] {
        if (check())
            accept();
    });
    connect(CB_Enable_TLS, &QCheckBox::toggled, this, &OwnerDialog::showTlsRows);
}

// label and edit are member pointers passed by reference, so this sets them; the picker's click
// opens the certificate picker for that one edit.
QWidget *OwnerDialog::addFileRow(int row, QLabel *&label, QLineEdit *&edit, const char *name,
                                 const char *button) {
    label = new QLabel(m_tlsBox);
    edit = new QLineEdit(m_tlsBox);
    edit->setObjectName(name);
    auto *picker = new QPushButton("...", m_tlsBox);
    picker->setObjectName(button);
    // Keeps the small picker button from becoming the default button that Enter presses.
    picker->setAutoDefault(false);
    picker->setFixedWidth(32);
    m_tlsGrid->addWidget(label, row, 0);
    m_tlsGrid->addWidget(edit, row, 1);
    m_tlsGrid->addWidget(picker, row, 2);
    connect(picker, &QPushButton::clicked, this, [this, edit] { pick(edit); });
    return picker;
}

void OwnerDialog::addField(QLabel *&label, QWidget *field) {
    // rowCount() is the next free row: with only the Enable box present, the first field goes to
    // row 1 and the next to row 2.
    int row = m_fields->rowCount();
    label = new QLabel(this);
    m_fields->addWidget(label, row, 0);
    m_fields->addWidget(field, row, 1);
}

void OwnerDialog::finishFields() {
    // With two form fields in rows 1 and 2, row is 3: TLS box 3, TLS rows 4, spacer 5, mnemonic 6.
    int row = m_fields->rowCount();
    m_fields->addWidget(CB_Enable_TLS, row, 0, 1, 2);
    m_fields->addWidget(m_tlsBox, row + 1, 0, 1, 2);
    // The mnemonic keeps its distance below whatever is shown above it.
    m_fields->setRowMinimumHeight(row + 2, 12);
    m_fields->addWidget(L_Mnemonic, row + 3, 0);
    m_fields->addWidget(E_Mnemonic, row + 3, 1);
    showTlsRows();
}

void OwnerDialog::showTlsRows() {
    m_tlsBox->setVisible(CB_Enable_TLS->isChecked());
    // The layout is activated first so sizeHint reflects the box just hidden or shown; the fixed
    // height then shrinks or grows the dialog to fit.
    layout()->activate();
    setFixedHeight(sizeHint().height());
}

void OwnerDialog::pick(QLineEdit *edit) {
    // The question names this dialog's own text; the picker is the settings editor's.
    auto name = settings::pickCertificate(
        m_ctx.prompts, [this](int i) { return m_ctx.text(i == 1858 ? m_overwriteText : i); },
        m_ctx.projectFolder);
    // An empty result, such as a cancelled pick, leaves the field as it was.
    if (name)
        edit->setText(QString::fromStdString(*name));
}

void OwnerDialog::setSharedTexts(int enable, int enableHint, int tls, int tlsHint, const TlsTexts &t,
                                 int mnemonic, int mnemonicHint, int ok) {
    CB_Enable->setText(m_ctx.tr(enable));
    CB_Enable->setToolTip(m_ctx.tr(enableHint));
    CB_Enable_TLS->setText(m_ctx.tr(tls));
    CB_Enable_TLS->setToolTip(m_ctx.tr(tlsHint));
    // One entry per file row, in the same order as m_pickers, so one loop sets label, field and
    // picker texts.
    const struct {
        QLabel *label;
        QLineEdit *edit;
        QPushButton *picker;
        int text, hint, pickHint;
    } rows[] = {
        {L_Server_Cert, RE_TLS_Server_Cert, m_pickers[0], t.serverCert, t.serverCertHint, t.serverCertPick},
        {L_Client_Cert, RE_TLS_Client_Cert, m_pickers[1], t.clientCert, t.clientCertHint, t.clientCertPick},
        {L_Client_Key, RE_TLS_Client_Key, m_pickers[2], t.clientKey, t.clientKeyHint, t.clientKeyPick}};
    for (const auto &r : rows) {
        r.label->setText(m_ctx.tr(r.text));
        r.edit->setToolTip(m_ctx.tr(r.hint));
        r.picker->setToolTip(m_ctx.tr(r.pickHint));
    }
    L_Key_Pass->setText(m_ctx.tr(t.keyPass));
    E_TLS_Client_Key_Pass->setToolTip(m_ctx.tr(t.keyPassHint));
    m_overwriteText = t.overwrite;
    L_Mnemonic->setText(m_ctx.tr(mnemonic));
    E_Mnemonic->setToolTip(m_ctx.tr(mnemonicHint));
    // ok and the next three indices give, in order, OK text, Cancel text, OK hint and Cancel hint:
    // ok = n sets OK to n, Cancel to n+1, their hints to n+2 and n+3.
    Btn_OK->setText(m_ctx.tr(ok));
    Btn_OK->setToolTip(m_ctx.tr(ok + 2));
    Btn_Cancel->setText(m_ctx.tr(ok + 1));
    Btn_Cancel->setToolTip(m_ctx.tr(ok + 3));
}

void OwnerDialog::setModeTexts(bool addMode, int addCaption, int modifyCaption, int addSubtitle,
                               int modifySubtitle) {
    setWindowTitle(m_ctx.tr(addMode ? addCaption : modifyCaption));
    m_title->setSubtitle(m_ctx.tr(addMode ? addSubtitle : modifySubtitle));
}

void OwnerDialog::setTlsFields(const http::TlsSettings &tls) {
    CB_Enable_TLS->setChecked(tls.FEnableTLS);
    RE_TLS_Server_Cert->setText(QString::fromStdString(tls.FServerCert));
    RE_TLS_Client_Cert->setText(QString::fromStdString(tls.FClientCert));
    RE_TLS_Client_Key->setText(QString::fromStdString(tls.FClientKey));
    E_TLS_Client_Key_Pass->setText(QString::fromStdString(tls.FClientKeyPass));
    // Every showing starts masked.
    if (auto *reveal = findChild<QAbstractButton *>("Btn_Show_Key_Pass"))
        reveal->setChecked(false);
    // Resizes for the TLS state just loaded.
    showTlsRows();
}

void OwnerDialog::storeTlsInto(http::TlsSettings &tls) const {
    tls.FEnableTLS = CB_Enable_TLS->isChecked();
    tls.FServerCert = textOf(RE_TLS_Server_Cert);
    tls.FClientCert = textOf(RE_TLS_Client_Cert);
    tls.FClientKey = textOf(RE_TLS_Client_Key);
    tls.FClientKeyPass = textOf(E_TLS_Client_Key_Pass);
}

std::string OwnerDialog::textOf(const QLineEdit *e) {
    return e->text().toStdString();
}

bool OwnerDialog::refuse(const Message &refusal, const http::TlsSettings &tls, const http::RemoteTexts &texts,
                         QWidget *host) {
    m_ctx.show(refusal);
    // Maps each field faultField can name to the widget that shows it; the host widget comes from
    // the subclass.
    const std::pair<http::RemoteField, QWidget *> fields[] = {
        {http::RemoteField::Host, host},
        {http::RemoteField::ServerCert, RE_TLS_Server_Cert},
        {http::RemoteField::ClientCert, RE_TLS_Client_Cert},
        {http::RemoteField::ClientKey, RE_TLS_Client_Key},
        {http::RemoteField::KeyPassword, E_TLS_Client_Key_Pass}};
    // Focus goes to the first matching widget; a field outside this table leaves the focus where
    // it was, and the false return lets the caller handle it.
    const http::RemoteField at = http::faultField(refusal, tls, texts);
    for (const auto &[field, widget] : fields)
        if (field == at) {
            widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
    return false;
}

} // namespace velmoran::gui
