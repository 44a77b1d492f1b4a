/*
 * Tests the mapping from a product type number to its orderable product codes, the reverse parse
 * from one code to its option flags, and the two tab-caption text indexes chosen per type. Each
 * base code expands to five variants in a fixed order, so test indexes step by five. Types that
 * split into two bases yield ten codes, with the second base starting at index 5.
 */
#include "core/settings/product_codes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmoran::settings {
namespace {

// Each base expands in the order plain, G43, G43-E, G43-VPN, G43-E-VPN, always keeping the
// trailing B2 part.
TEST(ProductCodes, FiveVariantsPerBaseInOrder) {
    EXPECT_EQ(productCodes(23), (std::vector<std::string>{"ZR48C23-B2", "ZR48C23-G43-B2", "ZR48C23-G43-E-B2",
                                                          "ZR48C23-G43-VPN-B2", "ZR48C23-G43-E-VPN-B2"}));
    auto bacnet = productCodes(9);
    // Type 9 has two bases, IP and then MSTP, so 2 × 5 = 10 codes. Index 4 is the last IP variant
    // and index 5 is the first MSTP one.
    ASSERT_EQ(bacnet.size(), 10u);
    EXPECT_EQ(bacnet[0], "ZR48C09-IP-B2");
    EXPECT_EQ(bacnet[4], "ZR48C09-IP-G43-E-VPN-B2");
    EXPECT_EQ(bacnet[5], "ZR48C09-MSTP-B2");
}

// Only the first code of each base is listed. Types with no bases (0, 6, 27, 132, 401) must return
// an empty list.
TEST(ProductCodes, BaseCodesPerType) {
    struct Case {
        int type;
        std::vector<std::string> firstOfEachBase;
    };
    const Case cases[] = {
        {4, {"ZR48C04-B2"}},
        {5, {"ZR48C05-B2"}},
        {7, {"ZR48C07-B2"}},
        {100, {"ZR48G04-2-B2", "ZR48G04-5-B2"}},
        {101, {"ZR48G06-2-B2", "ZR48G06-5-B2"}},
        {117, {"ZR48G41-2-B2", "ZR48G41-5-B2"}},
        {105, {"ZR48G14-IP-B2", "ZR48G14-MSTP-B2"}},
        {106, {"ZR48G16-IP-B2", "ZR48G16-MSTP-B2"}},
        {103, {"ZR48G10-B2"}},
        {104, {"ZR48G12-B2"}},
        {107, {"ZR48G21-B2"}},
        {116, {"ZR48G39-B2"}},
        {118, {"ZR48G43-B2"}},
        {122, {"ZR48G51-B2"}},
        {131, {"ZR48G69-B2"}},
        {200, {"ZR48G03-2-B2", "ZR48G03-5-B2"}},
        {202, {"ZR48G07-2-B2", "ZR48G07-5-B2"}},
        {217, {"ZR48G40-2-B2", "ZR48G40-5-B2"}},
        {205, {"ZR48G13-IP-B2", "ZR48G13-MSTP-B2"}},
        {206, {"ZR48G15-IP-B2", "ZR48G15-MSTP-B2"}},
        {203, {"ZR48G09-B2"}},
        {204, {"ZR48G11-B2"}},
        {207, {"ZR48G20-B2"}},
        {216, {"ZR48G38-B2"}},
        {218, {"ZR48G42-B2"}},
        {222, {"ZR48G50-B2"}},
        {231, {"ZR48G68-B2"}},
        {300, {"ZR48H98-B2"}},
        {400, {"ZR48L31-B2"}},
        {0, {}},
        {6, {}},
        {27, {}},
        {132, {}},
        {401, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        auto codes = productCodes(c.type);
        // Five variants per base, so an empty expectation requires zero codes, and two bases
        // require ten.
        ASSERT_EQ(codes.size(), 5 * c.firstOfEachBase.size());
        for (std::size_t i = 0; i < c.firstOfEachBase.size(); ++i)
            EXPECT_EQ(codes[5 * i], c.firstOfEachBase[i]);
    }
}

// The three flags appear in the order G43, E, VPN, as the cases show. Leading and trailing blanks
// and lower case are accepted, and a BACnet infix before G43 does not disturb parsing. A bare base
// code and an empty string give all flags false.
TEST(ProductCodes, OptionsOfACode) {
    struct Case {
        const char *code;
        ProductOptions expected;
    };
    const Case cases[] = {
        {"ZR48C23-B2", {}},
        {"ZR48C23-G43-B2", {true, false, false}},
        {"ZR48C23-G43-E-B2", {true, true, false}},
        {"ZR48C23-G43-VPN-B2", {true, false, true}},
        {" zr48c23-g43-e-vpn-b2 ", {true, true, true}},
        {"ZR48G14-IP-G43-E-B2", {true, true, false}},
        {"ZR48C23", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(productOptions(c.code), c.expected);
    }
    // Only the IP infix marks a BACnet/IP code; the MSTP variant of the same base does not.
    EXPECT_TRUE(isBacnetIpCode("ZR48C09-IP-B2"));
    EXPECT_FALSE(isBacnetIpCode("ZR48C09-MSTP-B2"));
}

// The general caption depends on the type's range: 623 for types below 100, 769 for the 100s, 867
// for the 200s, 893 for 300 and 904 for 400. The field caption for types 1, 23 and 27 is 623 +
// type, for example 623 + 23 = 646. Type 0 gets -1, meaning no field tab.
TEST(ProductCodes, TabCaptions) {
    struct Case {
        int type, general, field;
    };
    const Case cases[] = {
        {23, 623, 646},  {1, 623, 624},   {27, 623, 650},  {0, 623, -1},    {100, 769, 626}, {102, 769, 770},
        {113, 769, 649}, {131, 769, 623}, {200, 867, 626}, {227, 867, 624}, {300, 893, 874}, {400, 904, 905},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(generalTabText(c.type), c.general);
        EXPECT_EQ(fieldTabText(c.type), c.field);
    }
}

} // namespace
} // namespace velmoran::settings
