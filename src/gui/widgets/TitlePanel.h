#pragma once
// The title panel at the top of every window: the software code in large grey
// type and a subtitle beneath it.

#include <QWidget>

class QDialog;
class QLabel;
class QHBoxLayout;
class QVBoxLayout;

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

/// Common start of a fixed-size dialog: object name, window flags, a vertical
/// layout with the title panel showing the software code on top. Returns the
/// title panel; layout receives the dialog's layout.
TitlePanel *beginDialog(QDialog *dialog, const char *objectName, const QString &softwareCode,
                        QVBoxLayout *&layout, int bottomMargin = 8);

} // namespace velmoran::gui
