#pragma once
// "Set MQTT Bridges": the connections of the device's broker to remote
// brokers and the topics forwarded over them, kept in the project's
// MQTT_Bridges.xml.

#include "core/common/damaged.hpp"
#include "core/mqtt/bridges.hpp"

#include <QDialog>

class QCheckBox;

namespace velmoran::gui {

struct AppContext;
class EditorGrid;
class RowButtons;
class TitlePanel;

class TFMQTT_Bridges : public QDialog {
    Q_OBJECT
public:
    TFMQTT_Bridges(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    /// Starts from the file (or one empty bridge). False when the file is
    /// damaged and the user chose not to start from the defaults.
    bool FormShow();
    void ShowBridgesTable();
    void ShowBridgeTopicsTable();
    void Save_Bridges();
    void SaveBridgeTopics();

    void Btn_OK_Click();
    void Btn_Delete_Row_Click();
    void Btn_Insert_Row_Click();
    void Btn_Copy_Row_Click();
    void Btn_Paste_Row_Click();
    /// Double click on a bridges cell: a certificate cell of a TLS bridge picks
    /// a file into the project's Certificates folder. True when the click was
    /// on a certificate cell.
    bool ACG_BridgesDblClickCell(int row, int column);

    const mqtt::BridgeList &bridges() const { return m_bridges; }
    bool Do_Copy = false;

protected:
    void showEvent(QShowEvent *e) override;

private:
    /// List position of the bridge selected in the bridges table; -1 when none.
    int selectedBridge() const;
    void onBridgeRowChanged();
    void onBridgeCellEdited(int row, int column);
    /// Ends open cell editors and brings pending table edits into the list
    /// before a button acts, as leaving the tables would.
    void commitTables();

    AppContext &m_ctx;
    mqtt::BridgeList m_bridges;
    files::DamagedFileGuard m_damaged;
    int m_topicsBridge = -1; ///< whose topics the topics table shows
    bool m_topicsDirty = false;

    TitlePanel *m_title;
    EditorGrid *ACG_Bridges;
    EditorGrid *ACG_BridgeTopics;
    QCheckBox *CB_ShowPasswords;
    RowButtons *m_buttons;
};

} // namespace velmoran::gui
