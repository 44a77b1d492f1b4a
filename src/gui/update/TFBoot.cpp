/*
 * Builds and runs the Ethernet update dialog. The dialog has four address boxes, serial, search
 * and option panels that stay hidden, and Update and Cancel buttons. FormShow refills the boxes
 * and options from the context each time the dialog is shown. Btn_UpdateClick first refuses if the
 * previous update program still runs, then pings the device and stores the address and options in
 * the context. It then writes the update parameter files, keeps a copy of the files being sent,
 * and runs the external program through the free Start_Program. Every background wait is bracketed
 * by setBusy(true) and setBusy(false), which disables the inputs and makes reject do nothing until
 * the work has ended.
 */
#include "gui/update/TFBoot.h"

#include "core/common/checks.hpp"
#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/project/actions.hpp"
#include "core/update/sent_image.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/BackgroundTask.h"
#include "gui/widgets/TitlePanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmoran::gui {

namespace {

// Creates a named child widget that is already hidden, so it takes no room in the dialog's layout
// until something shows it.
QWidget *hiddenPanel(QWidget *parent, const char *name) {
    auto *p = new QWidget(parent);
    p->setObjectName(name);
    p->hide();
    return p;
}

} // namespace

TFBoot::TFBoot(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_pinger(std::make_shared<update::IcmpPinger>()) {
    QVBoxLayout *v = nullptr;
    // v starts null and is used right after this call, so beginDialog must hand back the dialog's
    // body layout through it.
    m_title = beginDialog(this, "TFBoot", QString::fromStdString(ctx.profile.softwareCode), v, 10);

    P_IP = new QWidget(this);
    P_IP->setObjectName("P_IP");
    auto *ip = new QVBoxLayout(P_IP);
    ip->setContentsMargins(16, 6, 16, 6);
    L_IP = new QLabel(P_IP);
    L_IP->setObjectName("L_IP");
    QFont bold = L_IP->font();
    bold.setBold(true);
    L_IP->setFont(bold);
    ip->addWidget(L_IP);
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(4);
    // Three characters per box are enough for one field of a dotted address; the three dots
    // between the four boxes are only labels and are never part of the text.
    for (int i = 0; i < 4; ++i) {
        E_IP[i] = new QLineEdit(P_IP);
        E_IP[i]->setObjectName(QString("E_IP%1").arg(i + 1));
        E_IP[i]->setMaxLength(3);
        E_IP[i]->setFixedWidth(52);
        E_IP[i]->setAlignment(Qt::AlignCenter);
        // Key presses in each box go first to TFBoot::eventFilter, which turns "." into a jump to
        // the next box.
        E_IP[i]->installEventFilter(this);
        boxes->addWidget(E_IP[i]);
        if (i < 3) {
            auto *dot = new QLabel(".", P_IP);
            dot->setFont(bold);
            boxes->addWidget(dot);
        }
    }
    boxes->addStretch(1);
    ip->addLayout(boxes);
    v->addWidget(P_IP);

    // The serial, search and option panels belong to the other forms of this
    // dialog; the Ethernet form keeps them hidden.
    P_Serial = hiddenPanel(this, "P_Serial");
    auto *serial = new QGridLayout(P_Serial);
    L_COM = new QLabel(P_Serial);
    CB_COM = new QComboBox(P_Serial);
    CB_COM->setObjectName("CB_COM");
    Btn_Refresh = new QPushButton(P_Serial);
    Btn_Refresh->setObjectName("Btn_Refresh");
    L_Baud = new QLabel(P_Serial);
    CB_Baud = new QComboBox(P_Serial);
    CB_Baud->setObjectName("CB_Baud");
    serial->addWidget(L_COM, 0, 0);
    serial->addWidget(CB_COM, 0, 1);
    serial->addWidget(Btn_Refresh, 0, 2);
    serial->addWidget(L_Baud, 1, 0);
    serial->addWidget(CB_Baud, 1, 1);
    v->addWidget(P_Serial);

    P_Search = hiddenPanel(this, "P_Search");
    auto *search = new QVBoxLayout(P_Search);
    Btn_Search = new QPushButton(P_Search);
    Btn_Search->setObjectName("Btn_Search");
    L_Devices = new QLabel(P_Search);
    LB_Devices = new QListWidget(P_Search);
    LB_Devices->setObjectName("LB_Devices");
    L_Searching = new QLabel(P_Search);
    search->addWidget(Btn_Search);
    search->addWidget(L_Devices);
    search->addWidget(LB_Devices);
    search->addWidget(L_Searching);
    v->addWidget(P_Search);

    P_Options = new QGroupBox(this);
    P_Options->setObjectName("P_Options");
    P_Options->hide();
    auto *options = new QVBoxLayout(P_Options);
    RG_Options = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        RB_Options[i] = new QRadioButton(P_Options);
        RB_Options[i]->setObjectName(QString("RB_Option%1").arg(i));
        // The ids 0 to 2 are what checkedId returns, and they match the clamped updateOptionIndex
        // that FormShow checks; with no radio checked, checkedId gives -1.
        RG_Options->addButton(RB_Options[i], i);
        options->addWidget(RB_Options[i]);
    }
    CB_ReadBack = new QCheckBox(P_Options);
    CB_ReadBack->setObjectName("CB_ReadBack");
    options->addWidget(CB_ReadBack);
    v->addWidget(P_Options);
    v->addStretch(1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    row->addStretch(1);
    Btn_Update = new QPushButton(this);
    Btn_Update->setObjectName("Btn_Update");
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName("Btn_Cancel");
    row->addWidget(Btn_Update);
    row->addWidget(Btn_Cancel);
    v->addLayout(row);

    // Enter in the address boxes must not start an update: no button acts on Enter.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // findChildren also reaches the buttons inside the hidden panels, because every widget
        // built here descends from the dialog.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Btn_Update, &QPushButton::clicked, this, &TFBoot::Btn_UpdateClick);
    // Cancel and Escape both go through the overridden reject, which ignores them while busy.
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFBoot::reject);
    setFixedSize(480, 185);
    Set_Lang();
}

