/*
 * Implements the dialog that edits the project's communication settings file. The constructor
 * creates every panel of both tabs up front from fixed lists, then fills them with rows from the
 * settings form table. Each control is registered by element name in m_controls and each row in
 * m_rows. FormShow reads the file into the controls, and settingsFromControls reads them back into
 * a ParGen. Show_Panels picks the shown panels, their order and numbering from the product type,
 * product code, protocol and active tab, then applies the editor rules. m_updating keeps the
 * dialog's own control updates from counting as user changes; OK validates, warns and saves
 * through the damaged-file guard.
 */
#include "gui/settings/TFParGen.h"

#include "core/settings/certificates.hpp"
#include "core/settings/pargen_form.hpp"
#include "core/settings/pargen_rules.hpp"
#include "core/settings/product_codes.hpp"
#include "core/settings/sandbox_keys.hpp"
#include "core/shell/capabilities.hpp"
#include "gui/app/AppContext.h"
#include "gui/settings/CategoryPanel.h"
#include "gui/widgets/DamagedFile.h"
#include "gui/widgets/TitlePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoran::gui {

using settings::Panel;

namespace {

// The width is fixed in the constructor; the height is only the starting size, above a 400-pixel
// minimum.
constexpr int kClientWidth = 460;
constexpr int kClientHeight = 700;

// Panels of the general tab in creation order; arrange puts any panel the computed stack omits
// back after the listed ones, in this order.
const std::initializer_list<Panel> kGeneralPanels = {Panel::Select_Product_Code,
                                                     Panel::Ethernet_Interfaces,
                                                     Panel::MQTT_Broker,
                                                     Panel::HTTP_REST,
                                                     Panel::HTTP_REST_Client,
                                                     Panel::SandBox,
                                                     Panel::NTP,
                                                     Panel::GSM_GPRS,
                                                     Panel::VPN};
// Created in this order so that the keyboard's tab order follows the stacks
// of every product type.
const std::initializer_list<Panel> kFieldPanels = {Panel::Select_Protocol,
                                                   Panel::Ethernet_Connection,
                                                   Panel::PROFINET,
                                                   Panel::PROFINET_Master,
                                                   Panel::Modbus_TCP_Slave,
                                                   Panel::Modbus_TCP_Master,
                                                   Panel::Modbus_Slave,
                                                   Panel::Modbus_Master,
                                                   Panel::BACnet_Slave,
                                                   Panel::Ethernet,
                                                   Panel::MBus,
                                                   Panel::MQTT_Broker2};

// Converts with an explicit length, so a string_view that does not end in a zero is still read
// correctly.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), int(s.size()));
}

/// A vertical stack of panels inside a scroll area that fills the client area.
QScrollArea *makeGroup(const char *name, QWidget *parent, QVBoxLayout **stack) {
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    // A resizable content widget with no horizontal scroll bar makes the panels take the area's
    // width and scroll only vertically.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    // The stack ends in a stretch; addPanel inserts before it and arrange inserts from the top, so
    // panels sit at the top of the area.
    auto *content = new QWidget(area);
    *stack = new QVBoxLayout(content);
    (*stack)->setContentsMargins(6, 6, 6, 6);
    (*stack)->setSpacing(6);
    (*stack)->addStretch(1);
    area->setWidget(content);
    return area;
}

} // namespace

