#pragma once
// The communication settings subsystem's step forms.

namespace velmoran::gui {
class StepForms;
void registerSettingsForms(StepForms &forms);
} // namespace velmoran::gui