void TFBoot::Set_Lang() {
    // Every form of the dialog updates over Ethernet in this version.
    setWindowTitle(m_ctx.tr(1202));
    m_title->setSubtitle(m_ctx.tr(1203));
    L_IP->setText(m_ctx.tr(1206));
    for (int i = 0; i < 4; ++i)
        E_IP[i]->setToolTip(m_ctx.tr(1221 + i));
    L_COM->setText(m_ctx.tr(1207));
    CB_COM->setToolTip(m_ctx.tr(1208));
    Btn_Refresh->setText(m_ctx.tr(1209));
    Btn_Refresh->setToolTip(m_ctx.tr(1210));
    Btn_Search->setText(m_ctx.tr(1211));
    Btn_Search->setToolTip(m_ctx.tr(1212));
    L_Devices->setText(m_ctx.tr(1213));
    LB_Devices->setToolTip(m_ctx.tr(1214));
    P_Options->setTitle(m_ctx.tr(1215));
    P_Options->setToolTip(m_ctx.tr(1227));
    for (int i = 0; i < 3; ++i)
        RB_Options[i]->setText(m_ctx.tr(1216 + i));
    CB_ReadBack->setText(m_ctx.tr(1225));
    CB_ReadBack->setToolTip(m_ctx.tr(1226));
    P_Serial->setToolTip(m_ctx.tr(1228));
    L_Baud->setText(m_ctx.tr(1229));
    CB_Baud->setToolTip(m_ctx.tr(1230));
    Btn_Search->setStatusTip(m_ctx.tr(1231));
    L_Searching->setText(m_ctx.tr(1232));
    L_Searching->setToolTip(m_ctx.tr(1233));
    Btn_Cancel->setText(m_ctx.tr(1219));
    Btn_Cancel->setToolTip(m_ctx.tr(1234));
    Btn_Update->setText(m_ctx.tr(1220));
    Btn_Update->setToolTip(m_ctx.tr(1235));
}

void TFBoot::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The base class runs first, then FormShow resets the panels and fields, so every showing
    // starts from the stored settings and not from the last edit.
    FormShow();
}

void TFBoot::FormShow() {
    Set_Lang();
    m_title->setCode(QString::fromStdString(m_ctx.profile.softwareCode));
    P_Serial->hide();
    P_Search->hide();
    P_Options->hide();
    const std::string &last = m_ctx.settings.deviceAddress;
    // Only a well-formed dotted address fills the boxes; otherwise they keep whatever they held
    // before. After the check there are four fields to index, and each field is trimmed of blanks.
    if (checks::isDottedIPv4(last)) {
        std::vector<std::string> fields = text::split(last, '.');
        for (int i = 0; i < 4; ++i)
            E_IP[i]->setText(QString::fromStdString(text::trim(fields[i])));
    }
    // An out-of-range stored index picks the nearest radio: 5 checks index 2, and -1 checks index
    // 0.
    RB_Options[std::clamp(m_ctx.updateOptionIndex, 0, 2)]->setChecked(true);
    CB_ReadBack->setChecked(m_ctx.readBack);
    E_IP[0]->setFocus();
}

