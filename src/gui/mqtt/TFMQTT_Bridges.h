#pragma once
// "Set MQTT Bridges": the connections of the device's broker to remote
// brokers and the topics forwarded over them, kept in the project's
// MQTT_Bridges.xml.

#include "core/mqtt/bridges.hpp"
#include "gui/widgets/TableEditorDialog.h"

class QCheckBox;

namespace velmoran::gui {

class TFMQTT_Bridges : public TableEditorDialog {
    Q_OBJECT
public:
    TFMQTT_Bridges(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    void ShowBridgesTable();
    void ShowBridgeTopicsTable();
    void Save_Bridges();
    void SaveBridgeTopics();

    /// Double click on a bridges cell: a certificate cell of a TLS bridge picks
    /// a file into the project's Certificates folder. True when the click was
    /// on a certificate cell.
    bool ACG_BridgesDblClickCell(int row, int column);

    const mqtt::BridgeList &bridges() const { return model<mqtt::BridgeList>(); }

protected:
    void showModel() override;
    void commitTables() override;
    EditorGrid *rowGrid() const override { return ACG_BridgeTopics; }
    std::vector<EditorGrid *> exchangeGrids() const override { return {ACG_Bridges, ACG_BridgeTopics}; }
    bool rowsEditable() const override { return m_topicsBridge >= 0; }
    void deleteRow() override;
    void showFault(const Message &refusal) override;

private:
    mqtt::BridgeList &editBridges() { return model<mqtt::BridgeList>(); }
    /// List position of the bridge selected in the bridges table; -1 when none.
    int selectedBridge() const;
    void onBridgeRowChanged();
    void onBridgeCellEdited(int row, int column);

    int m_topicsBridge = -1; ///< whose topics the topics table shows

    EditorGrid *ACG_Bridges;
    EditorGrid *ACG_BridgeTopics;
    QCheckBox *CB_ShowPasswords;
};

} // namespace velmoran::gui
