/*
 * Edits the broker's users and, per user, that user's topic rights, in two grids under an entry
 * bar. Add, Modify and Delete go through the BrokerUsers methods using the entry bar's name and
 * password. Other cells and the rights grid are edited in place and copied back by SaveUsers and
 * SaveTopicsforUser. m_topicsUser ties the rights grid to one user, and each user row change
 * commits pending edits before the next user's rights are loaded. List index 0 is labelled as the
 * anonymous user, and its name and password are never loaded into the entry bar.
 */
#include "gui/mqtt/TFMQTT_Broker.h"

#include "core/mqtt/broker_tables.hpp"
#include "gui/app/AppContext.h"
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
    : TableEditorDialog(ctx, "TFMQTT_Broker", shell::Document::MqttBroker, parent) {
    QVBoxLayout *v = m_layout;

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
    // The entry bar's password starts hidden; setPasswordsShown switches it together with the
    // grid.
    EPassword->setEchoMode(QLineEdit::Password);
    CB_ShowPasswords = new QCheckBox(ctx.tr(1454), this);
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
    // Whole rows are selected, because a click picks a user rather than a cell.
    ACG_Users->setSelectionBehavior(QAbstractItemView::SelectRows);
    L_UserTopics = new QLabel(this);
    L_UserTopics->setObjectName("L_UserTopics");
    QFont bold = L_UserTopics->font();
    bold.setBold(true);
    L_UserTopics->setFont(bold);
    ACG_UserTopics = new EditorGrid(ctx, topicsGrid(), this);
    ACG_UserTopics->setObjectName("ACG_UserTopics");
    // Unlike the bridges form, a bold label above the rights pane names the user being shown.
    addSplitPanes(v, ACG_Users, L_UserTopics, ACG_UserTopics, {150, 260});

    v->addLayout(m_buttons);
    resize(1150, 560);

    connect(Btn_Add, &QPushButton::clicked, this, [this] { UserButtonClick(UserAction::Add); });
    connect(Btn_Modify, &QPushButton::clicked, this, [this] { UserButtonClick(UserAction::Modify); });
    connect(Btn_Delete, &QPushButton::clicked, this, [this] { UserButtonClick(UserAction::Delete); });
    // One handler switches both the entry box echo mode and the password cells in the grid.
    connect(CB_ShowPasswords, &QCheckBox::toggled, this, &TFMQTT_Broker::setPasswordsShown);
    connect(ACG_Users->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFMQTT_Broker::onUserRowChanged);
    // A click on the row already selected refills the entry bar too.
    connect(ACG_Users, &QAbstractItemView::clicked, this, &TFMQTT_Broker::onUserRowChanged);
    // Users are saved both on each cell edit and on leaving the grid.
    connect(ACG_Users, &EditorGrid::cellEdited, this, &TFMQTT_Broker::SaveUsers);
    connect(ACG_Users, &EditorGrid::left, this, &TFMQTT_Broker::SaveUsers);
    watchRowGrid(ACG_UserTopics, [this] { SaveTopicsforUser(); });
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
    // Both tables have 5 columns: user headers use ids 1424 to 1428 and rights headers 1433 to
    // 1437.
    for (int c = 0; c < 5; ++c) {
        ACG_Users->setHeader(c, m_ctx.tr(1424 + c));
        ACG_UserTopics->setHeader(c, m_ctx.tr(1433 + c));
    }
    // The label mixes translated text with a user name, so it is rebuilt on each language change.
    showUserLabel();
}

void TFMQTT_Broker::showUserLabel() {
    // Index 0 shows the anonymous label; -1 (no user) leaves only the translated prefix.
    int user = selectedUser();
    QString name;
    if (user == 0)
        name = kAnonymousLabel;
    else if (user > 0)
        name = QString::fromStdString(users().user(user).fUserName);
    L_UserTopics->setText(m_ctx.tr(1451) + name);
}

void TFMQTT_Broker::showModel() {
    // Setting -1 first makes any save triggered by the selection below, before the rights are
    // loaded, write no rights to a user.
    m_topicsUser = -1;
    EUserName->clear();
    EPassword->clear();
    CB_ShowPasswords->setChecked(false);
    setPasswordsShown(false);
    ShowUsersTable();
    ACG_Users->selectCell(1, kUserEnable);
    ShowUserTopicsTable();
    ACG_UserTopics->selectCell(1, kTopicTopic);
}

int TFMQTT_Broker::selectedUser() const {
    // Same mapping as the bridges form: row 1 is user index 0, and rows past the list give -1.
    int row = ACG_Users->currentDataRow();
    return row >= 1 && row <= users().count() ? row - 1 : -1;
}

void TFMQTT_Broker::ShowUsersTable() {
    // The row is remembered so the same position is selected again after the redraw. For example,
    // if row 3 was selected and a delete leaves 2 users, row 2 is selected.
    int row = ACG_Users->currentDataRow();
    {
        // Redrawing the table must not count as the user picking a row.
        QSignalBlocker block(ACG_Users->selectionModel());
        mqtt::ShowUsersTable(users(), ACG_Users->grid());
        ACG_Users->reload();
        if (row > 0)
            ACG_Users->selectCell(std::min(row, users().count()), kUserEnable);
    }
}

