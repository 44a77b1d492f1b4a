/*
 * Runs an M-Bus scan through an mbus::TMBusScanDecode engine and shows what it finds. An options
 * page collects the method (wired, or wireless where Form_Type is 1), the link and the line
 * settings. Start_Scan checks them, fills a settings struct and starts the engine; then a 100 ms
 * timer drives pollEngine, while progress lines and wireless slaves arrive through engine
 * callbacks wrapped by queuedOn for this dialog. When the run ends, pollEngine switches to the
 * wired result tree or the wireless table, or back to the options with a not-found message.
 * Save_Conf writes the ticked results to FileName_MBus, and reject and closeEvent ask before a
 * running or unsaved scan is dropped.
 */
#include "gui/mbus/TFScanDecode.h"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/io/serial.hpp"
#include "core/mbus/decoder.hpp"
#include "core/mbus/network.hpp"
#include "core/mbus/scan_options.hpp"
#include "core/mbus/tree_text.hpp"
#include "gui/app/AppContext.h"
#include "gui/mbus/TFInsertKeyWireless.h"
#include "gui/widgets/EngineAdapter.h"
#include "gui/widgets/FreshSizes.h"
#include "gui/widgets/OctetBoxes.h"
#include "gui/widgets/TitlePanel.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoran::gui {

