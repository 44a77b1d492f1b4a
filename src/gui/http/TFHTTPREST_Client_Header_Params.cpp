/*
 * Edits one rule's header list or parameter list in a grid whose Key column editor depends on the
 * mode. edit sets HeaderForm, rebuilds the grid from the list, runs the dialog modally and, on
 * acceptance, turns the grid back into a list. Btn_OK_Click checks that same conversion first and
 * accepts only when no fault is found, so what edit returns has already passed checkHeaderParams.
 * Set_Lang reads HeaderForm, so edit calls it again after switching the mode.
 */
#include "gui/http/TFHTTPREST_Client_Header_Params.h"

#include "core/http/client_tables.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/TitlePanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoran::gui {

using namespace http;

TFHTTPREST_Client_Header_Params::TFHTTPREST_Client_Header_Params(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFHTTPREST_Client_Header_Params",
                          QString::fromStdString(ctx.profile.softwareCode), v, 10);
    // Removes the fixed-size hint, so the dialog and the stretching grid can be resized.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    ACG_HeaderParams = new EditorGrid(ctx, headerParamsGrid(true), this);
    ACG_HeaderParams->setObjectName("ACG_HeaderParams");
    ACG_HeaderParams->horizontalHeader()->setStretchLastSection(true);
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(10, 4, 10, 4);
    middle->addWidget(ACG_HeaderParams);
    v->addLayout(middle, 1);
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel, 10);
    // OK is not the default button, so pressing Enter inside the grid does not close the dialog in
    // the middle of an edit.
    Btn_OK->setAutoDefault(false);
    Btn_OK->setDefault(false);
    resize(830, 337);
    connect(Btn_OK, &QPushButton::clicked, this, &TFHTTPREST_Client_Header_Params::Btn_OK_Click);
    ctx.registerLanguageWindow("TFHTTPREST_Client_Header_Params", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFHTTPREST_Client_Header_Params::Set_Lang() {
    setWindowTitle(m_ctx.tr(HeaderForm ? 3000 : 3001));
    m_title->setSubtitle(m_ctx.tr(HeaderForm ? 3002 : 3003));
    // Each mode has its own block of column tooltips, and column c uses hints + c - 1. Column 1
    // thus takes 3013 with headers and 3017 with parameters.
    int hints = HeaderForm ? 3013 : 3017;
    // Column 0 gets a header text but no tooltip.
    ACG_HeaderParams->setHeader(0, m_ctx.tr(3008));
    for (int c = 1; c < kHpColumns; ++c)
        ACG_HeaderParams->setHeader(c, m_ctx.tr(3008 + c), m_ctx.tr(hints + c - 1));
    Btn_OK->setText(m_ctx.tr(3004));
    Btn_OK->setToolTip(m_ctx.tr(3006));
    Btn_Cancel->setText(m_ctx.tr(3005));
    Btn_Cancel->setToolTip(m_ctx.tr(3007));
}

std::optional<std::vector<THeaderParam>>
TFHTTPREST_Client_Header_Params::edit(bool headerMode, const std::vector<THeaderParam> &list) {
    HeaderForm = headerMode;
    // The Key column's editor differs by mode: headers offer the usual names.
    grid::Grid table = headerParamsGrid(headerMode);
    // Fills the fresh table from the list; the grid is replaced only afterwards, as a whole.
    ShowHeaderParams(list, table);
    ACG_HeaderParams->gridModel()->setGrid(std::move(table));
    ACG_HeaderParams->applyColumns();
    // Places the cursor in the Key cell of row 1.
    ACG_HeaderParams->selectCell(1, kHpKey);
    Set_Lang();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // In the shown code accept is called only by Btn_OK_Click, so this conversion has passed the
    // same check.
    return headerParamsFromTable(ACG_HeaderParams->grid());
}

void TFHTTPREST_Client_Header_Params::Btn_OK_Click() {
    // Commits any cell still being edited; without this its text would be missing from the check
    // and from the list that edit returns.
    ACG_HeaderParams->commitEdits();
    HeaderParamFault fault;
    if (auto error = checkHeaderParams(headerParamsFromTable(ACG_HeaderParams->grid()), &fault)) {
        m_ctx.show(*error);
        ACG_HeaderParams->setFocus(Qt::OtherFocusReason);
        // fault.key tells whether the key or the value of fault.row was refused.
        ACG_HeaderParams->selectCell(fault.row, fault.key ? kHpKey : kHpValue); // the cell at fault
        return;
    }
    accept();
}

} // namespace velmoran::gui
