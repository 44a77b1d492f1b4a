#pragma once
// The form side of a damaged project file: tell the user and ask whether to
// start from the defaults.

#include "common/damaged.hpp"

namespace velmoran::gui {

struct AppContext;

/// Shows which file is damaged, where and why; true when the user chooses to
/// start from the defaults (the guard then keeps the damaged file on save).
bool offerDefaultsForDamaged(AppContext &ctx, const files::FileError &error, files::DamagedFileGuard &guard);

} // namespace velmoran::gui
