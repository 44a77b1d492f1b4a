/*
 * Edits a bridge list in two linked grids: the bridges table and, below a splitter, the topics of
 * one bridge. Cell edits are copied back into the model through the mqtt Save_ functions. The
 * topics table belongs to the bridge held in m_topicsBridge, which ShowBridgeTopicsTable sets and
 * SaveBridgeTopics writes to. When the selected bridge row changes, pending edits are committed to
 * the old bridge before the new bridge's topics load. Certificate cells follow the TLS box, and a
 * double click fills them through a file picker.
 */
#include "gui/mqtt/TFMQTT_Bridges.h"

#include "core/mqtt/bridges_tables.hpp"
#include "core/settings/certificates.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/SplitPanes.h"
#include "gui/widgets/TitlePanel.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmoran::gui {

using namespace mqtt;

namespace {

/// Header texts of the bridges table by column.
constexpr int kBridgeHeaders[kBridgeColumns] = {1814, 1815, 1816, 1817, 1818, 1819, 1820, 1822,
                                                1823, 1824, 1825, 1821, 1826, 1827, 1828, 1829};

} // namespace

TFMQTT_Bridges::TFMQTT_Bridges(AppContext &ctx, QWidget *parent)
    : TableEditorDialog(ctx, "TFMQTT_Bridges", shell::Document::MqttBridges, parent) {
    QVBoxLayout *v = m_layout;

    ACG_Bridges = new EditorGrid(ctx, bridgesGrid(), this);
    ACG_Bridges->setObjectName("ACG_Bridges");
    // Rows are locked through updateCertificateCells, the same routine onBridgeCellEdited runs
    // after a TLS edit.
    ACG_Bridges->setRowLocks(mqtt::updateCertificateCells);
    ACG_BridgeTopics = new EditorGrid(ctx, bridgeTopicsGrid(), this);
    ACG_BridgeTopics->setObjectName("ACG_BridgeTopics");
    // No label is placed over the topics pane.
    addSplitPanes(v, ACG_Bridges, nullptr, ACG_BridgeTopics, {90, 370});

    // The bridge password is kept in clear for the device, but shown only on request.
    CB_ShowPasswords = new QCheckBox(ctx.tr(1874), this);
    CB_ShowPasswords->setObjectName("CB_ShowPasswords");
    m_buttons->addExtra(CB_ShowPasswords);
    v->addLayout(m_buttons);
    resize(1150, 560);

    // The box reveals password cells in the bridges grid only; the topics grid is not affected.
    connect(CB_ShowPasswords, &QCheckBox::toggled, ACG_Bridges, &EditorGrid::setRevealed);
    // A change of current row is what switches the topics table to another bridge.
    connect(ACG_Bridges->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFMQTT_Bridges::onBridgeRowChanged);
    connect(ACG_Bridges, &EditorGrid::cellEdited, this, &TFMQTT_Bridges::onBridgeCellEdited);
    // Leaving the bridges grid copies it into the model, so edits are not held only in the grid.
    connect(ACG_Bridges, &EditorGrid::left, this, &TFMQTT_Bridges::Save_Bridges);
    // Changes to the topics grid go through SaveBridgeTopics into the bridge named by
    // m_topicsBridge, not into the bridge selected now.
    watchRowGrid(ACG_BridgeTopics, [this] { SaveBridgeTopics(); });
    ACG_Bridges->setCellDoubleClick(
        [this](int row, int column) { return ACG_BridgesDblClickCell(row, column); });
    ctx.registerLanguageWindow("TFMQTT_Bridges", this, [this] { Set_Lang(); });
    // Registration covers later language changes; this call sets the first texts.
    Set_Lang();
}

void TFMQTT_Bridges::Set_Lang() {
    setWindowTitle(m_ctx.tr(1800));
    m_title->setSubtitle(m_ctx.tr(1801));
    m_buttons->setTexts(m_ctx, 1802);
    // Header ids come from kBridgeHeaders because they do not run in column order.
    for (int c = 0; c < kBridgeColumns; ++c)
        ACG_Bridges->setHeader(c, m_ctx.tr(kBridgeHeaders[c]));
    // The topics headers use consecutive ids, starting at 1845 for column 0.
    for (int c = 0; c < kBTopicColumns; ++c)
        ACG_BridgeTopics->setHeader(c, m_ctx.tr(1845 + c));
}

void TFMQTT_Bridges::showModel() {
    // Each new document starts with passwords hidden, whatever the box showed before.
    CB_ShowPasswords->setChecked(false);
    ACG_Bridges->setRevealed(false);
    {
        // The blocker keeps onBridgeRowChanged from firing while the table is refilled and row 1
        // is picked; otherwise it would commit the old grids into the new model. The topics are
        // loaded once, below, for the bridge now selected.
        QSignalBlocker block(ACG_Bridges->selectionModel());
        ShowBridgesTable();
        ACG_Bridges->selectCell(1, kBridgeAddress);
    }
    ShowBridgeTopicsTable();
    ACG_BridgeTopics->selectCell(1, kBTopicLocal);
    std::error_code ec;
    // Uses the error_code overload, so a failure to create the certificates folder is ignored
    // instead of throwing.
    std::filesystem::create_directories(m_ctx.projectFolder / shell::kCertificatesFolder, ec);
}