TFParGen::TFParGen(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_type(ctx.productType) {
    setObjectName("TFParGen");
    setWindowTitle(ctx.tr(20));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(4);

    m_title = new TitlePanel(this);
    m_title->setCode(QString::fromStdString(ctx.profile.softwareCode));
    m_title->setSubtitle(QString::fromStdString(ctx.profile.descriptionLine));
    // Designed labels that nothing updates.
    auto *bytes = new QGridLayout;
    bytes->setVerticalSpacing(0);
    const QString texts[2][2] = {{ctx.tr(settings::form_text::kNumByteOut), "0"},
                                 {ctx.tr(settings::form_text::kNumByteIn), "132"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            auto *l = new QLabel(texts[r][c], m_title);
            l->setStyleSheet("color: #7a7a7a;");
            bytes->addWidget(l, r, c);
        }
    m_title->rightArea()->addLayout(bytes);
    v->addWidget(m_title);

    CT_BusSelection = new QTabBar(this);
    CT_BusSelection->setObjectName("CT_BusSelection");
    CT_BusSelection->setExpanding(false);
    CT_BusSelection->setDrawBase(true);
    // Tab captions depend on the product type; a negative text id gives an empty caption instead
    // of a lookup.
    for (int text : {settings::generalTabText(m_type), settings::fieldTabText(m_type)})
        CT_BusSelection->addTab(text < 0 ? QString() : m_ctx.tr(text));
    auto *tabs = new QHBoxLayout;
    tabs->setContentsMargins(6, 0, 6, 0);
    tabs->addWidget(CT_BusSelection);
    tabs->addStretch(1);
    v->addLayout(tabs);

    // Each tab has its own scroll area; Show_Panels shows only the active tab's area.
    CPG_MQTT = makeGroup("CPG_MQTT", this, &m_general);
    CPG = makeGroup("CPG", this, &m_field);
    v->addWidget(CPG_MQTT, 1);
    v->addWidget(CPG, 1);
    // buildPanels needs m_general and m_field, so it runs only after both groups exist.
    buildPanels();
    // Said rather than shown as a blank: models without product codes or without field-side settings.
    for (QVBoxLayout *group : {m_general, m_field}) {
        auto *none = new QLabel(group->parentWidget());
        none->setObjectName(group == m_general ? "L_NoSettings_General" : "L_NoSettings_Field");
        none->setStyleSheet("color: #7a7a7a;");
        none->hide();
        // The note shares the layout with the panels; arrange inserts panels from index 0, which
        // moves the note below them.
        group->insertWidget(0, none);
        m_noSettings[group == m_general ? 0 : 1] = none;
    }
    // A type with no product codes leaves the combo box empty, so the placeholder says why it is
    // blank.
    if (settings::productCodes(m_type).empty())
        combo("Select_Product_Code")->setPlaceholderText(QStringLiteral("No product codes for this model"));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch(1);
    Btn_OK = new QPushButton(ctx.tr(settings::form_text::kOk), this);
    Btn_OK->setObjectName("Btn_OK");
    // As the default button, OK is pressed by Enter in a line edit.
    Btn_OK->setDefault(true);
    Btn_Cancel = new QPushButton(ctx.tr(settings::form_text::kCancel), this);
    Btn_Cancel->setObjectName("Btn_Cancel");
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    v->addLayout(buttons);
    connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OK_Click);
    // Cancel rejects without reading the controls, so nothing is written.
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedWidth(kClientWidth);
    setMinimumHeight(400);
    resize(kClientWidth, kClientHeight);

    // Leaves the general tab selected; the currentChanged connection is made only below, so these
    // switches run no Show_Panels.
    CT_BusSelection->setCurrentIndex(1);
    CT_BusSelection->setCurrentIndex(0);
    // Every panel starts hidden; Show_Panels then shows only those its stack marks visible on the
    // active tab.
    for (auto &[p, w] : m_panels)
        w->hide();
    Show_Panels();
    // Connected last, so none of the setup above triggers Show_Panels through the tab bar.
    connect(CT_BusSelection, &QTabBar::currentChanged, this, [this] { Show_Panels(); });
}

// ---- building ---------------------------------------------------------------

CategoryPanel *TFParGen::addPanel(Panel p, QVBoxLayout *group) {
    auto *panel = new CategoryPanel(qs(settings::panelName(p)), group->parentWidget());
    // count() - 1 is the slot before the trailing stretch, so panels stack top-down in creation
    // order.
    group->insertWidget(group->count() - 1, panel);
    // m_panels is the one map from Panel to widget; arrange, applyRules and panel() all look
    // panels up here.
    m_panels[p] = panel;
    return panel;
}

namespace {
constexpr int kNoSettingsText = 3994; ///< "This model has no settings on this tab."
} // namespace

void TFParGen::buildPanels() {
    for (Panel p : kGeneralPanels)
        addPanel(p, m_general);
    for (Panel p : kFieldPanels)
        addPanel(p, m_field);
    // Each table row names its panel; at() throws if the row names a panel that is in neither list
    // above.
    for (const settings::FormRow &row : settings::parGenFormRows())
        addFormRow(m_panels.at(row.panel), row);
    // Looked up by object name across the dialog; applyRules uses both pointers without a check,
    // so the table must give some row each name.
    L_Eth0 = findChild<QLabel *>("L_Eth0");
    L_Eth1 = findChild<QLabel *>("L_Eth1");
    // Keeps each interface's IP and mask label with its built text; applyRules swaps in DHCP texts
    // and restores these. at() requires the table's Address rows Ethernet_Interfaces_Eth0_IP,
    // _Eth0_SM, _Eth1_IP and _Eth1_SM.
    for (int n = 0; n < 2; ++n) {
        const std::string e = "Ethernet_Interfaces_Eth" + std::to_string(n) + "_";
        m_ipLabel[n] = m_addressLabels.at(e + "IP");
        m_maskLabel[n] = m_addressLabels.at(e + "SM");
        m_ipText[n] = m_ipLabel[n]->text();
        m_maskText[n] = m_maskLabel[n]->text();
    }
}

void TFParGen::addFormRow(CategoryPanel *p, const settings::FormRow &row) {
    using settings::RowKind;
    const QString text = m_ctx.tr(row.text);
    // Copied into a std::string because the control and row maps are keyed by std::string.
    const std::string element(row.element);
    switch (row.kind) {
    case RowKind::Edit:
    case RowKind::Secret:
        editRow(p, text, element, row.kind == RowKind::Secret);
        break;
    case RowKind::Check:
        checkRow(p, text, element);
        break;
    case RowKind::Choice:
        // The table's names are literals, so data() ends with a zero.
        comboRow(p, text, element, row.objectName.empty() ? nullptr : row.objectName.data());
        break;
    case RowKind::Address:
        // operator[] creates the map entry, and addRow stores the row's label in it; buildPanels
        // later reads these entries.
        octetRow(p, text, element, &m_addressLabels[element]);
        break;
    case RowKind::Gateway:
        // For a gateway row, element is the flag the check box sets and the table's bytes field is
        // the prefix of the octet boxes.
        gatewayRow(p, text, element, std::string(row.bytes));
        break;
    case RowKind::Certificate:
        fileRow(p, text, element);
        break;
    case RowKind::TextBox:
        textBoxRow(p, text, element, 4);
        break;
    case RowKind::Heading:
        // The object name lets findChild locate the heading, as buildPanels does for the interface
        // titles.
        p->addHeading(text)->setObjectName(qs(row.objectName));
        break;
    case RowKind::Button: {
        auto *button = new QPushButton(text);
        button->setObjectName(qs(row.objectName));
        p->addRow(QString(), button);
        // Only the key-generation button gets an action; other Button rows are created with no
        // slot connected.
        if (row.objectName == "Btn_Generate_SSH_Keys")
            connect(button, &QPushButton::clicked, this, &TFParGen::generateKeys);
        break;
    }
    }
}

QLineEdit *TFParGen::editRow(CategoryPanel *p, const QString &label, const std::string &element,
                             bool secret) {
    auto *edit = new QLineEdit;
    edit->setObjectName(qs("E_" + element));
    m_controls[element] = edit;
    // textEdited fires only on typing, not on setText from settingsToControls, so loading the file
    // marks no change.
    connect(edit, &QLineEdit::textEdited, this, [this] { changed(false); });
    if (!secret) {
        m_rows[element] = p->addRow(label, edit);
        return edit;
    }
    // Secrets are masked; the button shows them while it is down.
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    edit->setEchoMode(QLineEdit::Password);
    auto *reveal = new QToolButton(box);
    reveal->setObjectName(qs("Btn_Reveal_" + element));
    reveal->setText(m_ctx.tr(settings::form_text::kShow));
    reveal->setCheckable(true);
    reveal->setFocusPolicy(Qt::NoFocus);
    connect(reveal, &QToolButton::toggled, edit,
            [edit](bool on) { edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    h->addWidget(edit, 1);
    h->addWidget(reveal);
    m_rows[element] = p->addRow(label, box);
    return edit;
}

QCheckBox *TFParGen::checkRow(CategoryPanel *p, const QString &text, const std::string &element) {
    auto *box = new QCheckBox(text);
    box->setObjectName(qs("CB_" + element));
    m_controls[element] = box;
    // The label column stays empty because the check box carries its own text.
    m_rows[element] = p->addRow(QString(), box);
    // Boxes whose state changes what else is shown.
    static const std::vector<std::string> rerun = {"Ethernet_Interfaces_Eth0_En_DHCP",
                                                   "Ethernet_Interfaces_Eth1_En_DHCP",
                                                   "VPN_Enable",
                                                   "HTTP_REST_En_User_Pass",
                                                   "HTTP_REST_Use_Custom_Cert",
                                                   "Eth_Conn_DHCP_Cable",
                                                   "GSM_GPRS_ENABLE_PHYSICAL_SIM",
                                                   "GSM_GPRS_ENABLE_E_SIM"};
    bool reruns = std::find(rerun.begin(), rerun.end(), element) != rerun.end();
    connect(box, &QCheckBox::clicked, this, [this, element, reruns](bool on) {
        // Turning a SIM on runs chooseSim on a snapshot of every control and sets both boxes from
        // its result, so the rule decides whether the other SIM turns off; setChecked emits no
        // clicked, so this does not re-enter.
        if (on && (element == "GSM_GPRS_ENABLE_PHYSICAL_SIM" || element == "GSM_GPRS_ENABLE_E_SIM")) {
            settings::ParGen s = settingsFromControls();
            settings::chooseSim(s, element, on);
            for (const char *sim : {"GSM_GPRS_ENABLE_PHYSICAL_SIM", "GSM_GPRS_ENABLE_E_SIM"})
                qobject_cast<QCheckBox *>(control(sim))->setChecked(s.flag(sim));
        }
        // Boxes in the list re-run Show_Panels, because their state changes which rows and panels
        // are shown.
        changed(reruns);
    });
    return box;
}

QComboBox *TFParGen::comboRow(CategoryPanel *p, const QString &label, const std::string &element,
                              const char *objectName) {
    auto *box = new QComboBox;
    box->setObjectName(objectName ? QString(objectName) : qs("CB_" + element));
    // An element missing from the definitions leaves the box empty, with current index -1.
    if (const auto *def = settings::findElement(element))
        for (const std::string &entry : settings::choicesOf(*def, m_type))
            box->addItem(QString::fromStdString(entry));
    m_controls[element] = box;
    m_rows[element] = p->addRow(label, box);
    if (element == "Select_Protocol_Name") {
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // Returns before hiding anything, which the m_updating check inside changed() alone
            // would not prevent.
            if (m_updating)
                return;
            // A protocol change hides every panel of both tabs first, so the previous protocol's
            // panels do not linger; Show_Panels then shows the new stack of the active tab.
            for (auto &[panel, w] : m_panels)
                w->hide();
            changed(true);
        });
    } else {
        // The product code and the interface configuration change the panel stack or the rules, so
        // they re-run Show_Panels.
        bool reruns = element == "Select_Product_Code" || element == "Ethernet_Interfaces_Configuration";
        // currentIndexChanged also fires when code sets the index; changed() ignores it while
        // m_updating is set.
        connect(box, &QComboBox::currentIndexChanged, this, [this, reruns] { changed(reruns); });
    }
    return box;
}

QWidget *TFParGen::octetBox(CategoryPanel *p, const std::string &prefix) {
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // The boxes are named prefix1 to prefix4; the prefix Ethernet_Interfaces_Eth0_IP gives
    // Ethernet_Interfaces_Eth0_IP1 through Ethernet_Interfaces_Eth0_IP4.
    for (int i = 1; i <= 4; ++i) {
        auto *e = new QLineEdit(box);
        std::string name = prefix + std::to_string(i);
        e->setObjectName(qs("E_" + name));
        e->setFixedWidth(40);
        e->setAlignment(Qt::AlignCenter);
        // The dialog's eventFilter turns a typed "." into a jump to the next octet box.
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this] { changed(false); });
        m_controls[name] = e;
        // All of a panel's address rows append to one vector, so "." in the last box of one
        // address moves on to the first box of the next address in the panel.
        m_octets[p].push_back(e);
        h->addWidget(e);
        if (i < 4)
            h->addWidget(new QLabel(".", box));
    }
    h->addStretch(1);
    return box;
}

