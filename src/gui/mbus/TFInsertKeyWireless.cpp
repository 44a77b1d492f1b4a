/*
 * Asks for a wireless meter key in a masked field with a reveal toggle, and keeps the dialog open
 * until the text passes checkWirelessKey. The check is given m_key, which key() returns
 * afterwards. The OK button reaches the check through the overridden accept, and Cancel goes
 * straight to QDialog::reject.
 */
#include "gui/mbus/TFInsertKeyWireless.h"

#include "core/mbus/scan_options.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/RevealToggle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoran::gui {

TFInsertKeyWireless::TFInsertKeyWireless(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    setObjectName("TFInsertKeyWireless");
    setWindowTitle(m_ctx.tr(3300));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(m_ctx.tr(3300), this);
    label->setObjectName("L_Key");
    layout->addWidget(label);
    E_Key = new QLineEdit(this);
    E_Key->setObjectName("E_Key");
    E_Key->setMinimumWidth(300);
    // The field takes up to 64 characters; which texts are accepted is decided by checkWirelessKey
    // on OK.
    E_Key->setMaxLength(64);
    layout->addWidget(withRevealToggle(E_Key, "Btn_ShowKey", ctx.tr(3305)));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("Btn_OK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("Btn_Cancel");
    buttons->button(QDialogButtonBox::Ok)->setText(m_ctx.tr(3301));
    buttons->button(QDialogButtonBox::Cancel)->setText(m_ctx.tr(3302));
    // accepted is connected to the overridden accept, so OK always runs the check first.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFInsertKeyWireless::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TFInsertKeyWireless::accept() {
    // The raw field text is checked without trimming.
    if (auto error = mbus::checkWirelessKey(E_Key->text().toStdString(), m_key)) {
        // On error the message is shown and the dialog stays open with the text as typed.
        m_ctx.show(*error);
        return;
    }
    QDialog::accept();
}

} // namespace velmoran::gui
