/*
 * Runs a tabbed options dialog for the language, connection and table-editing settings. On each
 * show FormShow rebuilds the language list from the language folders, returns to page 1 and copies
 * the context's settings into the controls. It also records the language in use, which OK later
 * compares against. Picking a language asks first, then loads that language at once and translates
 * the windows again. OK alone writes the controls back to the settings and may ask for a restart,
 * with Restart_Requested carrying the answer out to the caller.
 */
#include "gui/options/TFSoftOptions.h"

#include "core/shell/language_file.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/ClickLabel.h"
#include "gui/widgets/FreshSizes.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/TitlePanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmoran::gui {

// The question is kept in plain English and is not passed through the translation table.
const char *const TFSoftOptions::kRestartQuestion =
    "The new language is shown in full after the program starts again: some texts of the windows "
    "already open stay as they are until then.\n\nRestart the program now?";

namespace {
// Every defined product type is at most this; larger types have no connection options.
constexpr int kConnectionOptionsUpTo = 1000;
} // namespace

TFSoftOptions::TFSoftOptions(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    // v comes back as the dialog's main layout, which takes the tab pages and the OK/Cancel row.
    m_title = beginDialog(this, "TFSoftOptions", QString::fromStdString(ctx.profile.softwareCode), v);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    auto *pages = new QVBoxLayout;
    pages->setContentsMargins(8, 4, 8, 4);
    pages->addWidget(PageControl);
    v->addLayout(pages, 1);

    // Language page: selected language, six flag slots in two columns, paging.
    m_languagePage = new QWidget;
    auto *lp = new QVBoxLayout(m_languagePage);
    L_Sel_Lang = new QLabel(m_languagePage);
    L_Sel_Lang->setObjectName("L_Sel_Lang");
    QFont bold = L_Sel_Lang->font();
    bold.setBold(true);
    L_Sel_Lang->setFont(bold);
    lp->addWidget(L_Sel_Lang);
    auto *flagGrid = new QGridLayout;
    flagGrid->setHorizontalSpacing(10);
    for (int k = 0; k < kSlots; ++k) {
        I_Flag[k] = new ClickLabel(m_languagePage);
        I_Flag[k]->setObjectName(QString("I_Flag%1").arg(k + 1));
        I_Flag[k]->setFixedSize(48, 48);
        I_Flag[k]->setAlignment(Qt::AlignCenter);
        I_Flag[k]->setCursor(Qt::PointingHandCursor);
        L_Flag[k] = new ClickLabel(m_languagePage);
        L_Flag[k]->setObjectName(QString("L_Flag%1").arg(k + 1));
        L_Flag[k]->setCursor(Qt::PointingHandCursor);
        L_Flag[k]->setMinimumWidth(150);
        // Slots 0 to 2 fill the left flag and name pair (columns 0 and 1), and slots 3 to 5 fill
        // the right pair (columns 2 and 3). For example, k = 4 gives row 1, column 2.
        int row = k % 3, col = (k / 3) * 2;
        flagGrid->addWidget(I_Flag[k], row, col);
        flagGrid->addWidget(L_Flag[k], row, col + 1);
        // Only the slot number is captured. pickLanguage works out the list entry from Show_Page
        // at click time, so the same labels serve every page.
        connect(I_Flag[k], &ClickLabel::clicked, this, [this, k] { pickLanguage(k); });
        connect(L_Flag[k], &ClickLabel::clicked, this, [this, k] { pickLanguage(k); });
    }
    flagGrid->setColumnStretch(1, 1);
    flagGrid->setColumnStretch(3, 1);
    lp->addLayout(flagGrid);
    lp->addStretch(1);
    auto *paging = new QHBoxLayout;
    Btn_Prev = new QPushButton(m_languagePage);
    Btn_Prev->setObjectName("Btn_Prev");
    Btn_Next = new QPushButton(m_languagePage);
    Btn_Next->setObjectName("Btn_Next");
    L_Page_Lang = new QLabel(m_languagePage);
    L_Page_Lang->setObjectName("L_Page_Lang");
    L_Page_Lang->setAlignment(Qt::AlignCenter);
    paging->addWidget(Btn_Prev);
    paging->addWidget(L_Page_Lang, 1);
    paging->addWidget(Btn_Next);
    lp->addLayout(paging);
    // The bounds checks stop paging past either end. showLanguagePage already hides the buttons
    // there.
    connect(Btn_Prev, &QPushButton::clicked, this, [this] {
        if (Show_Page > 1)
            showLanguagePage(Show_Page - 1);
    });
    connect(Btn_Next, &QPushButton::clicked, this, [this] {
        if (Show_Page < pageCount())
            showLanguagePage(Show_Page + 1);
    });
    PageControl->addTab(m_languagePage, QString());

    // Connection options: internet, update check at start, manual check.
    m_connectionPage = new QWidget;
    auto *cp = new QVBoxLayout(m_connectionPage);
    CB_En_Con = new QCheckBox(m_connectionPage);
    CB_En_Con->setObjectName("CB_En_Con");
    CB_Update = new QCheckBox(m_connectionPage);
    CB_Update->setObjectName("CB_Update");
    Btn_Check_Update = new QPushButton(m_connectionPage);
    Btn_Check_Update->setObjectName("Btn_Check_Update");
    LL_Check_Update = new QLabel(m_connectionPage);
    LL_Check_Update->setObjectName("LL_Check_Update");
    // With automatic opening off, a click on the update link goes through linkActivated and opens
    // by the context's openUrl.
    LL_Check_Update->setOpenExternalLinks(false);
    cp->addWidget(CB_En_Con);
    auto *indent = new QHBoxLayout;
    indent->addSpacing(20);
    indent->addWidget(CB_Update);
    cp->addLayout(indent);
    cp->addSpacing(12);
    auto *check = new QHBoxLayout;
    check->addWidget(Btn_Check_Update);
    check->addStretch(1);
    cp->addLayout(check);
    cp->addWidget(LL_Check_Update);
    cp->addStretch(1);
    connect(CB_En_Con, &QCheckBox::stateChanged, this, [this] { Update_CheckBox(); });
    connect(CB_Update, &QCheckBox::stateChanged, this, [this] { Update_CheckBox(); });
    connect(Btn_Check_Update, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    connect(LL_Check_Update, &QLabel::linkActivated, this,
            [this](const QString &link) { m_ctx.openUrl(link.toStdString()); });
    // Larger product types get no connection tab. Its check boxes still exist, so FormShow and
    // Btn_OKClick read and write them either way.
    if (ctx.productType <= kConnectionOptionsUpTo)
        PageControl->addTab(m_connectionPage, QString());

    // Software settings: behaviour of the editors' tables.
    m_softwarePage = new QWidget;
    auto *sp = new QVBoxLayout(m_softwarePage);
    CB_Soft_Set_Jump_Table = new QCheckBox(m_softwarePage);
    CB_Soft_Set_Jump_Table->setObjectName("CB_Soft_Set_Jump_Table");
    CB_DoubleClick_Auto_Size = new QCheckBox(m_softwarePage);
    CB_DoubleClick_Auto_Size->setObjectName("CB_DoubleClick_Auto_Size");
    sp->addWidget(CB_Soft_Set_Jump_Table);
    sp->addWidget(CB_DoubleClick_Auto_Size);
    sp->addStretch(1);
    PageControl->addTab(m_softwarePage, QString());

    addOkCancelRow(this, v, Btn_OK, Btn_Cancel, 8);
    connect(Btn_OK, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    setFixedSize(509, 373);

    // The context gets Set_Lang under this window's name, so it can translate the dialog again
    // later. The direct call gives the first texts.
    ctx.registerLanguageWindow("TFSoftOptions", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFSoftOptions::Set_Lang() {
    setWindowTitle(m_ctx.tr(300));
    m_title->setSubtitle(m_ctx.tr(301));
    PageControl->setTabText(PageControl->indexOf(m_languagePage), m_ctx.tr(302));
    // The connection tab may not be in the tab widget, where indexOf returns -1, so its caption is
    // set only when the tab is present.
    if (int i = PageControl->indexOf(m_connectionPage); i >= 0)
        PageControl->setTabText(i, m_ctx.tr(303));
    PageControl->setTabText(PageControl->indexOf(m_softwarePage), m_ctx.tr(319));
    updateSelectedLabel();
    // The page line is built from two texts around the numbers, for example page 2 of 3.
    L_Page_Lang->setText(m_ctx.tr(305) + QString::number(Show_Page) + m_ctx.tr(306) +
                         QString::number(pageCount()));
    Btn_Prev->setText(m_ctx.tr(307));
    Btn_Next->setText(m_ctx.tr(308));
    CB_En_Con->setText(m_ctx.tr(309));
    CB_Update->setText(m_ctx.tr(310));
    Btn_Check_Update->setText(m_ctx.tr(311));
    Btn_OK->setText(m_ctx.tr(312));
    Btn_Cancel->setText(m_ctx.tr(313));
    CB_Soft_Set_Jump_Table->setText(m_ctx.tr(320));
    CB_DoubleClick_Auto_Size->setText(m_ctx.tr(321));
    // The box keeps its size unless a translation needs more room (a check
    // box does not wrap its text).
    refreshSizes(this);
    // The box never shrinks below 509 by 373. If a translation needs 540 pixels of width, the box
    // grows to 540 wide and stays 373 high.
    setFixedSize(QSize(509, 373).expandedTo(layout()->totalMinimumSize()));
}

void TFSoftOptions::updateSelectedLabel() {
    L_Sel_Lang->setText(m_ctx.tr(304) + QString::fromStdString(Language_In_Use));
}

void TFSoftOptions::showEvent(QShowEvent *e) {
    FormShow();
    QDialog::showEvent(e);
}

void TFSoftOptions::FormShow() {
    // The list is rebuilt on each show, so language files added since the last show appear.
    SL_Languages.clear();
    for (const auto &name : shell::listLanguages(m_ctx.folders.languageFolders()))
        SL_Languages << QString::fromStdString(name);
    // English is built in: it can be chosen without a file, also to leave another language.
    if (!SL_Languages.contains("English", Qt::CaseInsensitive)) {
        SL_Languages << "English";
        SL_Languages.sort(Qt::CaseInsensitive);
    }
    Restart_Requested = false;
    showLanguagePage(1);
    // The enabling follows the check states left from the last show. The setChecked calls below
    // run it again through stateChanged whenever a state changes.
    Update_CheckBox();
    LL_Check_Update->hide();
    PageControl->setCurrentWidget(m_languagePage);
    CB_En_Con->setChecked(m_ctx.settings.internet);
    CB_Update->setChecked(m_ctx.settings.update);
    CB_Soft_Set_Jump_Table->setChecked(m_ctx.settings.jumpField);
    CB_DoubleClick_Auto_Size->setChecked(m_ctx.settings.autoSize);
    Language_In_Use = m_ctx.settings.language;
    // This is the baseline that Btn_OKClick compares against before offering a restart.
    m_languageAtShow = Language_In_Use;
    updateSelectedLabel();
}

void TFSoftOptions::Update_CheckBox() {
    // The update box is usable only while internet is checked. The check button needs both boxes
    // checked. A disabled update box keeps its check state, and OK saves that state as it is.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked());
}

void TFSoftOptions::showLanguagePage(int page) {
    Show_Page = page;
    auto folders = m_ctx.folders.languageFolders();
    for (int k = 0; k < kSlots; ++k) {
        // The page lists six entries: with 13 languages, pageCount is (13 + 5) / 6 = 3, and page 3
        // shows only entry 12 in slot 0 while slots 1 to 5 are hidden.
        int entry = kSlots * (page - 1) + k;
        bool used = entry < SL_Languages.size();
        L_Flag[k]->setVisible(used);
        // Each flag starts hidden and is shown only when a picture file was found, so a language
        // without one shows its name alone.
        I_Flag[k]->hide();
        if (!used)
            continue;
        const QString &name = SL_Languages[entry];
        L_Flag[k]->setText(name);
        std::filesystem::path picture = shell::languageFlag(folders, name.toStdString());
        if (!picture.empty()) {
            I_Flag[k]->setPixmap(QPixmap(QString::fromStdString(picture.string())));
            I_Flag[k]->show();
        }
    }
    L_Page_Lang->setText(m_ctx.tr(305) + QString::number(page) + m_ctx.tr(306) +
                         QString::number(pageCount()));
    Btn_Prev->setVisible(page > 1);
    Btn_Next->setVisible(page < pageCount());
}

void TFSoftOptions::pickLanguage(int slot) {
    int entry = kSlots * (Show_Page - 1) + slot;
    // Clicks on empty slots of the last page are ignored here.
    if (slot < 0 || slot >= kSlots || entry >= SL_Languages.size())
        return;
    std::string chosen = SL_Languages[entry].toStdString();
    // Declining the question leaves the language in use and the loaded texts unchanged.
    if (!m_ctx.prompts.confirm(m_ctx.text(316) + Language_In_Use + m_ctx.text(317) + chosen +
                               m_ctx.text(318)))
        return;
    Language_In_Use = chosen;
    auto load = shell::loadLanguage(m_ctx.lang, m_ctx.folders.languageFolders(), chosen);
    // An unreadable file is reported, and the method then goes on with the chosen language as the
    // one in use.
    if (load.unreadable)
        m_ctx.prompts.error("Could not read the language file " + *load.unreadable + ": " +
                            load.unreadableReason);
    // A context change handler translates the windows it knows of. Without one, only this dialog
    // is translated again.
    if (m_ctx.changeLanguage)
        m_ctx.changeLanguage();
    else
        Set_Lang();
    // The selected line is set again here because the change handler path does not go through
    // Set_Lang.
    updateSelectedLabel();
}

void TFSoftOptions::Btn_Check_UpdateClick() {
    // A missing check function counts the same as a check that returns false: the plain-text
    // answer is shown.
    if (m_ctx.versionCheck && m_ctx.versionCheck()) {
        std::string url = shell::makerUrl("/Home/download/download.asp#" + m_ctx.profile.hardwareCode);
        LL_Check_Update->setTextFormat(Qt::RichText);
        // Both the address and the caption are HTML-escaped before they go into the rich-text
        // link.
        LL_Check_Update->setText(
            QString("<a href=\"%1\">%2</a>")
                .arg(QString::fromStdString(url).toHtmlEscaped(), m_ctx.tr(314).toHtmlEscaped()));
    } else {
        LL_Check_Update->setTextFormat(Qt::PlainText);
        LL_Check_Update->setText(m_ctx.tr(315));
    }
    LL_Check_Update->show();
}

void TFSoftOptions::Btn_OKClick() {
    m_ctx.settings.language = Language_In_Use;
    m_ctx.settings.internet = CB_En_Con->isChecked();
    m_ctx.settings.update = CB_Update->isChecked();
    m_ctx.settings.jumpField = CB_Soft_Set_Jump_Table->isChecked();
    m_ctx.settings.autoSize = CB_DoubleClick_Auto_Size->isChecked();
    // Texts set when a window was built stay in the former language until the
    // program starts again: said, and a restart offered.
    Restart_Requested = Language_In_Use != m_languageAtShow && m_ctx.restartProgram &&
                        m_ctx.prompts.confirm(kRestartQuestion);
    accept();
}

} // namespace velmoran::gui