void TFParGen::octetRow(CategoryPanel *p, const QString &label, const std::string &prefix,
                        QLabel **labelOut) {
    // labelOut receives the row's label, which is how buildPanels gets the address labels.
    m_rows[prefix] = p->addRow(label, octetBox(p, prefix), labelOut);
}

void TFParGen::gatewayRow(CategoryPanel *p, const QString &text, const std::string &flag,
                          const std::string &prefix) {
    auto *box = new QCheckBox(text);
    box->setObjectName(qs("CB_" + flag));
    // The check box is registered under the flag name, while the row is keyed by the octet prefix.
    m_controls[flag] = box;
    connect(box, &QCheckBox::clicked, this, [this] { changed(false); });
    // Keyed by prefix, so a rule that hides the gateway address hides its check box too.
    m_rows[prefix] = p->addRow(box, octetBox(p, prefix));
}

void TFParGen::fileRow(CategoryPanel *p, const QString &label, const std::string &element) {
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto *name = new QPlainTextEdit(box);
    name->setObjectName(qs("E_" + element));
    // Only names picked into the Certificates folder belong here.
    name->setReadOnly(true);
    // Sized to show two lines of the file name.
    name->setFixedHeight(name->fontMetrics().lineSpacing() * 2 + 10);
    name->setTabChangesFocus(true);
    auto *pick = new QPushButton(m_ctx.tr(settings::form_text::kPick), box);
    pick->setObjectName(qs("Btn_" + element));
    pick->setFixedWidth(32);
    // element is captured by value because the reference parameter does not outlive this call.
    connect(pick, &QPushButton::clicked, this, [this, element] { pickCertificate(element); });
    // Without a way back to an empty box TLS could never be turned off again.
    auto *clear = new QPushButton(box);
    clear->setObjectName(qs("Btn_Clear_" + element));
    clear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    clear->setToolTip(m_ctx.tr(settings::form_text::kClearHint));
    clear->setFixedWidth(32);
    // This box has no textChanged connection, so the change is marked explicitly before the text
    // is cleared.
    connect(clear, &QPushButton::clicked, this, [this, name] {
        changed(false);
        name->clear();
    });
    h->addWidget(name, 1);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(pick);
    buttons->addWidget(clear);
    h->addLayout(buttons);
    // Registered as a QPlainTextEdit, so loading and saving treat the file name as plain text.
    m_controls[element] = name;
    m_rows[element] = p->addRow(label, box);
}

