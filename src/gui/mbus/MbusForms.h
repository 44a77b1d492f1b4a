#pragma once
// The M-Bus subsystem's step forms.

namespace velmoran::gui {
class StepForms;
void registerMbusForms(StepForms &forms);
} // namespace velmoran::gui
