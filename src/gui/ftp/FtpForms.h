#pragma once

namespace velmoran::gui {
class StepForms;
/// The FTP client editor.
void registerFtpForms(StepForms &forms);
} // namespace velmoran::gui
