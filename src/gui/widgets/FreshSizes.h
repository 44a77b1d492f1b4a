#pragma once
// Sizes asked right after texts changed or rows were hidden: the layouts keep
// the old sizes until the next event loop pass, and a hidden page keeps them
// until it is shown.

class QWidget;

namespace velmoran::gui {

/// Drops the cached sizes of root's widgets and layouts, so that a size hint
/// asked now reflects the current texts and shown rows.
void refreshSizes(QWidget *root);

} // namespace velmoran::gui
