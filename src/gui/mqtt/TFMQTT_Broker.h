#pragma once
// "MQTT Broker": the users of the device's broker and, per user, the topic
// rights, kept in the project's MQTTBroker.xml.

#include "core/common/damaged.hpp"
#include "core/mqtt/broker.hpp"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class EditorGrid;
class RowButtons;
class TitlePanel;

class TFMQTT_Broker : public QDialog {
    Q_OBJECT
public:
    TFMQTT_Broker(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    /// Starts from the file (or the anonymous user alone). False when the file
    /// is damaged and the user chose not to start from the defaults.
    bool FormShow();
    void ShowUsersTable();
    void ShowUserTopicsTable();
    void SaveUsers();
    void SaveTopicsforUser();

    /// The entry bar's buttons share one handler, as the row buttons do theirs.
    enum class UserAction { Add, Modify, Delete };
    void UserButtonClick(UserAction action);
    void Btn_OK_Click();
    void Btn_Delete_Row_Click();
    void Btn_Insert_Row_Click();
    void Btn_Copy_Row_Click();
    void Btn_Paste_Row_Click();

    const mqtt::BrokerUsers &users() const { return m_users; }
    bool Do_Copy = false;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void onUserRowChanged();
    /// Ends open cell editors and brings pending table edits into the user
    /// list before a button acts, as leaving the tables would.
    void commitTables();
    /// List position of the user selected in the users table; -1 when none.
    int selectedUser() const;
    void setPasswordsShown(bool on);
    /// "User Name : " and the name of the user whose rights are shown.
    void showUserLabel();

    AppContext &m_ctx;
    mqtt::BrokerUsers m_users;
    files::DamagedFileGuard m_damaged;
    int m_topicsUser = -1; ///< whose rights the rights table shows
    bool m_topicsDirty = false;

    TitlePanel *m_title;
    QLabel *L_EUserName;
    QLineEdit *EUserName;
    QLabel *L_EPassword;
    QLineEdit *EPassword;
    QCheckBox *CB_ShowPasswords;
    QPushButton *Btn_Add;
    QPushButton *Btn_Modify;
    QPushButton *Btn_Delete;
    EditorGrid *ACG_Users;
    QLabel *L_UserTopics;
    EditorGrid *ACG_UserTopics;
    RowButtons *m_buttons;
};

} // namespace velmoran::gui
