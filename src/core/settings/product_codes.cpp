/*
 * Maps a numeric product type to the product codes the settings editor offers and to the
 * language-table indices of its two tab captions, and reads options back from a chosen code.
 * productCodes takes base codes from baseCodes, which checks an explicit switch first and falls
 * back to a formula for the remaining server and client types, then appends five fixed suffixes to
 * each base. productOptions and isBacnetIpCode work on the finished strings, so they depend on
 * those suffixes.
 */
#include "core/settings/product_codes.hpp"

#include "core/common/text.hpp"
#include "core/shell/profile.hpp"

#include <array>
#include <cstdio>

namespace velmoran::settings {

namespace {

// Pads single digits with a zero, so client type 203 (n = 9) gives "09"; the models produced here
// stay below 100.
std::string twoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// "ZR48G" + the model number for the families whose codes follow the type:
// for the server family 10, 12, 21, 23, ... , 39, 43, 45, ... , 69 for types
// 103, 104, 107..116, 118..131; the client family is one lower.
std::string numberedBase(int productType) {
    // Worked example: type 110 has k = 10, so n = 21 + 2 * 3 = 27 and the base is "ZR48G27"; type
    // 210 is in the client family and gets "ZR48G26". A k outside the three ranges would leave n
    // at 0, which numberedType keeps out.
    int k = productType % 100;
    int n = 0;
    if (k == 3 || k == 4)
        n = 10 + 2 * (k - 3);
    else if (k >= 7 && k <= 16)
        n = 21 + 2 * (k - 7);
    else if (k >= 18 && k <= 31)
        n = 43 + 2 * (k - 18);
    if (shell::familyOf(productType) == shell::Family::Client)
        --n;
    return "ZR48G" + twoDigits(n);
}

// Gate for numberedBase: the type must be defined, in the server or client family, and have k in
// 3–4, 7–16 or 18–31, so type 117 (k = 17) is only reachable through the explicit switch.
bool numberedType(int productType) {
    int k = productType % 100;
    auto f = shell::familyOf(productType);
    bool family = shell::isDefinedProductType(productType) &&
                  (f == shell::Family::Server || f == shell::Family::Client);
    return family && ((k >= 3 && k <= 4) || (k >= 7 && k <= 16) || (k >= 18 && k <= 31));
}

std::vector<std::string> baseCodes(int t) {
    // Explicit codes are checked first, so a type listed here never reaches the formula; a
    // two-entry type yields two bases and so ten codes from productCodes.
    switch (t) {
    case 4:
        return {"ZR48C04"};
    case 5:
        return {"ZR48C05"};
    case 7:
        return {"ZR48C07"};
    case 23:
        return {"ZR48C23"};
    case 9:
        return {"ZR48C09-IP", "ZR48C09-MSTP"};
    case 100:
        return {"ZR48G04-2", "ZR48G04-5"};
    case 101:
        return {"ZR48G06-2", "ZR48G06-5"};
    case 102:
        return {"ZR48G08-2", "ZR48G08-5"};
    case 117:
        return {"ZR48G41-2", "ZR48G41-5"};
    case 105:
        return {"ZR48G14-IP", "ZR48G14-MSTP"};
    case 106:
        return {"ZR48G16-IP", "ZR48G16-MSTP"};
    case 200:
        return {"ZR48G03-2", "ZR48G03-5"};
    case 201:
        return {"ZR48G05-2", "ZR48G05-5"};
    case 202:
        return {"ZR48G07-2", "ZR48G07-5"};
    case 217:
        return {"ZR48G40-2", "ZR48G40-5"};
    case 205:
        return {"ZR48G13-IP", "ZR48G13-MSTP"};
    case 206:
        return {"ZR48G15-IP", "ZR48G15-MSTP"};
    case 300:
        return {"ZR48H98"};
    case 400:
        return {"ZR48L31"};
    default:
        break;
    }
    // Types neither listed nor numbered, for example broker type 0, get an empty list and so no
    // codes.
    if (numberedType(t))
        return {numberedBase(t)};
    return {};
}

// Field protocol captions of the server and client families, by type mod 100.
constexpr std::array<int, 32> kPairTabTexts = {626, 627, 770, 629, 630, 631, 632, 633, 634, 635, 636,
                                               637, 638, 649, 639, 640, 641, 642, 643, 644, 645, 650,
                                               646, 647, 648, 771, 772, 624, 773, 774, 775, 623};

} // namespace

std::vector<std::string> productCodes(int productType) {
    static constexpr std::array<const char *, 5> kVariants = {"-B2", "-G43-B2", "-G43-E-B2", "-G43-VPN-B2",
                                                              "-G43-E-VPN-B2"};
    // Base order is kept and each base's five variants stay together: type 9 yields
    // "ZR48C09-IP-B2" through "ZR48C09-IP-G43-E-VPN-B2", then the same five for "-MSTP".
    std::vector<std::string> codes;
    for (const std::string &base : baseCodes(productType))
        for (const char *variant : kVariants)
            codes.push_back(base + variant);
    return codes;
}

bool shareCodeList(int productType, int other) {
    // Equal types always share; otherwise only a pair drawn from 4, 5, 7 and 23 does, so 4 with 23
    // is true and 4 with 100 is false.
    auto broker = [](int t) { return t == 4 || t == 5 || t == 7 || t == 23; };
    return productType == other || (broker(productType) && broker(other));
}

ProductOptions productOptions(std::string_view code) {
    // Normalising first lets lower-case or padded input match: " zr48g27-g43-e-vpn-b2" gives the
    // tail "-G43-E-VPN-B2" and sets all three options, while "ZR48G27-B2" sets none. Searching
    // only from the first dash keeps letters of the base code out of the match.
    std::string c = text::upper(text::trim(code));
    auto dash = c.find('-');
    std::string tail = dash == std::string::npos ? std::string() : c.substr(dash);
    ProductOptions o;
    o.g43 = tail.find("-G43") != std::string::npos;
    o.e = tail.find("-E") != std::string::npos;
    o.vpn = tail.find("-VPN") != std::string::npos;
    return o;
}

bool isBacnetIpCode(std::string_view code) {
    // Unlike productOptions, this search neither trims nor upper-cases; the trailing dash
    // separates "-IP-B2" from the "-MSTP-" codes, so only IP variants match.
    return code.find("-IP-") != std::string_view::npos;
}

int generalTabText(int productType) {
    auto family = shell::familyOf(productType);
    // Only the family is checked here, not isDefinedProductType, so any value in a family's range
    // gets that family's caption; the final return covers enum values outside the switch.
    if (!family)
        return -1;
    switch (*family) {
    case shell::Family::Broker:
        return 623;
    case shell::Family::Server:
        return 769;
    case shell::Family::Client:
        return 867;
    case shell::Family::Programmable:
        return 893;
    case shell::Family::Ftp:
        return 904;
    }
    return -1;
}

int fieldTabText(int t) {
    auto family = shell::familyOf(t);
    // Types outside every family, or not defined, yield -1 before the switch.
    if (!family || !shell::isDefinedProductType(t))
        return -1;
    switch (*family) {
    case shell::Family::Broker:
        // Type 0 has no field protocol: no caption.
        return t == 0 ? -1 : 623 + t;
    case shell::Family::Server:
    case shell::Family::Client:
        // Indexed by the last two digits, which must stay below 32, the array's size: type 118
        // uses index 18, value 643, and 218 gets the same caption.
        return kPairTabTexts[t % 100];
    case shell::Family::Programmable:
        return 874;
    case shell::Family::Ftp:
        return 905;
    }
    return -1;
}

} // namespace velmoran::settings
