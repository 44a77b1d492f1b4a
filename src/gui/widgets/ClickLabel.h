#pragma once
// A label that reports mouse clicks (flag pictures, logos).

#include <QLabel>
#include <QMouseEvent>

namespace velmoran::gui {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(e);
    }
};

} // namespace velmoran::gui
