/*
 * Edits the PROFINET master network of the project: showEvent runs FormShow, which loads the
 * network file (or its defaults) into m_doc, fills the device table and selects the first device.
 * Selecting a row fills the properties panel through Show_Data_Device, and every accepted edit
 * there is written straight into the selected device of the in-memory network. m_filling is set
 * while the code itself fills widgets, so the signal handlers neither write the shown values back
 * nor reload the panel. Devices are added through the shared catalog dialog and their slots edited
 * in the shared modules dialog. Nothing reaches the disk until OK saves the whole network.
 */
#include "gui/profinet/TFPROFINET_Network_Access.h"

#include "core/common/files.hpp"
#include "gui/app/AppContext.h"
#include "gui/profinet/TFPROFINETCatalog.h"
#include "gui/profinet/TFPROFINET_Modules_Def.h"
#include "gui/widgets/DamagedFile.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TableFiles.h"
#include "gui/widgets/TitlePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoran::gui {

namespace fs = std::filesystem;
using profinet::TPROFINET_Device;

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string &s) {
    return QString::fromStdString(s);
}

// A side button at least 170 by 32 pixels, with its icon taken from the parent's style.
QPushButton *sideButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon) {
    QPushButton *b = buttonAtLeast(parent, name, {170, 32});
    b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

} // namespace

