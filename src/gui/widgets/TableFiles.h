#pragma once
// Export… and Import… of one exchangeable table through a CSV file the user
// picks: the file dialogs start in the folder used last (this run), an
// export of a table with passwords is readable by its owner only, and a
// refused import is shown with its line and column and changes nothing.
// Every editor with tables uses these, whether it derives from the table
// editor base or not.

#include "core/project/tables.hpp"

namespace velmoran::gui {

struct AppContext;

/// Asks for a file and writes the table of model into it; a failure is shown.
void exportTableFile(AppContext &ctx, const project::ExchangeTable &table, project::DocumentModel &model);
/// Asks for a file and replaces the table's rows of model with its rows,
/// checked like OK. True when the rows were imported (the caller shows them).
bool importTableFile(AppContext &ctx, const project::ExchangeTable &table, project::DocumentModel &model);

} // namespace velmoran::gui