void TFParGen::textBoxRow(CategoryPanel *p, const QString &label, const std::string &element, int lines) {
    auto *box = new QPlainTextEdit;
    box->setObjectName(qs("E_" + element));
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 10);
    box->setTabChangesFocus(true);
    // Unlike textEdited, textChanged also fires on setPlainText; changed() ignores those calls
    // while m_updating is set.
    connect(box, &QPlainTextEdit::textChanged, this, [this] { changed(false); });
    m_controls[element] = box;
    m_rows[element] = p->addRow(label, box);
}

// ---- binding ----------------------------------------------------------------

QWidget *TFParGen::control(std::string_view element) const {
    // Finding by string_view works without building a string because m_controls uses std::less<>.
    auto it = m_controls.find(element);
    // Unknown elements give null, so the qobject_cast callers get null too.
    return it == m_controls.end() ? nullptr : it->second;
}

QComboBox *TFParGen::combo(const std::string &element) const {
    return qobject_cast<QComboBox *>(control(element));
}

bool TFParGen::checked(const std::string &element) const {
    auto *box = qobject_cast<QCheckBox *>(control(element));
    // False both when the element has no control and when its control is not a check box.
    return box && box->isChecked();
}

void TFParGen::settingsToControls(const settings::ParGen &s) {
    // Set so the change handlers that setText, setChecked and setCurrentIndex trigger do not mark
    // the form changed.
    m_updating = true;
    // Keeps the loaded settings so settingsFromControls can save back a choice the box shows as no
    // entry.
    m_shown = s;
    for (const settings::ElementDef &d : settings::allElements()) {
        // Elements of groups the type cannot have are skipped, so their controls keep whatever
        // they already hold.
        if (!settings::groupPossible(d.group, m_type))
            continue;
        QWidget *w = control(d.name);
        QString value = QString::fromStdString(s.text(d.name));
        // qobject_cast of a null control yields null, so an element without a control matches no
        // branch and is left alone.
        if (auto *box = qobject_cast<QCheckBox *>(w))
            box->setChecked(s.flag(d.name));
        else if (auto *list = qobject_cast<QComboBox *>(w))
            list->setCurrentIndex(s.choiceIndex(d.name));
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setText(value);
        else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
            text->setPlainText(value);
    }
    m_updating = false;
}