void TFMQTT_Broker::ShowUserTopicsTable() {
    int user = selectedUser();
    // Ties the rights grid to this user and clears the changed flag, so the freshly loaded rows
    // are not written back on the next commit.
    m_topicsUser = user;
    clearRowsChanged();
    mqtt::ShowUserTopicsTable(user < 0 ? nullptr : &users().user(user), ACG_UserTopics->grid());
    ACG_UserTopics->reload();
    showUserLabel();
}

void TFMQTT_Broker::SaveUsers() {
    mqtt::SaveUsers(ACG_Users->grid(), editUsers());
}

void TFMQTT_Broker::SaveTopicsforUser() {
    // Writes only while the tied user still lies within the list; the flag is cleared either way.
    if (m_topicsUser >= 0 && m_topicsUser < users().count())
        mqtt::SaveTopicsforUser(ACG_UserTopics->grid(), editUsers().topicsOf(m_topicsUser));
    clearRowsChanged();
}

void TFMQTT_Broker::commitTables() {
    // Open editors are committed before the grids are copied; rights are saved only if rows
    // changed.
    ACG_Users->commitEdits();
    ACG_UserTopics->commitEdits();
    SaveUsers();
    if (rowsChanged())
        SaveTopicsforUser();
}

void TFMQTT_Broker::onUserRowChanged() {
    // The commit runs while m_topicsUser still names the previous user, so that user's edited
    // rights are kept before the switch.
    commitTables();
    int user = selectedUser();
    // Index 0 (anonymous) and no user both clear the entry bar; only named users fill it.
    if (user >= 1) {
        EUserName->setText(QString::fromStdString(users().user(user).fUserName));
        EPassword->setText(QString::fromStdString(users().user(user).fPassword));
    } else {
        EUserName->clear();
        EPassword->clear();
    }
    ShowUserTopicsTable();
}

void TFMQTT_Broker::showFault(const Message &refusal) {
    // Selecting the user's name cell is done before the rights cell, so the right user's rights
    // are loaded first.
    const mqtt::BrokerFault f = mqtt::brokerFault(refusal, users());
    if (f.user < 1)
        return;
    // Picking the user's row brings its rights into the topics table.
    ACG_Users->selectCell(f.user, mqtt::kUserName);
    ACG_UserTopics->selectCell(f.topic, f.column);
    ACG_UserTopics->setFocus(Qt::OtherFocusReason);
}

void TFMQTT_Broker::setPasswordsShown(bool on) {
    EPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    ACG_Users->setRevealed(on);
}

void TFMQTT_Broker::UserButtonClick(UserAction action) {
    // Committing first lets the user methods work on the model as the grids show it. Modify and
    // Delete receive the grid's 1-based row, while Add needs only the name and password.
    commitTables();
    std::string name = EUserName->text().toStdString();
    std::string password = EPassword->text().toStdString();
    int row = ACG_Users->currentDataRow();
    CheckResult error;
    switch (action) {
    case UserAction::Add:
        error = editUsers().AddUser(name, password);
        break;
    case UserAction::Modify:
        error = editUsers().ModifyUser(row, name, password);
        break;
    case UserAction::Delete:
        error = editUsers().DeleteUser(row);
        break;
    }
    if (error) {
        m_ctx.show(*error);
        // The entry bar's box at fault, or the users table when no user fits.
        QWidget *at = ACG_Users;
        // Errors 1443 and 1445 focus the name box if it is blank and otherwise the password box.
        // Errors 1442 and 1444 focus the name box, and any other error focuses the users table.
        if (error->index == 1443 || error->index == 1445)
            at = EUserName->text().trimmed().isEmpty() ? EUserName : EPassword;
        else if (error->index == 1442 || error->index == 1444)
            at = EUserName;
        at->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The redraw keeps the selected row, clamped to the new count.
    ShowUsersTable();
    if (action == UserAction::Add) {
        // The entry bar is ready for the next user; the added one is in the table.
        EUserName->clear();
        EPassword->clear();
    }
    // A delete can leave a different user selected, so that user's rights are loaded. Add and
    // Modify only need the label renamed.
    if (action == UserAction::Delete)
        ShowUserTopicsTable(); // the rights shown must be those of the user now selected
    else
        showUserLabel();
}

void TFMQTT_Broker::deleteRow() {
    // The row is removed from the selected user's rights. A count of -1 is passed when no user is
    // selected.
    int user = selectedUser();
    deleteListRow(
        user < 0 ? -1 : int(users().user(user).TopicList.size()), 1453, 1452,
        [this, user](int index) {
            auto &topics = editUsers().topicsOf(user);
            topics.erase(topics.begin() + index);
        },
        [this] { ShowUserTopicsTable(); }, kTopicTopic);
}

} // namespace velmoran::gui
