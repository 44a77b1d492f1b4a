#pragma once
// The main window: title panel, active configuration, the numbered step
// buttons of the product type and the tools row. It owns the run's state and
// opens every editor as a modal dialog.

#include "core/shell/profile.hpp"
#include "gui/app/AppContext.h"
#include "gui/app/StepForms.h"

#include <QWidget>

#include <map>
#include <memory>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace velmoran::gui {

class TFAbout;
class TFBoot;
class TFChangeUserPassword;
class TFNew_Project;
class TFOpenConf;
class TFSoftOptions;
class TitlePanel;

class TFVelmoranFirmWare : public QWidget {
    Q_OBJECT
public:
    /// Runs the start-up sequence for the application folder in ctx.
    explicit TFVelmoranFirmWare(AppContext &ctx, QWidget *parent = nullptr);
    ~TFVelmoranFirmWare() override;

    /// Creates every dialog once, in start-up order: the shell's own, then the
    /// step forms the subsystems register. Later calls do nothing.
    void createDialogs();
    /// Leaves the dialogs (and the catalog load they start) until the window
    /// has painted once, so that it appears at once; a button pressed before
    /// then creates them first.
    void createDialogsAfterFirstPaint() { m_dialogsAfterPaint = true; }

    void Set_Lang();
    void Change_Language();
    void HideBtn();
    void CheckConfBtn();
    void Create_New_Project();
    void Open_Project();
    /// True when the project folder may be opened by this model: another
    /// model's project is refused naming both (offering to restart as that
    /// model); one that does not say its model is asked about once and recorded.
    bool acceptProjectModel(const std::filesystem::path &folder);
    void Save_Setting();
    void Update_Device();
    /// What the update changes on the device since the last one from this project; false: the user cancels.
    bool confirmDeviceChanges();
    /// The one click handler of all step and tool buttons.
    void Btn_Click(shell::StepButton b);

    AppContext &context() { return m_ctx; }
    QPushButton *button(shell::StepButton b) const;
    TFNew_Project *newProjectDialog() const { return m_newProject; }
    TFOpenConf *openConfDialog() const { return m_openConf; }
    TFBoot *bootDialog() const { return m_boot; }
    TFChangeUserPassword *changeUserPasswordDialog() const { return m_changeUserPassword; }
    TFSoftOptions *optionsDialog() const { return m_options; }
    TFAbout *aboutDialog() const { return m_about; }
    /// The subsystems' step forms (editors, export dialogs, the template dialog).
    StepForms &stepForms() { return m_forms; }
    QTimer *updateTimer() const { return Timer_Update; }
    QLabel *updateLink() const { return LL_Update; }
    /// Options button: the dialog, then on OK the settings are saved and the timer switched.
    void Show_Options();
    /// One tick of the update timer: asks the version service, shows or hides the link.
    void Timer_UpdateTimer();
    /// Object name of a step button ("Btn_Set_MQTT_Broker").
    static QString buttonObjectName(shell::StepButton b);

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void FormCreate();
    void applyLayout(const shell::StepLayout &layout);
    void showConfigurationBox();
    void notAvailable(shell::StepButton b);
    void openWebSite();
    /// The update timer runs exactly when the internet and update flags are both on.
    void switchUpdateTimer();

    AppContext &m_ctx;
    TitlePanel *m_title = nullptr;
    QPushButton *Btn_Info = nullptr;
    QPushButton *Btn_Opz = nullptr;
    QPushButton *Btn_Close = nullptr;
    QLabel *LL_Update = nullptr;
    QLabel *L_Begin = nullptr;
    QFrame *Shape2 = nullptr;
    QLabel *L_Name_Conf = nullptr;
    QLabel *L_Name_Conf_L2 = nullptr;
    QLabel *ILoadCat = nullptr;
    QLabel *LLoadCat = nullptr;
    QGridLayout *m_grid = nullptr;
    QLabel *m_stepLabels[8] = {};
    QLabel *L_Tools = nullptr;
    QFrame *m_sep1 = nullptr;
    QFrame *m_sep2 = nullptr;
    QLabel *L_WebSite = nullptr;
    std::map<shell::StepButton, QPushButton *> m_buttons;
    bool m_shownOnce = false;
    bool m_dialogsCreated = false;
    bool m_dialogsAfterPaint = false;
    void startForms();

    TFNew_Project *m_newProject = nullptr;
    TFOpenConf *m_openConf = nullptr;
    TFBoot *m_boot = nullptr;
    TFChangeUserPassword *m_changeUserPassword = nullptr;
    TFSoftOptions *m_options = nullptr;
    TFAbout *m_about = nullptr;
    StepForms m_forms;
    QTimer *Timer_Update = nullptr;
    QString m_languageProblem; ///< shown once the window is up
};

} // namespace velmoran::gui
