#pragma once
// The editors of remote servers with their rules (HTTP/REST clients, FTP
// servers): the owners table with Add / Modify / Delete and a Show toggle for
// its passwords, a splitter, the rules table of the selected owner. Each
// owner keeps a fixed list of rules, so the row buttons act on the rules
// themselves with the editor's own rule clipboard (no question on Paste).
// A form supplies its records, tables, dialog and texts.

#include "core/common/grid.hpp"
#include "core/common/record_rules.hpp"
#include "gui/widgets/TableEditorDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace velmoran::gui {

class TFTopicTemplate;

class OwnerRulesDialog : public TableEditorDialog {
    Q_OBJECT
public:
    void Btn_Add_Click();
    void Btn_Modify_Click();
    void Btn_Delete_Click();

    /// List position of the owner selected in the owners table; -1 when none.
    int selectedOwner() const;

protected:
    /// Language texts of the owner operations.
    struct OwnerTexts {
        int maxReached; ///< "Maximum Number ... Reached (%d)"
        int deleteQuestion;
    };

    OwnerRulesDialog(AppContext &ctx, const char *formName, shell::Document document, grid::Grid owners,
                     grid::Grid rules, int maxOwners, OwnerTexts texts, TFTopicTemplate &templateDialog,
                     QWidget *parent);

    // What the form's records give.
    virtual int ownerCount() const = 0;
    virtual void showOwners(grid::Grid &table) const = 0;
    /// owner -1: every row blank.
    virtual void showRules(int owner, grid::Grid &table) const = 0;
    virtual void saveRules(int owner, const grid::Grid &table) = 0;
    virtual void setOwnerEnable(int owner, bool on) = 0;
    /// A row button on the owner's rule index; true when the rules changed.
    virtual bool ruleOperation(rules::RowOp op, int owner, int index) = 0;
    virtual void clearRuleClipboard() = 0;
    /// Runs the owner dialog (owner -1: add mode); on OK stores the owner
    /// (appending a new one) and returns true.
    virtual bool runOwnerDialog(int owner) = 0;
    virtual void eraseOwner(int owner) = 0;
    /// A double click on a rules cell other than the template's; true when taken.
    virtual bool ruleCellDoubleClicked(int, int) { return false; }

    /// The rules column a refusal of the check names (its text index, or
    /// what its "Rule row n, Headers" lead says); -1 when none.
    virtual int ruleFaultColumn(const Message &) const { return -1; }
    /// A refused OK: the owner's row, and the rule's cell when the message names one.
    void showFault(const Message &refusal) override;

    /// The rules column whose double click opens the template dialog.
    void setTemplateColumn(int column) { m_templateColumn = column; }
    /// The row, title and buttons texts shared by both tables' panels.
    void setPanelTexts(int ownersTitle, int rulesTitle, int add, int showPasswords);

    void showModel() override;
    void commitTables() override;
    EditorGrid *rowGrid() const override { return ACG_Rules; }
    std::vector<EditorGrid *> exchangeGrids() const override { return {ACG_Owners, ACG_Rules}; }
    bool rowsEditable() const override { return selectedOwner() >= 0; }
    void deleteRow() override { ruleButton(rules::RowOp::Delete); }
    void insertRow() override { ruleButton(rules::RowOp::Insert); }
    void copyRow() override { ruleButton(rules::RowOp::Copy); }
    void pasteRow() override { ruleButton(rules::RowOp::Paste); }

    /// `FormClose`: the rule clipboard goes with the window.
    void done(int result) override;

    void ShowOwnersTable();
    void ShowRulesTable();
    void SaveRules();

    EditorGrid *ACG_Owners;
    EditorGrid *ACG_Rules;
    QPushButton *Btn_Add;
    QPushButton *Btn_Modify;
    QPushButton *Btn_Delete;
    QCheckBox *CB_ShowPasswords;

private:
    void ruleButton(rules::RowOp op);
    void onOwnerRowChanged();
    void ownerCellEdited(int row, int column);
    bool rulesDoubleClick(int row, int column);

    TFTopicTemplate &m_template;
    int m_maxOwners;
    OwnerTexts m_texts;
    int m_templateColumn = -1;
    int m_rulesOwner = -1; ///< whose rules the rules table shows
    QLabel *L_Owners;
    QLabel *L_Rules;
};

} // namespace velmoran::gui