namespace {

// Baud rates offered; the constructor preselects index 3, 2400, which is also what Start_Scan
// falls back to when the text does not parse.
const QStringList kBaudRates{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"};
// Headers of ASG_Wireless; their count also sets the table's column count in the constructor.
const QStringList kWirelessColumns{"N",
                                   "Date Time",
                                   "Message Type",
                                   "Manufacturer (LLA)",
                                   "Address (LLA)",
                                   "Version (LLA)",
                                   "Device Type (LLA)",
                                   "Manufacturer (ALA)",
                                   "Address (ALA)",
                                   "Version (ALA)",
                                   "Device Type (ALA)",
                                   "RSSI",
                                   "Cripted"};
const QColor kEncryptedRow(255, 236, 204);
const QColor kFoundText(0, 110, 40);
const QColor kNotFoundText(128, 128, 128);
const QColor kCutText(170, 60, 0);
constexpr int kBarSteps = 1000; // the bar moves also deep in a secondary search
// Interval of m_poll, which calls pollEngine at each tick while a run lasts.
constexpr int kPollMs = 100;
// Starting height of the window, and the least height setView grows it to once any scan page is
// shown.
constexpr int kResultHeight = 640;

QString q(const std::string &s) {
    return QString::fromStdString(s);
}

QComboBox *combo(QWidget *parent, const char *name, const QStringList &items, int current = 0) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text) {
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Result-tree rows: read-only text with a tick box, which Save_Conf reads back to choose what is
// written.
QStandardItem *checkable(const std::string &text, bool checked) {
    auto *item = new QStandardItem(q(text));
    item->setEditable(false);
    item->setCheckable(true);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

TFScanDecode::TFScanDecode(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *layout;
    TitlePanel *title = beginDialog(this, "TFScanDecode", q(ctx.profile.softwareCode), layout);
    title->setSubtitle(m_ctx.tr(3600));
    setWindowTitle(m_ctx.tr(3601));
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    // Pages in order: options (0), wired progress list (1), wired result tree (2) and the wireless
    // split (3); setView selects them by these indexes.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("PC_Pages");
    auto *options = new QWidget(m_pages);
    buildOptionsPage(options);
    m_pages->addWidget(options);

    LB_Devices = new QListWidget(m_pages);
    LB_Devices->setObjectName("LB_Devices");
    m_pages->addWidget(LB_Devices);

    m_tree = new QStandardItemModel(this);
    m_tree->setHorizontalHeaderLabels({m_ctx.tr(3602)});
    // A tick changed after saving is a change the file does not have yet.
    connect(m_tree, &QStandardItemModel::itemChanged, this, [this] { m_resultsSaved = false; });
    VST = new QTreeView(m_pages);
    VST->setObjectName("VST");
    VST->setModel(m_tree);
    VST->setUniformRowHeights(true);
    // Long slave rows (a reading cut short says so at the end) scroll instead of being cut off.
    VST->header()->setStretchLastSection(false);
    VST->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pages->addWidget(VST);

    auto *split = new QSplitter(Qt::Vertical, m_pages);
    // Wireless page: the table of received slaves above the detail tree of the row selected in it.
    ASG_Wireless = new QTableWidget(0, int(kWirelessColumns.size()), split);
    ASG_Wireless->setObjectName("ASG_Wireless");
    ASG_Wireless->setHorizontalHeaderLabels(kWirelessColumns);
    ASG_Wireless->verticalHeader()->hide();
    ASG_Wireless->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ASG_Wireless->setSelectionBehavior(QAbstractItemView::SelectRows);
    ASG_Wireless->setSelectionMode(QAbstractItemView::SingleSelection);
    ASG_Wireless->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    VST_Wireless = new QTreeWidget(split);
    VST_Wireless->setObjectName("VST_Wireless");
    VST_Wireless->setHeaderLabels({m_ctx.tr(3603)});
    split->addWidget(ASG_Wireless);
    split->addWidget(VST_Wireless);
    m_pages->addWidget(split);
    layout->addWidget(m_pages, 1);

    // Progress label and bar under the pages; setView shows this row only while a run is going.
    auto *progress = new QWidget(this);
    progress->setObjectName("W_ScanProgress");
    auto *progressRow = new QHBoxLayout(progress);
    progressRow->setContentsMargins(8, 0, 8, 0);
    L_ScanProgress = new QLabel(progress);
    L_ScanProgress->setObjectName("L_ScanProgress");
    PB_Scan = new QProgressBar(progress);
    PB_Scan->setObjectName("PB_Scan");
    PB_Scan->setTextVisible(false);
    progressRow->addWidget(L_ScanProgress);
    progressRow->addWidget(PB_Scan, 1);
    layout->addWidget(progress);
    // Moving the current row redraws the detail tree below; a double click offers to send a key
    // for an encrypted row.
    connect(ASG_Wireless, &QTableWidget::currentCellChanged, this,
            [this](int row) { showWirelessTree(row); });
    connect(ASG_Wireless, &QTableWidget::cellDoubleClicked, this, [this](int row) { Insert_Key(row); });

    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    // setView decides which of these buttons are visible in each view.
    Btn_StartScan = button(this, "Btn_StartScan", m_ctx.tr(3604));
    Btn_StopScan = button(this, "Btn_StopScan", m_ctx.tr(3605));
    Btn_AbortScan = button(this, "Btn_AbortScan", m_ctx.tr(3606));
    Btn_NewScan = button(this, "Btn_NewScan", m_ctx.tr(3607));
    Btn_SaveConf = button(this, "Btn_SaveConf", m_ctx.tr(3608));
    Btn_SaveNodeAddConf = button(this, "Btn_SaveNodeAddConf", m_ctx.tr(3609));
    L_CyclicErrors = new QLabel(this);
    L_CyclicErrors->setObjectName("L_CyclicErrors");
    L_CyclicErrors->hide();
    row->addWidget(L_CyclicErrors);
    row->addStretch(1);
    for (QPushButton *b :
         {Btn_StartScan, Btn_StopScan, Btn_AbortScan, Btn_NewScan, Btn_SaveConf, Btn_SaveNodeAddConf})
        row->addWidget(b);
    layout->addLayout(row);
    connect(Btn_StartScan, &QPushButton::clicked, this, &TFScanDecode::Start_Scan);
    connect(Btn_StopScan, &QPushButton::clicked, this, &TFScanDecode::Stop_Scan);
    connect(Btn_AbortScan, &QPushButton::clicked, this, &TFScanDecode::Abort_Scan);
    connect(Btn_NewScan, &QPushButton::clicked, this, &TFScanDecode::New_Scan);
    connect(Btn_SaveConf, &QPushButton::clicked, this, &TFScanDecode::Save_Conf);
    // Save Node Add. Conf. needs start registers per node, which no device code of this program uses.
    Btn_SaveNodeAddConf->setEnabled(false);

    MI_ScanCyclic = new QAction(m_ctx.tr(3610), this);
    MI_ScanCyclic->setObjectName("MI_ScanCyclic");
    connect(MI_ScanCyclic, &QAction::triggered, this, &TFScanDecode::Scan_Cyclic);
    // The cyclic scan is reached only from this context-menu action of the dialog.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(MI_ScanCyclic);

    m_keyDialog = new TFInsertKeyWireless(ctx, this);
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &TFScanDecode::pollEngine);

    // The engine starts disabled: showEvent enables it, and pollEngine or abortOnClose disable it
    // once the dialog is hidden.
    m_engine = std::make_unique<mbus::TMBusScanDecode>();
    m_engine->setRunEnabled(false);
    m_engine->setCallbacks(queuedOn<int, uint32_t, int, int>(
                               this, [this](int kind, uint32_t value, int found,
                                            int scanKind) { onWiredProgress(kind, value, found, scanKind); }),
                           queuedOn<int, std::optional<mbus::TSlave_wMBus>>(
                               this, [this](int index, std::optional<mbus::TSlave_wMBus> slave) {
                                   onWirelessSlave(index, slave);
                               }));
    resize(980, kResultHeight);
    setView(View::Options);
}

// Destroys the engine in the destructor's body, before any other member is destroyed.
TFScanDecode::~TFScanDecode() {
    m_engine.reset();
}

void TFScanDecode::setTiming(const mbus::ScanTiming &timing) {
    m_engine->setTiming(timing);
}

void TFScanDecode::buildOptionsPage(QWidget *page) {
    auto *grid = new QGridLayout(page);

    auto *scan = new QGroupBox(m_ctx.tr(3611), page);
    // One form, so the method row (shown only where wireless scans are offered)
    // shares its label column with the rows below it.
    auto *scanForm = new QFormLayout(scan);
    // Index 1 of each combo (secondary address, wireless, serial) is what arrangeForFormType and
    // Start_Scan test for.
    CB_ScanBy = combo(scan, "CB_ScanBy", {"Primary Address", "Secondary Address"});
    CB_ScanMethod = combo(scan, "CB_ScanMethod", {"M-Bus Wired", "M-Bus Wireless"});
    CB_HardwareType = combo(scan, "CB_HardwareType", {"Ethernet", "Serial"});
    scanForm->addRow(m_ctx.tr(3612), CB_ScanMethod);
    scanForm->addRow(m_ctx.tr(3613), CB_ScanBy);
    scanForm->addRow(m_ctx.tr(3614), CB_HardwareType);
    grid->addWidget(scan, 0, 0);

    auto *link = new QGroupBox(m_ctx.tr(3615), page);
    auto *linkForm = new QFormLayout(link);
    auto *ipRow = new QHBoxLayout;
    // Default gateway address; showEvent overwrites it when gatewayAddressFromParGen returns one.
    const char *ipDefaults[] = {"192", "168", "2", "205"};
    for (int i = 0; i < 4; ++i) {
        E_IP[i] = new QLineEdit(ipDefaults[i], link);
        E_IP[i]->setObjectName(QString("E_IP%1").arg(i + 1));
        E_IP[i]->setFixedWidth(48);
        ipRow->addWidget(E_IP[i]);
        if (i < 3)
            ipRow->addWidget(new QLabel(".", link));
    }
    makeOctetBoxes(E_IP);
    ipRow->addStretch(1);
    linkForm->addRow(m_ctx.tr(3616), ipRow);
    E_Port = new QLineEdit("502", link);
    E_Port->setObjectName("E_Port");
    E_Port->setFixedWidth(80);
    linkForm->addRow(m_ctx.tr(3617), E_Port);
    auto *comRow = new QHBoxLayout;
    CB_ComPort = new QComboBox(link);
    CB_ComPort->setObjectName("CB_ComPort");
    CB_ComPort->setMinimumWidth(160);
    Btn_RefreshCom = button(link, "Btn_RefreshCom", m_ctx.tr(3618));
    connect(Btn_RefreshCom, &QPushButton::clicked, this, &TFScanDecode::refreshComPorts);
    comRow->addWidget(CB_ComPort, 1);
    comRow->addWidget(Btn_RefreshCom);
    linkForm->addRow(m_ctx.tr(3619), comRow);
    grid->addWidget(link, 1, 0);

    auto *line = new QGroupBox(m_ctx.tr(3620), page);
    auto *lineForm = new QFormLayout(line);
    // Baud index 3 is 2400; parity index 1 is EVEN.
    CB_Baudrate = combo(line, "CB_Baudrate", kBaudRates, 3);
    CB_Parity = combo(line, "CB_Parity", {"NONE", "EVEN", "ODD"}, 1);
    CB_Mode = combo(line, "CB_Mode", {"S", "T", "N1", "N2", "C"});
    // The chosen index goes to the engine unchanged as wMBusRadioChannel.
    CB_RadioChannel =
        combo(line, "CB_RadioChannel",
              {"1a @ 4800 bps", "1b @ 4800 bps", "2a @ 2400 bps", "2b @ 2400 bps", "3a @ 4800 bps",
               "3b @ 4800 bps", "0 @ 19200 bps", "2a @ 4800 bps", "2b @ 4800 bps"});
    lineForm->addRow(m_ctx.tr(3621), CB_Baudrate);
    lineForm->addRow(m_ctx.tr(3622), CB_Parity);
    lineForm->addRow(m_ctx.tr(3623), CB_Mode);
    lineForm->addRow(m_ctx.tr(3624), CB_RadioChannel);
    grid->addWidget(line, 0, 1);

    auto *opts = new QGroupBox(m_ctx.tr(3625), page);
    auto *optForm = new QGridLayout(opts);
    CB_AppReset = check(opts, "CB_AppReset", m_ctx.tr(3631));
    E_AppResetByte = new QLineEdit(opts);
    E_AppResetByte->setObjectName("E_AppResetByte");
    E_AppResetByte->setFixedWidth(60);
    CB_SNDNKE = check(opts, "CB_SNDNKE", m_ctx.tr(3632));
    // Default text 3, parsed by checkCutAfter only when a wired scan starts.
    E_CutAfter = new QLineEdit("3", opts);
    E_CutAfter->setObjectName("E_CutAfter");
    E_CutAfter->setFixedWidth(60);
    CB_FixCField = check(opts, "CB_FixCField", m_ctx.tr(3633));
    CB_FixCFieldValue = combo(opts, "CB_FixCFieldValue", {"0x5X", "0x7X"});
    CB_CheckBCD = check(opts, "CB_CheckBCD", m_ctx.tr(3634));
    CB_RemoteScan = check(opts, "CB_RemoteScan", m_ctx.tr(3635));
    optForm->addWidget(CB_AppReset, 0, 0);
    optForm->addWidget(E_AppResetByte, 0, 1);
    optForm->addWidget(CB_SNDNKE, 1, 0);
    optForm->addWidget(new QLabel(m_ctx.tr(3636), opts), 2, 0);
    optForm->addWidget(E_CutAfter, 2, 1);
    optForm->addWidget(CB_FixCField, 3, 0);
    optForm->addWidget(CB_FixCFieldValue, 3, 1);
    optForm->addWidget(CB_CheckBCD, 4, 0, 1, 2);
    optForm->addWidget(CB_RemoteScan, 5, 0, 1, 2);
    grid->addWidget(opts, 1, 1);
    grid->setRowStretch(2, 1);

    // Switching method or link enables or hides the fields that apply.
    connect(CB_ScanMethod, &QComboBox::currentIndexChanged, this, [this] { arrangeForFormType(); });
    connect(CB_HardwareType, &QComboBox::currentIndexChanged, this, [this] { arrangeForFormType(); });
}

// Shows the options that apply to the chosen method and link.
void TFScanDecode::arrangeForFormType() {
    // Only Form_Type 1 offers the wireless method; on any other value the method combo is forced
    // back to wired.
    if (Form_Type != 1)
        CB_ScanMethod->setCurrentIndex(0);
    const bool wireless = CB_ScanMethod->currentIndex() == 1;
    // Serial applies only to a wired scan: with the wireless method chosen, the link combo is
    // disabled and its choice ignored.
    const bool serial = !wireless && CB_HardwareType->currentIndex() == 1;
    CB_ScanMethod->setEnabled(Form_Type == 1);
    CB_HardwareType->setEnabled(!wireless);
    for (QLineEdit *e : E_IP)
        e->setEnabled(!serial);
    // The port edit is used only by the wireless scan; a wired scan over Ethernet sends
    // CommandPort instead.
    E_Port->setEnabled(wireless);
    CB_ComPort->setEnabled(serial);
    Btn_RefreshCom->setEnabled(serial);
    for (QWidget *w :
         std::initializer_list<QWidget *>{CB_ScanBy, CB_Baudrate, CB_Parity, CB_AppReset, E_AppResetByte,
                                          CB_SNDNKE, E_CutAfter, CB_FixCField, CB_FixCFieldValue})
        w->setEnabled(!wireless);
    CB_Mode->setEnabled(wireless);
    CB_RadioChannel->setEnabled(wireless);
    // Models without the wireless method do not show its settings at all.
    for (QWidget *w : std::initializer_list<QWidget *>{CB_ScanMethod, E_Port, CB_Mode, CB_RadioChannel})
        if (auto *form = qobject_cast<QFormLayout *>(w->parentWidget()->layout()))
            form->setRowVisible(w, Form_Type == 1);
}

// Rebuilds the list from io::serialPorts and keeps the previous choice when that port is still
// present.
void TFScanDecode::refreshComPorts() {
    const QString current = CB_ComPort->currentText();
    CB_ComPort->clear();
    for (const std::string &p : io::serialPorts())
        CB_ComPort->addItem(q(p));
    const int i = CB_ComPort->findText(current);
    if (i >= 0)
        CB_ComPort->setCurrentIndex(i);
}

// Both wireless views map to page 3; running views show Stop and Abort, result views New Scan and
// Save.
void TFScanDecode::setView(View v) {
    m_view = v;
    const bool running = v == View::WiredProgress || v == View::WirelessListening;
    const bool result = v == View::WiredResult || v == View::WirelessResult;
    m_pages->setCurrentIndex(v == View::Options         ? 0
                             : v == View::WiredProgress ? 1
                             : v == View::WiredResult   ? 2
                                                        : 3);
    // Only the page shown counts for the window's height: the options need
    // less room than the lists and trees of a scan.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == m_pages->currentIndex()
                                                                      ? QSizePolicy::Preferred
                                                                      : QSizePolicy::Ignored);
    Btn_StartScan->setVisible(v == View::Options);
    Btn_StopScan->setVisible(running);
    Btn_AbortScan->setVisible(running);
    Btn_NewScan->setVisible(result);
    Btn_SaveConf->setVisible(result);
    // Shown only for a wired result, and only when the device code offers node start addresses.
    Btn_SaveNodeAddConf->setVisible(v == View::WiredResult && mbus::offersNodeStartAddresses(XML_Code_Dev));
    findChild<QWidget *>("W_ScanProgress")->setVisible(running);
    // The option page needs less room than the lists and trees of a scan.
    if (v != View::Options && height() < kResultHeight)
        resize(width(), kResultHeight);
}

// Whole seconds since Start_Scan: 12500 ms elapsed gives 12 s; zero before the first run.
void TFScanDecode::showProgress() {
    const std::chrono::seconds elapsed(m_runTime.isValid() ? m_runTime.elapsed() / 1000 : 0);
    if (m_wirelessRun) {
        L_ScanProgress->setText(q(mbus::listeningText(ASG_Wireless->rowCount(), elapsed)));
        PB_Scan->setRange(0, 0); // listening has no end of its own
        return;
    }
    L_ScanProgress->setText(q(m_progress.text(elapsed)));
    PB_Scan->setRange(0, kBarSteps);
    // done() is a fraction of the run: 0.25 sets the bar to 250 of 1000 steps.
    PB_Scan->setValue(int(m_progress.done() * kBarSteps));
}

// Each show rearranges the options, reloads the ports and enables the engine; while a scan is
// still running the page on show is kept.
void TFScanDecode::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    arrangeForFormType();
    refreshComPorts();
    m_engine->setRunEnabled(true);
    if (auto ip = mbus::gatewayAddressFromParGen(m_ctx.files.parGen, XML_Code_Dev))
        for (int i = 0; i < 4; ++i)
            E_IP[i]->setText(q((*ip)[std::size_t(i)]));
    if (!m_engine->FInScan()) {
        setView(View::Options);
        refreshSizes(this);   // the rows just hidden and the pages just set aside still count
        layout()->activate(); // lowers the window's least height to the options' need
        // The window is sized to the layout's hint, but never below 420 pixels.
        resize(width(), std::max(layout()->sizeHint().height(), 420));
    }
}

