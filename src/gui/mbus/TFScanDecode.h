#pragma once
// "Scan & Decode": scans the M-Bus line (or listens to wireless meters)
// through the gateway, shows every slave and decoded record, and writes the
// result into the project's M_Bus.xml. It owns the scan engine for the life
// of the program; engine notifications reach it through queued calls, and it
// reads the engine's lists only as snapshots.

#include "core/mbus/scan.hpp"
#include "core/mbus/scan_options.hpp"

#include <QDialog>
#include <QElapsedTimer>

#include <filesystem>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableWidget;
class QTimer;
class QTreeView;
class QTreeWidget;

namespace velmoran::gui {

struct AppContext;
class TFInsertKeyWireless;

class TFScanDecode : public QDialog {
    Q_OBJECT
public:
    enum class View { Options, WiredProgress, WiredResult, WirelessListening, WirelessResult };

    explicit TFScanDecode(AppContext &ctx, QWidget *parent = nullptr);
    ~TFScanDecode() override;

    // Set by the main window before it shows the window.
    int XML_Code_Dev = 22;
    std::filesystem::path FileName_MBus;
    int Form_Type = 0; ///< 1: the wireless method is offered

    /// The gateway's command port (only changed on loopback).
    uint16_t CommandPort = mbus::gateway::kCommandPort;
    /// Local UDP port of the wireless run; empty: the gateway's port.
    std::optional<uint16_t> WirelessLocalPort;
    /// Waits of the engine (tests shorten them).
    void setTiming(const mbus::ScanTiming &timing);

    View view() const { return m_view; }
    mbus::TMBusScanDecode &engine() { return *m_engine; }
    /// The key dialog (tests drive it).
    TFInsertKeyWireless *keyDialog() const { return m_keyDialog; }

    // Controls, named as the form names them.
    QComboBox *CB_ScanBy, *CB_ScanMethod, *CB_HardwareType, *CB_ComPort, *CB_Baudrate, *CB_Parity, *CB_Mode,
        *CB_RadioChannel, *CB_FixCFieldValue;
    QLineEdit *E_IP[4], *E_Port, *E_AppResetByte, *E_CutAfter;
    QCheckBox *CB_AppReset, *CB_SNDNKE, *CB_FixCField, *CB_CheckBCD, *CB_RemoteScan;
    QPushButton *Btn_RefreshCom, *Btn_StartScan, *Btn_StopScan, *Btn_AbortScan, *Btn_NewScan, *Btn_SaveConf,
        *Btn_SaveNodeAddConf;
    QListWidget *LB_Devices;
    QTreeView *VST;
    QTableWidget *ASG_Wireless;
    QTreeWidget *VST_Wireless;
    QLabel *L_CyclicErrors;
    /// While a run goes: where it stands, meters found and time elapsed.
    QLabel *L_ScanProgress;
    QProgressBar *PB_Scan;
    QAction *MI_ScanCyclic;

    void Start_Scan();
    void Stop_Scan();
    void Abort_Scan();
    void New_Scan();
    void Save_Conf();
    void Scan_Cyclic();
    /// Opens the key dialog for the wireless grid's row (an encrypted slave only).
    void Insert_Key(int row);
    /// The result tree's model (slave rows with record children, all checkable).
    QStandardItemModel *treeModel() const { return m_tree; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void buildOptionsPage(QWidget *page);
    void setView(View v);
    void arrangeForFormType();
    void refreshComPorts();
    void pollEngine();
    void onWiredProgress(int kind, uint32_t value, int found, int scanKind);
    void showProgress();
    void onWirelessSlave(int index, const std::optional<mbus::TSlave_wMBus> &slave);
    void buildResultTree();
    void showWirelessTree(int row);
    void abortOnClose();
    /// After a scan whose results are not saved, or during a run: asks before they are thrown away.
    bool mayDiscardResults();

    AppContext &m_ctx;
    QStackedWidget *m_pages;
    QStandardItemModel *m_tree;
    QTimer *m_poll;
    TFInsertKeyWireless *m_keyDialog;
    View m_view = View::Options;
    bool m_wirelessRun = false;
    bool m_cyclic = false;
    int m_cyclicErrors = 0;
    mbus::WiredScanSettings m_lastWired;
    std::string m_scanTarget; ///< the gateway's address or the serial port of the running scan
    bool m_scanSerial = false;
    uint16_t m_scanPort = 0; ///< the gateway's UDP port the run talks to
    QSize m_sizeBeforeScan;  ///< the window's size on the option page, restored after a failed run
    bool m_resultsSaved = false;
    mbus::ScanProgress m_progress;
    QElapsedTimer m_runTime;
    std::vector<mbus::TSlave_MBus> m_wired;
    std::vector<mbus::TSlave_wMBus> m_wireless;
    // Declared last: destroyed first, so that no callback is queued to a window being destroyed.
    std::unique_ptr<mbus::TMBusScanDecode> m_engine;
};

} // namespace velmoran::gui
