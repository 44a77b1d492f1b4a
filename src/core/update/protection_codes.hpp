#pragma once
// Protection codes: "0x" and three upper-case hex digits that tell the
// device's boot loader which product a firmware image is for.

#include <string>

namespace velmoran::update {

/// Code of a product type. The BACnet models (8, 9, 105, 106, 205, 206) have
/// one code per firmware: bacnetMstp selects the MS/TP one, otherwise the
/// BACnet/IP one; every other type ignores it. Empty for an undefined type.
std::string protectionCode(int productType, bool bacnetMstp);

} // namespace velmoran::update
