#pragma once
// BACnet engineering units: the program's name of each unit number 0..236
// and the quantity groups the unit dialog offers them in.

#include <string>
#include <string_view>
#include <vector>

namespace velmoran::bacnet {

/// Highest unit number with an entry in the table.
inline constexpr int kLastUnit = 236;

/// The program's name of a unit number; empty for 207 (per-mille, no display
/// name) and numbers outside the table.
std::string_view Desc_Unit(int unit);
/// The label beside the selected number: "-> " + its name, or "-> unknown".
std::string unitLabel(int unit);

/// One unit of a quantity group: its name in the unit list and its number.
struct GroupUnit {
    std::string_view name;
    int unit;
};
/// A quantity group of the dialog's "Select the Type" list.
struct UnitGroup {
    std::string_view name;
    std::vector<GroupUnit> units;
};
/// The groups in list order. Constant data; any thread.
const std::vector<UnitGroup> &unitGroups();

} // namespace velmoran::bacnet
