#include "gui/widgets/TitlePanel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmoran::gui {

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
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    m_code->setFont(big);
    m_code->setStyleSheet("color: #8c8c8c;");
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName("L_SW_Desc");
    m_subtitle->setProperty("dataText", true);
    QFont bold = m_subtitle->font();
    bold.setBold(true);
    m_subtitle->setFont(bold);
    m_subtitle->setStyleSheet("color: #7a7a7a;");
    texts->addWidget(m_code);
    texts->addWidget(m_subtitle);
    outer->addLayout(texts);
    outer->addStretch(1);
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
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, bottomMargin);
    auto *title = new TitlePanel(dialog);
    title->setCode(softwareCode);
    layout->addWidget(title);
    return title;
}

} // namespace velmoran::gui
