#pragma once
// The MQTT subsystem's step forms.

namespace velmoran::gui {
class StepForms;
void registerMqttForms(StepForms &forms);
} // namespace velmoran::gui
