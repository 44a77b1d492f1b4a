#pragma once
// The VIF and VIFE tables of the record decoder: primary VIFs, the extension
// tables behind VIF 0xFD and 0xFB, and the combinable VIFEs. Indexed by the
// low seven bits; built once, read-only afterwards (thread-safe).

#include <array>
#include <cstdint>
#include <string_view>

namespace velmoran::mbus::tables {

/// One row: the text, the power of ten applied to the value (when scaled), and
/// the type code (variable type for primary VIFs, VIFE type code for the
/// extension tables; -1 when the row gives none).
struct Entry {
    std::string_view text; ///< lengths known once: records copy these texts often
    bool scaled = false;
    int8_t exponent = 0;
    int16_t code = -1;
};

using Table = std::array<Entry, 128>;

const Table &primary();
const Table &extensionFD();
const Table &extensionFB();

/// A combinable VIFE: its suffix, its VIFE type code (-1: none), the power of
/// ten it multiplies the value by (when scaled) and whether it marks a date.
struct Combinable {
    std::string_view suffix = " - Reserved";
    int16_t code = -1;
    bool scaled = false;
    int8_t exponent = 0;
    bool date = false;
};

const std::array<Combinable, 128> &combinable();

/// Suffix of the VIFE that follows a combinable 0x7C (phase or absolute count).
const char *phaseSuffix(uint8_t vife);

/// Time point descriptions of VIF 0x6C/0x6D by data field code; empty when the
/// data field carries no time.
const char *timePointText(int dataField);

} // namespace velmoran::mbus::tables
