/*
 * Wraps a line edit in a row with a checkable tool button. The row takes the edit's old parent and
 * the edit moves into it. The button's toggled state switches the echo between masked and plain.
 */
#include "gui/widgets/RevealToggle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace velmoran::gui {

QWidget *withRevealToggle(QLineEdit *edit, const QString &buttonName, const QString &text) {
    auto *row = new QWidget(edit->parentWidget());
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    edit->setParent(row);
    edit->setEchoMode(QLineEdit::Password);
    auto *reveal = new QToolButton(row);
    reveal->setObjectName(buttonName);
    reveal->setText(text);
    reveal->setCheckable(true);
    // Without focus, Tab skips the button, and clicking it leaves the focus in the edit.
    reveal->setFocusPolicy(Qt::NoFocus);
    QObject::connect(reveal, &QToolButton::toggled, edit,
                     [edit](bool on) { edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    h->addWidget(edit, 1);
    h->addWidget(reveal);
    return row;
}

} // namespace velmoran::gui
