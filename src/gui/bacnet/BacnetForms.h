#pragma once
// The BACnet subsystem's step forms and the EDE export step.

namespace velmoran::gui {

struct AppContext;
class StepForms;

void registerBacnetForms(StepForms &forms);

/// "BACnet EDE File": asks where to write the project's EDE file (".csv"
/// appended when missing, an existing file replaced only on Yes) and writes it.
void BACnet_EDE_File(AppContext &ctx);

} // namespace velmoran::gui