TFPROFINET_Network_Access::TFPROFINET_Network_Access(AppContext &ctx, TFPROFINETCatalog *catalog,
                                                     TFPROFINET_Modules_Def *modules, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_catalog(catalog)
    , m_modules(modules) {
    // beginDialog sets v to the dialog's main layout; the returned title panel is kept so Set_Lang
    // can set its subtitle.
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFPROFINET_Network_Access", qs(ctx.profile.softwareCode), v, 10);

    // Device list with its buttons.
    auto *top = new QWidget(this);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(12, 4, 12, 4);
    // Six columns: the row index, four GSDML identity fields and an empty last column; the header
    // texts come from Set_Lang.
    ACG_ListDevice = new QTableWidget(0, 6, top);
    ACG_ListDevice->setObjectName("ACG_ListDevice");
    ACG_ListDevice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_ListDevice->setSelectionBehavior(QAbstractItemView::SelectRows);
    ACG_ListDevice->setSelectionMode(QAbstractItemView::SingleSelection);
    ACG_ListDevice->verticalHeader()->hide();
    ACG_ListDevice->verticalHeader()->setDefaultSectionSize(22);
    // Starting widths only; Show_Device_List widens every column but the last to fit its longest
    // text.
    const int widths[] = {70, 170, 130, 150, 290, 100};
    for (int c = 0; c < 6; ++c)
        ACG_ListDevice->setColumnWidth(c, widths[c]);
    ACG_ListDevice->horizontalHeader()->setStretchLastSection(true);
    topRow->addWidget(ACG_ListDevice, 1);
    auto *buttons = new QVBoxLayout;
    Btn_AddDevice = sideButton(this, "Btn_AddDevice", QStyle::SP_FileDialogNewFolder);
    Btn_DeleteDevice = sideButton(this, "Btn_DeleteDevice", QStyle::SP_TrashIcon);
    Btn_Modules = sideButton(this, "Btn_Modules", QStyle::SP_FileDialogDetailedView);
    buttons->addWidget(Btn_AddDevice);
    buttons->addWidget(Btn_DeleteDevice);
    buttons->addWidget(Btn_Modules);
    Btn_Export = sideButton(this, "Btn_Export", QStyle::SP_DialogSaveButton);
    Btn_Import = sideButton(this, "Btn_Import", QStyle::SP_DialogOpenButton);
    buttons->addWidget(Btn_Export);
    buttons->addWidget(Btn_Import);
    buttons->addStretch(1);
    topRow->addLayout(buttons);

    // Properties of the selected device, scrolling.
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    CP_DeviceProperties = new QGroupBox(m_scroll);
    CP_DeviceProperties->setObjectName("CP_DeviceProperties");
    auto *props = new QFormLayout(CP_DeviceProperties);
    props->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    L_NameOfStation = new QLabel(CP_DeviceProperties);
    E_NameOfStation = new QLineEdit(CP_DeviceProperties);
    E_NameOfStation->setObjectName("E_NameOfStation");
    props->addRow(L_NameOfStation, E_NameOfStation);
    L_IPAddress = new QLabel(CP_DeviceProperties);
    E_IPAddress = new QLineEdit(CP_DeviceProperties);
    E_IPAddress->setObjectName("E_IPAddress");
    props->addRow(L_IPAddress, E_IPAddress);
    CB_NewSessionSPI = new QCheckBox(CP_DeviceProperties);
    CB_NewSessionSPI->setObjectName("CB_NewSessionSPI");
    props->addRow(QString(), CB_NewSessionSPI);
    CB_ResetDataOnFail = new QCheckBox(CP_DeviceProperties);
    CB_ResetDataOnFail->setObjectName("CB_ResetDataOnFail");
    props->addRow(QString(), CB_ResetDataOnFail);
    CP_CyclicTiming = new QGroupBox(CP_DeviceProperties);
    CP_CyclicTiming->setObjectName("CP_CyclicTiming");
    auto *timing = new QGridLayout(CP_CyclicTiming);
    L_UpdateTime = new QLabel(CP_CyclicTiming);
    // Filled per device in Show_Data_Device from the update times that device offers.
    CB_UpdateTime = new QComboBox(CP_CyclicTiming);
    CB_UpdateTime->setObjectName("CB_UpdateTime");
    L_AnswerTimeOut = new QLabel(CP_CyclicTiming);
    CB_AnswerTime = new QComboBox(CP_CyclicTiming);
    CB_AnswerTime->setObjectName("CB_AnswerTime");
    // Filled once. FAnswerTime is an index into this list, so index 0 stands for
    // kAnswerMultiplierFirst.
    for (int m = profinet::kAnswerMultiplierFirst; m <= profinet::kAnswerMultiplierLast; ++m)
        CB_AnswerTime->addItem(QString::number(m));
    L_AnswerTime = new QLabel(CP_CyclicTiming);
    L_AnswerTime->setObjectName("L_AnswerTime");
    L_AnswerTime->setMinimumWidth(80);
    timing->addWidget(L_UpdateTime, 0, 0);
    timing->addWidget(CB_UpdateTime, 0, 1);
    timing->addWidget(L_AnswerTimeOut, 1, 0);
    timing->addWidget(CB_AnswerTime, 1, 1);
    timing->addWidget(L_AnswerTime, 1, 2);
    timing->setColumnStretch(1, 1);
    timing->setColumnStretch(2, 1);
    props->addRow(CP_CyclicTiming);
    m_scroll->setWidget(CP_DeviceProperties);

    // The device list sits above the properties, and neither part can be collapsed to nothing.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(12, 0, 12, 0);
    bottomLayout->addWidget(m_scroll);
    split->addWidget(bottom);
    split->setSizes({215, 265});
    split->setChildrenCollapsible(false);
    v->addWidget(split, 1);
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    resize(1150, 583);

    connect(Btn_OK, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Btn_OK_Click);
    connect(Btn_AddDevice, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Add_Device);
    connect(Btn_DeleteDevice, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Delete_Device);
    connect(Btn_Modules, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Modules_Definition);
    connect(Btn_Export, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Btn_Export_Click);
    connect(Btn_Import, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Btn_Import_Click);
    // A double click opens the modules dialog for the current row, the same as the Modules button.
    connect(ACG_ListDevice, &QTableWidget::cellDoubleClicked, this, [this] { Modules_Definition(); });
    // Refilling and programmatic selection also move the current cell; m_filling keeps those moves
    // from loading the panel, and a column change within the same row is ignored.
    connect(ACG_ListDevice, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!m_filling && row != previous)
            Show_Data_Device(row);
    });
    connect(E_NameOfStation, &QLineEdit::editingFinished, this, [this] {
        textLeft(E_NameOfStation, &profinet::checkNameOfStation, &TPROFINET_Device::FNameOfStation);
    });
    connect(E_IPAddress, &QLineEdit::editingFinished, this,
            [this] { textLeft(E_IPAddress, &profinet::checkIPAddress, &TPROFINET_Device::FIPAddress); });
    // setChecked in Show_Data_Device also emits toggled; the m_filling test keeps that from
    // writing the shown state back into the device.
    connect(CB_NewSessionSPI, &QCheckBox::toggled, this, [this](bool on) {
        if (auto *d = selectedDevice(); d && !m_filling)
            d->FNewSessionSPI = on;
    });
    connect(CB_ResetDataOnFail, &QCheckBox::toggled, this, [this](bool on) {
        if (auto *d = selectedDevice(); d && !m_filling)
            d->FResetDataOnFail = on;
    });
    // activated is emitted only for the user's choice, not for setCurrentIndex, so restoring a
    // refused selection does not call these handlers again.
    connect(CB_UpdateTime, &QComboBox::activated, this, &TFPROFINET_Network_Access::updateTimeChosen);
    connect(CB_AnswerTime, &QComboBox::activated, this, &TFPROFINET_Network_Access::answerTimeChosen);
    // Runs last, because it sets text on widgets built above.
    Set_Lang();
}

