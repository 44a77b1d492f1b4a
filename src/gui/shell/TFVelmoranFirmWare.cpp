/*
 * Main window of the configurator: a title panel, a configuration box and a grid of step buttons,
 * each routed to project, update, password or step-form actions. FormCreate reads the settings,
 * loads the language and reopens the last project. applyLayout then places the buttons that
 * shell::stepLayout returns for the product type and, on programmable models, for the protocol
 * read from the project's parGen file. Dialogs and step forms are built lazily by createDialogs,
 * and the forms' start-up runs once the window has been shown and the forms exist. Settings are
 * written on close and before a model restart.
 */
#include "gui/shell/TFVelmoranFirmWare.h"

#include "core/common/files.hpp"
#include "core/project/actions.hpp"
#include "core/project/model.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/language_file.hpp"
#include "core/update/parameter_files.hpp"
#include "core/update/sent_image.hpp"
#include "gui/options/TFAbout.h"
#include "gui/options/TFSoftOptions.h"
#include "gui/shell/TFNew_Project.h"
#include "gui/shell/TFOpenConf.h"
#include "gui/update/TFBoot.h"
#include "gui/update/TFChangeUserPassword.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace velmoran::gui {

using shell::StepButton;
namespace fs = std::filesystem;

namespace {

// Every step button the window creates; m_buttons holds exactly these, and button() throws through
// map::at for any other value.
constexpr StepButton kAllButtons[] = {
    StepButton::NewConfiguration, StepButton::OpenConfiguration, StepButton::SetCommunication,
    StepButton::SetMqttBroker,    StepButton::MqttSetTopic,      StepButton::MqttSetBridges,
    StepButton::ProfinetXml,      StepButton::ProfinetAccess,    StepButton::ModbusSetAccess,
    StepButton::SetBacnetAccess,  StepButton::BacnetEdeFile,     StepButton::SetHttpRest,
    StepButton::ReceiveFrames,    StepButton::SendFrames,        StepButton::SetSdoServer,
    StepButton::SetSdoClient,     StepButton::SetPdoAccess,      StepButton::EdsFile,
    StepButton::DaliAccess,       StepButton::DeviceNetNetwork,  StepButton::DefineOffset,
    StepButton::DmxDefaultValue,  StepButton::KnxAccess,         StepButton::ProfibusGsd,
    StepButton::SnmpManager,      StepButton::SetSnmpAccess,     StepButton::SnmpMib,
    StepButton::SetFtpClient,     StepButton::MBusAccess,        StepButton::ScanDecode,
    StepButton::Update,           StepButton::UserPassword,
};

// The five buttons listed before SP_FileIcon share that icon, and every step not named here gets
// the detailed-view icon.
QStyle::StandardPixmap iconOf(StepButton b) {
    switch (b) {
    case StepButton::NewConfiguration:
        return QStyle::SP_FileDialogNewFolder;
    case StepButton::OpenConfiguration:
        return QStyle::SP_DirOpenIcon;
    case StepButton::SetCommunication:
        return QStyle::SP_DriveNetIcon;
    case StepButton::Update:
        return QStyle::SP_ArrowUp;
    case StepButton::UserPassword:
        return QStyle::SP_DialogYesButton;
    case StepButton::ProfinetXml:
    case StepButton::BacnetEdeFile:
    case StepButton::EdsFile:
    case StepButton::ProfibusGsd:
    case StepButton::SnmpMib:
        return QStyle::SP_FileIcon;
    case StepButton::ScanDecode:
        return QStyle::SP_BrowserReload;
    default:
        return QStyle::SP_FileDialogDetailedView;
    }
}

// Sunken horizontal line placed above and below the tools row.
QFrame *separator(QWidget *parent) {
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

// Keeps letters and digits and turns each run of other characters between them into one
// underscore, dropping such runs at the start and end. For example, "Set SDO  Server!" becomes
// "Btn_Set_SDO_Server".
QString TFVelmoranFirmWare::buttonObjectName(StepButton b) {
    QString name;
    bool gap = false;
    for (QChar c : QString::fromUtf8(shell::buttonName(b).data(), int(shell::buttonName(b).size()))) {
        if (c.isLetterOrNumber()) {
            if (gap && !name.isEmpty())
                name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return "Btn_" + name;
}

TFVelmoranFirmWare::TFVelmoranFirmWare(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx) {
    setObjectName("TFVelmoranFirmWare");
    // Top-level window flags asking for a fixed-size frame with only a title, a system menu and a
    // close button.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    FormCreate();
}

TFVelmoranFirmWare::~TFVelmoranFirmWare() = default;

void TFVelmoranFirmWare::FormCreate() {
    // Fixed controls: title panel with its three buttons, the configuration box.
    auto *v = new QVBoxLayout(this);
    // With SetFixedSize the window takes the layout's size hint, so each applyLayout call resizes
    // the window to the buttons it shows.
    v->setSizeConstraint(QLayout::SetFixedSize);
    v->setContentsMargins(0, 0, 0, 10);
    m_title = new TitlePanel(this);
    LL_Update = new QLabel(this);
    LL_Update->setObjectName("LL_Update");
    LL_Update->setTextFormat(Qt::RichText);
    // The label does not open links itself; linkActivated hands them to the context's openUrl.
    LL_Update->setOpenExternalLinks(false);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this,
            [this](const QString &link) { m_ctx.openUrl(link.toStdString()); });
    m_title->rightArea()->addWidget(LL_Update);
    auto titleButton = [&](const char *name, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(36, 36);
        b->setFlat(true);
        // A flat button draws no frame: the keyboard focus gets one of its own.
        b->setStyleSheet("QPushButton { border: 2px solid transparent; border-radius: 4px; }"
                         "QPushButton:hover { border-color: #9aa7b8; }"
                         "QPushButton:focus { border-color: palette(highlight); }");
        m_title->rightArea()->addWidget(b);
        return b;
    };
    Btn_Info = titleButton("Btn_Info", QStyle::SP_MessageBoxInformation);
    Btn_Opz = titleButton("Btn_Opz", QStyle::SP_FileDialogContentsView);
    Btn_Close = titleButton("Btn_Close", QStyle::SP_DialogCloseButton);
    connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
    connect(Btn_Info, &QPushButton::clicked, this, [this] {
        createDialogs();
        if (m_about)
            m_about->exec();
    });
    connect(Btn_Opz, &QPushButton::clicked, this, &TFVelmoranFirmWare::Show_Options);
    v->addWidget(m_title);

    // Top grid: the heading spans three columns, then come the configuration box, the loading icon
    // and its text, and Scan & Decode in column 4.
    auto *top = new QGridLayout;
    top->setContentsMargins(14, 4, 14, 4);
    L_Begin = new QLabel(this);
    L_Begin->setObjectName("L_Begin");
    QFont bold = L_Begin->font();
    bold.setBold(true);
    L_Begin->setFont(bold);
    Shape2 = new QFrame(this);
    Shape2->setObjectName("Shape2");
    Shape2->setFrameShape(QFrame::StyledPanel);
    Shape2->setStyleSheet("#Shape2 { border: 1px solid #9aa7b8; border-radius: 6px; background: #f4f7fb; }");
    auto *box = new QVBoxLayout(Shape2);
    L_Name_Conf = new QLabel(Shape2);
    L_Name_Conf->setObjectName("L_Name_Conf");
    L_Name_Conf_L2 = new QLabel(Shape2);
    L_Name_Conf_L2->setObjectName("L_Name_Conf_L2");
    L_Name_Conf_L2->setFont(bold);
    box->addWidget(L_Name_Conf);
    box->addWidget(L_Name_Conf_L2);
    Shape2->setMinimumWidth(360);
    ILoadCat = new QLabel(this);
    ILoadCat->setObjectName("ILoadCat");
    ILoadCat->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(20, 20));
    LLoadCat = new QLabel(this);
    LLoadCat->setObjectName("LLoadCat");
    top->addWidget(L_Begin, 0, 0, 1, 3);
    top->addWidget(Shape2, 1, 0);
    top->addWidget(ILoadCat, 1, 1);
    top->addWidget(LLoadCat, 1, 2);
    top->setColumnStretch(0, 1);
    v->addLayout(top);

    // Step buttons, labels, separators and tools row; placed by applyLayout.
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(14, 6, 14, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(6);
    v->addLayout(m_grid);
    // Eight step labels, L_Step1 to L_Step8; applyLayout shows at most this many, one per row.
    for (int i = 0; i < 8; ++i) {
        m_stepLabels[i] = new QLabel(this);
        m_stepLabels[i]->setObjectName(QString("L_Step%1").arg(i + 1));
        m_stepLabels[i]->setFont(bold);
        m_stepLabels[i]->hide();
    }
    // One look-up per icon: each goes through the icon theme, which costs the first paint.
    std::map<QStyle::StandardPixmap, QIcon> icons;
    // Each distinct pixmap is looked up once: iconOf yields eight different values, so the 32
    // buttons cost at most eight standardIcon calls.
    for (StepButton b : kAllButtons) {
        // Each button is at least 200 by 34 pixels and starts hidden; applyLayout decides which
        // ones appear.
        QPushButton *btn = buttonAtLeast(this, qPrintable(buttonObjectName(b)), {200, 34});
        auto icon = icons.find(iconOf(b));
        if (icon == icons.end())
            icon = icons.emplace(iconOf(b), style()->standardIcon(iconOf(b))).first;
        btn->setIcon(icon->second);
        btn->setIconSize(QSize(22, 22));
        btn->setStyleSheet("text-align: left; padding-left: 8px;");
        btn->hide();
        // The lambda captures the enum value, so a single Btn_Click serves every button.
        connect(btn, &QPushButton::clicked, this, [this, b] { Btn_Click(b); });
        m_buttons[b] = btn;
    }
    // Scan && Decode has its fixed place right of the configuration box.
    top->addWidget(m_buttons[StepButton::ScanDecode], 1, 4);
    L_Tools = new QLabel(this);
    L_Tools->setObjectName("L_Tools");
    L_Tools->setFont(bold);
    m_sep1 = separator(this);
    m_sep2 = separator(this);
    L_WebSite = new QLabel(this);
    L_WebSite->setObjectName("L_WebSite");
    // The href is never followed: linkActivated calls openWebSite, which builds the address.
    L_WebSite->setText(
        QString("<a href=\"#\">%1</a>")
            .arg(QString::fromUtf8(shell::kMakerDomain.data(), int(shell::kMakerDomain.size()))));
    L_WebSite->setCursor(Qt::PointingHandCursor);
    connect(L_WebSite, &QLabel::linkActivated, this, [this] { openWebSite(); });

    // Start-up sequence.
    HideBtn();
    // Before the settings are read, the grid gets the layout for no protocol; CheckConfBtn
    // replaces it on first show, once the project is known.
    applyLayout(shell::stepLayout(m_ctx.productType, std::nullopt));
    // The folders must exist before the settings file inside the application folder is read.
    m_ctx.folders.create();
    m_ctx.projectName.clear();
    m_ctx.readBack = true;
    m_ctx.settings = shell::AppSettings::read(m_ctx.folders.app / shell::AppSettings::kFileName);
    Timer_Update = new QTimer(this);
    Timer_Update->setInterval(60000);
    connect(Timer_Update, &QTimer::timeout, this, &TFVelmoranFirmWare::Timer_UpdateTimer);
    // Depends on the settings just read: the update check runs only when both internet and update
    // are enabled.
    switchUpdateTimer();
    // Other windows reach Change_Language and a restart through these callbacks in the context.
    m_ctx.changeLanguage = [this] { Change_Language(); };
    // A restart handler already installed is kept. close() runs closeEvent, which saves the
    // settings before the new process starts. If the close is refused, close() returns false and
    // nothing starts. The copied arguments drop the first one, the program path.
    if (!m_ctx.restartProgram)
        m_ctx.restartProgram = [this] {
            // Started only once this window has closed, so that its questions come first.
            if (close())
                QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                        QCoreApplication::arguments().mid(1));
        };
    setWindowTitle(QString::fromStdString(m_ctx.profile.windowTitle));
    setProperty("dataText", true); // its title is the product's
    m_title->setCode(QString::fromStdString(m_ctx.profile.softwareCode));
    m_title->setSubtitle(QString::fromStdString(m_ctx.profile.descriptionLine));
    // loadLanguage may load a different language than asked for. The setting takes the loaded one
    // so that this is what gets saved. An unreadable file is only reported, after the window
    // appears.
    auto load = shell::loadLanguage(m_ctx.lang, m_ctx.folders.languageFolders(), m_ctx.settings.language);
    m_ctx.settings.language = load.language;
    if (load.unreadable)
        m_languageProblem =
            QString::fromStdString("The language file " + *load.unreadable + " could not be read (" +
                                   load.unreadableReason + "). The configurator shows its English texts.");
    // The folder is used only when the stored name passes isSinglePathComponent and names an
    // existing directory under the projects folder. For a deleted folder, projectName keeps the
    // name, and the configuration box shows it although no project is open.
    m_ctx.projectName = m_ctx.settings.projectName;
    std::error_code ec;
    if (!m_ctx.projectName.empty() && files::isSinglePathComponent(m_ctx.projectName) &&
        fs::is_directory(m_ctx.folders.projects / files::u8path(m_ctx.projectName), ec))
        m_ctx.projectFolder = m_ctx.folders.projects / files::u8path(m_ctx.projectName);
    // Another model's project is not reopened: it is said why once the window is up.
    if (m_ctx.hasProject())
        if (auto refused = project::otherModelRefusal(m_ctx.projectFolder, m_ctx.productType)) {
            // Only the folder is cleared; the refusal joins the start-up message, separated from
            // earlier text by a blank line.
            m_ctx.projectFolder.clear();
            m_languageProblem +=
                QString(m_languageProblem.isEmpty() ? "" : "\n\n") + QString::fromStdString(*refused);
        }
    // Set_Lang fills the configuration box, so projectName must already be set.
    Set_Lang();
    // The file set follows the folder decided above and is empty when no project is open.
    m_ctx.Set_Files();
    m_ctx.rowClipboard.clear();
}

// Builds all dialogs and step forms once; later calls return at once. It runs on the first click
// or after the first paint, whichever comes first. Forms start here if the window was already
// shown; otherwise showEvent starts them, so this happens exactly once, after both.
void TFVelmoranFirmWare::createDialogs() {
    if (m_dialogsCreated)
        return;
    m_dialogsCreated = true;
    m_newProject = new TFNew_Project(m_ctx, this);
    m_openConf = new TFOpenConf(m_ctx, this);
    m_boot = new TFBoot(m_ctx, this);
    m_options = new TFSoftOptions(m_ctx, this);
    m_about = new TFAbout(m_ctx, this);
    m_changeUserPassword = new TFChangeUserPassword(m_ctx, this);
    registerStepForms(m_forms);
    m_forms.createAll(m_ctx, this);
    if (m_shownOnce)
        startForms();
}

// A running timer is left alone, so it keeps its current interval: one minute at first, two hours
// after a check. When either setting is off, the timer stops.
void TFVelmoranFirmWare::switchUpdateTimer() {
    if (m_ctx.settings.internet && m_ctx.settings.update) {
        if (!Timer_Update->isActive()) {
            Timer_Update->setInterval(60000);
            Timer_Update->start();
        }
    } else {
        Timer_Update->stop();
    }
}

// Only an accepted options dialog saves the settings and re-evaluates the update timer; a
// requested restart happens only if a handler is installed.
void TFVelmoranFirmWare::Show_Options() {
    createDialogs();
    if (!m_options || m_options->exec() != QDialog::Accepted)
        return;
    Save_Setting();
    switchUpdateTimer();
    if (m_options->Restart_Requested && m_ctx.restartProgram)
        m_ctx.restartProgram();
}

// Checks once, then reschedules every 7 200 000 ms, two hours. Without a versionCheck callback, or
// when it returns false, the update link is hidden. The URL and caption are HTML-escaped because
// the label shows rich text.
void TFVelmoranFirmWare::Timer_UpdateTimer() {
    Timer_Update->stop();
    if (m_ctx.versionCheck && m_ctx.versionCheck()) {
        std::string url = shell::makerUrl("/Home/download/download.asp#" + m_ctx.profile.hardwareCode);
        LL_Update->setText(
            QString("<a href=\"%1\">%2</a>")
                .arg(QString::fromStdString(url).toHtmlEscaped(), m_ctx.tr(19).toHtmlEscaped()));
        LL_Update->show();
    } else {
        LL_Update->hide();
    }
    Timer_Update->setInterval(7200000);
    Timer_Update->start();
}

QPushButton *TFVelmoranFirmWare::button(StepButton b) const {
    return m_buttons.at(b);
}

// Hides the step labels, the tools label, the lower separator and every step button except New,
// Open, Set Communication and Update, which keep their current visibility.
void TFVelmoranFirmWare::HideBtn() {
    for (auto &[b, btn] : m_buttons)
        if (b != StepButton::NewConfiguration && b != StepButton::OpenConfiguration &&
            b != StepButton::SetCommunication && b != StepButton::Update)
            btn->hide();
    for (QLabel *l : m_stepLabels)
        l->hide();
    L_Tools->hide();
    m_sep2->hide();
}

// Row r holds step label r in column 0, while r is below both layout.stepLabels and 8, and the
// row's buttons from column 1. For example, three rows with stepLabels 2 and toolsRow put labels
// in rows 0 and 1 and the web link in row 1, columns 2 and 3. The first separator goes in row 3,
// the tools label with User Password in row 4, and the second separator in row 5.
void TFVelmoranFirmWare::applyLayout(const shell::StepLayout &layout) {
    // Take everything out of the grid, then place what this layout shows.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item; // the layout's holder only, never the widget
    // Scan & Decode lives in the top grid and is shown or hidden only through scanDecodeShown
    // below.
    for (auto &[b, btn] : m_buttons)
        if (b != StepButton::ScanDecode)
            btn->hide();
    for (QLabel *l : m_stepLabels)
        l->hide();
    for (QWidget *w : {static_cast<QWidget *>(L_Tools), static_cast<QWidget *>(m_sep1),
                       static_cast<QWidget *>(m_sep2), static_cast<QWidget *>(L_WebSite)})
        w->hide();

    int row = 0;
    for (std::size_t r = 0; r < layout.rows.size(); ++r, ++row) {
        if (int(r) < layout.stepLabels && r < 8) {
            m_grid->addWidget(m_stepLabels[r], row, 0);
            m_stepLabels[r]->show();
        }
        int col = 1;
        for (StepButton b : layout.rows[r]) {
            m_grid->addWidget(m_buttons[b], row, col++);
            m_buttons[b]->show();
        }
        // An empty row keeps one button's height of 34 pixels instead of collapsing.
        if (layout.rows[r].empty())
            m_grid->setRowMinimumHeight(row, 34);
    }
    if (layout.toolsRow) {
        // The web link shares the row of the last step label, right-aligned across columns 2 and
        // 3.
        m_grid->addWidget(L_WebSite, layout.stepLabels - 1, 2, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
        L_WebSite->show();
        m_grid->addWidget(m_sep1, row++, 0, 1, 4);
        m_grid->addWidget(L_Tools, row, 0);
        m_grid->addWidget(m_buttons[StepButton::UserPassword], row++, 1);
        m_grid->addWidget(m_sep2, row++, 0, 1, 4);
        for (QWidget *w :
             {static_cast<QWidget *>(L_Tools), static_cast<QWidget *>(m_sep1), static_cast<QWidget *>(m_sep2),
              static_cast<QWidget *>(m_buttons[StepButton::UserPassword])})
            w->show();
    }
    // Scan & Decode follows the layout's flag independently of the rows.
    m_buttons[StepButton::ScanDecode]->setVisible(layout.scanDecodeShown);
    // Tab follows the screen: the title's buttons, Scan & Decode, the steps row by row, the tools.
    std::vector<QWidget *> chain = {Btn_Info, Btn_Opz, Btn_Close, m_buttons[StepButton::ScanDecode]};
    // A button named in several rows enters the chain once, because each widget can hold only one
    // place in the tab order.
    for (const auto &stepRow : layout.rows)
        for (StepButton b : stepRow)
            if (std::find(chain.begin(), chain.end(), m_buttons[b]) == chain.end())
                chain.push_back(m_buttons[b]);
    // User Password comes last, and only when the tools row is shown.
    if (layout.toolsRow &&
        std::find(chain.begin(), chain.end(), m_buttons[StepButton::UserPassword]) == chain.end())
        chain.push_back(m_buttons[StepButton::UserPassword]);
    // Links each widget to the next, so Tab walks the chain in order.
    for (std::size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    // Spare width goes to the right of the buttons, which stay beside their step labels.
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    m_grid->setColumnStretch(3, 1);
    // Under the fixed-size constraint, the window shrinks or grows to fit the new grid.
    adjustSize();
}

// Only programmable models re-lay their steps. The protocol is read from parGen when a project is
// open and the file exists; otherwise stepLayout gets an empty ProtocolState. An error from exists
// lands in ec and counts as a missing file.
void TFVelmoranFirmWare::CheckConfBtn() {
    if (!shell::capabilitiesOf(m_ctx.productType).programmable)
        return;
    HideBtn();
    std::error_code ec;
    shell::ProtocolState protocol;
    if (m_ctx.hasProject() && fs::exists(m_ctx.files.parGen, ec))
        protocol = shell::readProtocolName(m_ctx.files.parGen, m_ctx.productType);
    applyLayout(shell::stepLayout(m_ctx.productType, protocol));
}

// Goes by projectName rather than the folder, so a stored name whose folder was not opened is
// still shown; with no name, two language texts fill the box.
void TFVelmoranFirmWare::showConfigurationBox() {
    if (!m_ctx.projectName.empty()) {
        L_Name_Conf->setText(m_ctx.tr(11));
        L_Name_Conf_L2->setText(QString::fromStdString(m_ctx.projectName));
    } else {
        L_Name_Conf->setText(m_ctx.tr(9));
        L_Name_Conf_L2->setText(m_ctx.tr(10));
    }
}

// Re-reads every caption and tooltip from the language table; Change_Language calls it again after
// a language switch.
void TFVelmoranFirmWare::Set_Lang() {
    L_Begin->setText(m_ctx.tr(0));
    LLoadCat->setText(m_ctx.tr(78));
    L_Tools->setText(m_ctx.tr(82));
    // Step label i gets table index i + 1, so L_Step1 to L_Step8 use indices 1 to 8.
    for (int i = 0; i < 8; ++i)
        m_stepLabels[i]->setText(m_ctx.tr(i + 1));
    Btn_Info->setToolTip(m_ctx.tr(12));
    Btn_Opz->setToolTip(m_ctx.tr(13));
    Btn_Close->setToolTip(m_ctx.tr(14));
    showConfigurationBox();

    struct Texts {
        StepButton b;
        int caption;
        int hint; ///< -1: none
    };
    // Receive and Send hints depend on the model group: J1939 models take 33 and 34, NMEA 2000
    // models 35 and 36, and all others 31 and 32.
    int rxHint = 31, txHint = 32;
    if (shell::inGroup(shell::Group::J1939, m_ctx.productType)) {
        rxHint = 33;
        txHint = 34;
    } else if (shell::inGroup(shell::Group::Nmea2000, m_ctx.productType)) {
        rxHint = 35;
        txHint = 36;
    }
    // Caption and hint index for each button; a hint of -1 leaves the tooltip empty.
    const Texts texts[] = {
        {StepButton::NewConfiguration, 15, 22},
        {StepButton::OpenConfiguration, 16, 23},
        {StepButton::Update, 17, 26},
        {StepButton::SetCommunication, 20, 24},
        {StepButton::SetMqttBroker, 21, 25},
        {StepButton::ModbusSetAccess, 27, 28},
        {StepButton::ReceiveFrames, 29, rxHint},
        {StepButton::SendFrames, 30, txHint},
        {StepButton::SetSdoServer, 37, 38},
        {StepButton::SetSdoClient, 39, 40},
        {StepButton::SetPdoAccess, 41, 42},
        {StepButton::EdsFile, 43, 44},
        {StepButton::DeviceNetNetwork, 45, 46},
        {StepButton::DefineOffset, 47, 48},
        {StepButton::DmxDefaultValue, 49, 50},
        {StepButton::KnxAccess, 51, 52},
        {StepButton::MqttSetTopic, 53, 54},
        {StepButton::ProfinetXml, 55, 56},
        {StepButton::SetSnmpAccess, 57, 58},
        {StepButton::SnmpMib, 59, 60},
        {StepButton::SnmpManager, 61, 62},
        {StepButton::SetBacnetAccess, 63, 64},
        {StepButton::BacnetEdeFile, 65, 66},
        {StepButton::SetHttpRest, 67, 68},
        {StepButton::ProfibusGsd, 69, 70},
        {StepButton::ScanDecode, 71, 72},
        {StepButton::MBusAccess, 73, 74},
        {StepButton::SetFtpClient, 75, 76},
        {StepButton::MqttSetBridges, 79, -1},
        {StepButton::ProfinetAccess, 80, -1},
        {StepButton::UserPassword, 81, -1},
        {StepButton::DaliAccess, 83, -1},
    };
    // Each button first gets its built-in name and no tooltip; the table below then overrides both
    // for every button it lists.
    for (auto &[b, btn] : m_buttons) {
        btn->setText(QString::fromUtf8(shell::buttonName(b).data(), int(shell::buttonName(b).size())));
        btn->setToolTip({});
    }
    for (const auto &t : texts) {
        m_buttons[t.b]->setText(m_ctx.tr(t.caption));
        m_buttons[t.b]->setToolTip(t.hint < 0 ? QString() : m_ctx.tr(t.hint));
    }
}

// Updates this window first, then every window registered in the context.
void TFVelmoranFirmWare::Change_Language() {
    Set_Lang();
    m_ctx.applyLanguageToWindows();
}

// Nothing happens on Cancel, or before createDialogs has made the dialog. On success the dialog
// has already opened the new project, so only the box and the step layout are refreshed.
void TFVelmoranFirmWare::Create_New_Project() {
    if (!m_newProject || m_newProject->exec() != QDialog::Accepted)
        return;
    showConfigurationBox();
    CheckConfBtn();
}

// An accepted dialog with no name closes the current project. A named project opens only if
// acceptProjectModel agrees; a refusal leaves the open project unchanged.
void TFVelmoranFirmWare::Open_Project() {
    if (!m_openConf || m_openConf->exec() != QDialog::Accepted)
        return;
    if (!m_openConf->Name_Conf.empty()) {
        if (!acceptProjectModel(m_ctx.folders.projects / files::u8path(m_openConf->Name_Conf)))
            return;
        m_ctx.openProject(m_openConf->Name_Conf);
    } else
        m_ctx.closeProject();
    showConfigurationBox();
    CheckConfBtn();
}

// Decides whether this model may open a project folder. A project of another model is always
// refused. If it names exactly one model and a restartAs handler exists, the user may restart as
// that model with this project saved as the last one. A project naming no model opens only after
// the user confirms, and the model is then recorded.
bool TFVelmoranFirmWare::acceptProjectModel(const fs::path &folder) {
    project::ProjectModel model = project::projectModelOf(folder, m_ctx.productType);
    if (!model.fits(m_ctx.productType)) {
        std::string text = *project::otherModelRefusal(folder, m_ctx.productType);
        if (model.models.size() != 1 || !m_ctx.restartAs) {
            m_ctx.prompts.error(text);
            return false;
        }
        const int theirs = model.models[0];
        if (m_ctx.prompts.confirm(text + "\n\nRestart the configurator as " + project::modelName(theirs) +
                                      " with this configuration?",
                                  Prompts::Icon::Warning)) {
            // The restarted program reopens the last project, which is to be this one.
            m_ctx.projectName = files::toUtf8(folder.filename());
            Save_Setting();
            m_ctx.restartAs(theirs);
        }
        return false;
    }
    // A no leaves the project closed; a yes opens it and tries to record the model.
    if (model.source == project::ProjectModel::Source::Undecided) {
        if (!m_ctx.prompts.confirm(
                "The configuration " + files::toUtf8(folder.filename()) +
                    " does not say which model it belongs to.\n\nIs it a configuration of " +
                    project::modelName(m_ctx.productType) + "? Yes opens it and records that model in it.",
                Prompts::Icon::Question))
            return false;
        try {
            project::recordModel(folder, m_ctx.productType);
        } catch (const files::FileError &e) {
            // Opened all the same: the question comes again next time.
            m_ctx.prompts.error("The model could not be recorded in " + files::toUtf8(e.file()) + ": " +
                                e.reason());
        }
    }
    return true;
}

// The open project's name goes into the settings first, so the next start reopens it. A write
// failure is reported rather than thrown, and callers carry on.
void TFVelmoranFirmWare::Save_Setting() {
    m_ctx.settings.projectName = m_ctx.projectName;
    fs::path file = m_ctx.folders.app / shell::AppSettings::kFileName;
    try {
        m_ctx.settings.write(file);
    } catch (const files::FileError &e) {
        m_ctx.prompts.error("Could not save the settings file " + files::toUtf8(e.file()) + ": " +
                            e.reason());
    }
}

void TFVelmoranFirmWare::notAvailable(StepButton) {
    // Steps whose windows are not part of this version yet.
    m_ctx.prompts.info("This step is not available in this version.");
}

// Asks the user to confirm the changes since the last update; a file that cannot be read shows the
// error and counts as a no.
bool TFVelmoranFirmWare::confirmDeviceChanges() {
    update::DeviceChanges changes;
    try {
        changes = update::changesSinceLastUpdate(m_ctx.projectFolder, m_ctx.productType);
    } catch (const files::FileError &e) {
        m_ctx.prompts.error(project::readFailure(e.file(), e.reason()));
        return false;
    }
    return m_ctx.prompts.confirm(update::changesQuestion(changes));
}

// Compiles the project and sends it through the boot dialog. A model without a device image stops
// first, then a compile error; warnings are listed but do not stop the send. The boot dialog is
// used only once createDialogs has made it, and only after the user confirms the device changes.
void TFVelmoranFirmWare::Update_Device() {
    // The wait cursor covers only the compile and is restored before any message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    project::CompileOutcome r = project::compileProject(m_ctx.projectFolder, m_ctx.productType);
    QApplication::restoreOverrideCursor();
    if (!r.hasImage) {
        // The models without a device image have nothing to send.
        m_ctx.prompts.info(m_ctx.text(17) + " is not available for " + m_ctx.profile.softwareCode +
                           ": this model has no device image to send.");
        return;
    }
    if (!r.ok) {
        m_ctx.show(*r.error);
        return;
    }
    if (!r.byName.empty() || !r.warnings.empty()) {
        std::string list;
        // The editors' notes first (names the device keeps shorter), as `check` prints them.
        for (const auto &w : r.warnings)
            list += std::string(w.type->editor) + ": " +
                    w.message.render([this](int i) { return m_ctx.text(i); }) + "\n";
        for (const auto &name : r.byName)
            list += project::byNameWarning(name) + "\n";
        m_ctx.prompts.message(Prompts::Icon::Warning, list);
    }
    if (!m_boot)
        return;
    if (!confirmDeviceChanges())
        return;
    // The BACnet type is set only on models whose capabilities ask for it; otherwise the boot
    // dialog keeps its previous value.
    if (shell::capabilitiesOf(m_ctx.productType).update.bacnetType)
        m_boot->BACnetType = update::GetBacknetType(r.settings);
    m_boot->CompiledSettings = r.settings;
    m_boot->CompiledFiles = r.written;
    m_boot->Form_Type = 1;
    m_boot->exec();
}

// createDialogs runs first so every dialog pointer used below exists. New and Open work without a
// project; every other step shows message 18 when none is open.
void TFVelmoranFirmWare::Btn_Click(StepButton b) {
    createDialogs();
    if (b == StepButton::NewConfiguration) {
        Create_New_Project();
        return;
    }
    if (b == StepButton::OpenConfiguration) {
        Open_Project();
        return;
    }
    if (!m_ctx.hasProject()) {
        m_ctx.show(Message::text(18));
        return;
    }
    // stepAction maps the button for this product type. The default branch hands any other action
    // to the step forms and reports a step they cannot run as not available.
    switch (shell::stepAction(m_ctx.productType, b)) {
    case shell::StepAction::Update:
        Update_Device();
        return;
    case shell::StepAction::UserPassword:
        if (m_changeUserPassword)
            m_changeUserPassword->exec();
        return;
    case shell::StepAction::EditDocument: {
        auto document = *shell::stepDocument(m_ctx.productType, b);
        // The network editor stays closed while the device catalog loads.
        if (document == shell::Document::ProfinetMasterNetwork && LLoadCat->isVisible()) {
            m_ctx.prompts.info("The PROFINET device catalog is still loading. Please try again in a moment.");
            return;
        }
        // A false return means no form handles this document.
        if (!m_forms.openEditor(document)) {
            notAvailable(b);
            return;
        }
        // The programmable unit's steps follow the protocol just saved.
        if (document == shell::Document::ParGen)
            CheckConfBtn();
        return;
    }
    case shell::StepAction::None:
        return; // these models have no editor for this step
    default:
        if (!m_forms.run(shell::stepAction(m_ctx.productType, b)))
            notAvailable(b);
        return;
    }
}

// The address carries the software code as a query value.
void TFVelmoranFirmWare::openWebSite() {
    m_ctx.openUrl(shell::makerUrl("/HOME/default.asp?frompg=" + m_ctx.profile.softwareCode));
}

// The step forms' start-up work (the catalog load), once the window and the forms exist.
void TFVelmoranFirmWare::startForms() {
    // The indicator stays until the catalog loader has filled the catalog.
    m_forms.setIndicator({[this] {
                              LLoadCat->setText(m_ctx.tr(78)); // no count until a file is decoded
                              ILoadCat->show();
                              LLoadCat->show();
                          },
                          [this] {
                              // Hiding the indicator is also what lets the PROFINET network editor
                              // open again.
                              ILoadCat->hide();
                              LLoadCat->hide();
                          },
                          [this](const QString &text) { LLoadCat->setText(text); }});
    // When runStartup returns false, the indicator is hidden here rather than by the loader.
    if (!m_forms.runStartup()) {
        ILoadCat->hide();
        LLoadCat->hide();
    }
}

// After the first paint, when m_dialogsAfterPaint is set, the dialogs are built from a zero timer
// so the window is drawn before that work starts. Clearing the flag keeps this to once.
void TFVelmoranFirmWare::paintEvent(QPaintEvent *e) {
    QWidget::paintEvent(e);
    if (m_dialogsAfterPaint && !m_dialogsCreated) {
        m_dialogsAfterPaint = false;
        QTimer::singleShot(0, this, [this] { createDialogs(); });
    }
}

// First show only: starts the step forms if the dialogs already exist, lays out the steps for the
// reopened project, and reports the start-up message from a zero timer so it appears after the
// window.
void TFVelmoranFirmWare::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_dialogsCreated)
            startForms();
        CheckConfBtn();
        if (!m_languageProblem.isEmpty())
            QTimer::singleShot(0, this, [this] { m_ctx.prompts.error(m_languageProblem.toStdString()); });
    }
}

// Settings are written on every close event, including the one that restartProgram triggers.
void TFVelmoranFirmWare::closeEvent(QCloseEvent *e) {
    Save_Setting();
    QWidget::closeEvent(e);
}

} // namespace velmoran::gui
