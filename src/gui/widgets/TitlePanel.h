#pragma once
// The title panel at the top of every window: the software code in large grey
// type and a subtitle beneath it.

#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace velmoran::gui {

class TitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit TitlePanel(QWidget *parent = nullptr);
    void setCode(const QString &code);
    void setSubtitle(const QString &subtitle);
    QLabel *codeLabel() const { return m_code; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    /// Room at the right for window-specific buttons.
    QHBoxLayout *rightArea() const { return m_right; }

private:
    QLabel *m_code;
    QLabel *m_subtitle;
    QHBoxLayout *m_right;
};

} // namespace velmoran::gui
