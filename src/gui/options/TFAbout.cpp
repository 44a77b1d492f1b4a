/*
 * Builds a fixed-size About box with a drawn logo, a heading, three captioned profile fields and a
 * clickable maker link. The constructor places every widget at fixed coordinates. FormShow fills
 * the fields from the context's profile and picks the box width on each show. The logo and the
 * link both call openProductPage, which opens a page whose query carries the software code.
 */
#include "gui/options/TFAbout.h"

#include "core/shell/capabilities.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/ClickLabel.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace velmoran::gui {

namespace {

// The maker's logo, drawn so that no picture file has to ship with the program.
QPixmap logo() {
    // A 77 by 77 rounded square is drawn 2 pixels inside an 81 by 81 transparent pixmap, the same
    // size as the I_Logo label.
    QPixmap p(81, 81);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(0x1f, 0x4e, 0x8c));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(2, 2, 77, 77), 12, 12);
    g.setPen(Qt::white);
    QFont f("Sans", 40, QFont::Bold);
    g.setFont(f);
    g.drawText(QRect(0, 0, 81, 81), Qt::AlignCenter, "V");
    return p;
}

// A null name leaves the object name unset, as for the three fixed captions below that no code
// looks up again.
QLabel *label(QWidget *parent, const char *name, const QString &text, QRect geometry) {
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}

// The wider box gives the longer descriptions room.
bool wideBox(int productType) {
    return shell::capabilitiesOf(productType).aboutWide;
}

} // namespace

TFAbout::TFAbout(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    setObjectName("TFAbout");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(ctx.tr(322));

    I_Logo = new ClickLabel(this);
    I_Logo->setObjectName("I_Logo");
    I_Logo->setGeometry(10, 10, 81, 81);
    I_Logo->setPixmap(logo());
    I_Logo->setScaledContents(true);
    I_Logo->setCursor(Qt::PointingHandCursor);

    // The heading keeps the default font's family and is drawn bold at 1.15 times its point size.
    L_Heading = label(this, "L_Heading", ctx.tr(323), QRect(104, 8, 310, 20));
    QFont bold = L_Heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    L_Heading->setFont(bold);
    L_Description = label(this, "L_Description", QString(), QRect(104, 30, 340, 18));
    label(this, nullptr, ctx.tr(324), QRect(104, 54, 110, 18));
    label(this, nullptr, ctx.tr(325), QRect(104, 72, 110, 18));
    label(this, nullptr, ctx.tr(326), QRect(104, 90, 110, 18));
    L_SW_Code = label(this, "L_SW_Code", QString(), QRect(216, 54, 150, 18));
    L_Version = label(this, "L_Version", QString(), QRect(216, 72, 150, 18));
    L_Doc_Code = label(this, "L_Doc_Code", QString(), QRect(216, 90, 150, 18));

    L_WebSite = new ClickLabel(this);
    L_WebSite->setObjectName("L_WebSite");
    L_WebSite->setProperty("dataText", true); // the maker's address, not a text
    L_WebSite->setText(QString::fromUtf8(shell::kMakerDomain.data(), int(shell::kMakerDomain.size())));
    L_WebSite->setStyleSheet("color: blue; text-decoration: underline;");
    L_WebSite->setCursor(Qt::PointingHandCursor);
    // Small type: the label starts at a fixed x and must end inside the box.
    QFont small = L_WebSite->font();
    small.setPixelSize(10);
    L_WebSite->setFont(small);
    // adjustSize fixes the label's width to its small-type text; FormShow only moves it
    // afterwards.
    L_WebSite->adjustSize();

    Btn_OK = new QPushButton(ctx.tr(327), this);
    Btn_OK->setObjectName("Btn_OK");
    Btn_OK->setDefault(true);
    Btn_OK->setGeometry(10, 110, 81, 28);

    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(I_Logo, &ClickLabel::clicked, this, &TFAbout::openProductPage);
    connect(L_WebSite, &ClickLabel::clicked, this, &TFAbout::openProductPage);
}

// FormShow runs before the base event, so the fields carry the current profile and product type
// from the first paint of every show.
void TFAbout::showEvent(QShowEvent *e) {
    FormShow();
    QDialog::showEvent(e);
}

void TFAbout::FormShow() {
    const auto &p = m_ctx.profile;
    L_Description->setText(QString::fromStdString(p.descriptionLine));
    L_SW_Code->setText(QString::fromStdString(p.softwareCode));
    L_Version->setText(QString::fromStdString(p.softwareVersion));
    L_Doc_Code->setText(QString::fromStdString(p.documentCode));
    bool wide = wideBox(m_ctx.productType);
    // The link moves with the box width, so it keeps 109 pixels to the right edge in both cases:
    // 455 - 346 = 109 and 425 - 316 = 109.
    setFixedSize(wide ? 455 : 425, 148);
    L_WebSite->move(wide ? 346 : 316, 122);
}

void TFAbout::openProductPage() {
    // The software code is appended to the query exactly as the profile holds it.
    m_ctx.openUrl(shell::makerUrl("/HOME/default.asp?frompg=" + m_ctx.profile.softwareCode));
}

} // namespace velmoran::gui
