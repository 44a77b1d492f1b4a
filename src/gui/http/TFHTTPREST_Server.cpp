/*
 * Edits the server endpoint table in one grid, and the grid's table is the document model itself.
 * showModel copies the model's cells into the grid. commitTables commits any open edit and copies
 * the cells back, so changes reach the model only through commitTables. validate checks the grid
 * and not the model. deleteRow asks for confirmation, naming the row number, before it removes the
 * current row.
 */
#include "gui/http/TFHTTPREST_Server.h"

#include "core/http/server.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace velmoran::gui {

using namespace http;

TFHTTPREST_Server::TFHTTPREST_Server(AppContext &ctx, QWidget *parent)
    : TableEditorDialog(ctx, "TFHTTPREST_Server", shell::Document::HttpRestServer, parent) {
    ACG_HTTP_REST = new EditorGrid(ctx, serverGrid(), this);
    ACG_HTTP_REST->setObjectName("ACG_HTTP_REST");
    ACG_HTTP_REST->horizontalHeader()->setStretchLastSection(true);
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(10, 0, 10, 4);
    middle->addWidget(ACG_HTTP_REST);
    m_layout->addLayout(middle, 1);
    m_layout->addLayout(m_buttons);
    resize(1080, 420);
    ctx.registerLanguageWindow("TFHTTPREST_Server", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFHTTPREST_Server::Set_Lang() {
    setWindowTitle(m_ctx.tr(2500));
    m_title->setSubtitle(m_ctx.tr(2501));
    m_buttons->setTexts(m_ctx, 2502);
    ACG_HTTP_REST->setHeader(0, m_ctx.tr(2514));
    // Column c takes its header from 2514 + c and its tooltip from 2519 + c. Column 1 thus gets
    // 2515 and 2520, and column 0 has no tooltip.
    for (int c = 1; c < kSrvColumns; ++c)
        ACG_HTTP_REST->setHeader(c, m_ctx.tr(2514 + c), m_ctx.tr(2519 + c));
}

void TFHTTPREST_Server::showModel() {
    // Only the cells are assigned, so the grid keeps its column setup from serverGrid.
    ACG_HTTP_REST->grid().assignCells(model<grid::Grid>());
    ACG_HTTP_REST->reload();
    ACG_HTTP_REST->selectCell(1, kSrvEndpoint);
}

void TFHTTPREST_Server::commitTables() {
    // Without this, a cell still being edited would be left out of the model.
    ACG_HTTP_REST->commitEdits();
    model<grid::Grid>().assignCells(ACG_HTTP_REST->grid());
}

CheckResult TFHTTPREST_Server::validate() const {
    return checkServer(ACG_HTTP_REST->grid());
}

void TFHTTPREST_Server::deleteRow() {
    int row = ACG_HTTP_REST->currentDataRow();
    // A row number below 1 means there is nothing to delete here, and no prompt is shown.
    if (row < 1)
        return;
    // The row number is put into message 2529, rendered through m_ctx.text, and shown in a confirm
    // prompt; the grid deletes its current row only on confirmation.
    if (m_ctx.prompts.confirm(
            Message::text(2529, {std::to_string(row)}).render([this](int i) { return m_ctx.text(i); })))
        ACG_HTTP_REST->deleteRow();
}

} // namespace velmoran::gui
