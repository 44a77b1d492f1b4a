/*
 * Builds a collapsible framed panel: a bold, full-width tool button serves as the caption bar and
 * toggles a body widget whose vertical layout stacks rows. Each row is a small widget that holds a
 * label-column widget and a stretching field. The row is returned so callers can hide label and
 * field together. Every label-column widget is remembered so that fitLabels can give all of them
 * one shared width, recomputed on each addRow and again when callers change label texts. The
 * collapsed state is not stored anywhere; it is read back from whether the body is hidden.
 */
#include "gui/settings/CategoryPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoran::gui {

CategoryPanel::CategoryPanel(const QString &name, QWidget *parent)
    : QFrame(parent) {
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setObjectName(name + "_Header");
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The panel starts expanded, so the arrow points down; setCollapsed swaps it to a right arrow
    // when folding.
    m_header->setArrowType(Qt::DownArrow);
    m_header->setAutoRaise(true);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Keeps the caption bar out of keyboard focus, so tabbing moves only through the fields in the
    // rows.
    m_header->setFocusPolicy(Qt::NoFocus);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_header->setStyleSheet(
        "QToolButton { background: #e4e8ee; border: none; padding: 4px; text-align: left; }");
    v->addWidget(m_header);
    m_body = new QWidget(this);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(8, 6, 8, 12);
    m_rows->setSpacing(4);
    v->addWidget(m_body);
    // Toggling reads collapsed(), which is the body's hidden flag, so clicks and direct
    // setCollapsed calls stay in step.
    connect(m_header, &QToolButton::clicked, this, [this] { setCollapsed(!collapsed()); });
}

void CategoryPanel::setCaption(const QString &caption) {
    m_header->setText(caption);
}

QString CategoryPanel::caption() const {
    return m_header->text();
}

void CategoryPanel::setCollapsed(bool c) {
    m_body->setVisible(!c);
    m_header->setArrowType(c ? Qt::RightArrow : Qt::DownArrow);
}

bool CategoryPanel::collapsed() const {
    // isHidden reports only the explicit hide flag, so a panel inside a hidden ancestor still
    // reads as expanded unless setCollapsed(true) was called.
    return m_body->isHidden();
}

// labelOut, when given, receives the created label so the caller can retitle it later; an empty
// text still takes up the label column.
QWidget *CategoryPanel::addRow(const QString &label, QWidget *field, QLabel **labelOut) {
    auto *l = new QLabel(label);
    if (labelOut)
        *labelOut = l;
    return addRow(l, field);
}

QWidget *CategoryPanel::addRow(QWidget *labelWidget, QWidget *field) {
    auto *row = new QWidget(m_body);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // Reparenting both widgets into the row puts them under the one widget addRow returns, so
    // hiding that row hides label and field together.
    labelWidget->setParent(row);
    h->addWidget(labelWidget);
    m_labels << labelWidget;
    // A new label can widen the shared column, so every label is resized again, not only the new
    // one.
    fitLabels();
    field->setParent(row);
    h->addWidget(field, 1);
    m_rows->addWidget(row);
    return row;
}

namespace {
// The width the text needs on one line (a wrapping label's size hint is not that).
int oneLineWidth(QWidget *w) {
    auto *l = qobject_cast<QLabel *>(w);
    if (!l)
        return w->sizeHint().width();
    const QMargins m = l->contentsMargins();
    // Text advance plus the margin on both sides and the contents margins, plus two pixels; a
    // 120-pixel text with margin 0 and no contents margins needs 122.
    return l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin() + m.left() + m.right() + 2;
}
} // namespace

void CategoryPanel::fitLabels() {
    // With labels needing 100 and 180 pixels the column is 180; a 300-pixel label caps it at 230,
    // and short labels alone still get 150.
    int width = kLabelWidth;
    for (QWidget *w : m_labels)
        width = std::max(width, oneLineWidth(w));
    width = std::min(width, kMaxLabelWidth);
    for (QWidget *w : m_labels) {
        // Translations are longer than the built-in texts: a label wraps rather than being cut.
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setWordWrap(oneLineWidth(l) > width);
        // Non-label widgets in the label column, such as a gateway check box, get the same fixed
        // width.
        w->setFixedWidth(width);
    }
}

QLabel *CategoryPanel::addHeading(const QString &text) {
    auto *l = new QLabel(text, m_body);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    // The top margin sets the heading apart from the row above it.
    l->setContentsMargins(0, 4, 0, 0);
    m_rows->addWidget(l);
    return l;
}

} // namespace velmoran::gui
