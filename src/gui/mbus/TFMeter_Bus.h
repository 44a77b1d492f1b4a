#pragma once
// "M-Bus Network": the meters (nodes) the gateway reads and, per node, the
// records (variables) it delivers, shown as a tree beside a node panel and a
// variable panel, kept in the project's M_Bus.xml. Export… and Import… take
// the variables to and from CSV while a variable is selected in the tree,
// else the nodes.

#include "core/common/damaged.hpp"
#include "core/mbus/network.hpp"
#include "core/project/tables.hpp"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmoran::gui {

struct AppContext;
class TFNewIDNode;
class TitlePanel;

class TFMeter_Bus : public QDialog {
    Q_OBJECT
public:
    TFMeter_Bus(AppContext &ctx, TFNewIDNode &newId, QWidget *parent = nullptr);

    /// Loads M_Bus.xml (or an empty network); false when the file is damaged
    /// and the user chose not to start from an empty one.
    bool FormShow();

    void btn_Add_Node_Click();
    void btn_Add_Var_Click();
    void Copy_Variable();
    void Paste_Variable();
    void Copy_Node();
    void Paste_Node();
    void Delete_Items();
    void Btn_OK_Click();
    void Btn_Import_Network_Click();
    void Btn_Export_Add_Map_Click();
    void Btn_Export_Click();
    void Btn_Import_Click();

    /// Selects the root (-1), a node, or one of its variables in the tree.
    void selectItem(int node, int variable = -1);
    const mbus::NodeList &nodes() const { return Nodi_List; }
    bool changed() const { return m_changed; }

    /// Cancel and the window's close ask before unsaved changes are lost.
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    struct Selection {
        int node = -1; ///< -1: the root or nothing
        int variable = -1;
        bool root = false;
    };
    Selection selection() const;
    void buildNodePanel(QFormLayout *form);
    void buildVariablePanel(QFormLayout *form);
    void ShowTree();
    void onSelectionChanged();
    void showNode(const mbus::TNodo &n);
    void showVariable(const mbus::TVariabile &v);
    mbus::TNodo nodeFromPanel() const;
    mbus::TVariabile variableFromPanel() const;
    /// Which fields the panels show and enable for the values in them.
    void updatePanels();
    void updateBytesUsed();
    void setChanged();
    /// After a change of the list: the tree again, item selected.
    void refresh(int node, int variable = -1);
    /// The list as a document of its own, for the table exchange.
    std::unique_ptr<project::DocumentModel> networkModel() const;
    /// The table Export… and Import… act on.
    const project::ExchangeTable &activeTable() const;

    AppContext &m_ctx;
    TFNewIDNode &m_newId;
    mbus::NodeList Nodi_List;
    bool m_changed = false;
    bool m_wireless = false;
    files::DamagedFileGuard m_damaged;
    std::optional<mbus::TNodo> m_copiedNode;
    std::optional<mbus::TVariabile> m_copiedVariable;

    TitlePanel *m_title;
    QLabel *L_Bytes_Used;
    QTreeWidget *TV_MBus;

public:
    // Node panel.
    QGroupBox *CP_Node;
    QFormLayout *m_nodeForm;
    QCheckBox *CB_Enable_Node;
    QLineEdit *E_Description;
    QComboBox *CB_Node_ID_Type;
    QLineEdit *E_ID_Primary;
    QLineEdit *E_ID_Secondary;
    QCheckBox *CB_Send_SNK;
    QCheckBox *CB_Reset_App;
    QLineEdit *E_Reset_App_Code;
    QComboBox *CB_Cut_After;
    QComboBox *CB_Var_List_Type;
    QCheckBox *CB_Node_State;
    QCheckBox *CB_Ident_Num;
    QCheckBox *CB_BCDtoINT_IN;
    QComboBox *CB_Swap_Ident;
    QCheckBox *CB_Enable_AN;
    QCheckBox *CB_Enable_MS;
    QLineEdit *E_MSD_Length;
    QLineEdit *E_MSD_Offset;
    QGroupBox *CP_Wireless;
    QComboBox *CB_MBus_Type;
    QLineEdit *E_wMBus_ManID;
    QLineEdit *E_wMBus_Add;
    QLineEdit *E_wMBus_Ver;
    QLineEdit *E_wMBus_DevType;
    QCheckBox *CB_wMBus_En_Key;
    std::array<QLineEdit *, 16> E_wMBus_Key{};
    QCheckBox *CB_Show_Key;
    QCheckBox *CB_RSSI;
    QPushButton *btn_Add_Node;

    // Variable panel.
    QGroupBox *CP_Variable;
    QFormLayout *m_varForm;
    QCheckBox *CB_Enable_Var;
    QLineEdit *E_Var_Desc;
    QComboBox *CB_Type_Of_Data;
    QComboBox *CB_Function_Field;
    QComboBox *CB_Dimension;
    QLineEdit *E_Length;
    QComboBox *CB_Unita;
    QLineEdit *E_Storage_Number;
    QLineEdit *E_Tariff;
    QComboBox *CB_VIFE;
    QLineEdit *E_VIF_ASCII;
    QLineEdit *E_Position;
    QComboBox *CB_Post_Operation;
    QCheckBox *CB_Scale;
    QCheckBox *CB_BCDtoINT;
    QCheckBox *CB_SWAP;
    QCheckBox *CB_TP_Mod_Regs;
    QCheckBox *CB_ForceInteger32;
    QCheckBox *CB_Conv_Float;
    QPushButton *btn_Add_Var;

    // Popup of the tree.
    QAction *PM_Copy_Variable;
    QAction *PM_Paste_Variable;
    QAction *PM_Copy_Node;
    QAction *PM_Paste_Node;
    QAction *PM_Delete_Items;

    QPushButton *Btn_Import_Network;
    QPushButton *Btn_Export_Add_Map;
    QPushButton *Btn_Export;
    QPushButton *Btn_Import;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

} // namespace velmoran::gui