settings::ParGen TFParGen::settingsFromControls() const {
    // A fresh ParGen for the type, filled entirely from the controls.
    settings::ParGen s(m_type);
    auto choose = [&](const std::string_view name, const QComboBox *list) {
        // If the box shows no entry and the loaded settings report the name as not readable, the
        // loaded value is copied; otherwise the current index, even -1, is stored.
        if (list->currentIndex() < 0 && m_shown && !m_shown->readable(name))
            s.keep(name, *m_shown);
        else
            s.setChoice(name, list->currentIndex());
    };
    // The protocol first: it decides which groups the file holds.
    if (s.programmable())
        choose("Select_Protocol_Name", combo("Select_Protocol_Name"));
    for (const settings::ElementDef &d : settings::allElements()) {
        // The protocol was already set above, so it is skipped here rather than set twice.
        if (!settings::groupPossible(d.group, m_type) || d.name == "Select_Protocol_Name")
            continue;
        QWidget *w = control(d.name);
        if (auto *box = qobject_cast<QCheckBox *>(w))
            s.setFlag(d.name, box->isChecked());
        else if (auto *list = qobject_cast<QComboBox *>(w))
            choose(d.name, list);
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            s.set(d.name, edit->text().toStdString());
        else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
            s.set(d.name, text->toPlainText().toStdString());
    }
    return s;
}

