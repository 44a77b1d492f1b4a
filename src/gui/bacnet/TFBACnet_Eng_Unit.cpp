/*
 * Links a unit number in E_Selected_EU to two lists: the quantity groups in LB_Type and the units
 * of the current group in LB_Unit. Changing the group reloads the units, highlighting a unit
 * writes its number into the edit, typing a number highlights its unit, and any text change
 * updates the name label. m_following breaks the loop between these: while the lists follow the
 * number, their highlight changes write nothing back. editUnit presets the edit, runs the dialog
 * modally and returns the trimmed text on OK.
 */
#include "gui/bacnet/TFBACnet_Eng_Unit.h"

#include "core/bacnet/units.hpp"
#include "core/common/text.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoran::gui {

TFBACnet_Eng_Unit::TFBACnet_Eng_Unit(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    // beginDialog also sets v to the dialog's main layout, into which the rows below are added.
    m_title = beginDialog(this, "TFBACnet_Eng_Unit", QString::fromStdString(ctx.profile.softwareCode), v);

    auto *lists = new QHBoxLayout;
    lists->setContentsMargins(12, 4, 12, 4);
    auto *left = new QVBoxLayout;
    L_Type = new QLabel(this);
    L_Type->setObjectName("L_Type");
    LB_Type = new QListWidget(this);
    LB_Type->setObjectName("LB_Type");
    for (const bacnet::UnitGroup &g : bacnet::unitGroups())
        LB_Type->addItem(QString::fromUtf8(g.name.data(), qsizetype(g.name.size())));
    left->addWidget(L_Type);
    left->addWidget(LB_Type);
    LB_Unit = new QListWidget(this);
    LB_Unit->setObjectName("LB_Unit");
    auto *right = new QVBoxLayout;
    // A spacer as tall as the group label, so the unit list starts level with the group list.
    right->addSpacing(L_Type->sizeHint().height());
    right->addWidget(LB_Unit);
    // The group and unit columns share the width 2:3.
    lists->addLayout(left, 2);
    lists->addLayout(right, 3);
    v->addLayout(lists, 1);

    auto *selected = new QHBoxLayout;
    selected->setContentsMargins(12, 4, 12, 4);
    Btn_Select_EU = dialogButton(this, "Btn_Select_EU");
    L_Selected_EU = new QLabel(this);
    L_Selected_EU->setObjectName("L_Selected_EU");
    E_Selected_EU = new QLineEdit(this);
    E_Selected_EU->setObjectName("E_Selected_EU");
    E_Selected_EU->setMaximumWidth(70);
    L_Selected_EU_Name = new QLabel(this);
    L_Selected_EU_Name->setObjectName("L_Selected_EU_Name");
    selected->addWidget(Btn_Select_EU);
    selected->addSpacing(12);
    selected->addWidget(L_Selected_EU);
    selected->addWidget(E_Selected_EU);
    selected->addWidget(L_Selected_EU_Name, 1);
    v->addLayout(selected);
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    resize(640, 420);

    connect(LB_Type, &QListWidget::currentRowChanged, this, &TFBACnet_Eng_Unit::loadUnits);
    connect(Btn_Select_EU, &QPushButton::clicked, this, &TFBACnet_Eng_Unit::Btn_Select_EU_Click);
    // The highlighted unit is the selected one, however it came to be highlighted
    // (click, arrow keys, a group's first unit); a number typed highlights its unit.
    connect(LB_Unit, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 comes from clearing or un-highlighting the list and must not write a number.
        if (!m_following && row >= 0)
            Btn_Select_EU_Click();
    });
    // A double click both takes the unit and closes the dialog with OK.
    connect(LB_Unit, &QListWidget::itemDoubleClicked, this, [this] {
        Btn_Select_EU_Click();
        accept();
    });
    // textEdited fires only on typing, not on setText, so a number written by Btn_Select_EU_Click
    // does not set off another highlight.
    connect(E_Selected_EU, &QLineEdit::textEdited, this, [this] { highlightUnit(); });
    // textChanged fires for typing and for setText alike, so the label follows every change.
    connect(E_Selected_EU, &QLineEdit::textChanged, this, &TFBACnet_Eng_Unit::showUnitName);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    ctx.registerLanguageWindow("TFBACnet_Eng_Unit", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFBACnet_Eng_Unit::Set_Lang() {
    setWindowTitle(m_ctx.tr(2700));
    m_title->setSubtitle(m_ctx.tr(2701));
    L_Type->setText(m_ctx.tr(2702));
    Btn_Select_EU->setText(m_ctx.tr(2703));
    L_Selected_EU->setText(m_ctx.tr(2704));
    Btn_OK->setText(m_ctx.tr(2705));
    Btn_OK->setToolTip(m_ctx.tr(2706));
    Btn_Cancel->setText(m_ctx.tr(2707));
    Btn_Cancel->setToolTip(m_ctx.tr(2708));
}

void TFBACnet_Eng_Unit::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The unit in the cell is shown highlighted, so that OK keeps it; without a
    // known unit the first group's first unit is highlighted, and taken.
    if (!highlightUnit()) {
        // setCurrentRow(0) reloads the units through the signal only when the row actually
        // changes; the explicit loadUnits(0) covers a group 0 that was already current.
        // Highlighting its first unit then writes that number, since m_following is false.
        LB_Type->setCurrentRow(0);
        loadUnits(0);
    }
    LB_Unit->setFocus();
}

