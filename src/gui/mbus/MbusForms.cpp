/*
 * Registers a shared TFNewIDNode form and the MBus document editor TFMeter_Bus. The editor's
 * factory looks the shared form up through find and dereferences the result, so that form must
 * exist when the editor is built.
 */
#include "gui/mbus/MbusForms.h"

#include "gui/app/StepForms.h"
#include "gui/mbus/TFMeter_Bus.h"
#include "gui/mbus/TFNewIDNode.h"

namespace velmoran::gui {

void registerMbusForms(StepForms &forms) {
    forms.addShared(
        [](AppContext &ctx, StepForms &, QWidget *parent) { return new TFNewIDNode(ctx, parent); });
    forms.addEditor(shell::Document::MBus, [](AppContext &ctx, StepForms &f, QWidget *parent) {
        return new TFMeter_Bus(ctx, *f.find<TFNewIDNode>(), parent);
    });
}

} // namespace velmoran::gui
