#pragma once
// The PROFINET subsystem's step forms.

namespace velmoran::gui {
class StepForms;
void registerProfinetForms(StepForms &forms);
} // namespace velmoran::gui
