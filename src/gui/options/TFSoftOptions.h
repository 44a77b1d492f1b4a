#pragma once
// Options dialog: language, connection options (version check) and the
// table-editing options of the application settings.

#include <QDialog>
#include <QStringList>

#include <algorithm>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace velmoran::gui {

struct AppContext;
class ClickLabel;
class TitlePanel;

class TFSoftOptions : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSlots = 6;

    TFSoftOptions(AppContext &ctx, QWidget *parent = nullptr);

    void Set_Lang();
    /// Enabling rule of the update check box and the check button.
    void Update_CheckBox();
    /// Shows page n (from 1) of the language list.
    void showLanguagePage(int page);
    /// Asks for and applies a change to the language of slot k (0-based) on the current page.
    void pickLanguage(int slot);
    void Btn_Check_UpdateClick();
    void Btn_OKClick();

    /// Asked on OK after a language change.
    static const char *const kRestartQuestion;
    /// Set on OK when the user asked for a restart to complete a language change.
    bool Restart_Requested = false;

    QStringList SL_Languages;
    int Show_Page = 1;
    std::string Language_In_Use;

    /// At least one: without language files the page shows none, and says "Page 1 / 1".
    int pageCount() const { return std::max((int(SL_Languages.size()) + 5) / 6, 1); }

    QTabWidget *PageControl = nullptr;
    QCheckBox *CB_En_Con = nullptr;
    QCheckBox *CB_Update = nullptr;
    QCheckBox *CB_Soft_Set_Jump_Table = nullptr;
    QCheckBox *CB_DoubleClick_Auto_Size = nullptr;
    QPushButton *Btn_Check_Update = nullptr;
    QLabel *LL_Check_Update = nullptr;
    QLabel *L_Sel_Lang = nullptr;
    QLabel *L_Page_Lang = nullptr;
    QPushButton *Btn_Prev = nullptr;
    QPushButton *Btn_Next = nullptr;
    ClickLabel *I_Flag[kSlots] = {};
    ClickLabel *L_Flag[kSlots] = {};
    QPushButton *Btn_OK = nullptr;
    QPushButton *Btn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void updateSelectedLabel();

    AppContext &m_ctx;
    std::string m_languageAtShow;
    TitlePanel *m_title = nullptr;
    QWidget *m_languagePage = nullptr;
    QWidget *m_connectionPage = nullptr;
    QWidget *m_softwarePage = nullptr;
};

} // namespace velmoran::gui
