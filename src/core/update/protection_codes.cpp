#include "core/update/protection_codes.hpp"

#include <algorithm>
#include <array>

namespace velmoran::update {

namespace {

struct ProtectionRow {
    int productType;
    const char *code;     ///< BACnet types: the BACnet/IP firmware
    const char *mstpCode; ///< BACnet types only: the MS/TP firmware
};

// The codes the device's boot loader checks before it accepts a firmware
// image. Broker models are 0x1nn, server models 0x2nn, client models 0x3nn
// (nn = product type modulo 100 in hex), the programmable unit 0x400 and the
// FTP model 0x500; the MS/TP firmware of a BACnet model adds 0x80. Any change
// here must be agreed with the boot loader first.
// clang-format off
constexpr std::array<ProtectionRow, 94> kProtection = {{
    {0, "0x100", nullptr},
    {1, "0x101", nullptr},
    {2, "0x102", nullptr},
    {3, "0x103", nullptr},
    {4, "0x104", nullptr},
    {5, "0x105", nullptr},
    {6, "0x106", nullptr},
    {7, "0x107", nullptr},
    {8, "0x108", "0x188"},
    {9, "0x109", "0x189"},
    {10, "0x10A", nullptr},
    {11, "0x10B", nullptr},
    {12, "0x10C", nullptr},
    {13, "0x10D", nullptr},
    {14, "0x10E", nullptr},
    {15, "0x10F", nullptr},
    {16, "0x110", nullptr},
    {17, "0x111", nullptr},
    {18, "0x112", nullptr},
    {19, "0x113", nullptr},
    {20, "0x114", nullptr},
    {21, "0x115", nullptr},
    {22, "0x116", nullptr},
    {23, "0x117", nullptr},
    {24, "0x118", nullptr},
    {25, "0x119", nullptr},
    {26, "0x11A", nullptr},
    {27, "0x11B", nullptr},
    {100, "0x200", nullptr},
    {101, "0x201", nullptr},
    {102, "0x202", nullptr},
    {103, "0x203", nullptr},
    {104, "0x204", nullptr},
    {105, "0x205", "0x285"},
    {106, "0x206", "0x286"},
    {107, "0x207", nullptr},
    {108, "0x208", nullptr},
    {109, "0x209", nullptr},
    {110, "0x20A", nullptr},
    {111, "0x20B", nullptr},
    {112, "0x20C", nullptr},
    {113, "0x20D", nullptr},
    {114, "0x20E", nullptr},
    {115, "0x20F", nullptr},
    {116, "0x210", nullptr},
    {117, "0x211", nullptr},
    {118, "0x212", nullptr},
    {119, "0x213", nullptr},
    {120, "0x214", nullptr},
    {121, "0x215", nullptr},
    {122, "0x216", nullptr},
    {123, "0x217", nullptr},
    {124, "0x218", nullptr},
    {125, "0x219", nullptr},
    {126, "0x21A", nullptr},
    {127, "0x21B", nullptr},
    {128, "0x21C", nullptr},
    {129, "0x21D", nullptr},
    {130, "0x21E", nullptr},
    {131, "0x21F", nullptr},
    {200, "0x300", nullptr},
    {201, "0x301", nullptr},
    {202, "0x302", nullptr},
    {203, "0x303", nullptr},
    {204, "0x304", nullptr},
    {205, "0x305", "0x385"},
    {206, "0x306", "0x386"},
    {207, "0x307", nullptr},
    {208, "0x308", nullptr},
    {209, "0x309", nullptr},
    {210, "0x30A", nullptr},
    {211, "0x30B", nullptr},
    {212, "0x30C", nullptr},
    {213, "0x30D", nullptr},
    {214, "0x30E", nullptr},
    {215, "0x30F", nullptr},
    {216, "0x310", nullptr},
    {217, "0x311", nullptr},
    {218, "0x312", nullptr},
    {219, "0x313", nullptr},
    {220, "0x314", nullptr},
    {221, "0x315", nullptr},
    {222, "0x316", nullptr},
    {223, "0x317", nullptr},
    {224, "0x318", nullptr},
    {225, "0x319", nullptr},
    {226, "0x31A", nullptr},
    {227, "0x31B", nullptr},
    {228, "0x31C", nullptr},
    {229, "0x31D", nullptr},
    {230, "0x31E", nullptr},
    {231, "0x31F", nullptr},
    {300, "0x400", nullptr},
    {400, "0x500", nullptr},
}};
// clang-format on

} // namespace

std::string protectionCode(int productType, bool bacnetMstp) {
    auto it = std::lower_bound(kProtection.begin(), kProtection.end(), productType,
                               [](const ProtectionRow &r, int t) { return r.productType < t; });
    if (it == kProtection.end() || it->productType != productType)
        return {};
    return (bacnetMstp && it->mstpCode) ? it->mstpCode : it->code;
}

} // namespace velmoran::update