// ---- showing ----------------------------------------------------------------

bool TFParGen::FormShow() {
    m_guard.clear();
    m_guard.markLoaded(m_ctx.files.parGen); // a save checks that no other program replaced it meanwhile
    // Defaults for the type; if reading throws and the user accepts defaults, these are what the
    // controls show.
    settings::ParGen s(m_type);
    try {
        s = settings::readParGen(m_ctx.files.parGen, m_type);
    } catch (const files::FileError &e) {
        // A refusal ends here, and exec returns Rejected without showing the dialog.
        if (!offerDefaultsForDamaged(m_ctx, e, m_guard))
            return false;
    }
    // Controls are filled before Show_Panels, since the stack depends on the loaded product code
    // and protocol.
    settingsToControls(s);
    CT_BusSelection->update();
    Show_Panels();
    // Cleared after loading and arranging, so the dialog opens as unchanged.
    Is_Change = false;
    return true;
}

int TFParGen::exec() {
    if (!FormShow())
        return QDialog::Rejected;
    return QDialog::exec();
}

void TFParGen::changed(bool rerunPanels) {
    // Changes the dialog makes itself while loading or arranging are not user edits.
    if (m_updating)
        return;
    Is_Change = true;
    // Only some controls need Show_Panels, since it rebuilds the panel order and re-applies every
    // rule.
    if (rerunPanels)
        Show_Panels();
}