// The inputs are checked before any list is cleared, so an entry refused here leaves earlier
// results in place.
void TFScanDecode::Start_Scan() {
    if (m_engine->FInScan()) {
        m_ctx.show(Message::text(3626));
        return;
    }
    // Same rule as arrangeForFormType: the wireless method counts only when Form_Type is 1.
    m_wirelessRun = Form_Type == 1 && CB_ScanMethod->currentIndex() == 1;
    const bool serial = !m_wirelessRun && CB_HardwareType->currentIndex() == 1;
    // A serial link needs no IP, so an empty string passes; nullopt from octetAddress is reported
    // as a part outside 0 to 255.
    const std::optional<QString> ip = serial ? std::optional<QString>(QString()) : octetAddress(E_IP);
    if (!ip) {
        m_ctx.show(Message::lit("Error!! Each part of the IP Address must be between 0 and 255"));
        return;
    }
    bool started = false;
    // Taken before the view changes, so a run that ends without finding anything can restore the
    // options' size.
    const QSize optionsSize = size();
    if (!m_wirelessRun) {
        mbus::WiredScanSettings s;
        if (auto error = mbus::checkResetByte(CB_AppReset->isChecked(), E_AppResetByte->text().toStdString(),
                                              s.App_Reset_Byte)) {
            m_ctx.show(*error);
            return;
        }
        if (auto error = mbus::checkCutAfter(E_CutAfter->text().toStdString(), s.Cut_After)) {
            m_ctx.show(*error);
            return;
        }
        LB_Devices->clear();
        m_tree->removeRows(0, m_tree->rowCount());
        s.ScanType = CB_ScanBy->currentIndex() == 1 ? mbus::saSecondaryAddress : mbus::saPrimaryAddress;
        s.Select_Hardware = CB_HardwareType->currentIndex() == 1 ? mbus::shSerial : mbus::shEthernet;
        s.IP_COM = (serial ? CB_ComPort->currentText() : *ip).toStdString();
        // Text that does not parse falls back to 2400.
        s.Baudrate = text::toIntDef(CB_Baudrate->currentText().toStdString(), 2400);
        s.Parity = CB_Parity->currentIndex();
        s.App_Reset = CB_AppReset->isChecked();
        s.SND_NKE = CB_SNDNKE->isChecked();
        s.Fix_C_Field = CB_FixCField->isChecked();
        s.Fix_C_Field_Value = CB_FixCFieldValue->currentIndex();
        s.RemoteTimeout = CB_RemoteScan->isChecked();
        s.CommandPort = CommandPort;
        // Kept for Save_Conf, which writes the line settings the run used, not any edited since.
        m_lastWired = s;
        // Target, kind of link and port are kept for the not-found detail pollEngine shows.
        m_scanTarget = s.IP_COM;
        m_scanSerial = serial;
        m_scanPort = s.CommandPort;
        started = m_engine->Start_Scan(s);
    } else {
        mbus::WirelessScanSettings s;
        // Text that does not parse becomes -1 and is refused with 0 and anything above 65535.
        const int port = text::toIntDef(text::trim(E_Port->text().toStdString()), -1);
        if (port < 1 || port > 65535) {
            m_ctx.show(Message::lit("Error!! The Port must be between 1 and 65535"));
            return;
        }
        s.IP_COM = ip->toStdString();
        s.Port = uint16_t(port);
        s.LocalPort = WirelessLocalPort;
        s.wMBusMode = mbus::wirelessModeCode(CB_Mode->currentIndex());
        s.wMBusRadioChannel = CB_RadioChannel->currentIndex();
        m_scanTarget = s.IP_COM;
        m_scanSerial = false;
        m_scanPort = uint16_t(port);
        s.RemoteTimeout = CB_RemoteScan->isChecked();
        ASG_Wireless->setRowCount(0);
        VST_Wireless->clear();
        m_wireless.clear();
        started = m_engine->Start_Scan_Wireless(s);
    }
    if (!started) {
        m_ctx.show(Message::lit(m_engine->lastError()));
        return;
    }
    m_resultsSaved = false;
    m_progress = {};
    // Copied from m_lastWired even for a wireless run, where showProgress does not read
    // m_progress.
    m_progress.firstAddress = m_lastWired.FirstAddress;
    m_progress.lastAddress = m_lastWired.LastAddress;
    m_sizeBeforeScan = optionsSize;
    m_runTime.start();
    showProgress();
    setView(m_wirelessRun ? View::WirelessListening : View::WiredProgress);
    // Polling starts only once the engine has reported the run started.
    m_poll->start();
}

