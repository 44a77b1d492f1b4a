#pragma once
// The BACnet object types of the slave tables, written once: the names the
// Data Type drop-downs offer, which table offers each, its Length rule, the
// object type number the EDE file names and where the device image counts it.
// The editor, its check, the EDE export and the image all take this list.

#include <array>
#include <cstddef>
#include <string_view>

namespace velmoran::bacnet {

/// A Length rule of one table: the bytes the object takes and the message refusing others.
struct LengthRule {
    int min = 0, max = 0;
    int message = -1; ///< language text; -1: the table has no rule for the type
};

struct ObjectType {
    std::string_view name;     ///< as the drop-down shows it; cells match it trimmed, letter case ignored
    int edeType;               ///< BACnet object type number
    std::size_t counterOffset; ///< its object counter in the parameter record
    int imagePass;             ///< the image stores the types' objects in this order
    bool inRead, inWrite;      ///< the tables that offer it
    bool binary;               ///< takes one bit (Start Bit) instead of Length bytes
    LengthRule readLength, writeLength;
};

// In the drop-downs' order; the last three are offered by neither table (the
// device image still has their counters).
inline constexpr std::array<ObjectType, 19> kObjectTypes{{
    {"Analog Input", 0, 312, 0, true, false, false, {1, 4, 2635}, {}},
    {"Analog Out", 1, 316, 1, false, true, false, {}, {1, 4, 2649}},
    {"Analog Value", 2, 320, 12, true, true, false, {1, 4, 2638}, {1, 4, 2650}},
    {"Binary Input", 3, 324, 2, true, false, true, {}, {}},
    {"Binary Out", 4, 328, 3, false, true, true, {}, {}},
    {"Binary Value", 5, 332, 13, true, true, true, {}, {}},
    {"Positive Integer Value", 48, 344, 6, true, true, false, {1, 4, 2636}, {1, 4, 2651}},
    {"Large Analog Value", 46, 336, 4, true, true, false, {1, 8, 2637}, {1, 8, 2652}},
    {"Integer Value", 45, 352, 8, true, true, false, {}, {1, 4, 2653}},
    {"Multi State Input", 13, 356, 9, true, false, false, {1, 4, 2639}, {}},
    {"Multi State Output", 14, 360, 10, false, true, false, {}, {1, 4, 2654}},
    {"Multi State Value", 19, 364, 11, true, true, false, {1, 4, 2640}, {1, 4, 2655}},
    {"Life Safety Point", 21, 368, 14, true, false, false, {1, 2, 2641}, {}},
    {"Life Safety Zone", 22, 372, 15, true, false, false, {1, 2, 2642}, {}},
    {"Access Door", 30, 376, 16, true, true, false, {1, 1, 2643}, {1, 1, 2656}},
    {"Accumulator", 23, 380, 17, true, false, false, {1, 4, 2644}, {}},
    {"Datetime Value", 44, 340, 5, false, false, false, {}, {}},
    {"Characterstring Value", 40, 348, 7, false, false, false, {}, {}},
    {"Octet String", 47, 1792, 18, false, false, false, {}, {}},
}};

/// The type a Data Type cell names (trimmed, letter case ignored); nullptr for any other text.
const ObjectType *objectTypeNamed(std::string_view cell);
/// The same among the types the read or the write table offers.
const ObjectType *offeredType(std::string_view cell, bool write);

} // namespace velmoran::bacnet
