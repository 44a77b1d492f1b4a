/*
 * Asks for the user's part of the GSDML file name between a prefix fixed by the product type and a
 * date suffix fixed when the dialog is built; OK checks that part and composes Name_File_XML.
 * Export_Profinet_XML runs the dialog, takes only the folder from a save-file prompt, asks before
 * overwriting, and then has exportGsdml write the file.
 */
#include "gui/profinet/TFProfinetFileName.h"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/project/actions.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/TitlePanel.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoran::gui {

namespace fs = std::filesystem;

namespace {

// A sunken panel label for the fixed prefix and suffix: its text can be selected with the mouse
// but not edited.
QLabel *fixedPart(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumHeight(24);
    return l;
}

} // namespace

// Prefix and suffix are computed once here and not recomputed for the dialog's lifetime.
TFProfinetFileName::TFProfinetFileName(AppContext &ctx, QWidget *parent, std::chrono::year_month_day date)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_prefix(profinet::gsdmlProduct(ctx.productType).fileNamePrefix)
    , m_suffix(profinet::gsdmlDateSuffix(date)) {
    QVBoxLayout *v = nullptr;
    m_title =
        beginDialog(this, "TFProfinetFileName", QString::fromStdString(ctx.profile.softwareCode), v, 10);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    L_Select = new QLabel(this);
    L_Select->setObjectName("L_Select");
    QFont bold = L_Select->font();
    bold.setBold(true);
    L_Select->setFont(bold);
    body->addWidget(L_Select);

    auto *parts = new QGridLayout;
    parts->setHorizontalSpacing(4);
    L_Fixed_Prefix = new QLabel(this);
    L_Fixed_Prefix->setObjectName("L_Fixed_Prefix");
    L_User = new QLabel(this);
    L_User->setObjectName("L_User");
    L_Fixed_Suffix = new QLabel(this);
    L_Fixed_Suffix->setObjectName("L_Fixed_Suffix");
    L_Prefix = fixedPart(this, "L_Prefix");
    L_Prefix->setText(QString::fromStdString(m_prefix));
    L_Prefix->setProperty("dataText", true); // parts of the file name
    E_XML_User = new QLineEdit(this);
    E_XML_User->setObjectName("E_XML_User");
    E_XML_User->setMinimumHeight(24);
    L_Suffix = fixedPart(this, "L_Suffix");
    L_Suffix->setText(QString::fromStdString(m_suffix));
    L_Suffix->setProperty("dataText", true);
    parts->addWidget(L_Fixed_Prefix, 0, 0);
    parts->addWidget(L_User, 0, 1);
    parts->addWidget(L_Fixed_Suffix, 0, 2);
    parts->addWidget(L_Prefix, 1, 0);
    parts->addWidget(E_XML_User, 1, 1);
    parts->addWidget(L_Suffix, 1, 2);
    parts->setColumnStretch(1, 1);
    body->addLayout(parts);
    v->addLayout(body);
    v->addStretch(1);

    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    setFixedSize(540, 205);

    connect(Btn_OK, &QPushButton::clicked, this, &TFProfinetFileName::Btn_OK_Click);
    // Return in the box runs the same check and close as OK.
    connect(E_XML_User, &QLineEdit::returnPressed, this, &TFProfinetFileName::Btn_OK_Click);
    // The name joins a user part with "_": the prefix shows it as it will be written.
    connect(E_XML_User, &QLineEdit::textChanged, this, [this](const QString &t) {
        const std::string user = t.toStdString();
        // Example: "abc" shows the prefix followed by "_"; an empty or all-blank part, or "_abc",
        // shows the prefix alone.
        const bool joined = !text::trim(user).empty() && !user.starts_with('_');
        L_Prefix->setText(QString::fromStdString(m_prefix + (joined ? "_" : "")));
    });
    // Registered so that a later language change calls Set_Lang again.
    ctx.registerLanguageWindow("TFProfinetFileName", this, [this] { Set_Lang(); });
    Set_Lang();
}

void TFProfinetFileName::Set_Lang() {
    setWindowTitle(m_ctx.tr(2800));
    m_title->setSubtitle(m_ctx.tr(2801));
    Btn_OK->setText(m_ctx.tr(2802));
    Btn_Cancel->setText(m_ctx.tr(2803));
    L_Select->setText(m_ctx.tr(2804));
    L_Fixed_Prefix->setText(m_ctx.tr(2805));
    L_User->setText(m_ctx.tr(2806));
    L_Fixed_Suffix->setText(m_ctx.tr(2807));
    E_XML_User->setToolTip(m_ctx.tr(2808));
    Btn_OK->setToolTip(m_ctx.tr(2809));
    Btn_Cancel->setToolTip(m_ctx.tr(2810));
}

void TFProfinetFileName::Btn_OK_Click() {
    std::string user = E_XML_User->text().toStdString();
    // A refused part keeps the dialog open and leaves Name_File_XML as it was.
    if (auto refused = profinet::checkGsdmlUserPart(user)) {
        m_ctx.show(*refused);
        E_XML_User->setFocus();
        return;
    }
    Name_File_XML = profinet::composeGsdmlFileName(m_prefix, user, m_suffix);
    accept();
}

void Export_Profinet_XML(AppContext &ctx, TFProfinetFileName &dialog) {
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string name = dialog.Name_File_XML;
    // The prompt starts in the project folder with the composed name; only the folder of the
    // picked path is used below.
    auto picked = ctx.prompts.saveFile(ctx.text(2800), files::toUtf8(ctx.projectFolder / files::u8path(name)),
                                       "PROFINET XML (*.xml)");
    if (!picked)
        return;
    fs::path folder = files::u8path(*picked).parent_path();
    // A picked path without a folder falls back to the project folder.
    if (folder.empty())
        folder = ctx.projectFolder;
    fs::path target = folder / files::u8path(name);
    std::error_code ec;
    // When the existence test fails, ec is set and the result is false, so the file is written
    // without asking.
    if (fs::exists(target, ec) && !ctx.prompts.confirm(ctx.text(2811)))
        return;
    project::GsdmlOutcome out = project::exportGsdml(ctx.projectFolder, ctx.productType, target);
    if (!out.ok)
        ctx.show(*out.error);
    else
        ctx.showWritten("The PROFINET XML file", target);
}

} // namespace velmoran::gui
