#pragma once
// The exchanged tables whose documents keep records rather than grids: each
// table's layout and its mapping between the records and rows. A nested
// table (the rights of every user, say) carries an owner column naming the
// owner record of each row; its rows may come in any order and are grouped
// under their owners in the order they come.

#include "core/project/tables.hpp"

#include <vector>

namespace velmoran::project {

/// The tables of records, in the order their editors show them.
std::vector<ExchangeTable> recordTables();
/// The tables of the bridges, HTTP/REST client and FTP client editors.
std::vector<ExchangeTable> linkTables();
/// The field-bus networks' tables (M-Bus), in the same order.
std::vector<ExchangeTable> fieldTables();

} // namespace velmoran::project
