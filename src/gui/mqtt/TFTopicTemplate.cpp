/*
 * A modal editor for one topic template, with a table of the keywords that fit the product, mode
 * and direction beside it. Callers set TopicTemplate, Working_Mode and Pub_Sub, then call
 * editText. editText loads the text, runs the dialog and returns the edited text only on OK. Each
 * showing rebuilds the titles and keyword list from those fields, so one instance can serve
 * several editors. Stored text uses CRLF line ends and the edit box uses LF.
 */
#include "gui/mqtt/TFTopicTemplate.h"

#include "core/common/text.hpp"
#include "core/mqtt/template_keywords.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/SplitPanes.h"
#include "gui/widgets/TitlePanel.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmoran::gui {

TFTopicTemplate::TFTopicTemplate(AppContext &ctx, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx) {
    QVBoxLayout *v = nullptr;
    // beginDialog sets v to the layout that the panes and buttons below are added to.
    m_title = beginDialog(this, "TFTopicTemplate", QString::fromStdString(ctx.profile.softwareCode), v);
    // Clears the fixed-size hint so the dialog can be resized.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);

    RE_TopicTemplate = new QPlainTextEdit(this);
    RE_TopicTemplate->setObjectName("RE_TopicTemplate");
    RE_TopicTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    // No wrapping and a fixed-width font, so a template's lines appear as they are stored.
    RE_TopicTemplate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    L_Keywords = new QLabel(this);
    L_Keywords->setObjectName("L_Keywords");
    ACG_Keywords = new QTableWidget(1, 2, this);
    ACG_Keywords->setObjectName("ACG_Keywords");
    ACG_Keywords->verticalHeader()->hide();
    // Row height follows the font, with 8 pixels of room.
    ACG_Keywords->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    ACG_Keywords->horizontalHeader()->setHighlightSections(false);
    ACG_Keywords->setSelectionMode(QAbstractItemView::SingleSelection);
    ACG_Keywords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_Keywords->setColumnWidth(0, 160);
    ACG_Keywords->horizontalHeader()->setStretchLastSection(true);
    ACG_Keywords->setWordWrap(false);
    addSplitPanes(v, RE_TopicTemplate, L_Keywords, ACG_Keywords, {130, 170});

    addOkCancelRow(this, v, Btn_OK, Btn_Cancel, 10);
    Btn_OK->setText(ctx.tr(1707));
    Btn_Cancel->setText(ctx.tr(1708));
    resize(635, 396);

    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    // A double click on a keyword puts it into the template at the cursor.
    connect(ACG_Keywords, &QTableWidget::cellDoubleClicked, this, &TFTopicTemplate::insertKeyword);
}

void TFTopicTemplate::showEvent(QShowEvent *e) {
    // FormShow runs after the base handler, on every showing.
    QDialog::showEvent(e);
    FormShow();
}

void TFTopicTemplate::FormShow() {
    // Its texts follow the mode of each showing, so they are set here rather
    // than on a language change.
    bool templ = TopicTemplate == mqtt::kEditingTemplate;
    setWindowTitle(m_ctx.tr(templ ? 1701 : 1700));
    m_title->setSubtitle(m_ctx.tr(templ ? 1703 : 1702));
    L_Keywords->setText(m_ctx.tr(1704));
    ACG_Keywords->setHorizontalHeaderLabels({m_ctx.tr(1705), m_ctx.tr(1706)});
    Laod_Keywords();
    RE_TopicTemplate->setFocus();
}

void TFTopicTemplate::Laod_Keywords() {
    // Keywords are chosen from the product type and the three fields the caller set.
    auto keywords = mqtt::Laod_Keywords(m_ctx.productType, TopicTemplate, Working_Mode, Pub_Sub);
    ACG_Keywords->clearContents();
    // At least one row is kept, so an empty list shows a single blank row.
    ACG_Keywords->setRowCount(std::max<int>(1, int(keywords.size())));
    for (int r = 0; r < ACG_Keywords->rowCount(); ++r) {
        QString keyword, description;
        if (r < int(keywords.size())) {
            const auto &k = keywords[std::size_t(r)];
            keyword = QString::fromStdString(k.keyword);
            // A description id of 0 or more is translated; otherwise the keyword's literal text is
            // shown.
            description = k.description >= 0 ? m_ctx.tr(k.description) : QString::fromStdString(k.literal);
        }
        // Keywords can be selected and copied (Ctrl+C); descriptions are only read.
        auto *k = new QTableWidgetItem(keyword);
        k->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *d = new QTableWidgetItem(description);
        d->setFlags(Qt::ItemIsEnabled);
        ACG_Keywords->setItem(r, 0, k);
        ACG_Keywords->setItem(r, 1, d);
    }
}

void TFTopicTemplate::insertKeyword(int row, int column) {
    QTableWidgetItem *item = ACG_Keywords->item(row, 0);
    // Only the keyword column reacts, and the blank row of an empty list is ignored.
    if (column != 0 || !item || item->text().isEmpty())
        return;
    RE_TopicTemplate->insertPlainText(item->text());
    RE_TopicTemplate->setFocus();
}

std::optional<std::string> TFTopicTemplate::editText(const std::string &text) {
    // "a\r\nb" is shown as two lines "a" and "b"; the cursor goes to the end so typing continues
    // the text.
    RE_TopicTemplate->setPlainText(QString::fromStdString(text::replaceAll(text, "\r\n", "\n")));
    RE_TopicTemplate->moveCursor(QTextCursor::End);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Cancel or closing returns nothing. On OK, the LF line ends are turned back into CRLF, so
    // "a\nb" comes back as "a\r\nb".
    return text::replaceAll(RE_TopicTemplate->toPlainText().toStdString(), "\n", "\r\n");
}

} // namespace velmoran::gui
