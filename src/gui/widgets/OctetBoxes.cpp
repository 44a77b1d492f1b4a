#include "gui/widgets/OctetBoxes.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStringList>

namespace velmoran::gui {

namespace {

/// '.' moves to the next box; a digit typed into a full box starts the box
/// afresh (refused, it would leave the old number there while the user types
/// on into the next boxes).
class OctetKeys : public QObject {
public:
    OctetKeys(QLineEdit *next, QObject *parent)
        : QObject(parent)
        , m_next(next) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const QString key = static_cast<QKeyEvent *>(event)->text();
        auto *box = qobject_cast<QLineEdit *>(watched);
        if (box && key.size() == 1 && key[0].isDigit() && !box->hasSelectedText() &&
            box->text().size() >= box->maxLength())
            box->selectAll(); // the key then replaces the whole number
        if (key != ".")
            return QObject::eventFilter(watched, event);
        // Also in a full box, where the box itself would refuse the key.
        if (m_next && m_next->isEnabled()) {
            m_next->setFocus(Qt::TabFocusReason);
            m_next->selectAll();
        }
        return true;
    }

private:
    QLineEdit *m_next;
};

} // namespace

void makeOctetBoxes(std::span<QLineEdit *const, 4> boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QLineEdit *box = boxes[i];
        box->setMaxLength(3);
        // A number validator would let 256..999 through as unfinished input.
        static const QRegularExpression octet(QStringLiteral("25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9]"));
        box->setValidator(new QRegularExpressionValidator(octet, box));
        box->installEventFilter(new OctetKeys(i + 1 < boxes.size() ? boxes[i + 1] : nullptr, box));
    }
}

std::optional<QString> octetAddress(std::span<QLineEdit *const, 4> boxes) {
    QStringList parts;
    for (QLineEdit *box : boxes) {
        bool ok = false;
        const int v = box->text().trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 255) {
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            return std::nullopt;
        }
        parts << QString::number(v);
    }
    return parts.join('.');
}

} // namespace velmoran::gui
