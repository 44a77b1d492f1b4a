#pragma once
// Product codes offered by the communication settings editor, the options a
// chosen code carries, and the captions of the editor's two tabs.

#include <string>
#include <string_view>
#include <vector>

namespace velmoran::settings {

/// Product codes of a product type: for each base code the five variants
/// "-B2", "-G43-B2", "-G43-E-B2", "-G43-VPN-B2", "-G43-E-VPN-B2", in that
/// order. Empty for types without codes. Any thread.
std::vector<std::string> productCodes(int productType);

/// True when the two models offer one product-code list to choose from (4, 5,
/// 7 and 23 do), so that a project's code cannot tell them apart.
bool shareCodeList(int productType, int other);

/// Options carried by a product code. Value type.
struct ProductOptions {
    bool g43 = false; ///< mobile internet module
    bool e = false;   ///< eSIM
    bool vpn = false;
    bool operator==(const ProductOptions &) const = default;
};

/// Options of a code: trimmed and upper-cased, the part from its first "-"
/// is searched for "-G43", "-E" and "-VPN".
ProductOptions productOptions(std::string_view code);

/// True when the code selects BACnet/IP rather than MS/TP (types 9, 106).
bool isBacnetIpCode(std::string_view code);

/// Language-table index of the caption of the general tab (0) and of the
/// field-side tab (1); -1 when the product type has none.
int generalTabText(int productType);
int fieldTabText(int productType);

} // namespace velmoran::settings
