/*
 * Registers the BACnet forms and performs the EDE export step. The shared unit dialog is
 * registered before the slave editor, and the editor's factory hands that dialog to it. The export
 * action asks for a file, confirms a replacement, writes the file and reports the outcome.
 */
#include "gui/bacnet/BacnetForms.h"

#include "core/bacnet/ede.hpp"
#include "core/common/files.hpp"
#include "gui/app/AppContext.h"
#include "gui/app/StepForms.h"
#include "gui/bacnet/TFBACnetSlaveSetAccess.h"
#include "gui/bacnet/TFBACnet_Eng_Unit.h"

namespace velmoran::gui {

void registerBacnetForms(StepForms &forms) {
    // Must come before the editor registration, whose factory dereferences
    // find<TFBACnet_Eng_Unit>().
    forms.addShared(
        [](AppContext &ctx, StepForms &, QWidget *parent) { return new TFBACnet_Eng_Unit(ctx, parent); });
    forms.addEditor(shell::Document::BacnetSlave, [](AppContext &ctx, StepForms &f, QWidget *parent) {
        return new TFBACnetSlaveSetAccess(ctx, *f.find<TFBACnet_Eng_Unit>(), parent);
    });
    forms.addAction(shell::StepAction::ExportBacnetEde,
                    [](AppContext &ctx, StepForms &) { BACnet_EDE_File(ctx); });
}

void BACnet_EDE_File(AppContext &ctx) {
    auto chosen = ctx.prompts.saveFile(ctx.text(65), files::toUtf8(ctx.projectFolder), "EDE File (*.csv)");
    if (!chosen)
        return;
    // edeFileName adjusts the chosen name before it is used for both the existence test and the
    // write.
    std::filesystem::path file = files::u8path(bacnet::edeFileName(*chosen));
    std::error_code ec;
    // With the error_code overload, a failed existence test counts as "no file" and skips the
    // question; No and Cancel both stop the export.
    if (std::filesystem::exists(file, ec) &&
        ctx.prompts.askYesNoCancel(ctx.text(2709)) != Prompts::Answer::Yes)
        return;
    bacnet::EdeOutcome out = bacnet::exportEde(ctx.projectFolder, ctx.productType, file, bacnet::localNow());
    if (out.error)
        ctx.show(*out.error);
    else
        ctx.showWritten("The EDE file", file,
                        out.objects == 0 ? "It holds no objects: the project defines no BACnet objects."
                                         : "");
}

} // namespace velmoran::gui
