/*
 * Marks every descendant widget's geometry dirty and invalidates every layout under root, then
 * root's own, so size hints are computed afresh.
 */
#include "gui/widgets/FreshSizes.h"

#include <QLayout>
#include <QWidget>

namespace velmoran::gui {

void refreshSizes(QWidget *root) {
    for (QWidget *w : root->findChildren<QWidget *>())
        w->updateGeometry();
    for (QLayout *l : root->findChildren<QLayout *>())
        l->invalidate();
    if (root->layout())
        root->layout()->invalidate();
}

} // namespace velmoran::gui
