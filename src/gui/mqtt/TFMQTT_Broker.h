#pragma once
// "MQTT Broker": the users of the device's broker and, per user, the topic
// rights, kept in the project's MQTTBroker.xml.

#include "core/mqtt/broker.hpp"
#include "gui/widgets/TableEditorDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmoran::gui {

class TFMQTT_Broker : public TableEditorDialog {
    Q_OBJECT
public:
    TFMQTT_Broker(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    void ShowUsersTable();
    void ShowUserTopicsTable();
    void SaveUsers();
    void SaveTopicsforUser();

    /// The entry bar's buttons share one handler, as the row buttons do theirs.
    enum class UserAction { Add, Modify, Delete };
    void UserButtonClick(UserAction action);

    const mqtt::BrokerUsers &users() const { return model<mqtt::BrokerUsers>(); }

protected:
    void showModel() override;
    void commitTables() override;
    EditorGrid *rowGrid() const override { return ACG_UserTopics; }
    std::vector<EditorGrid *> exchangeGrids() const override { return {ACG_Users, ACG_UserTopics}; }
    bool rowsEditable() const override { return selectedUser() >= 0; }
    void deleteRow() override;
    void showFault(const Message &refusal) override;

private:
    mqtt::BrokerUsers &editUsers() { return model<mqtt::BrokerUsers>(); }
    void onUserRowChanged();
    /// List position of the user selected in the users table; -1 when none.
    int selectedUser() const;
    void setPasswordsShown(bool on);
    /// "User Name : " and the name of the user whose rights are shown.
    void showUserLabel();

    int m_topicsUser = -1; ///< whose rights the rights table shows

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
};

} // namespace velmoran::gui
