#include "gui/mqtt/TFMQTT_Bridges.h"

#include "core/mqtt/bridges_tables.hpp"
#include "core/settings/certificates.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/DamagedFile.h"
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
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFMQTT_Bridges", QString::fromStdString(ctx.profile.softwareCode), v);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);

    ACG_Bridges = new EditorGrid(ctx, bridgesGrid(), this);
    ACG_Bridges->setObjectName("ACG_Bridges");
    ACG_BridgeTopics = new EditorGrid(ctx, bridgeTopicsGrid(), this);
    ACG_BridgeTopics->setObjectName("ACG_BridgeTopics");
    addSplitPanes(v, ACG_Bridges, nullptr, ACG_BridgeTopics, {90, 370});

    m_buttons = new RowButtons(this);
    // The bridge password is kept in clear for the device, but shown only on request.
    CB_ShowPasswords = new QCheckBox("Show passwords", this);
    CB_ShowPasswords->setObjectName("CB_ShowPasswords");
    m_buttons->addExtra(CB_ShowPasswords);
    v->addLayout(m_buttons);
    resize(1150, 560);

    connect(m_buttons->Btn_OK, &QPushButton::clicked, this, &TFMQTT_Bridges::Btn_OK_Click);
    connect(m_buttons->Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_buttons->Btn_Delete_Row, &QPushButton::clicked, this, &TFMQTT_Bridges::Btn_Delete_Row_Click);
    connect(m_buttons->Btn_Insert_Row, &QPushButton::clicked, this, &TFMQTT_Bridges::Btn_Insert_Row_Click);
    connect(m_buttons->Btn_Copy_Row, &QPushButton::clicked, this, &TFMQTT_Bridges::Btn_Copy_Row_Click);
    connect(m_buttons->Btn_Paste_Row, &QPushButton::clicked, this, &TFMQTT_Bridges::Btn_Paste_Row_Click);
    connect(CB_ShowPasswords, &QCheckBox::toggled, ACG_Bridges, &EditorGrid::setRevealed);
    connect(ACG_Bridges->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFMQTT_Bridges::onBridgeRowChanged);
    connect(ACG_Bridges, &EditorGrid::cellEdited, this, &TFMQTT_Bridges::onBridgeCellEdited);
    connect(ACG_Bridges, &EditorGrid::left, this, &TFMQTT_Bridges::Save_Bridges);
    connect(ACG_BridgeTopics, &EditorGrid::cellEdited, this, [this] { m_topicsDirty = true; });
    connect(ACG_BridgeTopics, &EditorGrid::left, this, &TFMQTT_Bridges::SaveBridgeTopics);
    ACG_Bridges->setCellDoubleClick(
        [this](int row, int column) { return ACG_BridgesDblClickCell(row, column); });
    ctx.registerLanguageWindow("TFMQTT_Bridges", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFMQTT_Bridges::Set_Lang() {
    setWindowTitle(m_ctx.tr(1800));
    m_title->setSubtitle(m_ctx.tr(1801));
    m_buttons->setTexts(m_ctx, 1802);
    for (int c = 0; c < kBridgeColumns; ++c)
        ACG_Bridges->setHeader(c, m_ctx.tr(kBridgeHeaders[c]));
    for (int c = 0; c < kBTopicColumns; ++c)
        ACG_BridgeTopics->setHeader(c, m_ctx.tr(1845 + c));
}

void TFMQTT_Bridges::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TFMQTT_Bridges::FormShow() {
    bool ok =
        loadEditorFile(m_ctx, m_damaged, [this] { m_bridges.Load_Configuration(m_ctx.files.mqttBridges); });
    Do_Copy = false;
    CB_ShowPasswords->setChecked(false);
    ACG_Bridges->setRevealed(false);
    {
        QSignalBlocker block(ACG_Bridges->selectionModel());
        ShowBridgesTable();
        ACG_Bridges->selectCell(1, kBridgeAddress);
    }
    ShowBridgeTopicsTable();
    ACG_BridgeTopics->selectCell(1, kBTopicLocal);
    std::error_code ec;
    std::filesystem::create_directories(m_ctx.projectFolder / shell::kCertificatesFolder, ec);
    return ok;
}

int TFMQTT_Bridges::selectedBridge() const {
    int row = ACG_Bridges->currentDataRow();
    return row >= 1 && row <= m_bridges.count() ? row - 1 : -1;
}

void TFMQTT_Bridges::ShowBridgesTable() {
    mqtt::ShowBridgesTable(m_bridges, ACG_Bridges->grid());
    ACG_Bridges->reload();
}

void TFMQTT_Bridges::ShowBridgeTopicsTable() {
    int bridge = selectedBridge();
    m_topicsBridge = bridge;
    m_topicsDirty = false;
    mqtt::ShowBridgeTopicsTable(bridge < 0 ? nullptr : &m_bridges.bridge(bridge), ACG_BridgeTopics->grid());
    ACG_BridgeTopics->reload();
}

void TFMQTT_Bridges::Save_Bridges() {
    mqtt::Save_Bridges(ACG_Bridges->grid(), m_bridges);
}

void TFMQTT_Bridges::SaveBridgeTopics() {
    if (m_topicsBridge >= 0 && m_topicsBridge < m_bridges.count())
        mqtt::SaveBridgeTopics(ACG_BridgeTopics->grid(), m_bridges.bridge(m_topicsBridge).Topics_List);
    m_topicsDirty = false;
}

void TFMQTT_Bridges::commitTables() {
    ACG_Bridges->commitEdits();
    ACG_BridgeTopics->commitEdits();
    Save_Bridges();
    if (m_topicsDirty)
        SaveBridgeTopics();
}

void TFMQTT_Bridges::onBridgeRowChanged() {
    // With several bridges (files made elsewhere) the topics follow the bridge picked.
    if (selectedBridge() == m_topicsBridge)
        return;
    commitTables();
    ShowBridgeTopicsTable();
}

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
    if (name) {
        g.setCell(row, column, *name);
        ACG_Bridges->rowsChanged(row, row);
        Save_Bridges();
    }
    return true;
}

