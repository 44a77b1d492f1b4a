#include "gui/widgets/DamagedFile.h"

#include "gui/app/AppContext.h"

#include "core/project/lock.hpp"
#include "core/project/model.hpp"

#include <optional>

namespace velmoran::gui {

bool offerDefaultsForDamaged(AppContext &ctx, const files::FileError &error, files::DamagedFileGuard &guard) {
    if (!ctx.prompts.confirm(files::describeDamaged(error), Prompts::Icon::Warning))
        return false;
    guard.markDamaged(error.file());
    return true;
}

bool loadEditorFile(AppContext &ctx, files::DamagedFileGuard &guard, const std::function<void()> &load) {
    guard.clear();
    try {
        load();
    } catch (const files::FileError &e) {
        return offerDefaultsForDamaged(ctx, e, guard);
    }
    return true;
}

bool saveEditorFile(AppContext &ctx, files::DamagedFileGuard &guard, const std::function<void()> &save) {
    try {
        // One writer at a time: a table import or a compile running beside the window is waited for.
        std::optional<project::ProjectLock> lock;
        if (ctx.hasProject())
            lock.emplace(ctx.projectFolder, std::chrono::milliseconds(3000));
        if (guard.changedSinceLoaded() &&
            !ctx.prompts.confirm(
                "The file " + files::toUtf8(guard.loadedFile()) +
                    " was changed on disk by another program since this window opened it.\n\n"
                    "Save over it? The other program's changes are then lost.",
                Prompts::Icon::Warning))
            return false;
        guard.beforeSave();
        save();
        if (!guard.loadedFile().empty())
            guard.markLoaded(guard.loadedFile());
    } catch (const files::FileError &e) {
        ctx.prompts.error("The file " + files::toUtf8(e.file()) + " could not be saved: " + e.reason());
        return false;
    }
    // The first save of a project that does not say its model yet records this one.
    if (ctx.hasProject())
        project::recordModelIfMissing(ctx.projectFolder, ctx.productType);
    return true;
}

} // namespace velmoran::gui
