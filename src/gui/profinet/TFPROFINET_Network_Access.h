#pragma once
// "PROFINET Network Access": the PROFINET IO devices the controller serves.
// Devices come from the catalog (their GSDML copied into the project's GSDML
// folder); each has its name of station, IP address, two options and cyclic
// timing here, and its modules and parameters in the modules dialog. The
// network is the project file PROFINET_Master_Network.xml.

#include "core/common/damaged.hpp"
#include "core/profinet/network.hpp"
#include "core/project/documents.hpp"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace velmoran::gui {

struct AppContext;
class TFPROFINETCatalog;
class TFPROFINET_Modules_Def;
class TitlePanel;

class TFPROFINET_Network_Access : public QDialog {
    Q_OBJECT
public:
    /// catalog and modules: the shared dialogs this editor opens (not owned).
    TFPROFINET_Network_Access(AppContext &ctx, TFPROFINETCatalog *catalog, TFPROFINET_Modules_Def *modules,
                              QWidget *parent = nullptr);
    void Set_Lang();

    /// Loads the project file and shows the list; false when the file is
    /// damaged and the user chose not to start from an empty network.
    bool FormShow();
    void Show_Device_List();
    /// Shows device index in the properties panel (-1: clears it).
    void Show_Data_Device(int index);
    void Add_Device();
    void Delete_Device();
    void Modules_Definition();
    /// The device list to and from a CSV file (matched as the profinet-devices table matches rows).
    void Btn_Export_Click();
    void Btn_Import_Click();
    void Btn_OK_Click();

    /// The device of the selected row; null when none.
    profinet::TPROFINET_Device *selectedDevice() const;
    profinet::PROFINET_Network &network();

    QTableWidget *deviceList() const { return ACG_ListDevice; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    /// Leaving the name-of-station or IP box: refused text keeps the focus, else it is stored.
    void textLeft(QLineEdit *box, CheckResult (*check)(std::string_view),
                  std::string profinet::TPROFINET_Device::*field);
    void updateTimeChosen(int index);
    void answerTimeChosen(int index);
    void showAnswerTime(double ms);
    void selectRow(int row);
    void reportDropped();

    AppContext &m_ctx;
    TFPROFINETCatalog *m_catalog;
    TFPROFINET_Modules_Def *m_modules;
    std::unique_ptr<project::DocumentModel> m_doc;
    files::DamagedFileGuard m_damaged;
    bool m_filling = false;

    TitlePanel *m_title;
    QTableWidget *ACG_ListDevice;
    QPushButton *Btn_AddDevice;
    QPushButton *Btn_DeleteDevice;
    QPushButton *Btn_Modules;
    QPushButton *Btn_Export;
    QPushButton *Btn_Import;
    QScrollArea *m_scroll;
    QGroupBox *CP_DeviceProperties;
    QLabel *L_NameOfStation;
    QLineEdit *E_NameOfStation;
    QLabel *L_IPAddress;
    QLineEdit *E_IPAddress;
    QCheckBox *CB_NewSessionSPI;
    QCheckBox *CB_ResetDataOnFail;
    QGroupBox *CP_CyclicTiming;
    QLabel *L_UpdateTime;
    QComboBox *CB_UpdateTime;
    QLabel *L_AnswerTimeOut;
    QComboBox *CB_AnswerTime;
    QLabel *L_AnswerTime;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

} // namespace velmoran::gui
