#pragma once
// The four small checks shared by editors of several subsystems.

#include <string_view>

namespace velmoran::checks {

/// Four "."-separated fields, each (trimmed) an integer 0..255.
bool isDottedIPv4(std::string_view s);
/// The address the dotted test accepted, as it read it: the whole text and
/// each field trimmed (a device address is sent without the blanks); s itself
/// when it is no dotted address.
std::string trimmedIPv4(std::string_view s);
/// Trimmed, upper-cased text equals "TRUE".
bool readTrue(std::string_view s);
/// Only ASCII letters and digits; the empty text passes.
bool isLettersAndDigits(std::string_view s);
/// Optional http/https/ftp scheme, host name or dotted digits, optional port
/// and path; letter case ignored.
bool matchesHostOrUrl(std::string_view s);

} // namespace velmoran::checks