// Looks up every visible text by its number through the context, so it can run again after a
// language change; texts 2002 to 2007 are the six column headers in order.
void TFPROFINET_Network_Access::Set_Lang() {
    setWindowTitle(m_ctx.tr(2000));
    m_title->setSubtitle(m_ctx.tr(2001));
    QStringList headers;
    for (int i = 2002; i <= 2007; ++i)
        headers << m_ctx.tr(i);
    ACG_ListDevice->setHorizontalHeaderLabels(headers);
    Btn_AddDevice->setText(m_ctx.tr(2008));
    Btn_AddDevice->setToolTip(m_ctx.tr(2009));
    Btn_DeleteDevice->setText(m_ctx.tr(2010));
    Btn_DeleteDevice->setToolTip(m_ctx.tr(2011));
    Btn_Modules->setText(m_ctx.tr(2012));
    Btn_Modules->setToolTip(m_ctx.tr(2013));
    Btn_Export->setText(m_ctx.tr(3990));
    Btn_Import->setText(m_ctx.tr(3991));
    CP_DeviceProperties->setTitle(m_ctx.tr(2014));
    L_NameOfStation->setText(m_ctx.tr(2015));
    E_NameOfStation->setToolTip(m_ctx.tr(2016));
    L_IPAddress->setText(m_ctx.tr(2017));
    E_IPAddress->setToolTip(m_ctx.tr(2018));
    CB_NewSessionSPI->setText(m_ctx.tr(2036));
    CB_NewSessionSPI->setToolTip(m_ctx.tr(2037));
    CB_ResetDataOnFail->setText(m_ctx.tr(2038));
    CB_ResetDataOnFail->setToolTip(m_ctx.tr(2039));
    CP_CyclicTiming->setTitle(m_ctx.tr(2019));
    L_UpdateTime->setText(m_ctx.tr(2020));
    CB_UpdateTime->setToolTip(m_ctx.tr(2021));
    L_AnswerTimeOut->setText(m_ctx.tr(2022));
    CB_AnswerTime->setToolTip(m_ctx.tr(2023));
    Btn_OK->setText(m_ctx.tr(2024));
    Btn_OK->setToolTip(m_ctx.tr(2025));
    Btn_Cancel->setText(m_ctx.tr(2026));
    Btn_Cancel->setToolTip(m_ctx.tr(2027));
}

// Dereferences m_doc, so it is only valid once FormShow has loaded the document.
profinet::PROFINET_Network &TFPROFINET_Network_Access::network() {
    return static_cast<project::TypedModel<profinet::PROFINET_Network> &>(*m_doc).value;
}

// Each show reloads the file, so edits left unsaved by an earlier Cancel are gone. A refused load
// closes the dialog through a zero-delay timer, after the show event has returned, instead of
// inside it.
void TFPROFINET_Network_Access::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TFPROFINET_Network_Access::FormShow() {
    m_damaged.clear();
    const auto *type = project::documentType(shell::Document::ProfinetMasterNetwork);
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, type->id);
    m_damaged.markLoaded(file); // a save checks that no other program replaced it meanwhile
    // Yields a model even when the file is damaged; loaded.damaged is then set, and the model
    // holds the defaults.
    project::Loaded loaded = project::loadOrDefaults(*type, file, m_ctx.productType);
    m_doc = std::move(loaded.model);
    // Continue when the file was sound, or when the user accepted starting from defaults for the
    // damaged file.
    bool ok = !loaded.damaged || offerDefaultsForDamaged(m_ctx, *loaded.damaged, m_damaged);
    // The list is filled even when the load is refused, just before the dialog closes.
    Show_Device_List();
    if (!network().devices.empty())
        selectRow(0);
    else
        Show_Data_Device(-1);
    // Devices or choices that did not load are reported only when editing goes on.
    if (ok)
        reportDropped();
    return ok;
}

