#pragma once
// The button bar of the table editors: Delete, Insert, Copy and Paste Row at
// the left, room for an editor's own controls, OK and Cancel at the right.

#include <QHBoxLayout>
#include <QSize>

class QPushButton;
class QWidget;

namespace velmoran::gui {

struct AppContext;

/// A push button at least `least` in size that still grows to its caption: a
/// translated caption may need more than the least size, which a minimum size
/// set on the button would cut.
QPushButton *buttonAtLeast(QWidget *parent, const char *objectName, QSize least);

/// A plain push button, at least `least` in size, that never acts as the
/// dialog's default button (Enter belongs to the tables).
QPushButton *dialogButton(QWidget *parent, const char *objectName, QSize least = {96, 0});

class RowButtons : public QHBoxLayout {
public:
    explicit RowButtons(QWidget *parent);

    /// Texts from first on in the order OK, Cancel, Delete Row, Insert Row,
    /// Copy Row, Paste Row; their hints are the six texts after them.
    void setTexts(const AppContext &ctx, int first);
    /// Places a control between the row buttons and OK.
    void addExtra(QWidget *w);

    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
    QPushButton *Btn_Delete_Row;
    QPushButton *Btn_Insert_Row;
    QPushButton *Btn_Copy_Row;
    QPushButton *Btn_Paste_Row;

private:
    int m_extraAt;
};

} // namespace velmoran::gui
