#pragma once
// A collapsible panel of the communication settings editor: a caption bar
// that folds the panel, and rows of a label and a field beneath it.

#include <QFrame>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace velmoran::gui {

class CategoryPanel : public QFrame {
    Q_OBJECT
public:
    /// name is the object name ("CP_PROFINET").
    CategoryPanel(const QString &name, QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const;
    void setCollapsed(bool collapsed);
    bool collapsed() const;
    QToolButton *header() const { return m_header; }

    /// A row of a label (may be empty) and a field; returns the row, which
    /// hides both together.
    QWidget *addRow(const QString &label, QWidget *field, QLabel **labelOut = nullptr);
    /// A row whose label column holds a widget (a check box before an address).
    QWidget *addRow(QWidget *labelWidget, QWidget *field);
    /// A bold sub-heading row.
    QLabel *addHeading(const QString &text);

    /// Sizes the label column to its longest text (at least kLabelWidth); a
    /// text longer than kMaxLabelWidth wraps. Called again after label texts change.
    void fitLabels();

    static constexpr int kLabelWidth = 150;
    static constexpr int kMaxLabelWidth = 230;

private:
    QList<QWidget *> m_labels;
    QToolButton *m_header;
    QWidget *m_body;
    QVBoxLayout *m_rows;
};

} // namespace velmoran::gui
