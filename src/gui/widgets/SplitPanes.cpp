/*
 * Stacks upper above a bottom pane (optional label over lower) in a vertical splitter whose panes
 * cannot collapse. The splitter is wrapped with 10 px side margins and added with stretch 1.
 */
#include "gui/widgets/SplitPanes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace velmoran::gui {

QSplitter *addSplitPanes(QVBoxLayout *layout, QWidget *upper, QLabel *label, QWidget *lower,
                         const QList<int> &sizes) {
    auto *split = new QSplitter(Qt::Vertical);
    split->setChildrenCollapsible(false);
    auto *bottom = new QWidget(split);
    auto *bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(0, 4, 0, 0);
    if (label)
        bv->addWidget(label);
    bv->addWidget(lower);
    split->addWidget(upper);
    split->addWidget(bottom);
    // sizes gives the starting heights of the two panes, upper first.
    split->setSizes(sizes);
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(10, 4, 10, 4);
    middle->addWidget(split);
    layout->addLayout(middle, 1);
    return split;
}

} // namespace velmoran::gui
