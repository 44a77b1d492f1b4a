#pragma once
// The frame of the dialogs that add or modify one remote server of a client
// editor (an HTTP/REST client, an FTP server): title panel, a column of
// labelled fields with the Enable box on top, the "TLS advanced settings"
// (certificate, key and key-password rows shown only while TLS is ticked,
// files picked into the project's Certificates folder, the password masked
// with a Show toggle), the mnemonic last and OK / Cancel.

#include "core/http/remote_server.hpp"

#include <QDialog>

#include <string>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class OwnerDialog : public QDialog {
    Q_OBJECT
public:
    /// Language texts of the TLS rows: label, hint and picker hint of the
    /// three files, label and hint of the key password, and the overwrite
    /// question of the pickers.
    struct TlsTexts {
        int serverCert, serverCertHint, serverCertPick;
        int clientCert, clientCertHint, clientCertPick;
        int clientKey, clientKeyHint, clientKeyPick;
        int keyPass, keyPassHint;
        int overwrite;
    };

    QCheckBox *CB_Enable;
    QCheckBox *CB_Enable_TLS;
    QLineEdit *RE_TLS_Server_Cert;
    QLineEdit *RE_TLS_Client_Cert;
    QLineEdit *RE_TLS_Client_Key;
    QLineEdit *E_TLS_Client_Key_Pass;
    QLineEdit *E_Mnemonic;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;

    /// Shows the TLS rows while TLS is ticked; the height follows.
    void showTlsRows();

protected:
    /// showText: the language text of the key password's Show button.
    OwnerDialog(AppContext &ctx, const char *formName, int showText, QWidget *parent);

    /// A labelled row of the field column, above the TLS box.
    void addField(QLabel *&label, QWidget *field);
    /// The TLS box and the mnemonic row, after the form's own fields.
    void finishFields();
    /// Texts of the shared rows and the buttons.
    void setSharedTexts(int enable, int enableHint, int tls, int tlsHint, const TlsTexts &texts, int mnemonic,
                        int mnemonicHint, int ok);
    /// Caption and subtitle of the mode.
    void setModeTexts(bool addMode, int addCaption, int modifyCaption, int addSubtitle, int modifySubtitle);
    /// The TLS rows as the record keeps them.
    void setTlsFields(const http::TlsSettings &tls);
    /// The TLS rows into the record; the file names stay while TLS is off.
    void storeTlsInto(http::TlsSettings &tls) const;

    /// On OK: the form's check; true lets the dialog close with OK.
    virtual bool check() = 0;

    static std::string textOf(const QLineEdit *e);
    /// Shows a refusal and puts the focus on the field it names: host for
    /// the host or URL, the TLS rows for theirs; false when it names none of them.
    bool refuse(const Message &refusal, const http::TlsSettings &tls, const http::RemoteTexts &texts,
                QWidget *host);

    AppContext &m_ctx;
    TitlePanel *m_title;

private:
    QWidget *addFileRow(int row, QLabel *&label, QLineEdit *&edit, const char *name, const char *button);
    void pick(QLineEdit *edit);

    QGridLayout *m_fields;
    QWidget *m_tlsBox;
    QGridLayout *m_tlsGrid;
    QLabel *L_Server_Cert;
    QLabel *L_Client_Cert;
    QLabel *L_Client_Key;
    QLabel *L_Key_Pass;
    QLabel *L_Mnemonic;
    QPushButton *m_pickers[3];
    int m_overwriteText = 1858;
};

} // namespace velmoran::gui