void TFMQTT_Bridges::Btn_OK_Click() {
    commitTables();
    if (auto error = m_bridges.Check_Data()) {
        m_ctx.show(*error);
        return;
    }
    if (saveEditorFile(m_ctx, m_damaged,
                       [this] { m_bridges.Save_Configuration(m_ctx.files.mqttBridges, m_ctx.productType); }))
        accept();
}

void TFMQTT_Bridges::Btn_Delete_Row_Click() {
    commitTables();
    int bridge = m_topicsBridge;
    int row = ACG_BridgeTopics->currentDataRow();
    if (bridge < 0 || bridge >= m_bridges.count() || row < 1 ||
        row > int(m_bridges.bridge(bridge).Topics_List.size())) {
        m_ctx.show(Message::text(1873));
        return;
    }
    if (m_ctx.prompts.askYesNoCancel(m_ctx.text(1872)) != Prompts::Answer::Yes)
        return;
    auto &topics = m_bridges.bridge(bridge).Topics_List;
    topics.erase(topics.begin() + (row - 1));
    ShowBridgeTopicsTable();
    ACG_BridgeTopics->selectCell(row, kBTopicLocal);
}

void TFMQTT_Bridges::Btn_Insert_Row_Click() {
    commitTables();
    if (m_topicsBridge >= 0 && ACG_BridgeTopics->insertRow(true))
        m_topicsDirty = true;
    ACG_BridgeTopics->setFocus();
}

void TFMQTT_Bridges::Btn_Copy_Row_Click() {
    commitTables();
    ACG_BridgeTopics->copyRow(Do_Copy);
}

void TFMQTT_Bridges::Btn_Paste_Row_Click() {
    commitTables();
    if (ACG_BridgeTopics->pasteRow(Do_Copy))
        m_topicsDirty = true;
    ACG_BridgeTopics->setFocus();
}

} // namespace velmoran::gui
