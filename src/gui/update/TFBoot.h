#pragma once
// "Update Device by Ethernet": asks for the device's address, pings it,
// writes the boot and updater parameter files and runs the external update
// program, waiting for it with an elapsed-time indicator.

#include "core/settings/pargen.hpp"
#include "core/update/parameter_files.hpp"
#include "core/update/ping.hpp"
#include "core/update/program.hpp"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFBoot : public QDialog {
    Q_OBJECT
public:
    explicit TFBoot(AppContext &ctx, QWidget *parent = nullptr);

    /// 1 = update over Ethernet (the only form the main window uses).
    int Form_Type = 1;
    /// BACnet variant: true for an MS/TP product code (types 8, 9, 105, 106).
    bool BACnetType = false;
    /// The settings the compile before this update read; nullopt: read them again.
    std::optional<settings::ParGen> CompiledSettings;
    /// The files that compile wrote: only they are sent. nullopt: the model's usual set.
    std::optional<std::vector<std::filesystem::path>> CompiledFiles;
    /// Outcome of the last ping check (update::PingStatus).
    int ping_res = update::kPingNoReply;

    void Set_Lang();
    /// The update sequence; the dialog stays open afterwards.
    void Btn_UpdateClick();
    /// The ping check over the four boxes; true when the device answered with data.
    bool Send_Ping();

    /// The four boxes joined with "." as typed.
    std::string address() const;

    /// Echo client of the ping check (tests replace it).
    void setPinger(std::shared_ptr<update::Pinger> pinger) { m_pinger = std::move(pinger); }
    update::PingTiming pingTiming;
    update::ProgramTiming programTiming;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void setBusy(bool busy);

    AppContext &m_ctx;
    std::shared_ptr<update::Pinger> m_pinger;
    update::PingCheck m_lastPing;
    bool m_busy = false;
    TitlePanel *m_title;
    QWidget *P_IP;
    QLabel *L_IP;
    QLineEdit *E_IP[4];
    QWidget *P_Serial;
    QLabel *L_COM;
    QComboBox *CB_COM;
    QPushButton *Btn_Refresh;
    QLabel *L_Baud;
    QComboBox *CB_Baud;
    QWidget *P_Search;
    QPushButton *Btn_Search;
    QLabel *L_Devices;
    QListWidget *LB_Devices;
    QLabel *L_Searching;
    QGroupBox *P_Options;
    QButtonGroup *RG_Options;
    QRadioButton *RB_Options[3];
    QCheckBox *CB_ReadBack;
    QPushButton *Btn_Update;
    QPushButton *Btn_Cancel;
};

/// The main window's Start_Program: starts the program and waits for it (at
/// most timing.limit) on a worker thread while a modal indicator shows the
/// elapsed time. A program that cannot be started is reported to the user.
update::ProgramRun Start_Program(AppContext &ctx, QWidget *parent, const std::filesystem::path &program,
                                 const std::vector<std::string> &parameters,
                                 const update::ProgramTiming &timing = {});

} // namespace velmoran::gui
