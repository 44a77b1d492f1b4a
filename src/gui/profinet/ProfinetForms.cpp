#include "gui/profinet/ProfinetForms.h"

#include "core/profinet/catalog.hpp"
#include "core/shell/project.hpp"
#include "gui/app/AppContext.h"
#include "gui/app/StepForms.h"
#include "gui/profinet/TFPROFINETCatalog.h"
#include "gui/profinet/TFPROFINET_Modules_Def.h"
#include "gui/profinet/TFPROFINET_Network_Access.h"
#include "gui/profinet/TFProfinetFileName.h"

namespace velmoran::gui {

void registerProfinetForms(StepForms &forms) {
    forms.addShared(
        [](AppContext &ctx, StepForms &, QWidget *parent) { return new TFProfinetFileName(ctx, parent); });
    // The program-wide device catalog: its dialog, and the loader that fills it
    // off the window thread when the main window is first shown.
    forms.addShared([](AppContext &ctx, StepForms &, QWidget *parent) {
        return new TFPROFINETCatalog(ctx, profinet::programCatalog(), ctx.folders.catalog, parent);
    });
    forms.addStartup([](AppContext &ctx, StepForms &f) {
        auto *loader = new TPROFINETCatLoad(profinet::programCatalog(), f.parentWidget());
        QObject::connect(loader, &TPROFINETCatLoad::started, loader, [&f] {
            if (f.indicator().show)
                f.indicator().show();
        });
        QObject::connect(loader, &TPROFINETCatLoad::progress, loader, [&ctx, &f](int done, int total) {
            if (f.indicator().progress)
                f.indicator().progress(QString::fromStdString(
                    profinet::catalogProgressText(ctx.text(78), std::size_t(done), std::size_t(total))));
        });
        QObject::connect(loader, &TPROFINETCatLoad::finished, loader, [&f] {
            if (f.indicator().hide)
                f.indicator().hide();
        });
        loader->start(ctx.folders.catalog);
    });
    // The controller's network editor and its modules dialog; the editor opens the catalog.
    forms.addShared([](AppContext &ctx, StepForms &, QWidget *parent) {
        return new TFPROFINET_Modules_Def(ctx, parent);
    });
    forms.addEditor(shell::Document::ProfinetMasterNetwork,
                    [](AppContext &ctx, StepForms &f, QWidget *parent) {
                        return new TFPROFINET_Network_Access(ctx, f.find<TFPROFINETCatalog>(),
                                                             f.find<TFPROFINET_Modules_Def>(), parent);
                    });
    forms.addAction(shell::StepAction::ExportProfinet, [](AppContext &ctx, StepForms &f) {
        // Offered to PROFINET devices only; the programmable unit is one while its protocol says so.
        auto *dialog = f.find<TFProfinetFileName>();
        if (dialog && shell::inGroup(shell::Group::ProfinetDevice, ctx.productType,
                                     shell::readProtocolName(ctx.files.parGen, ctx.productType)))
            Export_Profinet_XML(ctx, *dialog);
    });
}

} // namespace velmoran::gui