bool TFBoot::eventFilter(QObject *watched, QEvent *event) {
    // Only a typed "." is handled here; every other key, and events for other objects, go on to
    // QDialog.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->text() == ".") {
        // "." moves on to the next box and is never typed; in the last box it is only dropped.
        for (int i = 0; i < 4; ++i) {
            if (watched != E_IP[i])
                continue;
            if (i < 3) {
                E_IP[i + 1]->setFocus(Qt::TabFocusReason);
                E_IP[i + 1]->selectAll();
            }
            // Returning true swallows the key, so the "." never reaches the box.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFBoot::reject() {
    if (!m_busy) // the dialog stays until the ping or the update program has ended
        QDialog::reject();
}

void TFBoot::setBusy(bool busy) {
    m_busy = busy;
    P_IP->setEnabled(!busy);
    Btn_Update->setEnabled(!busy);
    Btn_Cancel->setEnabled(!busy);
    // The override cursor stacks, so each setBusy(true) needs a matching setBusy(false); every
    // caller pairs them around a single background run.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

std::string TFBoot::address() const {
    std::string joined;
    for (int i = 0; i < 4; ++i)
        joined += (i ? "." : "") + E_IP[i]->text().toStdString();
    return joined;
}

bool TFBoot::Send_Ping() {
    ping_res = update::kPingNoReply;
    const std::string host = address();
    // The worker uses its own copies of the pinger and timing, so setPinger or a change to
    // pingTiming cannot touch a check that is running.
    std::shared_ptr<update::Pinger> pinger = m_pinger;
    const update::PingTiming timing = pingTiming;
    update::PingCheck check;
    setBusy(true);
    runInBackground([&] { check = update::updatePingCheck(*pinger, host, timing); });
    setBusy(false);
    // Btn_UpdateClick reads notPermitted and error from this copy to choose its message.
    m_lastPing = check;
    ping_res = check.status;
    return check.reachable();
}

void TFBoot::Btn_UpdateClick() {
    // A click that arrives during a ping or a program run is ignored.
    if (m_busy)
        return;
    if (update::programStillRunning()) {
        // Two runs would rewrite the same parameter files under each other.
        m_ctx.prompts.error("The previous update is still running. Wait until the update program has "
                            "ended, then start the update again.");
        return;
    }
    if (!Send_Ping()) {
        // There are three distinct failure messages: the system's own error when pinging is not
        // permitted, a warning when the reply carried no data, and a plain error otherwise.
        if (m_lastPing.notPermitted)
            m_ctx.prompts.error(m_lastPing.error);
        else if (ping_res == update::kPingReplyWithoutData)
            m_ctx.prompts.message(Prompts::Icon::Warning, m_ctx.text(1236));
        else
            m_ctx.prompts.error(m_ctx.text(1237));
        return;
    }
    // The address and options are saved only after a successful ping, so an unreachable address is
    // never remembered.
    m_ctx.settings.deviceAddress = address();
    // -1, meaning no radio is checked, is stored as option 0.
    m_ctx.updateOptionIndex = std::max(RG_Options->checkedId(), 0);
    m_ctx.readBack = CB_ReadBack->isChecked();

    project::UpdateInputs in;
    in.productType = m_ctx.productType;
    in.appFolder = m_ctx.folders.app;
    in.mastersFolder = m_ctx.folders.masters;
    in.projectFolder = m_ctx.projectFolder;
    in.deviceAddress = address();
    in.optionIndex = m_ctx.updateOptionIndex;
    in.readBack = m_ctx.readBack;
    in.bacnetType = BACnetType;
    in.settings = CompiledSettings;
    in.compiled = CompiledFiles;
    project::UpdateFilesOutcome written = project::writeUpdateParameters(project::prepareUpdate(in));
    // If the parameter files cannot be written, nothing is kept or started, and the reported error
    // ends the click.
    if (!written.ok) {
        m_ctx.show(*written.error);
        return;
    }
    try {
        // What the update program gets becomes the reference of the next update's change list.
        update::keepSentImage(
            m_ctx.projectFolder,
            CompiledFiles ? *CompiledFiles : update::imageFilesInBin(m_ctx.projectFolder, m_ctx.productType));
    } catch (const files::FileError &e) {
        // An older copy would make the next change list wrong.
        std::error_code ec;
        // The error_code overload does not throw; a folder that cannot be removed is left as it
        // is.
        std::filesystem::remove_all(m_ctx.projectFolder / update::kSentImageFolder, ec);
        m_ctx.prompts.message(Prompts::Icon::Warning,
                              project::writeFailure(e.file(), e.reason()) +
                                  "\nThe update goes ahead; the next update cannot tell what it changes on "
                                  "the device.");
    }
    setBusy(true);
    // The program runs with no parameters; whatever it needs comes from the files written above.
    // Its outcome is not inspected here, because the free Start_Program already reports a failure
    // to start.
    Start_Program(m_ctx, this, update::updateProgramPath(m_ctx.folders.app), {}, programTiming);
    setBusy(false);
}

update::ProgramRun Start_Program(AppContext &ctx, QWidget *parent, const std::filesystem::path &program,
                                 const std::vector<std::string> &parameters,
                                 const update::ProgramTiming &timing) {
    // The indicator's time limit is the same limit the program run is given.
    WaitIndicator wait(parent, ctx.tr(1202),
                       "The update program is transferring the update to the device. Please wait "
                       "until it has finished.",
                       timing.limit);
    update::ProgramRun run;
    runInBackground([&] { run = update::Start_Program(program, parameters, timing); }, &wait);
    // Only a program that never started is reported; the returned run lets the caller check the
    // rest.
    if (!run.started)
        ctx.prompts.error(run.error);
    return run;
}

} // namespace velmoran::gui
