#pragma once
// Hex text of telegrams as users paste them: two digits per byte, any letter
// case, separated by any whitespace or not at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::mbus {

/// Bytes of a hex text; empty optional with the reason in error when the text
/// holds something else or an odd number of digits.
std::optional<std::vector<uint8_t>> parseHex(std::string_view text, std::string *error = nullptr);

} // namespace velmoran::mbus
