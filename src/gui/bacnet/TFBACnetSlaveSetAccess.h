#pragma once
// "BACnet Set Access": the BACnet objects the gateway exposes and where each
// value lies in its buffers, a read and a write table kept in the project's
// BACnet_Slave.xml.

#include "gui/widgets/TableEditorDialog.h"

namespace velmoran::gui {

class TFBACnet_Eng_Unit;

class TFBACnetSlaveSetAccess : public PagedTableEditor {
    Q_OBJECT
public:
    /// units edits the "Eng. Unit" cells; it may serve other windows too.
    TFBACnetSlaveSetAccess(AppContext &ctx, TFBACnet_Eng_Unit &units, QWidget *parent = nullptr);
    void Set_Lang();

    EditorGrid *ACG_Read() const { return page(0); }
    EditorGrid *ACG_Write() const { return page(1); }

    /// Double click on a cell: the unit dialog for "Eng. Unit" cells. True when it was shown.
    bool ACG_DblClickCell(EditorGrid *table, int row, int column);

protected:
    std::vector<grid::Grid *> modelTables() override;
    void showModel() override;
    void beforeSave() override;

private:
    void writeTypeChosen(int row, int column);

    TFBACnet_Eng_Unit &m_units;
};

} // namespace velmoran::gui
