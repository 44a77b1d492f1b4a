/*
 * Dialog that lists the project folders and hands the chosen folder name back through Name_Conf.
 * The list is rebuilt each time the dialog is shown. Each item displays the name with its model
 * label and stores the bare folder name as item data. The open project is preselected. If nothing
 * ends up selected, Name_Conf stays empty, and the caller treats that as closing the project.
 */
#include "gui/shell/TFOpenConf.h"

#include "core/common/files.hpp"
#include "core/project/model.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/TitlePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoran::gui {

TFOpenConf::TFOpenConf(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFOpenConf", QString::fromStdString(ctx.profile.softwareCode), v);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    m_label = new QLabel(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    body->addWidget(m_label);
    body->addWidget(ListBox1, 1);
    v->addLayout(body, 1);
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    setFixedSize(377, 351);

    // The bare folder name comes from the item data, not from the displayed text with its model
    // label.
    connect(ListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Name_Conf = item->data(Qt::UserRole).toString().toStdString(); });
    // A double-click follows the click that set Name_Conf, so the dialog accepts with that item.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { accept(); });
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    ctx.registerLanguageWindow("TFOpenConf", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFOpenConf::Set_Lang() {
    setWindowTitle(m_ctx.tr(200));
    m_title->setSubtitle(m_ctx.tr(201));
    m_label->setText(m_ctx.tr(202));
    Btn_OK->setText(m_ctx.tr(203));
    Btn_Cancel->setText(m_ctx.tr(204));
    ListBox1->setToolTip(m_ctx.tr(205));
    Btn_OK->setToolTip(m_ctx.tr(206));
    Btn_Cancel->setToolTip(m_ctx.tr(207));
}

void TFOpenConf::fillList() {
    ListBox1->clear();
    // Cleared first, so an empty list or a missing preselection returns an empty name.
    Name_Conf.clear();
    auto names = shell::listProjects(m_ctx.folders.projects);
    for (const auto &n : names) {
        // The model beside the name: the projects of every model share this folder.
        std::string label = project::modelLabel(
            project::projectModelOf(m_ctx.folders.projects / files::u8path(n), m_ctx.productType));
        // For example, folder Alpha with model label X shows as "Alpha   (X)"; an empty label
        // shows the name alone.
        auto *item =
            new QListWidgetItem(QString::fromStdString(label.empty() ? n : n + "   (" + label + ")"));
        item->setData(Qt::UserRole, QString::fromStdString(n));
        ListBox1->addItem(item);
    }
    // The open project is the part of the project folder after the projects folder.
    std::string current = m_ctx.hasProject()
                              ? files::toUtf8(m_ctx.projectFolder.lexically_relative(m_ctx.folders.projects))
                              : "";
    // A negative result leaves nothing selected and Name_Conf empty.
    int sel = shell::preselectProject(names, current);
    if (sel >= 0) {
        ListBox1->setCurrentRow(sel);
        Name_Conf = names[sel];
    }
}

void TFOpenConf::showEvent(QShowEvent *e) {
    fillList();
    QDialog::showEvent(e);
}

} // namespace velmoran::gui