void TFParGen::setRowVisible(const std::string &key, bool visible) {
    auto it = m_rows.find(key);
    // Keys without a row are ignored, so rules may name rows this type never built.
    if (it != m_rows.end())
        it->second->setVisible(visible);
}

void TFParGen::arrange(QVBoxLayout *group, const std::vector<settings::PanelSlot> &stack,
                       std::initializer_list<Panel> all) {
    // Every panel of the tab is hidden and taken out of the layout first, so the order is rebuilt
    // from index 0.
    for (Panel p : all) {
        m_panels[p]->hide();
        group->removeWidget(m_panels[p]);
    }
    int at = 0;
    for (const settings::PanelSlot &slot : stack) {
        CategoryPanel *panel = m_panels[slot.panel];
        group->insertWidget(at++, panel);
        // The caption is the slot number and the translated text; slot number 3 with text "NTP"
        // gives "3. NTP".
        panel->setCaption(QString::number(slot.number) + ". " + m_ctx.tr(slot.captionText));
        // A slot can be listed, and so numbered and placed, yet still be hidden.
        panel->setVisible(slot.visible);
    }
    // Panels missing from the stack go back after the listed ones, still hidden, so the layout
    // keeps every panel.
    for (Panel p : all)
        if (group->indexOf(m_panels[p]) < 0)
            group->insertWidget(at++, m_panels[p]);
}

void TFParGen::Show_Panels() {
    // The earlier value is restored rather than cleared, so an outer update keeps its guard on
    // after this returns.
    bool wasUpdating = m_updating;
    // arrange and applyRules set controls; with the flag set, those settings do not re-enter
    // changed() and Show_Panels.
    m_updating = true;
    // The product code's text selects the options of the general tab; with no codes the text is
    // empty.
    auto options = settings::productOptions(combo("Select_Product_Code")->currentText().toStdString());
    // Only programmable types pass a protocol; every other type gets an empty one.
    std::string protocol = shell::capabilitiesOf(m_type).programmable
                               ? combo("Select_Protocol_Name")->currentText().toStdString()
                               : "";
    bool fieldTab = CT_BusSelection->currentIndex() == 1;
    CPG_MQTT->setVisible(!fieldTab);
    CPG->setVisible(fieldTab);
    const auto stack =
        fieldTab ? settings::fieldPanels(m_type, protocol) : settings::generalPanels(m_type, options);
    arrange(fieldTab ? m_field : m_general, stack, fieldTab ? kFieldPanels : kGeneralPanels);
    m_noSettings[fieldTab ? 1 : 0]->setText(m_ctx.tr(kNoSettingsText));
    // The note appears when no slot is visible, including when the stack is empty.
    m_noSettings[fieldTab ? 1 : 0]->setVisible(
        std::none_of(stack.begin(), stack.end(), [](const settings::PanelSlot &p) { return p.visible; }));
    // The rules of both tabs always hold, so that what is saved never
    // depends on the tab that happened to be open.
    applyRules();
    m_updating = wasUpdating;
}

void TFParGen::applyRules() {
    // The rules come from one snapshot of the controls taken before any of them are applied.
    const settings::EditorRules rules = settings::editorRules(settingsFromControls());
    QComboBox *config = combo("Ethernet_Interfaces_Configuration");
    if (rules.singleInterfaceForced)
        config->setCurrentIndex(config->findText(qs(settings::kSingleInterface)));
    for (const auto &[name, locked] : rules.locked)
        if (QWidget *w = control(name))
            w->setEnabled(!locked);
    for (const auto &[row, applies] : rules.rows)
        setRowVisible(row, applies);

    L_Eth0->setText(m_ctx.tr(rules.singleInterface ? settings::form_text::kSingleInterfaceTitle
                                                   : settings::form_text::kEthernet0));
    L_Eth1->setVisible(!rules.singleInterface);
    // Text ids of the two interfaces' IP and mask labels shown under DHCP; index n is the
    // interface.
    const int defaultIpText[2] = {416, 445}, defaultMaskText[2] = {422, 451};
    for (int n = 0; n < 2; ++n) {
        const bool dhcp = rules.dhcp[std::size_t(n)];
        // Under DHCP the labels take the DHCP texts; otherwise the texts saved in buildPanels come
        // back.
        m_ipLabel[n]->setText(dhcp ? m_ctx.tr(defaultIpText[n]) : m_ipText[n]);
        m_maskLabel[n]->setText(dhcp ? m_ctx.tr(defaultMaskText[n]) : m_maskText[n]);
    }
    // The label texts may have changed length, so the panel's label column is fitted again.
    m_panels.at(Panel::Ethernet_Interfaces)->fitLabels();
}

