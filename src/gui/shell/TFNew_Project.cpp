/*
 * Dialog that asks for a new project name, creates the project under the projects folder and opens
 * it in the shared context. The same window is reused: each showing clears the name box, and a
 * refused name keeps the dialog open with the name selected for editing. On success the current
 * model is recorded in the new folder before the context opens the project.
 */
#include "gui/shell/TFNew_Project.h"

#include "core/common/files.hpp"
#include "core/project/model.hpp"

#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/TitlePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoran::gui {

TFNew_Project::TFNew_Project(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFNew_Project", QString::fromStdString(ctx.profile.softwareCode), v);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    m_label = new QLabel(this);
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName("E_New_Proj");
    body->addWidget(m_label);
    body->addWidget(E_New_Proj);
    v->addLayout(body);
    v->addStretch(1);
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    setFixedSize(331, 162);

    // Enter in the name box reaches OK as the dialog's default button; a second
    // connection to returnPressed would run OK twice.
    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OK_Click);
    // Registered so that a later language change runs Set_Lang on this dialog again.
    ctx.registerLanguageWindow("TFNew_Project", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFNew_Project::Set_Lang() {
    setWindowTitle(m_ctx.tr(100));
    m_title->setSubtitle(m_ctx.tr(101));
    m_label->setText(m_ctx.tr(102));
    Btn_OK->setText(m_ctx.tr(103));
    Btn_Cancel->setText(m_ctx.tr(104));
    E_New_Proj->setToolTip(m_ctx.tr(108));
    Btn_OK->setToolTip(m_ctx.tr(109));
    Btn_Cancel->setToolTip(m_ctx.tr(110));
}

// Each showing starts with an empty, focused name box.
void TFNew_Project::showEvent(QShowEvent *e) {
    E_New_Proj->clear();
    E_New_Proj->setFocus();
    QDialog::showEvent(e);
}

// createProject returns a message when it refuses the name and nothing on success. The model is
// recorded before openProject runs, and accept() lets the caller refresh its view.
void TFNew_Project::Btn_OK_Click() {
    std::string name = E_New_Proj->text().toStdString();
    if (auto refused = shell::createProject(m_ctx.folders.projects, name)) {
        m_ctx.show(*refused);
        E_New_Proj->setFocus(Qt::OtherFocusReason); // the name is what to change
        E_New_Proj->selectAll();
        return;
    }
    // A new project belongs to the model that made it.
    project::recordModelIfMissing(m_ctx.folders.projects / files::u8path(name), m_ctx.productType);
    m_ctx.openProject(name);
    accept();
}

} // namespace velmoran::gui