// Stop and Abort also end a cyclic run, so pollEngine starts no further scan.
void TFScanDecode::Stop_Scan() {
    m_cyclic = false;
    if (m_engine->FInScan())
        m_engine->Stop_Scan();
}

void TFScanDecode::Abort_Scan() {
    m_cyclic = false;
    if (m_engine->FInScan())
        m_engine->Abort_Scan();
}

// Only the progress list is cleared; the result tree and wireless lists stay until the next
// Start_Scan clears them.
void TFScanDecode::New_Scan() {
    LB_Devices->clear();
    setView(View::Options);
}

// Allowed only from the options page with no run going; after each wired result pollEngine starts
// the next scan until Stop or Abort.
void TFScanDecode::Scan_Cyclic() {
    if (m_view != View::Options || m_engine->FInScan())
        return;
    m_cyclic = true;
    m_cyclicErrors = 0;
    Start_Scan();
}

void TFScanDecode::onWiredProgress(int kind, uint32_t value, int found, int scanKind) {
    m_progress.onWired(kind, value, found, scanKind);
    showProgress();
    // Events for which progressLine returns nothing only move the bar and text.
    if (auto line = mbus::progressLine(kind, value, found, scanKind)) {
        auto *item = new QListWidgetItem(q(line->render([this](int i) { return m_ctx.text(i); })));
        // A meter found stands out of the long run of empty addresses.
        if (kind == 2) {
            QFont font = item->font();
            font.setBold(found != 0);
            item->setFont(font);
            item->setForeground(found ? kFoundText : kNotFoundText);
        }
        LB_Devices->addItem(item);
        LB_Devices->scrollToBottom();
    }
}