// Puts both lists into one warning, dropped devices first, and shows nothing when both are empty.
void TFPROFINET_Network_Access::reportDropped() {
    const auto &dropped = network().dropped;
    const auto &notApplied = network().notApplied;
    if (dropped.empty() && notApplied.empty())
        return;
    // Without this the devices and choices would vanish from the file at the next save unnoticed.
    std::string text;
    if (!dropped.empty()) {
        text = "These PROFINET devices of the saved network could not be loaded and will be removed from "
               "the network when it is saved:";
        for (const auto &d : dropped)
            text += "\n" + profinet::describeDropped(d);
    }
    if (!notApplied.empty()) {
        // The blank line separates the two sections only when the first one is there.
        text += std::string(text.empty() ? "" : "\n\n") +
                "These saved choices no longer fit the devices' descriptions and will be removed when the "
                "network is saved:";
        for (const auto &n : notApplied)
            text += "\n" + n;
    }
    m_ctx.prompts.message(Prompts::Icon::Warning, text);
}

// Rebuilds the whole table from the network, with m_filling set so the cell moves it causes do not
// load the panel.
void TFPROFINET_Network_Access::Show_Device_List() {
    m_filling = true;
    const auto &devices = network().devices;
    ACG_ListDevice->clearContents();
    // An empty network still gets one blank row (0 devices gives 1 row); selectedDevice returns
    // null for that row because its index is not below the device count.
    ACG_ListDevice->setRowCount(devices.empty() ? 1 : static_cast<int>(devices.size()));
    for (int r = 0; r < static_cast<int>(devices.size()); ++r) {
        // A device without a GSDML shows blank identity cells.
        const auto *g = devices[static_cast<std::size_t>(r)]->GSDML();
        QStringList cells{QString::number(r),
                          g ? qs(std::string(g->Identity().FVendorName)) : QString(),
                          g ? qs(std::string(g->Family().FMainFamily)) : QString(),
                          g ? qs(std::string(g->Family().FProductFamily)) : QString(),
                          g ? qs(g->FGSDML_FileName) : QString(),
                          QString()};
        for (int c = 0; c < cells.size(); ++c)
            ACG_ListDevice->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Vendor names and file names run long: a column grows to its widest
    // cell (the last one stretches anyway).
    const QFontMetrics metrics(ACG_ListDevice->font());
    // Widths only grow, since w starts from the current width. Example: text 300 pixels wide in
    // the 170-pixel vendor column makes it 312 wide.
    for (int c = 0; c + 1 < ACG_ListDevice->columnCount(); ++c) {
        int w = ACG_ListDevice->columnWidth(c);
        for (int r = 0; r < ACG_ListDevice->rowCount(); ++r)
            if (const QTableWidgetItem *item = ACG_ListDevice->item(r, c))
                w = std::max(w, metrics.horizontalAdvance(item->text()) + 12);
        ACG_ListDevice->setColumnWidth(c, w);
    }
    m_filling = false;
}

// Selects without letting currentCellChanged load the panel, then loads it once here. This also
// covers a row equal to the previous current row, which the handler would skip, as after a delete.
void TFPROFINET_Network_Access::selectRow(int row) {
    m_filling = true;
    ACG_ListDevice->setCurrentCell(row, 0);
    ACG_ListDevice->selectRow(row);
    m_filling = false;
    Show_Data_Device(row);
}

// Null before the document is loaded, when no row is current, and for the blank row of an empty
// network.
TPROFINET_Device *TFPROFINET_Network_Access::selectedDevice() const {
    if (!m_doc)
        return nullptr;
    auto &devices = const_cast<TFPROFINET_Network_Access *>(this)->network().devices;
    int row = ACG_ListDevice->currentRow();
    if (row < 0 || row >= static_cast<int>(devices.size()))
        return nullptr;
    return devices[static_cast<std::size_t>(row)].get();
}

// An index outside the device list, -1 included, clears every field. Calling setText does not emit
// editingFinished, and m_filling stops the toggled handlers, so filling never writes into a
// device.
void TFPROFINET_Network_Access::Show_Data_Device(int index) {
    m_filling = true;
    const auto &devices = network().devices;
    const TPROFINET_Device *d = index >= 0 && index < static_cast<int>(devices.size())
                                    ? devices[static_cast<std::size_t>(index)].get()
                                    : nullptr;
    E_NameOfStation->setText(d ? qs(d->FNameOfStation) : QString());
    E_IPAddress->setText(d ? qs(d->FIPAddress) : QString());
    // Resets the edit flag the boxes keep, so shown text does not count as typed.
    E_NameOfStation->setModified(false);
    E_IPAddress->setModified(false);
    CB_NewSessionSPI->setChecked(d && d->FNewSessionSPI);
    CB_ResetDataOnFail->setChecked(d && d->FResetDataOnFail);
    CB_UpdateTime->clear();
    if (d) {
        for (const auto &t : d->UpdateTimeVal)
            CB_UpdateTime->addItem(qs(t));
        // A saved pair the device does not offer shows its own time, marked, until another is chosen.
        CB_UpdateTime->setPlaceholderText(
            qs(profinet::generalFormat(d->updateTimeMs()) + " (not offered by the device)"));
        // A stored index beyond the offered list leaves no current item, so the placeholder with
        // the saved time is shown.
        CB_UpdateTime->setCurrentIndex(d->FUpdateTime < CB_UpdateTime->count() ? d->FUpdateTime : -1);
        CB_AnswerTime->setCurrentIndex(d->FAnswerTime < CB_AnswerTime->count() ? d->FAnswerTime : -1);
        double ms = 0;
        // Only the computed time is needed here; whether the multiplier fits is not checked when a
        // device is shown.
        d->CheckAnswerTime(d->FAnswerTime, ms);
        showAnswerTime(ms);
    } else {
        // The update-time list was already emptied above.
        CB_AnswerTime->setCurrentIndex(-1);
        L_AnswerTime->clear();
    }
    m_filling = false;
}

void TFPROFINET_Network_Access::showAnswerTime(double ms) {
    L_AnswerTime->setText(qs(profinet::generalFormat(ms) + " ms"));
}

// Check order: syntax first, then a selected device, then no other device with the same name or
// address, and only then the store. A refusal leaves the device unchanged and keeps the refused
// text in the box with focus.
void TFPROFINET_Network_Access::textLeft(QLineEdit *box, CheckResult (*check)(std::string_view),
                                         std::string TPROFINET_Device::*field) {
    if (m_filling)
        return;
    std::string text = box->text().toStdString();
    if (auto error = check(text)) {
        m_ctx.show(*error);
        box->setFocus();
        return;
    }
    auto *d = selectedDevice();
    if (!d)
        return;
    // Two devices answering to one address or name cannot both be reached.
    bool ip = field == &TPROFINET_Device::FIPAddress;
    // Only the value being edited is passed; the other slot is an empty string. A non-empty result
    // is the message about the clash.
    std::string same = profinet::sameAddressOrName(network(), *d, ip ? text : "", ip ? "" : text);
    if (!same.empty()) {
        m_ctx.prompts.error(same);
        box->setFocus();
        return;
    }
    d->*field = text; // stored as typed, blanks included
}

// index is a position in the device's offered update times. A refused choice goes back to the
// stored one, or to the placeholder when the stored index is beyond the list.
void TFPROFINET_Network_Access::updateTimeChosen(int index) {
    TPROFINET_Device *d = selectedDevice();
    if (!d)
        return;
    if (!d->CheckUpdateTime(index)) {
        m_ctx.show(profinet::updateTimeRefusal(*d));
        CB_UpdateTime->setCurrentIndex(d->FUpdateTime < CB_UpdateTime->count() ? d->FUpdateTime : -1);
        CB_UpdateTime->setFocus();
        return;
    }
    d->FUpdateTime = index;
    double ms = 0;
    // The new update time is kept even when the stored multiplier no longer fits it; the label
    // then shows the resulting time, and message 2034 asks for another multiplier.
    bool ok = d->CheckAnswerTime(d->FAnswerTime, ms);
    showAnswerTime(ms);
    if (!ok) {
        m_ctx.show(Message::text(2034));
        CB_AnswerTime->setFocus();
    }
}

// The label first shows the refused time, then after the message it shows the time of the stored
// multiplier again.
void TFPROFINET_Network_Access::answerTimeChosen(int index) {
    TPROFINET_Device *d = selectedDevice();
    if (!d)
        return;
    double ms = 0;
    if (!d->CheckAnswerTime(index, ms)) {
        showAnswerTime(ms);
        m_ctx.show(Message::text(2035));
        // The refused multiplier is not kept: the list goes back to the stored one.
        CB_AnswerTime->setCurrentIndex(d->FAnswerTime);
        d->CheckAnswerTime(d->FAnswerTime, ms);
        showAnswerTime(ms);
        CB_AnswerTime->setFocus();
        return;
    }
    // Stored only after CheckAnswerTime accepted it; ms already holds the time for this index.
    d->FAnswerTime = index;
    showAnswerTime(ms);
}

// The device limit is checked before the catalog opens. A cancelled catalog, or one accepted
// without a chosen GSDML, adds nothing.
void TFPROFINET_Network_Access::Add_Device() {
    auto &devices = network().devices;
    if (devices.size() >= profinet::kMaxNetworkDevices) {
        m_ctx.show(Message::text(2029));
        return;
    }
    if (!m_catalog || m_catalog->exec() != QDialog::Accepted || !m_catalog->Selected_GSDML)
        return;
    const profinet::TGSDML &chosen = *m_catalog->Selected_GSDML;
    // The chosen GSDML file is copied into the project's GSDML folder; if the copy fails, the
    // reason is shown and the network is unchanged.
    fs::path source = fs::path(chosen.FGSDML_Path) / files::u8path(chosen.FGSDML_FileName);
    std::string reason;
    auto gsdml =
        profinet::copyIntoProject(source, m_ctx.projectFolder / profinet::kProjectGsdmlFolder, reason);
    if (!gsdml) {
        m_ctx.prompts.error("The PROFINET device could not be added: " + reason);
        return;
    }
    auto device = profinet::newDevice(std::move(gsdml), m_catalog->Selected_AccessPoint_ID,
                                      m_catalog->Selected_Device_ID, m_catalog->Selected_Device,
                                      m_catalog->Selected_CategoryRef);
    // The same device added twice must still be told apart on the network.
    profinet::makeNameOfStationUnique(network(), *device);
    devices.push_back(std::move(device));
    Show_Device_List();
    // The new device is last, so the last row is selected and shown.
    selectRow(static_cast<int>(devices.size()) - 1);
}

// row is read first and used for the erase only after selectedDevice has accepted that same row.
// Selection then stays on the same index, or the new last one: deleting row 2 of 3 leaves 2
// devices and selects row min(2, 1) = 1.
void TFPROFINET_Network_Access::Delete_Device() {
    auto &devices = network().devices;
    int row = ACG_ListDevice->currentRow();
    if (!selectedDevice()) {
        m_ctx.show(Message::text(2028));
        return;
    }
    devices.erase(devices.begin() + row);
    Show_Device_List();
    if (devices.empty())
        Show_Data_Device(-1);
    else
        selectRow(std::min(row, static_cast<int>(devices.size()) - 1));
}

// Gives the shared modules dialog the selected device and lets it prepare its data, then copies
// its slots back only when it was accepted with as many slots as the device has. Device is reset
// to null afterwards, so the shared dialog is not left pointing into this network.
void TFPROFINET_Network_Access::Modules_Definition() {
    TPROFINET_Device *d = selectedDevice();
    if (!d) {
        m_ctx.show(Message::text(2030));
        return;
    }
    if (!m_modules)
        return;
    m_modules->Device = d;
    m_modules->Prepare_Temp_Data();
    if (m_modules->exec() == QDialog::Accepted && m_modules->SlotList.size() == d->SlotList.size())
        d->SlotList = m_modules->SlotList;
    m_modules->Device = nullptr;
}

namespace {

// Looked up by name and dereferenced directly, so a table named "profinet-devices" must be
// registered.
const project::ExchangeTable &devicesTable() {
    return *project::exchangeTable("profinet-devices");
}

} // namespace

void TFPROFINET_Network_Access::Btn_Export_Click() {
    // Exports the in-memory network, so unsaved edits are included.
    exportTableFile(m_ctx, devicesTable(), *m_doc);
}

void TFPROFINET_Network_Access::Btn_Import_Click() {
    // The file is written on OK only, as every change of this window.
    if (!importTableFile(m_ctx, devicesTable(), *m_doc))
        return;
    // The imported devices replace what the table shows, and the first one is selected when there
    // is any.
    Show_Device_List();
    if (network().devices.empty())
        Show_Data_Device(-1);
    else
        selectRow(0);
}

// Saves through the damaged-file guard set up by FormShow. The dialog closes only when the save
// succeeded; otherwise it stays open with all edits.
void TFPROFINET_Network_Access::Btn_OK_Click() {
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, shell::Document::ProfinetMasterNetwork);
    if (saveEditorFile(m_ctx, m_damaged, [&] { m_doc->write(file); }))
        accept();
}

} // namespace velmoran::gui
