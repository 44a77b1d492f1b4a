#pragma once
// Registration of the M-Bus scan window with the main window's steps.

namespace velmoran::gui {

class StepForms;

/// The Scan & Decode window (created once) and its step.
void registerScanForms(StepForms &forms);

} // namespace velmoran::gui
