#pragma once
// "Create New Configuration": asks for a name and creates the project folder.

#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFNew_Project : public QDialog {
    Q_OBJECT
public:
    TFNew_Project(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();
    /// OK: checks and creates the project; stays open on a refused name.
    void Btn_OK_Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppContext &m_ctx;
    TitlePanel *m_title;
    QLabel *m_label;
    QLineEdit *E_New_Proj;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

} // namespace velmoran::gui