// Slaves arrive by index and may come again: the vector and table grow to reach the index, and a
// repeat overwrites its row.
void TFScanDecode::onWirelessSlave(int index, const std::optional<mbus::TSlave_wMBus> &slave) {
    if (!slave || index < 0)
        return;
    if (std::size_t(index) >= m_wireless.size())
        m_wireless.resize(std::size_t(index) + 1);
    // Compared with the stored entry before it is overwritten, so the refusal message appears when
    // the flag first turns on, not at every repeat.
    const bool newlyRefused = slave->Key_Refused && !m_wireless[std::size_t(index)].Key_Refused;
    m_wireless[std::size_t(index)] = *slave;
    if (ASG_Wireless->rowCount() <= index)
        ASG_Wireless->setRowCount(index + 1);
    const auto texts = mbus::wirelessRowTexts(index, *slave);
    for (int c = 0; c < int(texts.size()); ++c) {
        auto *item = new QTableWidgetItem(q(texts[std::size_t(c)]));
        if (slave->Cripted)
            item->setBackground(kEncryptedRow);
        ASG_Wireless->setItem(index, c, item);
    }
    // The detail tree is redrawn only when the updated row is the current one.
    if (ASG_Wireless->currentRow() == index)
        showWirelessTree(index);
    if (newlyRefused)
        m_ctx.show(Message::lit("Error!! Key for " + mbus::secondaryAddressText(slave->ALA_Address) +
                                " refused by the radio module"));
}

