#include "gui/profinet/ProfinetForms.h"

#include "core/shell/project.hpp"
#include "gui/app/AppContext.h"
#include "gui/app/StepForms.h"
#include "gui/profinet/TFProfinetFileName.h"

namespace velmoran::gui {

void registerProfinetForms(StepForms &forms) {
    forms.addShared(
        [](AppContext &ctx, StepForms &, QWidget *parent) { return new TFProfinetFileName(ctx, parent); });
    forms.addAction(shell::StepAction::ExportProfinet, [](AppContext &ctx, StepForms &f) {
        // Offered to PROFINET devices only; the programmable unit is one while its protocol says so.
        auto *dialog = f.find<TFProfinetFileName>();
        if (dialog && shell::inGroup(shell::Group::ProfinetDevice, ctx.productType,
                                     shell::readProtocolName(ctx.files.parGen)))
            Export_Profinet_XML(ctx, *dialog);
    });
}

} // namespace velmoran::gui
