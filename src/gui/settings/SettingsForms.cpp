/*
 * Registers the communication settings editor for the ParGen document as a factory that builds a
 * TFParGen dialog under the given parent.
 */
#include "gui/settings/SettingsForms.h"

#include "gui/app/StepForms.h"
#include "gui/settings/TFParGen.h"

namespace velmoran::gui {

void registerSettingsForms(StepForms &forms) {
    forms.addEditor(shell::Document::ParGen,
                    [](AppContext &ctx, StepForms &, QWidget *parent) { return new TFParGen(ctx, parent); });
}

} // namespace velmoran::gui
