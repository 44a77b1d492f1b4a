#pragma once

namespace velmoran::gui {
class StepForms;
/// The HTTP/REST client and server editors.
void registerHttpForms(StepForms &forms);
} // namespace velmoran::gui
