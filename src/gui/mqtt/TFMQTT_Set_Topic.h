#pragma once
// "Set MQTT Topics": the topics the device publishes (data sent to MQTT
// clients) and subscribes to (data received from them), two tables kept in
// the project's MQTT_Set_Topic.xml.

#include "core/common/damaged.hpp"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QTabWidget;

namespace velmoran::gui {

struct AppContext;
class EditorGrid;
class RowButtons;
class TFTopicTemplate;
class TitlePanel;

class TFMQTT_Set_Topic : public QDialog {
    Q_OBJECT
public:
    /// templateDialog edits the template cells; it is shared with other editors.
    TFMQTT_Set_Topic(AppContext &ctx, TFTopicTemplate &templateDialog, QWidget *parent = nullptr);
    void Set_Lang();

    /// Starts from the file (or blank tables). False when the file is damaged
    /// and the user chose not to start from the defaults.
    bool FormShow();
    void Btn_OK_Click();
    void Btn_Delete_Row_Click();
    void Btn_Insert_Row_Click();
    void Btn_Copy_Row_Click();
    void Btn_Paste_Row_Click();
    /// Double click on a table cell: the template dialog for template cells.
    /// True when the dialog was shown.
    bool ACG_MQTT_DblClickCell(EditorGrid *table, int row, int column);

    std::vector<std::string> TopicsListPub;
    std::vector<std::string> TopicsListSub;
    int Byte_IN = 0;
    int Byte_OUT = 0;
    int Working_Mode = 0;
    bool Do_Copy_Pub = false;
    bool Do_Copy_Sub = false;

protected:
    void showEvent(QShowEvent *e) override;

private:
    /// The table of the active page, with its copied flag.
    EditorGrid *activeTable() const;
    bool &activeCopied();
    void commitTables();
    void Show_Form_Topic(EditorGrid *table, int row, int column, int pubSub);

    AppContext &m_ctx;
    TFTopicTemplate &m_template;
    files::DamagedFileGuard m_damaged;

    TitlePanel *m_title;
    QTabWidget *PC_Topics;
    EditorGrid *ACG_Pub;
    EditorGrid *ACG_Sub;
    QCheckBox *CB_Allow_CR_LF;
    RowButtons *m_buttons;
};

} // namespace velmoran::gui
