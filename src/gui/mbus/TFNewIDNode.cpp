/*
 * Asks for the ID of a node being added to the M-Bus network, in one of three edits, one per
 * addressing kind. Ask clears all three, shows only the row of the requested kind, runs the dialog
 * modally and returns the trimmed text on OK or nullopt on cancel. Btn_OK_Click passes the typed
 * text to mbus::checkNewNodeId together with the node list handed to Ask, and closes the dialog
 * only when no error comes back. m_nodes points at the caller's list only while exec runs.
 */
#include "gui/mbus/TFNewIDNode.h"

#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/TitlePanel.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoran::gui {

TFNewIDNode::TFNewIDNode(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFNewIDNode", "QM48078", v);
    setWindowTitle(m_ctx.tr(3700));
    m_title->setSubtitle(m_ctx.tr(3701));
    auto *form = new QFormLayout;
    form->setContentsMargins(16, 8, 16, 8);
    auto line = [&](QLabel *&label, QLineEdit *&edit, const char *name, const QString &text) {
        label = new QLabel(text, this);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setFixedWidth(160);
        form->addRow(label, edit);
    };
    line(L_ID_Primary, E_ID_Primary, "E_ID_Primary", m_ctx.tr(3702));
    line(L_ID_Secondary, E_ID_Secondary, "E_ID_Secondary", m_ctx.tr(3703));
    line(L_wMBus_Add, E_wMBus_Add, "E_wMBus_Add", m_ctx.tr(3704));
    v->addLayout(form);
    v->addStretch(1);
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    Btn_OK->setText(m_ctx.tr(3705));
    Btn_Cancel->setText(m_ctx.tr(3706));
    connect(Btn_OK, &QPushButton::clicked, this, &TFNewIDNode::Btn_OK_Click);
    setFixedSize(340, 200);
}

// Maps m_kind to its edit: Primary and Secondary have their own, and Wireless (or any other kind)
// falls through to the wireless address edit.
QLineEdit *TFNewIDNode::edit() const {
    switch (m_kind) {
    case mbus::NewIdKind::Primary:
        return E_ID_Primary;
    case mbus::NewIdKind::Secondary:
        return E_ID_Secondary;
    case mbus::NewIdKind::Wireless:
        break;
    }
    return E_wMBus_Add;
}

std::optional<std::string> TFNewIDNode::Ask(mbus::NewIdKind kind, const mbus::NodeList &nodes) {
    m_kind = kind;
    m_nodes = &nodes;
    const std::pair<QLabel *, QLineEdit *> rows[] = {
        {L_ID_Primary, E_ID_Primary}, {L_ID_Secondary, E_ID_Secondary}, {L_wMBus_Add, E_wMBus_Add}};
    // Clearing every edit drops the text of an earlier call, and only the row whose edit matches
    // the kind stays visible.
    for (auto [label, e] : rows) {
        e->clear();
        label->setVisible(e == edit());
        e->setVisible(e == edit());
    }
    edit()->setFocus();
    int result = exec();
    // The list is only borrowed for the run of exec, so the pointer is dropped before returning.
    m_nodes = nullptr;
    if (result != QDialog::Accepted)
        return std::nullopt;
    // Surrounding spaces are dropped from the returned ID.
    return edit()->text().trimmed().toStdString();
}

void TFNewIDNode::Btn_OK_Click() {
    // Empty list used when m_nodes is null, that is outside Ask, so the check then compares
    // against no nodes instead of dereferencing null.
    static const mbus::NodeList none;
    if (auto error = mbus::checkNewNodeId(m_kind, edit()->text().toStdString(), m_nodes ? *m_nodes : none)) {
        m_ctx.show(*error);
        return;
    }
    accept();
}

} // namespace velmoran::gui