// ---- actions ----------------------------------------------------------------

bool TFParGen::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Any other key, and any event but a key press, gets the dialog's default handling.
    if (key->text() != ".")
        return QDialog::eventFilter(watched, event);
    // "." moves on to the next octet box of the panel and is not typed.
    for (auto &[panel, boxes] : m_octets) {
        // watched is searched in every panel's boxes; an object that is no octet box falls through
        // to the default handling.
        auto it = std::find(boxes.begin(), boxes.end(), watched);
        if (it == boxes.end())
            continue;
        // Moves only to a next box that is visible and enabled; in a panel's last box, or before a
        // hidden or disabled one, the focus stays.
        if (++it != boxes.end() && (*it)->isVisibleTo(this) && (*it)->isEnabled()) {
            (*it)->setFocus(Qt::TabFocusReason);
            (*it)->selectAll();
        }
        // Returning true swallows the "." in every case, so it is never typed into the box.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFParGen::pickCertificate(const std::string &element) {
    // The form is marked changed before picking, even if the pick is then cancelled.
    changed(false);
    auto name = settings::pickCertificate(
        m_ctx.prompts, [this](int i) { return m_ctx.text(i); }, m_ctx.projectFolder);
    // An empty result leaves the box as it was.
    if (name)
        qobject_cast<QPlainTextEdit *>(control(element))->setPlainText(QString::fromStdString(*name));
}

void TFParGen::generateKeys() {
    changed(false);
    auto *box = qobject_cast<QPlainTextEdit *>(control("SandBox_Public_SSH_Key"));
    // The key generator is searched for in the keys folder and the directories of PATH.
    auto generator = settings::findKeyGenerator(m_ctx.folders.keys, qgetenv("PATH").toStdString());
    auto key = settings::generateSandboxKeys(
        m_ctx.prompts, [this](int i) { return m_ctx.text(i); }, box->toPlainText().toStdString(), generator,
        {}, m_ctx.projectFolder);
    if (key)
        box->setPlainText(QString::fromStdString(*key));
}

// Brings the control of element to view: its tab, scrolled to, with the focus.
void TFParGen::showField(const std::string &element) {
    QWidget *w = control(element);
    if (!w)
        return;
    // The tab is chosen by which scroll area contains the control.
    const int tab = CPG->isAncestorOf(w) ? 1 : 0;
    if (CT_BusSelection->currentIndex() != tab)
        CT_BusSelection->setCurrentIndex(tab);
    (tab == 1 ? CPG : CPG_MQTT)->ensureWidgetVisible(w);
    w->setFocus(Qt::OtherFocusReason);
}

void TFParGen::Btn_OK_Click() {
    settings::ParGen s = settingsFromControls();
    std::string fault;
    // On failure, fault receives the element name to bring into view; only the fields the type
    // shows are checked.
    if (auto error = settings::validateParGen(s, settings::shownFields(m_type), fault)) {
        showField(fault); // shown behind the message, which hands the focus back to it
        m_ctx.show(*error);
        return;
    }
    // Saved as typed; the user learns what the device will keep (as check and compile say).
    if (auto warning = settings::parGenWarning(s))
        m_ctx.prompts.message(Prompts::Icon::Warning,
                              warning->render([this](int i) { return m_ctx.text(i); }));
    // The write runs through the damaged-file guard, and the dialog closes only when
    // saveEditorFile reports success.
    if (saveEditorFile(m_ctx, m_guard, [&] { settings::writeParGen(s, m_ctx.files.parGen); }))
        accept();
}

} // namespace velmoran::gui
