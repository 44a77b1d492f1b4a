/*
 * Builds a right-aligned OK/Cancel row: a leading stretch pushes both buttons right, sideMargin
 * pads both ends, and only Cancel is connected, to reject.
 */
#include "gui/widgets/OkCancelRow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace velmoran::gui {

void addOkCancelRow(QDialog *dialog, QBoxLayout *layout, QPushButton *&ok, QPushButton *&cancel,
                    int sideMargin) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->addStretch(1);
    // Buttons are parented to the dialog, since a layout owns no widgets; their captions are not
    // set here.
    ok = new QPushButton(dialog);
    ok->setObjectName("Btn_OK");
    ok->setDefault(true);
    cancel = new QPushButton(dialog);
    cancel->setObjectName("Btn_Cancel");
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace velmoran::gui