// Only records flagged Real_Wireless_Var are listed under the slave.
void TFScanDecode::showWirelessTree(int row) {
    VST_Wireless->clear();
    if (row < 0 || std::size_t(row) >= m_wireless.size())
        return;
    const mbus::TSlave_wMBus &s = m_wireless[std::size_t(row)];
    auto *top = new QTreeWidgetItem(VST_Wireless, {q(mbus::slaveRowText(s))});
    new QTreeWidgetItem(top, {q(mbus::decryptionRowText(s))});
    for (const auto &v : s.List_Var) {
        if (!v.Real_Wireless_Var)
            continue;
        auto *rec = new QTreeWidgetItem(top, {q(mbus::recordRowText(v))});
        for (const auto &d : mbus::recordDetailTexts(v))
            new QTreeWidgetItem(rec, {q(d)});
    }
    top->setExpanded(true);
}

// Copies the engine's wired slaves into m_wired, which Save_Conf pairs row by row with this tree;
// slaves start ticked and records as their Enable flag says.
void TFScanDecode::buildResultTree() {
    m_tree->removeRows(0, m_tree->rowCount());
    m_wired = m_engine->wiredSlaves();
    for (const auto &s : m_wired) {
        const std::string cut = mbus::readingCutText(s);
        // A reading cut short adds its text to the row, colours it and repeats the text as tool
        // tip.
        QStandardItem *slave = checkable(mbus::slaveRowText(s) + (cut.empty() ? "" : " - " + cut), true);
        if (!cut.empty()) {
            slave->setForeground(kCutText);
            slave->setToolTip(q(cut));
        }
        for (const auto &v : s.List_Var) {
            QStandardItem *rec = checkable(mbus::recordRowText(v), v.Enable);
            for (const auto &d : mbus::recordDetailTexts(v)) {
                auto *detail = new QStandardItem(q(d));
                detail->setEditable(false);
                rec->appendRow(detail);
            }
            slave->appendRow(rec);
        }
        m_tree->appendRow(slave);
    }
    VST->expandToDepth(0);
    // A freshly built tree counts as unsaved.
    m_resultsSaved = false;
}

