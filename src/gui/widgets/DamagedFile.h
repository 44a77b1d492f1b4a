#pragma once
// The form side of a damaged project file: tell the user and ask whether to
// start from the defaults.

#include "core/common/damaged.hpp"

#include <functional>

namespace velmoran::gui {

struct AppContext;

/// Shows which file is damaged, where and why; true when the user chooses to
/// start from the defaults (the guard then keeps the damaged file on save).
bool offerDefaultsForDamaged(AppContext &ctx, const files::FileError &error, files::DamagedFileGuard &guard);

/// An editor's load on showing: runs load; when it throws, offers the
/// defaults. False when the user declined them (the editor then closes).
bool loadEditorFile(AppContext &ctx, files::DamagedFileGuard &guard, const std::function<void()> &load);
/// An editor's save on OK: keeps a damaged file aside, then runs save; a
/// failure is shown and the old file stays. True when saved.
bool saveEditorFile(AppContext &ctx, files::DamagedFileGuard &guard, const std::function<void()> &save);

} // namespace velmoran::gui