bool TFBACnet_Eng_Unit::highlightUnit() {
    bool ok = false;
    // Empty or non-numeric text leaves ok false, so the search loop does not run and the result is
    // false.
    const int number = E_Selected_EU->text().trimmed().toInt(&ok);
    const auto &groups = bacnet::unitGroups();
    // Set for the whole search, so the group change and the highlight below write nothing back
    // into the edit.
    m_following = true;
    bool found = false;
    for (std::size_t g = 0; ok && !found && g < groups.size(); ++g)
        for (std::size_t u = 0; u < groups[g].units.size(); ++u)
            if (groups[g].units[u].unit == number) {
                // Changing the group reloads the unit list through loadUnits, which keeps
                // m_following set, before row u is highlighted.
                if (LB_Type->currentRow() != int(g))
                    LB_Type->setCurrentRow(int(g));
                LB_Unit->setCurrentRow(int(u));
                found = true;
                // Leaves the inner loop; the outer loop stops through !found. For example, a
                // number at unit 5 of group 2 leaves group 2 and unit 5 current.
                break;
            }
    if (!found)
        LB_Unit->setCurrentRow(-1); // a number of no list: nothing highlighted contradicts it
    m_following = false;
    return found;
}

std::optional<std::string> TFBACnet_Eng_Unit::editUnit(const std::string &current) {
    // The cell text is trimmed before being shown, so surrounding spaces never reach the edit.
    E_Selected_EU->setText(QString::fromStdString(text::trim(current)));
    // Called directly, because setText emits textChanged only when the text differs from what the
    // edit already shows.
    showUnitName();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The edit's trimmed text is returned on OK even when it matches no known unit or is empty.
    return text::trim(E_Selected_EU->text().toStdString());
}

void TFBACnet_Eng_Unit::loadUnits(int group) {
    // The caller's m_following is saved and restored, so a reload started from highlightUnit stays
    // silent while a group clicked by the user is not.
    const bool following = m_following;
    m_following = true;
    LB_Unit->clear();
    m_following = following;
    const auto &groups = bacnet::unitGroups();
    // An out-of-range group, such as -1, leaves the unit list empty.
    if (group < 0 || group >= int(groups.size()))
        return;
    for (const bacnet::GroupUnit &u : groups[std::size_t(group)].units)
        LB_Unit->addItem(QString::fromUtf8(u.name.data(), qsizetype(u.name.size())));
    // When not following, highlighting row 0 writes the group's first unit number into the edit.
    LB_Unit->setCurrentRow(0);
}

void TFBACnet_Eng_Unit::Btn_Select_EU_Click() {
    const auto &groups = bacnet::unitGroups();
    int group = LB_Type->currentRow();
    int unit = LB_Unit->currentRow();
    // Both rows must be valid indices into the groups table; otherwise the edit is left unchanged.
    if (group < 0 || group >= int(groups.size()) || unit < 0 ||
        unit >= int(groups[std::size_t(group)].units.size()))
        return;
    E_Selected_EU->setText(QString::number(groups[std::size_t(group)].units[std::size_t(unit)].unit));
}

void TFBACnet_Eng_Unit::showUnitName() {
    bool ok = false;
    int unit = E_Selected_EU->text().trimmed().toInt(&ok);
    // A non-numeric text asks unitLabel for -1.
    L_Selected_EU_Name->setText(QString::fromStdString(bacnet::unitLabel(ok ? unit : -1)));
}

} // namespace velmoran::gui
