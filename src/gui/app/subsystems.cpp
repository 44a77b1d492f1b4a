// The subsystems whose forms the main window's steps open, in creation order.
// A new subsystem adds its registration here; a new editor of an existing
// subsystem only touches that subsystem's registration.

#include "gui/app/StepForms.h"
#include "gui/bacnet/BacnetForms.h"
#include "gui/ftp/FtpForms.h"
#include "gui/http/HttpForms.h"
#include "gui/mbus/MbusForms.h"
#include "gui/mbus/ScanForms.h"
#include "gui/modbus/ModbusForms.h"
#include "gui/mqtt/MqttForms.h"
#include "gui/profinet/ProfinetForms.h"
#include "gui/settings/SettingsForms.h"

namespace velmoran::gui {

void registerStepForms(StepForms &forms) {
    registerSettingsForms(forms);
    registerProfinetForms(forms);
    registerMqttForms(forms);
    registerMbusForms(forms);
    registerScanForms(forms);
    registerHttpForms(forms);
    registerFtpForms(forms);
    registerModbusForms(forms);
    registerBacnetForms(forms);
}

} // namespace velmoran::gui
