/*
 * Edits the published and subscribed topic tables on two tabs. Here the model holds whole grids:
 * showModel copies TopicTables into the grids, and commitTables copies them back with the CR/LF
 * flag. The topic column's drop-down items come from lists read from the broker file on each
 * showing. Template cells open the shared TFTopicTemplate dialog, which is set up through its
 * public fields before editText runs it. Validation and fault display both work on the same two
 * grids.
 */
#include "gui/mqtt/TFMQTT_Set_Topic.h"

#include "core/mqtt/template_keywords.hpp"
#include "core/mqtt/topics.hpp"
#include "gui/app/AppContext.h"
#include "gui/mqtt/TFTopicTemplate.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velmoran::gui {

using namespace mqtt;

namespace {

/// Header text and header hint of each column (column 0 is the row number).
struct ColumnTexts {
    // Text ids of a column; -1 marks the row-number column.
    int header, hint;
};

constexpr ColumnTexts kPubTexts[kPubColumns] = {
    {-1, -1},     {1515, 1519}, {1516, 1520}, {1517, 1521}, {1537, 1540}, {1538, 1541}, {1539, 1542},
    {1562, 1564}, {1600, 1602}, {1563, 1565}, {1535, 1536}, {1581, 1582}, {1583, 1586}, {1584, 1587},
    {1585, 1588}, {1590, 1591}, {1593, 1595}, {1594, 1596}, {1518, 1522},
};

constexpr ColumnTexts kSubTexts[kSubColumns] = {
    {-1, -1},     {1525, 1529}, {1526, 1530}, {1527, 1531}, {1543, 1547}, {1544, 1548},
    {1545, 1549}, {1566, 1570}, {1567, 1571}, {1568, 1572}, {1569, 1573}, {1601, 1603},
    {1604, 1605}, {1546, 1550}, {1593, 1597}, {1594, 1598}, {1528, 1532},
};

// N is the array's own length, so every entry of the table is applied. A negative header id gives
// the fixed header "N" with no hint; every other column gets a translated header and hint.
template <std::size_t N>
void setHeaders(EditorGrid *table, const AppContext &ctx, const ColumnTexts (&texts)[N]) {
    for (std::size_t c = 0; c < N; ++c) {
        if (texts[c].header < 0)
            table->setHeader(int(c), "N");
        else
            table->setHeader(int(c), ctx.tr(texts[c].header), ctx.tr(texts[c].hint));
    }
}

} // namespace

