#include "gui/widgets/RowButtons.h"

#include "gui/app/AppContext.h"

#include <QPushButton>

namespace velmoran::gui {

QPushButton *dialogButton(QWidget *parent, const char *objectName) {
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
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
    m_extraAt = count();
    addStretch(1);
    addWidget(Btn_OK);
    addWidget(Btn_Cancel);
}

void RowButtons::setTexts(const AppContext &ctx, int first) {
    QPushButton *const order[] = {Btn_OK,         Btn_Cancel,   Btn_Delete_Row,
                                  Btn_Insert_Row, Btn_Copy_Row, Btn_Paste_Row};
    for (int i = 0; i < 6; ++i) {
        order[i]->setText(ctx.tr(first + i));
        order[i]->setToolTip(ctx.tr(first + 6 + i));
    }
}

void RowButtons::addExtra(QWidget *w) {
    insertSpacing(m_extraAt++, 16);
    insertWidget(m_extraAt++, w);
}

} // namespace velmoran::gui