// While the engine is in its scan, only the progress is refreshed; the rest runs once, after the
// run ends.
void TFScanDecode::pollEngine() {
    if (m_engine->FInScan()) {
        if (m_progress.scanKind == 2)
            m_progress.mask = m_engine->currentMask();
        showProgress();
        return;
    }
    m_poll->stop();
    // The dialog was closed during the run: no result is shown and the engine is disabled.
    if (!isVisible()) {
        m_engine->setRunEnabled(false);
        return;
    }
    // On FResult 2 the cyclic run ends and the options come back, with message 3629 and the
    // not-found detail.
    if (m_engine->FResult() == 2) {
        m_cyclic = false;
        // Names where it looked and what to check there, so a mistyped address or a
        // blocked port shows.
        Message m = Message::text(3629);
        m.suffix = mbus::analyzerNotFoundDetail(m_scanTarget, m_scanSerial, m_scanPort);
        setView(View::Options);
        // Back to the size the options had: the failed run showed no results.
        if (m_sizeBeforeScan.isValid())
            resize(m_sizeBeforeScan);
        m_ctx.show(m);
        return;
    }
    // The wireless list collected through the callbacks is replaced by the engine's final one.
    if (m_wirelessRun) {
        m_wireless = m_engine->wirelessSlaves();
        setView(View::WirelessResult);
        return;
    }
    buildResultTree();
    setView(View::WiredResult);
    // Back to the options before restarting, so a restart refused by the checks in Start_Scan
    // leaves the dialog there.
    if (m_cyclic) {
        // A cyclic run counts every scan that does not find the 30 meters of the test line.
        if (m_wired.size() != 30)
            L_CyclicErrors->setText(QString::number(++m_cyclicErrors));
        setView(View::Options);
        Start_Scan();
    }
}