TFMQTT_Set_Topic::TFMQTT_Set_Topic(AppContext &ctx, TFTopicTemplate &templateDialog, QWidget *parent)
    : TableEditorDialog(ctx, "TFMQTT_Set_Topic", shell::Document::MqttSetTopic, parent)
    , m_template(templateDialog) {
    QVBoxLayout *v = m_layout;

    PC_Topics = new QTabWidget(this);
    PC_Topics->setObjectName("PC_Topics");
    // The publish grid's layout depends on the product type.
    ACG_Pub = new EditorGrid(ctx, publishGrid(ctx.productType), PC_Topics);
    ACG_Pub->setObjectName("ACG_Pub");
    ACG_Sub = new EditorGrid(ctx, subscribeGrid(), PC_Topics);
    ACG_Sub->setObjectName("ACG_Sub");
    // The mnemonic, last, takes what the window's width leaves.
    for (EditorGrid *table : {ACG_Pub, ACG_Sub})
        table->horizontalHeader()->setStretchLastSection(true);
    // Tab titles stay empty until Set_Lang fills them.
    PC_Topics->addTab(ACG_Pub, QString());
    PC_Topics->addTab(ACG_Sub, QString());
    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(10, 0, 10, 4);
    middle->addWidget(PC_Topics);
    v->addLayout(middle, 1);

    CB_Allow_CR_LF = new QCheckBox(this);
    CB_Allow_CR_LF->setObjectName("CB_Allow_CR_LF");
    m_buttons->addExtra(CB_Allow_CR_LF);
    v->addLayout(m_buttons);
    resize(1100, 337);

    // Both tables share one handler, which is told which table was clicked.
    for (EditorGrid *table : {ACG_Pub, ACG_Sub})
        table->setCellDoubleClick(
            [this, table](int row, int column) { return ACG_MQTT_DblClickCell(table, row, column); });
    ctx.registerLanguageWindow("TFMQTT_Set_Topic", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFMQTT_Set_Topic::Set_Lang() {
    setWindowTitle(m_ctx.tr(1500));
    m_title->setSubtitle(m_ctx.tr(1501));
    PC_Topics->setTabText(0, m_ctx.tr(1533));
    PC_Topics->setTabText(1, m_ctx.tr(1534));
    m_buttons->setTexts(m_ctx, 1502);
    CB_Allow_CR_LF->setText(m_ctx.tr(1599));
    setHeaders(ACG_Pub, m_ctx, kPubTexts);
    setHeaders(ACG_Sub, m_ctx, kSubTexts);
}

void TFMQTT_Set_Topic::showModel() {
    // Working mode and byte counts are reset on every showing; they feed the template dialog and
    // validate.
    Working_Mode = 1;
    Byte_IN = Byte_OUT = kDataArraySize;
    // The subscribe tab is made visible again and the publish tab is brought to the front.
    PC_Topics->setTabVisible(1, true);
    PC_Topics->setCurrentIndex(0);

    BrokerTopicLists lists = readBrokerTopicLists(m_ctx.files.mqttBroker);
    TopicsListPub = std::move(lists.TopicsListPub);
    TopicsListSub = std::move(lists.TopicsListSub);

    const TopicTables &tables = model<TopicTables>();
    ACG_Pub->grid().assignCells(tables.ACG_Pub);
    ACG_Sub->grid().assignCells(tables.ACG_Sub);
    // Both topic columns get their drop-down item lists after the cells are copied in.
    ACG_Pub->grid().column(kPubTopic).items = TopicsListPub;
    ACG_Sub->grid().column(kSubTopic).items = TopicsListSub;
    CB_Allow_CR_LF->setChecked(tables.allowCrLf);
    // Both copy flags are cleared, so no row counts as copied when a document is first shown.
    Do_Copy_Pub = Do_Copy_Sub = false;
    for (EditorGrid *table : {ACG_Pub, ACG_Sub}) {
        table->reload();
        // Column 1 is chosen because column 0 holds the row number.
        table->selectCell(1, 1);
    }
}

EditorGrid *TFMQTT_Set_Topic::rowGrid() const {
    // Tab 1 is the subscribe table; any other index is treated as publish.
    return PC_Topics->currentIndex() == 1 ? ACG_Sub : ACG_Pub;
}

bool &TFMQTT_Set_Topic::copiedFlag() {
    // Returns a reference, so the caller sets the copy flag of the active tab's table.
    return PC_Topics->currentIndex() == 1 ? Do_Copy_Sub : Do_Copy_Pub;
}

void TFMQTT_Set_Topic::rowCopied() {
    // A row pastes only into the table it was copied from.
    Do_Copy_Pub = rowGrid() == ACG_Pub;
    Do_Copy_Sub = rowGrid() == ACG_Sub;
}

void TFMQTT_Set_Topic::commitTables() {
    // Open editors are committed, then both grids are copied whole into the model.
    ACG_Pub->commitEdits();
    ACG_Sub->commitEdits();
    TopicTables &tables = model<TopicTables>();
    tables.ACG_Pub.assignCells(ACG_Pub->grid());
    tables.ACG_Sub.assignCells(ACG_Sub->grid());
    tables.allowCrLf = CB_Allow_CR_LF->isChecked();
}

bool TFMQTT_Set_Topic::ACG_MQTT_DblClickCell(EditorGrid *table, int row, int column) {
    // Publish template cells always open the dialog; every other cell returns false.
    if (table == ACG_Pub && column == kPubTemplate) {
        Show_Form_Topic(table, row, column, kPublish);
        return true;
    }
    // The M-Bus and type 11 gateways take no template for received values.
    if (table == ACG_Sub && column == kSubTemplate && subscribeTemplateOpensDialog(m_ctx.productType)) {
        Show_Form_Topic(table, row, column, kSubscribe);
        return true;
    }
    return false;
}

void TFMQTT_Set_Topic::Show_Form_Topic(EditorGrid *table, int row, int column, int pubSub) {
    // The shared dialog is set for template editing, this form's working mode and the direction
    // before it runs. The cell is replaced and repainted only when the dialog returns text, that
    // is, on OK.
    m_template.TopicTemplate = kEditingTemplate;
    m_template.Working_Mode = Working_Mode;
    m_template.Pub_Sub = pubSub;
    if (auto text = m_template.editText(table->grid().cell(row, column))) {
        table->grid().setCell(row, column, std::move(*text));
        table->rowsChanged(row, row);
    }
}

CheckResult TFMQTT_Set_Topic::validate() const {
    // Checks both grids together against the product type and the byte counts set in showModel.
    return Controllo_dati(ACG_Pub->grid(), ACG_Sub->grid(), m_ctx.productType, Byte_IN, Byte_OUT);
}

void TFMQTT_Set_Topic::showFault(const Message &refusal) {
    const mqtt::TopicFault f = mqtt::topicFault(refusal);
    if (f.row < 1)
        return;
    // The fault's direction picks the table, and its tab is brought forward so the selected cell
    // is visible. The column falls back to 1.
    EditorGrid *table = f.subscribe ? ACG_Sub : ACG_Pub;
    PC_Topics->setCurrentWidget(table);
    table->selectCell(f.row, f.column >= 0 ? f.column : 1);
    table->setFocus(Qt::OtherFocusReason);
}

void TFMQTT_Set_Topic::deleteRow() {
    EditorGrid *table = rowGrid();
    int row = table->currentDataRow();
    // No data row selected means nothing to delete.
    if (row < 1)
        return;
    // The row number is appended to the prompt, so row 4 asks with text 1523 followed by "4".
    if (m_ctx.prompts.confirm(m_ctx.text(1523) + std::to_string(row)))
        table->deleteRow();
}

} // namespace velmoran::gui
