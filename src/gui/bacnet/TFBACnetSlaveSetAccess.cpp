/*
 * Edits the BACnet slave document as a two-page table editor, with the read table on page 0 and
 * the write table on page 1 of SlaveTables. Double clicks on "Eng. Unit" cells open the shared
 * unit dialog and write back its result, and choosing a data type in the write table fills that
 * row's Length. Before the base class shows the model, the long-name setting is applied from the
 * communication settings; before saving, an object-name warning may be shown.
 */
#include "gui/bacnet/TFBACnetSlaveSetAccess.h"

#include "core/bacnet/slave.hpp"
#include "gui/app/AppContext.h"
#include "gui/bacnet/TFBACnet_Eng_Unit.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

namespace velmoran::gui {

using namespace bacnet;

TFBACnetSlaveSetAccess::TFBACnetSlaveSetAccess(AppContext &ctx, TFBACnet_Eng_Unit &units, QWidget *parent)
    : PagedTableEditor(ctx, "TFBACnetSlaveSetAccess", shell::Document::BacnetSlave, parent, "PC_BACnet",
                       {{"ACG_BACnet_Read", slaveGrid(false, kShortNameRows)},
                        {"ACG_BACnet_Write", slaveGrid(true, kShortNameRows)}},
                       kDeleteQuestion, false)
    , m_units(units) {
    resize(850, 337);
    // Each handler captures its own table, so one method serves both pages and edits the grid that
    // was clicked.
    for (EditorGrid *table : {ACG_Read(), ACG_Write()})
        table->setCellDoubleClick(
            [this, table](int row, int column) { return ACG_DblClickCell(table, row, column); });
    connect(ACG_Write(), &EditorGrid::cellEdited, this, &TFBACnetSlaveSetAccess::writeTypeChosen);
    // Registered so that a language change calls Set_Lang again; the direct call sets the texts
    // now.
    ctx.registerLanguageWindow("TFBACnetSlaveSetAccess", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFBACnetSlaveSetAccess::Set_Lang() {
    setWindowTitle(m_ctx.tr(2600));
    m_title->setSubtitle(m_ctx.tr(2601));
    m_buttons->setTexts(m_ctx, 2602);
    // Both tables share their headers and hints.
    const std::vector<ColumnTexts> columns = {{2616, -1},   {2617, 2625}, {2618, 2626},
                                              {2619, 2627}, {2620, 2628}, {2621, 2629},
                                              {2622, 2630}, {2623, 2631}, {2624, 2661}};
    // Page 0 gets title text 2614 and page 1 gets 2615, with the same column texts for both.
    setPageTexts(0, 2614, columns);
    setPageTexts(1, 2615, columns);
}

std::vector<grid::Grid *> TFBACnetSlaveSetAccess::modelTables() {
    auto &tables = model<SlaveTables>();
    return {&tables.read, &tables.write};
}

void TFBACnetSlaveSetAccess::showModel() {
    // The communication settings decide the row count, also when the tables start from defaults.
    setLongNames(model<SlaveTables>(), longObjectNames(m_ctx.files.parGen, m_ctx.productType));
    PagedTableEditor::showModel();
}

void TFBACnetSlaveSetAccess::beforeSave() {
    if (CheckResult warning = objectNameWarning(model<SlaveTables>()))
        m_ctx.show(*warning);
}

bool TFBACnetSlaveSetAccess::ACG_DblClickCell(EditorGrid *table, int row, int column) {
    // Other columns return false; for the unit column the result is true once the dialog has been
    // shown, even if it was cancelled.
    if (column != kEngUnit)
        return false;
    if (auto unit = m_units.editUnit(table->grid().cell(row, column))) {
        table->grid().setCell(row, column, std::move(*unit));
        // Only on OK is the cell replaced, its row redrawn and the editor marked as changed.
        table->rowsChanged(row, row);
        markRowsChanged();
    }
    return true;
}

void TFBACnetSlaveSetAccess::writeTypeChosen(int row, int column) {
    if (column != kDataType)
        return;
    std::string length = lengthOfWriteType(ACG_Write()->grid().cell(row, kDataType));
    // An empty length leaves the row's Length cell as it was.
    if (length.empty())
        return;
    ACG_Write()->grid().setCell(row, kLength, std::move(length));
    ACG_Write()->rowsChanged(row, row);
}

} // namespace velmoran::gui
