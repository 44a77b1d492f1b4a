#include "gui/widgets/DamagedFile.h"

#include "gui/app/AppContext.h"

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
        guard.beforeSave();
        save();
    } catch (const files::FileError &e) {
        ctx.prompts.error("The file " + files::toUtf8(e.file()) + " could not be saved: " + e.reason());
        return false;
    }
    return true;
}

} // namespace velmoran::gui
