#include "widgets/DamagedFile.h"

#include "shell/AppContext.h"

namespace velmoran::gui {

bool offerDefaultsForDamaged(AppContext &ctx, const files::FileError &error, files::DamagedFileGuard &guard) {
    if (!ctx.prompts.confirm(files::describeDamaged(error), Prompts::Icon::Warning))
        return false;
    guard.markDamaged(error.file());
    return true;
}

} // namespace velmoran::gui
