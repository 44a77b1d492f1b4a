#include "gui/widgets/TableEditorDialog.h"

#include "core/shell/project.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/DamagedFile.h"
#include "gui/widgets/EditorGrid.h"
#include "gui/widgets/RowButtons.h"
#include "gui/widgets/TitlePanel.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmoran::gui {

TableEditorDialog::TableEditorDialog(AppContext &ctx, const char *formName, shell::Document document,
                                     QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_type(*project::documentType(document)) {
    m_title = beginDialog(this, formName, QString::fromStdString(ctx.profile.softwareCode), m_layout);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    m_buttons = new RowButtons(this);
    m_doc = m_type.defaults(ctx.productType);
    connect(m_buttons->Btn_OK, &QPushButton::clicked, this, &TableEditorDialog::Btn_OK_Click);
    connect(m_buttons->Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_buttons->Btn_Delete_Row, &QPushButton::clicked, this, &TableEditorDialog::Btn_Delete_Row_Click);
    connect(m_buttons->Btn_Insert_Row, &QPushButton::clicked, this, &TableEditorDialog::Btn_Insert_Row_Click);
    connect(m_buttons->Btn_Copy_Row, &QPushButton::clicked, this, &TableEditorDialog::Btn_Copy_Row_Click);
    connect(m_buttons->Btn_Paste_Row, &QPushButton::clicked, this, &TableEditorDialog::Btn_Paste_Row_Click);
}

void TableEditorDialog::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TableEditorDialog::FormShow() {
    m_damaged.clear();
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, m_type.id);
    project::Loaded loaded = project::loadOrDefaults(m_type, file, m_ctx.productType);
    m_doc = std::move(loaded.model);
    bool ok = !loaded.damaged || offerDefaultsForDamaged(m_ctx, *loaded.damaged, m_damaged);
    Do_Copy = false;
    m_rowsChanged = false;
    showModel();
    return ok;
}

void TableEditorDialog::watchRowGrid(EditorGrid *grid, std::function<void()> save) {
    connect(grid, &EditorGrid::cellEdited, this, [this] { markRowsChanged(); });
    connect(grid, &EditorGrid::left, this, std::move(save));
}

void TableEditorDialog::Btn_OK_Click() {
    commitTables();
    if (auto error = validate()) {
        m_ctx.show(*error);
        return;
    }
    auto file = shell::ProjectFiles::of(m_ctx.projectFolder, m_type.id);
    if (saveEditorFile(m_ctx, m_damaged, [&] { m_doc->write(file); }))
        accept();
}

void TableEditorDialog::Btn_Delete_Row_Click() {
    commitTables();
    deleteRow();
}

void TableEditorDialog::Btn_Insert_Row_Click() {
    commitTables();
    insertRow();
}

void TableEditorDialog::Btn_Copy_Row_Click() {
    commitTables();
    copyRow();
}

void TableEditorDialog::Btn_Paste_Row_Click() {
    commitTables();
    pasteRow();
}

void TableEditorDialog::insertRow() {
    if (rowsEditable() && rowGrid()->insertRow(insertEnabled()))
        markRowsChanged();
    rowGrid()->setFocus();
}

void TableEditorDialog::copyRow() {
    bool copied = false;
    if (!rowGrid()->copyRow(copied))
        return;
    copiedFlag() = true;
    rowCopied();
}

void TableEditorDialog::pasteRow() {
    if (rowGrid()->pasteRow(copiedFlag()))
        markRowsChanged();
    rowGrid()->setFocus();
}

void TableEditorDialog::deleteListRow(int count, int refusedText, int questionText,
                                      const std::function<void(int)> &erase,
                                      const std::function<void()> &reshow, int focusColumn) {
    int row = rowGrid()->currentDataRow();
    if (count < 0 || row < 1 || row > count) {
        m_ctx.show(Message::text(refusedText));
        return;
    }
    if (m_ctx.prompts.askYesNoCancel(m_ctx.text(questionText)) != Prompts::Answer::Yes)
        return;
    erase(row - 1);
    reshow();
    rowGrid()->selectCell(row, focusColumn);
}

} // namespace velmoran::gui
