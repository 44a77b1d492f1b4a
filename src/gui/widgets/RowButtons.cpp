/*
 * Provides push buttons whose size hint never drops below a floor, and the editors' button row
 * built from them. The row holds four row buttons on the left, an insertion point for extra
 * controls, a stretch, then OK and Cancel. All six are dialogButtons, so Enter never presses one
 * as the default. setTexts fills captions and tooltips from consecutive text numbers.
 */
#include "gui/widgets/RowButtons.h"

#include "gui/app/AppContext.h"

#include <QPushButton>

namespace velmoran::gui {

namespace {

class LeastSizeButton : public QPushButton {
public:
    LeastSizeButton(QSize least, QWidget *parent)
        : QPushButton(parent)
        , m_least(least) {}
    // The layouts take the hint as the button's minimum, so the caption is never cut.
    QSize sizeHint() const override { return QPushButton::sizeHint().expandedTo(m_least); }

private:
    QSize m_least;
};

} // namespace

QPushButton *buttonAtLeast(QWidget *parent, const char *objectName, QSize least) {
    auto *b = new LeastSizeButton(least, parent);
    b->setObjectName(objectName);
    return b;
}

QPushButton *dialogButton(QWidget *parent, const char *objectName, QSize least) {
    QPushButton *b = buttonAtLeast(parent, objectName, least);
    // With autoDefault off, a focused button does not become the default, so Enter still reaches
    // the table.
    b->setAutoDefault(false);
    return b;
}

RowButtons::RowButtons(QWidget *parent)
    : Btn_OK(dialogButton(parent, "Btn_OK"))
    , Btn_Cancel(dialogButton(parent, "Btn_Cancel"))
    , Btn_Delete_Row(dialogButton(parent, "Btn_Delete_Row"))
    , Btn_Insert_Row(dialogButton(parent, "Btn_Insert_Row"))
    , Btn_Copy_Row(dialogButton(parent, "Btn_Copy_Row"))
    , Btn_Paste_Row(dialogButton(parent, "Btn_Paste_Row")) {
    setContentsMargins(10, 0, 10, 0);
    for (QPushButton *b : {Btn_Delete_Row, Btn_Insert_Row, Btn_Copy_Row, Btn_Paste_Row})
        addWidget(b);
    // This is the index just after the four row buttons and before the stretch; addExtra inserts
    // there.
    m_extraAt = count();
    addStretch(1);
    addWidget(Btn_OK);
    addWidget(Btn_Cancel);
}

void RowButtons::setTexts(const AppContext &ctx, int first) {
    QPushButton *const order[] = {Btn_OK,         Btn_Cancel,   Btn_Delete_Row,
                                  Btn_Insert_Row, Btn_Copy_Row, Btn_Paste_Row};
    // Example: first = 100 gives captions 100 (OK) to 105 (Paste Row) and tooltips 106 to 111.
    for (int i = 0; i < 6; ++i) {
        order[i]->setText(ctx.tr(first + i));
        order[i]->setToolTip(ctx.tr(first + 6 + i));
    }
}

void RowButtons::addExtra(QWidget *w) {
    // Each extra gets a 16 px gap before it. Both inserts advance m_extraAt, so the next extra
    // lands after this one and extras keep the order they were added in, still left of the
    // stretch.
    insertSpacing(m_extraAt++, 16);
    insertWidget(m_extraAt++, w);
}

} // namespace velmoran::gui
