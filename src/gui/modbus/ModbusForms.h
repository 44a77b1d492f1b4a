#pragma once

namespace velmoran::gui {

class StepForms;
/// The Modbus master and Modbus TCP master request tables.
void registerModbusForms(StepForms &forms);

} // namespace velmoran::gui
