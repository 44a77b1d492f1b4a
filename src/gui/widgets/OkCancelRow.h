#pragma once
// The OK / Cancel pair at the bottom right of the configurator's dialogs.

class QBoxLayout;
class QDialog;
class QPushButton;

namespace velmoran::gui {

/// Adds the row to layout and sets ok and cancel: buttons named Btn_OK and
/// Btn_Cancel, OK the default button, Cancel rejects the dialog. The caller
/// connects OK.
void addOkCancelRow(QDialog *dialog, QBoxLayout *layout, QPushButton *&ok, QPushButton *&cancel,
                    int sideMargin = 12);

} // namespace velmoran::gui
