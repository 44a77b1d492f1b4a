#include "gui/mqtt/TFMQTT_Broker.h"

#include "core/mqtt/broker_tables.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/DamagedFile.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/SplitPanes.h"
#include "gui/widgets/TitlePanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmoran::gui {

using namespace mqtt;

TFMQTT_Broker::TFMQTT_Broker(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    setObjectName("TFMQTT_Broker");
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);
    m_title = new TitlePanel(this);
    m_title->setCode(QString::fromStdString(ctx.profile.softwareCode));
    v->addWidget(m_title);

    // User entry bar.
    auto *entry = new QHBoxLayout;
    entry->setContentsMargins(10, 0, 10, 0);
    L_EUserName = new QLabel(this);
    EUserName = new QLineEdit(this);
    EUserName->setObjectName("EUserName");
    EUserName->setFixedWidth(200);
    L_EPassword = new QLabel(this);
    EPassword = new QLineEdit(this);
    EPassword->setObjectName("EPassword");
    EPassword->setFixedWidth(200);
    EPassword->setEchoMode(QLineEdit::Password);
    CB_ShowPasswords = new QCheckBox("Show passwords", this);
    CB_ShowPasswords->setObjectName("CB_ShowPasswords");
    Btn_Add = dialogButton(this, "Btn_Add");
    Btn_Modify = dialogButton(this, "Btn_Modify");
    Btn_Delete = dialogButton(this, "Btn_Delete");
    entry->addWidget(L_EUserName);
    entry->addWidget(EUserName);
    entry->addSpacing(16);
    entry->addWidget(L_EPassword);
    entry->addWidget(EPassword);
    entry->addWidget(CB_ShowPasswords);
    entry->addStretch(1);
    entry->addWidget(Btn_Add);
    entry->addWidget(Btn_Modify);
    entry->addWidget(Btn_Delete);
    v->addLayout(entry);

    // Users table above the rights table, with a splitter between them.
    ACG_Users = new EditorGrid(ctx, usersGrid(), this);
    ACG_Users->setObjectName("ACG_Users");
    ACG_Users->setSelectionBehavior(QAbstractItemView::SelectRows);
    L_UserTopics = new QLabel(this);
    L_UserTopics->setObjectName("L_UserTopics");
    QFont bold = L_UserTopics->font();
    bold.setBold(true);
    L_UserTopics->setFont(bold);
    ACG_UserTopics = new EditorGrid(ctx, topicsGrid(), this);
    ACG_UserTopics->setObjectName("ACG_UserTopics");
    addSplitPanes(v, ACG_Users, L_UserTopics, ACG_UserTopics, {150, 260});

    m_buttons = new RowButtons(this);
    v->addLayout(m_buttons);
    resize(1150, 560);

    connect(Btn_Add, &QPushButton::clicked, this, [this] { UserButtonClick(UserAction::Add); });
    connect(Btn_Modify, &QPushButton::clicked, this, [this] { UserButtonClick(UserAction::Modify); });
    connect(Btn_Delete, &QPushButton::clicked, this, [this] { UserButtonClick(UserAction::Delete); });
    connect(m_buttons->Btn_OK, &QPushButton::clicked, this, &TFMQTT_Broker::Btn_OK_Click);
    connect(m_buttons->Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_buttons->Btn_Delete_Row, &QPushButton::clicked, this, &TFMQTT_Broker::Btn_Delete_Row_Click);
    connect(m_buttons->Btn_Insert_Row, &QPushButton::clicked, this, &TFMQTT_Broker::Btn_Insert_Row_Click);
    connect(m_buttons->Btn_Copy_Row, &QPushButton::clicked, this, &TFMQTT_Broker::Btn_Copy_Row_Click);
    connect(m_buttons->Btn_Paste_Row, &QPushButton::clicked, this, &TFMQTT_Broker::Btn_Paste_Row_Click);
    connect(CB_ShowPasswords, &QCheckBox::toggled, this, &TFMQTT_Broker::setPasswordsShown);
    connect(ACG_Users->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFMQTT_Broker::onUserRowChanged);
    // A click on the row already selected refills the entry bar too.
    connect(ACG_Users, &QAbstractItemView::clicked, this, &TFMQTT_Broker::onUserRowChanged);
    connect(ACG_Users, &EditorGrid::cellEdited, this, &TFMQTT_Broker::SaveUsers);
    connect(ACG_Users, &EditorGrid::left, this, &TFMQTT_Broker::SaveUsers);
    connect(ACG_UserTopics, &EditorGrid::cellEdited, this, [this] { m_topicsDirty = true; });
    connect(ACG_UserTopics, &EditorGrid::left, this, &TFMQTT_Broker::SaveTopicsforUser);
    ctx.registerLanguageWindow("TFMQTT_Broker", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFMQTT_Broker::Set_Lang() {
    setWindowTitle(m_ctx.tr(1400));
    m_title->setSubtitle(m_ctx.tr(1401));
    m_buttons->setTexts(m_ctx, 1402);
    L_EUserName->setText(m_ctx.tr(1414));
    L_EPassword->setText(m_ctx.tr(1416));
    Btn_Add->setText(m_ctx.tr(1418));
    Btn_Modify->setText(m_ctx.tr(1420));
    Btn_Delete->setText(m_ctx.tr(1422));
    for (int c = 0; c < 5; ++c) {
        ACG_Users->setHeader(c, m_ctx.tr(1424 + c));
        ACG_UserTopics->setHeader(c, m_ctx.tr(1433 + c));
    }
    showUserLabel();
}

void TFMQTT_Broker::showUserLabel() {
    int user = selectedUser();
    QString name;
    if (user == 0)
        name = kAnonymousLabel;
    else if (user > 0)
        name = QString::fromStdString(m_users.user(user).fUserName);
    L_UserTopics->setText(m_ctx.tr(1451) + name);
}

void TFMQTT_Broker::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TFMQTT_Broker::FormShow() {
    m_users.Insert_AnonymousUser();
    bool ok =
        loadEditorFile(m_ctx, m_damaged, [this] { m_users.Load_Configuration(m_ctx.files.mqttBroker); });
    Do_Copy = false;
    m_topicsDirty = false;
    m_topicsUser = -1;
    EUserName->clear();
    EPassword->clear();
    CB_ShowPasswords->setChecked(false);
    setPasswordsShown(false);
    ShowUsersTable();
    ACG_Users->selectCell(1, kUserEnable);
    ShowUserTopicsTable();
    ACG_UserTopics->selectCell(1, kTopicTopic);
    return ok;
}

int TFMQTT_Broker::selectedUser() const {
    int row = ACG_Users->currentDataRow();
    return row >= 1 && row <= m_users.count() ? row - 1 : -1;
}

void TFMQTT_Broker::ShowUsersTable() {
    int row = ACG_Users->currentDataRow();
    {
        // Redrawing the table must not count as the user picking a row.
        QSignalBlocker block(ACG_Users->selectionModel());
        mqtt::ShowUsersTable(m_users, ACG_Users->grid());
        ACG_Users->reload();
        if (row > 0)
            ACG_Users->selectCell(std::min(row, m_users.count()), kUserEnable);
    }
}

void TFMQTT_Broker::ShowUserTopicsTable() {
    int user = selectedUser();
    m_topicsUser = user;
    m_topicsDirty = false;
    mqtt::ShowUserTopicsTable(user < 0 ? nullptr : &m_users.user(user), ACG_UserTopics->grid());
    ACG_UserTopics->reload();
    showUserLabel();
}

void TFMQTT_Broker::SaveUsers() {
    mqtt::SaveUsers(ACG_Users->grid(), m_users);
}

void TFMQTT_Broker::SaveTopicsforUser() {
    if (m_topicsUser >= 0 && m_topicsUser < m_users.count())
        mqtt::SaveTopicsforUser(ACG_UserTopics->grid(), m_users.topicsOf(m_topicsUser));
    m_topicsDirty = false;
}

void TFMQTT_Broker::commitTables() {
    ACG_Users->commitEdits();
    ACG_UserTopics->commitEdits();
    SaveUsers();
    if (m_topicsDirty)
        SaveTopicsforUser();
}

void TFMQTT_Broker::onUserRowChanged() {
    commitTables();
    int user = selectedUser();
    if (user >= 1) {
        EUserName->setText(QString::fromStdString(m_users.user(user).fUserName));
        EPassword->setText(QString::fromStdString(m_users.user(user).fPassword));
    } else {
        EUserName->clear();
        EPassword->clear();
    }
    ShowUserTopicsTable();
}

void TFMQTT_Broker::setPasswordsShown(bool on) {
    EPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    ACG_Users->setRevealed(on);
}

void TFMQTT_Broker::UserButtonClick(UserAction action) {
    commitTables();
    std::string name = EUserName->text().toStdString();
    std::string password = EPassword->text().toStdString();
    int row = ACG_Users->currentDataRow();
    CheckResult error;
    switch (action) {
    case UserAction::Add:
        error = m_users.AddUser(name, password);
        break;
    case UserAction::Modify:
        error = m_users.ModifyUser(row, name, password);
        break;
    case UserAction::Delete:
        error = m_users.DeleteUser(row);
        break;
    }
    if (error) {
        m_ctx.show(*error);
        return;
    }
    ShowUsersTable();
    if (action == UserAction::Delete)
        ShowUserTopicsTable(); // the rights shown must be those of the user now selected
    else
        showUserLabel();
}

void TFMQTT_Broker::Btn_OK_Click() {
    commitTables();
    if (auto error = m_users.Check_data()) {
        m_ctx.show(*error);
        return;
    }
    if (saveEditorFile(m_ctx, m_damaged,
                       [this] { m_users.Save_Configuration(m_ctx.files.mqttBroker, m_ctx.productType); }))
        accept();
}

void TFMQTT_Broker::Btn_Delete_Row_Click() {
    commitTables();
    int user = selectedUser();
    int row = ACG_UserTopics->currentDataRow();
    if (user < 0 || row < 1 || row > int(m_users.user(user).TopicList.size())) {
        m_ctx.show(Message::text(1453));
        return;
    }
    if (m_ctx.prompts.askYesNoCancel(m_ctx.text(1452)) != Prompts::Answer::Yes)
        return;
    auto &topics = m_users.topicsOf(user);
    topics.erase(topics.begin() + (row - 1));
    ShowUserTopicsTable();
    ACG_UserTopics->selectCell(row, kTopicTopic);
}

void TFMQTT_Broker::Btn_Insert_Row_Click() {
    commitTables();
    if (selectedUser() < 0)
        return;
    if (ACG_UserTopics->insertRow(true))
        m_topicsDirty = true;
    ACG_UserTopics->setFocus();
}

void TFMQTT_Broker::Btn_Copy_Row_Click() {
    commitTables();
    ACG_UserTopics->copyRow(Do_Copy);
}

void TFMQTT_Broker::Btn_Paste_Row_Click() {
    commitTables();
    if (ACG_UserTopics->pasteRow(Do_Copy))
        m_topicsDirty = true;
    ACG_UserTopics->setFocus();
}

} // namespace velmoran::gui
