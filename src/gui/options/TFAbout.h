#pragma once
// About box: the product profile and a link to the maker's product page.
// Its fixed labels are not translated.

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmoran::gui {

struct AppContext;
class ClickLabel;

class TFAbout : public QDialog {
    Q_OBJECT
public:
    TFAbout(AppContext &ctx, QWidget *parent = nullptr);

    ClickLabel *I_Logo = nullptr;
    QLabel *L_Heading = nullptr;
    QLabel *L_Description = nullptr;
    QLabel *L_SW_Code = nullptr;
    QLabel *L_Version = nullptr;
    QLabel *L_Doc_Code = nullptr;
    ClickLabel *L_WebSite = nullptr;
    QPushButton *Btn_OK = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void openProductPage();

    AppContext &m_ctx;
};

} // namespace velmoran::gui
