#pragma once
// "Open Configuration": lists the project folders and returns the chosen name.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFOpenConf : public QDialog {
    Q_OBJECT
public:
    TFOpenConf(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();
    /// Refills the list from the projects folder and pre-selects the open project.
    void fillList();

    std::string Name_Conf; ///< the name the dialog returns

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppContext &m_ctx;
    TitlePanel *m_title;
    QLabel *m_label;
    QListWidget *ListBox1;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

} // namespace velmoran::gui
