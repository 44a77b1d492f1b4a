/*
 * Builds the title panel: a large, bold, grey code label above a bold subtitle that elides instead
 * of wrapping, and an empty horizontal area on the right for a window's buttons. beginDialog gives
 * a dialog its object name and fixed-size flags, then a vertical layout with this panel on top, no
 * side or top margins, and a bottom margin the caller chooses.
 */
#include "gui/widgets/TitlePanel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmoran::gui {

namespace {

// A one-line label that, short of room, ends its text with "..." and shows the
// whole text as its tooltip, instead of running into its neighbours.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the layout shrink the label below its text width, which paintEvent
    // depends on to elide; the height stays QLabel's, so one line of text always fits.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Elision is worked out on every paint at the current width, so the tooltip matches the last
    // painted size. It is set only when text was cut, and is empty before the first paint.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        setToolTip(shown == text() ? QString() : text());
        p.setPen(palette().color(QPalette::WindowText));
        // Draws the elided text with the label's alignment in the label's text colour; QLabel's
        // own painting is not used.
        p.drawText(r, int(alignment()), shown);
    }
};

} // namespace

TitlePanel::TitlePanel(QWidget *parent)
    : QWidget(parent) {
    setObjectName("P_Title");
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_code = new QLabel(this);
    m_code->setObjectName("L_SW_Code");
    m_code->setProperty("dataText", true); // the product's, not a text of the form
    QFont big = m_code->font();
    // Code text is 2.2 times the label's default size, and bold.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    m_code->setFont(big);
    m_code->setStyleSheet("color: #8c8c8c;");
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setObjectName("L_SW_Desc");
    m_subtitle->setProperty("elides", true);
    m_subtitle->setProperty("dataText", true);
    QFont bold = m_subtitle->font();
    bold.setBold(true);
    m_subtitle->setFont(bold);
    m_subtitle->setStyleSheet("color: #7a7a7a;");
    texts->addWidget(m_code);
    texts->addWidget(m_subtitle);
    // Stretch 1 gives the spare width to the texts, so the right area keeps its natural width and
    // a long subtitle elides rather than pushing the buttons away.
    outer->addLayout(texts, 1);
    m_right = new QHBoxLayout;
    outer->addLayout(m_right);
}

void TitlePanel::setCode(const QString &code) {
    m_code->setText(code);
}
void TitlePanel::setSubtitle(const QString &subtitle) {
    m_subtitle->setText(subtitle);
}

TitlePanel *beginDialog(QDialog *dialog, const char *objectName, const QString &softwareCode,
                        QVBoxLayout *&layout, int bottomMargin) {
    dialog->setObjectName(objectName);
    // Not resizable; MSWindowsFixedSizeDialogHint also gives the thin fixed border on Windows.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    layout = new QVBoxLayout(dialog);
    // Zero side and top margins let the title panel reach the window edges.
    layout->setContentsMargins(0, 0, 0, bottomMargin);
    auto *title = new TitlePanel(dialog);
    // Only the code is set here; the subtitle stays empty until the caller sets it.
    title->setCode(softwareCode);
    layout->addWidget(title);
    return title;
}

} // namespace velmoran::gui
