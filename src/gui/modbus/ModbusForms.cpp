/*
 * Registers editor factories with the step forms for the two Modbus request-table documents, so
 * that each document opens its own dialog on the given parent.
 */
#include "gui/modbus/ModbusForms.h"

#include "gui/app/StepForms.h"
#include "gui/modbus/TFModbus_TCP_Master_Set_Access.h"
#include "gui/modbus/TFSetAccess.h"

namespace velmoran::gui {

void registerModbusForms(StepForms &forms) {
    using shell::Document;
    // Both factories ignore the StepForms argument and build a new dialog on each call.
    forms.addEditor(Document::ModbusMasterAccess, [](AppContext &ctx, StepForms &, QWidget *parent) {
        return new TFSetAccess(ctx, parent);
    });
    forms.addEditor(Document::ModbusTcpMasterAccess, [](AppContext &ctx, StepForms &, QWidget *parent) {
        return new TFModbus_TCP_Master_Set_Access(ctx, parent);
    });
}

} // namespace velmoran::gui
