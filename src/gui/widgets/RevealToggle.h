#pragma once
// Password boxes are masked; a checkable "Show" button beside one reveals it.

#include <QString>

class QLineEdit;
class QWidget;

namespace velmoran::gui {

/// Masks edit and returns a row holding it and its reveal button (named
/// buttonName, showing text), to be placed where the edit box would go.
QWidget *withRevealToggle(QLineEdit *edit, const QString &buttonName, const QString &text);

} // namespace velmoran::gui
