#pragma once
// "Set Modbus TCP Master Access": the Modbus master's request tables with the
// slave's IP address and TCP port per request, kept in ModbusTCPM_SetAccess.xml.

#include "gui/modbus/TFSetAccess.h"

namespace velmoran::gui {

class TFModbus_TCP_Master_Set_Access : public TFSetAccess {
    Q_OBJECT
public:
    explicit TFModbus_TCP_Master_Set_Access(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace velmoran::gui
