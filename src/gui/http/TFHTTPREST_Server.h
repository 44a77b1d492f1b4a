#pragma once
// "Set HTTP/REST Access": the endpoints the device's HTTP/REST server
// answers, one table kept in the project's HTTP_REST_Server.xml.

#include "gui/widgets/TableEditorDialog.h"

namespace velmoran::gui {

class TFHTTPREST_Server : public TableEditorDialog {
    Q_OBJECT
public:
    TFHTTPREST_Server(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    EditorGrid *ACG_HTTP_REST;

protected:
    // The table is the document.
    void showModel() override;
    void commitTables() override;
    EditorGrid *rowGrid() const override { return ACG_HTTP_REST; }
    std::vector<EditorGrid *> exchangeGrids() const override { return {ACG_HTTP_REST}; }
    CheckResult validate() const override;
    void deleteRow() override;
};

} // namespace velmoran::gui