int TFMQTT_Bridges::selectedBridge() const {
    // Data rows start at 1, so row r is list index r-1. With 2 bridges, row 2 gives 1 and row 3
    // gives -1.
    int row = ACG_Bridges->currentDataRow();
    return row >= 1 && row <= bridges().count() ? row - 1 : -1;
}

void TFMQTT_Bridges::ShowBridgesTable() {
    mqtt::ShowBridgesTable(bridges(), ACG_Bridges->grid());
    ACG_Bridges->reload();
}

void TFMQTT_Bridges::ShowBridgeTopicsTable() {
    int bridge = selectedBridge();
    // Remembers which bridge the rows belong to. Clearing the changed flag stops a later commit
    // from writing these freshly loaded rows back. With no bridge, a null pointer is passed.
    m_topicsBridge = bridge;
    clearRowsChanged();
    mqtt::ShowBridgeTopicsTable(bridge < 0 ? nullptr : &bridges().bridge(bridge), ACG_BridgeTopics->grid());
    ACG_BridgeTopics->reload();
}

void TFMQTT_Bridges::Save_Bridges() {
    mqtt::Save_Bridges(ACG_Bridges->grid(), editBridges());
}

void TFMQTT_Bridges::SaveBridgeTopics() {
    // The bounds check skips the save when no bridge is shown or the index is past the list's end.
    // The flag is cleared in either case.
    if (m_topicsBridge >= 0 && m_topicsBridge < bridges().count())
        mqtt::SaveBridgeTopics(ACG_BridgeTopics->grid(), editBridges().bridge(m_topicsBridge).Topics_List);
    clearRowsChanged();
}

void TFMQTT_Bridges::commitTables() {
    // Open cell editors are committed first so their text reaches the grids before the grids are
    // copied into the model. Topics are written only when their rows changed.
    ACG_Bridges->commitEdits();
    ACG_BridgeTopics->commitEdits();
    Save_Bridges();
    if (rowsChanged())
        SaveBridgeTopics();
}

void TFMQTT_Bridges::onBridgeRowChanged() {
    // With several bridges (files made elsewhere) the topics follow the bridge picked.
    if (selectedBridge() == m_topicsBridge)
        return;
    // m_topicsBridge still names the old bridge here, so its topics are saved before
    // ShowBridgeTopicsTable switches it.
    commitTables();
    ShowBridgeTopicsTable();
}

void TFMQTT_Bridges::showFault(const Message &refusal) {
    // bridgeFault gives 1-based bridge and topic rows and a column. A bridge below 1 means there
    // is nothing to point at.
    const mqtt::BridgeFault f = mqtt::bridgeFault(refusal, bridges());
    if (f.bridge < 1)
        return;
    // Picking the bridge's row brings its topics into the topics table.
    ACG_Bridges->selectCell(f.bridge, f.topic == 0 && f.column >= 0 ? f.column : kBridgeAddress);
    if (f.topic > 0) {
        // The topic cell falls back to the local topic column when the fault names no column.
        ACG_BridgeTopics->selectCell(f.topic, f.column >= 0 ? f.column : kBTopicLocal);
        ACG_BridgeTopics->setFocus(Qt::OtherFocusReason);
    } else {
        ACG_Bridges->setFocus(Qt::OtherFocusReason);
    }
}

// Every bridge edit is saved at once. A TLS edit first refreshes that row's certificate cells and
// repaints the row.
void TFMQTT_Bridges::onBridgeCellEdited(int row, int column) {
    if (column == kBridgeTLS) {
        // The certificate cells follow the TLS box at once.
        updateCertificateCells(ACG_Bridges->grid(), row);
        ACG_Bridges->rowsChanged(row, row);
    }
    Save_Bridges();
}

bool TFMQTT_Bridges::ACG_BridgesDblClickCell(int row, int column) {
    if (!isCertificateColumn(column))
        return false;
    grid::Grid &g = ACG_Bridges->grid();
    if (!g.checked(row, kBridgeTLS))
        return true;
    auto name = settings::pickCertificate(
        m_ctx.prompts, [this](int i) { return m_ctx.text(i); }, m_ctx.projectFolder,
        "File PEM (*.pem);;Any File (*)");
    // When no name comes back, the cell and the model are left unchanged.
    if (name) {
        g.setCell(row, column, *name);
        ACG_Bridges->rowsChanged(row, row);
        Save_Bridges();
    }
    return true;
}

void TFMQTT_Bridges::deleteRow() {
    // The bridge whose topics are shown is captured by value, so the erase acts on that bridge
    // even if the selection moves. A count of -1 is passed when no bridge is known.
    int bridge = m_topicsBridge;
    bool known = bridge >= 0 && bridge < bridges().count();
    deleteListRow(
        known ? int(bridges().bridge(bridge).Topics_List.size()) : -1, 1873, 1872,
        [this, bridge](int index) {
            auto &topics = editBridges().bridge(bridge).Topics_List;
            topics.erase(topics.begin() + index);
        },
        [this] { ShowBridgeTopicsTable(); }, kBTopicLocal);
}

} // namespace velmoran::gui
