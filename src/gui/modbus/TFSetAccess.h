#pragma once
// "Set Modbus Access": the requests a Modbus master gateway sends, a read and
// a write table kept in the project's ModbusM_SetAccess.xml. The Modbus TCP
// master's form is the same with the slave's address and port.

#include "core/modbus/access.hpp"
#include "gui/widgets/TableEditorDialog.h"

namespace velmoran::gui {

class TFSetAccess : public PagedTableEditor {
    Q_OBJECT
public:
    explicit TFSetAccess(AppContext &ctx, QWidget *parent = nullptr);
    void Set_Lang();

    EditorGrid *ACG_Read() const { return page(0); }
    EditorGrid *ACG_Write() const { return page(1); }

protected:
    /// The language texts of one form.
    struct FormTexts {
        int caption, subtitle, buttons, readTab, writeTab;
        std::vector<ColumnTexts> read, write;
    };
    TFSetAccess(AppContext &ctx, QWidget *parent, const char *formName, shell::Document document,
                modbus::Master master, FormTexts texts, int width);

    std::vector<grid::Grid *> modelTables() override;

private:
    FormTexts m_texts;
};

} // namespace velmoran::gui
