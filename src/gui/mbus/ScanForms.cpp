/*
 * Registers the Scan & Decode window as a shared form, and a ScanDecode step that runs it. The
 * step finds the window and, when the project's M-Bus file already exists, asks for confirmation
 * before going on. It then sets the device code, the target file and a form type taken from the
 * product's wireless capability, and runs the window modally.
 */
#include "gui/mbus/ScanForms.h"

#include "core/project/documents.hpp"
#include "gui/app/AppContext.h"
#include "gui/app/StepForms.h"
#include "gui/mbus/TFScanDecode.h"

namespace velmoran::gui {

namespace {
// The device code the main window hands to the scan window in every build.
constexpr int kScanDeviceCode = 22;
} // namespace

void registerScanForms(StepForms &forms) {
    forms.addShared(
        [](AppContext &ctx, StepForms &, QWidget *parent) { return new TFScanDecode(ctx, parent); });
    forms.addAction(shell::StepAction::ScanDecode, [](AppContext &ctx, StepForms &f) {
        auto *window = f.find<TFScanDecode>();
        // Without the shared window the step does nothing.
        if (!window)
            return;
        const auto file = ctx.projectFolder / std::string(project::fileNameOf(shell::Document::MBus));
        // Without confirmation the step stops before any field of the window is set.
        if (std::filesystem::exists(file) && !ctx.prompts.confirm(ctx.text(77), Prompts::Icon::Warning))
            return;
        window->XML_Code_Dev = kScanDeviceCode;
        window->FileName_MBus = file;
        // Form_Type is 1 for products that read wireless M-Bus and 0 otherwise.
        window->Form_Type = shell::capabilitiesOf(ctx.productType).wirelessMBus ? 1 : 0;
        window->exec();
    });
}

} // namespace velmoran::gui
