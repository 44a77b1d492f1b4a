#pragma once
// "Set MQTT Topics": the topics the device publishes (data sent to MQTT
// clients) and subscribes to (data received from them), two tables kept in
// the project's MQTT_Set_Topic.xml.

#include "gui/widgets/TableEditorDialog.h"

#include <string>
#include <vector>

class QCheckBox;
class QTabWidget;

namespace velmoran::gui {

class TFTopicTemplate;

class TFMQTT_Set_Topic : public TableEditorDialog {
    Q_OBJECT
public:
    /// templateDialog edits the template cells; it is shared with other editors.
    TFMQTT_Set_Topic(AppContext &ctx, TFTopicTemplate &templateDialog, QWidget *parent = nullptr);
    void Set_Lang();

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
    // The tables are the document: the row buttons act on the active page's table.
    void showModel() override;
    void commitTables() override;
    EditorGrid *rowGrid() const override;
    std::vector<EditorGrid *> exchangeGrids() const override { return {ACG_Pub, ACG_Sub}; }
    bool insertEnabled() const override { return false; }
    CheckResult validate() const override;
    void showFault(const Message &refusal) override;
    void deleteRow() override;
    bool &copiedFlag() override;
    void rowCopied() override;

private:
    void Show_Form_Topic(EditorGrid *table, int row, int column, int pubSub);

    TFTopicTemplate &m_template;

    QTabWidget *PC_Topics;
    EditorGrid *ACG_Pub;
    EditorGrid *ACG_Sub;
    QCheckBox *CB_Allow_CR_LF;
};

} // namespace velmoran::gui
