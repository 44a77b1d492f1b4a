#pragma once
// The body of the editors with two tables: the upper one above a splitter,
// an optional label and the lower one beneath it.

#include <QList>

class QLabel;
class QSplitter;
class QVBoxLayout;
class QWidget;

namespace velmoran::gui {

/// Adds the panes to layout (taking its spare height) with the editors' side
/// margins; label may be null. Returns the splitter.
QSplitter *addSplitPanes(QVBoxLayout *layout, QWidget *upper, QLabel *label, QWidget *lower,
                         const QList<int> &sizes);

} // namespace velmoran::gui