// Only encrypted rows take a key; the key dialog opens at the cursor with its edit cleared.
void TFScanDecode::Insert_Key(int row) {
    if (row < 0 || std::size_t(row) >= m_wireless.size() || !m_wireless[std::size_t(row)].Cripted)
        return;
    // Said before the key is typed: after the run the radio module cannot take it.
    if (!m_engine->FInScan()) {
        m_ctx.show(Message::lit("Error!! A key can be sent only while listening: start a new scan first"));
        return;
    }
    m_keyDialog->E_Key->clear();
    m_keyDialog->move(QCursor::pos());
    if (m_keyDialog->exec() != QDialog::Accepted)
        return;
    // A false return from the engine is shown as one message naming both conditions.
    if (!m_engine->Insert_Wireless_Key(row, m_keyDialog->key()))
        m_ctx.show(Message::lit("Error!! The key can be sent only while listening, and the radio module "
                                "holds at most 64 keys"));
}

// When the file already exists, Yes appends to it, No writes it without Append and Cancel saves
// nothing.
void TFScanDecode::Save_Conf() {
    mbus::TSaveConfXML conf;
    conf.XML_Code_Dev = XML_Code_Dev;
    conf.File_Name = FileName_MBus;
    conf.Check_BCD = CB_CheckBCD->isChecked();
    if (std::filesystem::exists(FileName_MBus)) {
        switch (m_ctx.prompts.askYesNoCancel(m_ctx.text(3637))) {
        case Prompts::Answer::Yes:
            conf.Append = true;
            break;
        case Prompts::Answer::No:
            break;
        case Prompts::Answer::Cancel:
            return;
        }
    }
    bool written = false;
    try {
        if (m_wirelessRun) {
            written = mbus::Save_XML_Conf_Wireless(m_wireless, conf);
        } else {
            // Looked up from the rate the run used; findText gives -1 when that rate is not
            // listed.
            conf.Index_Baud = CB_Baudrate->findText(QString::number(m_lastWired.Baudrate));
            conf.Index_Par = m_lastWired.Parity;
            // Secondary-address scans save nodes with ID type 1, primary ones with 0.
            conf.Node_ID_Type = m_lastWired.ScanType == mbus::saSecondaryAddress ? 1 : 0;
            conf.SND_NKE = m_lastWired.SND_NKE;
            conf.Reset_App = m_lastWired.App_Reset;
            conf.Cut_After = m_lastWired.Cut_After;
            // The tree's ticks: a slave's row and each record's row.
            std::vector<mbus::TSlave_MBus> slaves = m_wired;
            std::vector<bool> checked;
            for (int r = 0; r < m_tree->rowCount() && std::size_t(r) < slaves.size(); ++r) {
                QStandardItem *slave = m_tree->item(r);
                checked.push_back(slave->checkState() == Qt::Checked);
                auto &vars = slaves[std::size_t(r)].List_Var;
                for (int c = 0; c < slave->rowCount() && std::size_t(c) < vars.size(); ++c)
                    vars[std::size_t(c)].Enable = slave->child(c)->checkState() == Qt::Checked;
            }
            written = mbus::Save_XML_Conf_Wired(slaves, conf, checked);
        }
    } catch (const std::exception &e) {
        m_ctx.show(Message::lit(e.what()));
        return;
    }
    if (written) {
        m_resultsSaved = true;
        Message saved = Message::text(3630);
        saved.icon = Message::Icon::Information;
        m_ctx.show(saved);
    } else
        m_ctx.show(Message::lit("Nothing saved: the scan found no slave"));
}

// Ends a cyclic run; a running scan is aborted and polling resumes, so pollEngine, finding the
// dialog hidden, disables the engine once the run stops, while an idle engine is disabled at once.
void TFScanDecode::abortOnClose() {
    m_cyclic = false;
    if (m_engine->FInScan()) {
        m_engine->Abort_Scan();
        m_poll->start(); // parks the engine once the run has ended
    } else {
        m_engine->setRunEnabled(false);
    }
}

// A run counts by the engine or by the view; unsaved means a result page with content and no save
// since the last build or tick change. Either one makes the user confirm.
bool TFScanDecode::mayDiscardResults() {
    const bool running =
        m_engine->FInScan() || m_view == View::WiredProgress || m_view == View::WirelessListening;
    const bool unsaved = !m_resultsSaved && ((m_view == View::WiredResult && m_tree->rowCount() > 0) ||
                                             (m_view == View::WirelessResult && !m_wireless.empty()));
    if (!running && !unsaved)
        return true;
    return m_ctx.prompts.confirm(m_ctx.text(3857));
}

void TFScanDecode::closeEvent(QCloseEvent *e) {
    if (!isVisible()) // closed with the program: nobody to ask
        abortOnClose();
    QDialog::closeEvent(e); // asks through reject()
}

void TFScanDecode::reject() {
    // Escape or the close button after a scan: the results are not thrown away unasked.
    if (!mayDiscardResults())
        return;
    // Reached only when nothing is lost or the user agreed: any run is stopped before the dialog
    // closes.
    abortOnClose();
    QDialog::reject();
}

} // namespace velmoran::gui
