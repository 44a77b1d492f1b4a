/*
 * Pins down the decimal number rule of the field readers and the Value type built on it.
 * parseInteger accepts an optional minus sign and digits, with blanks trimmed or kept on request.
 * It refuses plus signs, fractions, exponents, hex, empty text and anything past the long long
 * range. The range overload and parseOctet narrow that rule. readInteger and readChoice wrap a
 * result in a Value that tells Missing, Read and Unreadable apart.
 */
#include "core/common/field.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace velmoran::field;

// The one number rule, case by case: what reads, and what is unreadable.
TEST(FieldNumberRule, ReadsDecimalOnly) {
    // expected holds the parsed value, or nullopt where the text must be refused as unreadable.
    struct Case {
        std::string_view text;
        Blanks blanks;
        std::optional<long long> expected;
    } cases[] = {
        {"5", Blanks::Trim, 5},
        {"-5", Blanks::Trim, -5},
        {"010", Blanks::Trim, 10},
        {" 15 ", Blanks::Trim, 15},
        {" 15 ", Blanks::Keep, std::nullopt},
        {"+5", Blanks::Trim, std::nullopt},
        {"5.0", Blanks::Trim, std::nullopt},
        {"1e3", Blanks::Trim, std::nullopt},
        {"0x0F", Blanks::Trim, std::nullopt},
        {"$0F", Blanks::Trim, std::nullopt},
        {"", Blanks::Trim, std::nullopt},
        {"-", Blanks::Trim, std::nullopt},
        {"--5", Blanks::Trim, std::nullopt},
        {"9223372036854775807", Blanks::Trim, std::numeric_limits<long long>::max()},
        {"9223372036854775808", Blanks::Trim, std::nullopt},
        {"99999999999999999999999", Blanks::Trim, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseInteger(c.text, c.blanks), c.expected) << '"' << c.text << '"';
}

TEST(FieldNumberRule, RangeAndOctets) {
    EXPECT_EQ(parseInteger("260", 0, 255), std::nullopt);
    EXPECT_EQ(parseInteger("-5", 0, 255), std::nullopt);
    EXPECT_EQ(parseInteger("255", 0, 255), 255);
    EXPECT_EQ(parseOctet("0"), 0);
    EXPECT_EQ(parseOctet("192"), 192);
    // parseOctet is stricter than parseInteger: "010" reads 10 above but is refused here, as are
    // "00", a plus sign and any blank, so only plain digits from 0 to 255 pass.
    for (std::string_view bad : {"010", "+0", "00", "256", "-1", " 1", "1 ", "", "1.0"})
        EXPECT_EQ(parseOctet(bad), std::nullopt) << bad;
}

TEST(FieldValue, KeepsThreeStates) {
    // A missing field yields the default 7 with state Missing; a refused text instead keeps its
    // raw text in Value::text.
    Value<long long> missing = readInteger(std::nullopt, 0, 10, 7);
    EXPECT_EQ(missing.state, State::Missing);
    EXPECT_EQ(missing.value, 7);
    Value<long long> read = readInteger("3", 0, 10, 7);
    EXPECT_EQ(read.state, State::Read);
    EXPECT_EQ(read.value, 3);
    Value<long long> bad = readInteger("5.0", 0, 10, 7);
    EXPECT_EQ(bad.state, State::Unreadable);
    EXPECT_EQ(bad.text, "5.0");

    constexpr std::array<std::string_view, 2> entries{"HTTP", "HTTPS"};
    // readChoice returns the index of the matching entry. IgnoreCase also drops the trailing
    // blank, Exact refuses a case difference, and Trimmed drops blanks but keeps case.
    EXPECT_EQ(readChoice("https ", entries, Match::IgnoreCase, 0).value, 1u);
    EXPECT_EQ(readChoice("https", entries, Match::Exact, 0).state, State::Unreadable);
    EXPECT_EQ(readChoice("HTTPS ", entries, Match::Trimmed, 0).value, 1u);
    EXPECT_EQ(readChoice(std::nullopt, entries, Match::Exact, 1).state, State::Missing);
}
