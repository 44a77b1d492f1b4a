#pragma once
// "PROFINET Modules/Submodules Definition": one device's module per slot,
// submodule per subslot, the two options and a mnemonic per subslot, and the
// values and mnemonics of the submodules' parameters. Works on a copy of the
// device's slots; the network editor takes the copy over only on OK.

#include "core/profinet/device.hpp"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QTableWidget;
class QPushButton;
class QSplitter;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

class TFPROFINET_Modules_Def : public QDialog {
    Q_OBJECT
public:
    explicit TFPROFINET_Modules_Def(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    /// The device being configured (set by the network editor; not owned).
    profinet::TPROFINET_Device *Device = nullptr;
    /// The working copy of the device's slots.
    std::vector<profinet::TPROFINET_Slot> SlotList;

    /// Rebuilds the working copy from Device; the previous copy is discarded.
    void Prepare_Temp_Data();
    /// Fills the slot table from the working copy.
    void Compile_Def_Val_Table();
    /// Shows the parameters of the subslot of a slot-table row (cleared for a row without one).
    void Show_Submodule_Parameters(int row);
    /// A choice in a drop-down of the slot table (module or submodule column).
    void ASG_SlotModuleComboChange(int row, int column, const QString &choice);
    /// A choice in a value drop-down of the parameter table.
    void ASG_ModPropComboChange(int row, const QString &choice);

    QTableWidget *slotTable() const { return ASG_SlotModule; }
    QTableWidget *parameterTable() const { return ASG_ModProp; }

    /// Slot-table columns.
    enum Column {
        ColSlot,
        ColSubslot,
        ColModule,
        ColModuleDesc,
        ColSubmodule,
        ColSubmoduleDesc,
        ColAddressIn,
        ColQuantityIn,
        ColAddressOut,
        ColQuantityOut,
        ColMapOnlyData,
        ColDifferentWord,
        ColInput,
        ColOutput,
        ColMnemonic,
        ColumnCount
    };
    /// Parameter-table columns.
    enum ParamColumn { PColName, PColValue, PColAllowed, PColDefault, PColMnemonic, PColumnCount };

    /// The drop-down entries of a cell (the empty entry first); empty when the cell has no drop-down.
    QStringList choicesOf(QTableWidget *table, int row, int column) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    struct RowRef {
        int slot = -1;    ///< index into SlotList
        int subslot = -1; ///< index into the slot's subslots; -1: the row has no subslot
    };
    struct ParamRef {
        int group = -1;
        int param = -1; ///< -1: a group header row
    };
    profinet::TPROFINET_Subslot *subslotOf(int row);
    profinet::TParam *paramOf(int row);
    void slotCellChanged(int row, int column);
    void paramCellChanged(int row, int column);
    void fitColumns();
    /// The F-parameters of a PROFIsafe submodule below its parameters, read-only.
    void showFParameters(const profinet::TPROFINET_Submodule &s);
    /// Says what this controller does with the subslot's submodule when it is a PROFIsafe one.
    void tellProfisafe(const profinet::TPROFINET_Subslot &sub);

    AppContext &m_ctx;
    TitlePanel *m_title;
    QTableWidget *ASG_SlotModule;
    QTableWidget *ASG_ModProp;
    QSplitter *m_splitter;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
    std::vector<RowRef> m_rows;
    std::vector<ParamRef> m_paramRows;
    int m_paramRow = -1; ///< slot-table row whose parameters are shown
    bool m_filling = false;
};

} // namespace velmoran::gui
