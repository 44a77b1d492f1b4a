/*
 * Turns M-Bus application data into TVariable_MBus records, and checked wired long frames into
 * TSlave_MBus entries. Decode_Records walks the payload one record at a time: DIF and DIFEs, then
 * the VIF, any plain-text unit and the VIFEs, an LVAR for variable-length data, then the data
 * bytes. Decode_Value then chooses number, BCD, string, hex or date text and applies the exponent
 * from the VIF tables. A walk ends at the payload's end, at a DIF that closes the records, or at
 * the first record it cannot read past, keeping the records listed before. checkLongFrame guards
 * decodeWiredFrame and Add_Wired_Slave, which read the fixed header and walk the rest.
 */
#include "core/mbus/decoder.hpp"

#include "core/mbus/vif_tables.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>

namespace velmoran::mbus {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// Cap on DIFEs and VIFEs per record. The extension arrays in Decode_Records are sized by it, and
// Decode_Value stops reading VIFEs at the same count.
constexpr std::size_t kMaxExtensions = 10;

void appendHexByte(std::string &s, uint8_t b) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 0x0F]);
}

// "$XX" groups; with a trailing blank after each group for DIFE and VIFE texts.
void appendDollar(std::string &s, uint8_t b, bool blank) {
    s.push_back('$');
    appendHexByte(s, b);
    if (blank)
        s.push_back(' ');
}

// Only the low two bits index the texts, so any int maps to one of the four.
std::string_view functionText(int f) {
    static constexpr std::string_view texts[] = {"Istantaneous value", "Maximum value", "Minimum value",
                                                 "Value during error state"};
    return texts[f & 3];
}

// One row per DIF data field code: the fixed byte count and two texts. The count is 0 for codes
// whose data length the code does not fix.
struct DataField {
    uint32_t bytes;
    std::string_view str;     // DataFieldStr
    std::string_view descdim; // descdim
};

// Indexed by the low nibble only. Code 13 takes its length and texts from the LVAR byte later in
// the walk.
const DataField &dataField(int code) {
    static constexpr DataField fields[16] = {{0, "", "No data"},
                                             {1, "8 Bit Integer", "8 Bit Integer"},
                                             {2, "16 Bit Integer", "16 Bit Integer"},
                                             {3, "24 Bit Integer", "24 Bit Integer"},
                                             {4, "32 Bit Integer", "32 Bit Integer"},
                                             {4, "32 Bit Real", "32 Bit real"},
                                             {6, "48 Bit Integer", "48 Bit Integer"},
                                             {8, "64 Bit Integer", "64 Bit Integer"},
                                             {0, "", "Selection for Readout"},
                                             {1, "2 Digit BCD", "2 digit BCD"},
                                             {2, "4 Digit BCD", "4 digit BCD"},
                                             {3, "6 Digit BCD", "6 digit BCD"},
                                             {4, "8 Digit BCD", "8 digit BCD"},
                                             {0, "", ""}, // variable length: from LVAR
                                             {6, "12 Digit BCD", "12 digit BCD"},
                                             {0, "Special Function", ""}};
    return fields[code & 0x0F];
}

// Data bytes and texts of a variable-length record. LVAR 0xF0-0xF4 carries
// 4 x (LVAR - 0xEC) bytes, 0xF5 48 and 0xF6 64 bytes as EN 13757-3 defines;
// reading LVAR - 0xF0 bytes there would lose the record alignment.
struct Lvar {
    uint32_t bytes = 0;
    // Set past 0xFA; the record is then marked in error and no data is read for it.
    bool reserved = false;
};

// Examples: 0x0A is 10 ASCII bytes, 0xC4 is 4 bytes of positive BCD, 0xD4 is 4 bytes of negative
// BCD and 0xE8 is 8 binary bytes. 0xF0 gives 4 x 4 = 16 bytes and 0xF4 gives 32.
Lvar lvarLength(uint8_t lvar) {
    if (lvar <= 0xBF)
        return {lvar};
    if (lvar <= 0xCF)
        return {uint32_t(lvar - 0xC0)};
    if (lvar <= 0xDF)
        return {uint32_t(lvar - 0xD0)};
    if (lvar <= 0xEF)
        return {uint32_t(lvar - 0xE0)};
    if (lvar == 0xF5)
        return {48};
    if (lvar == 0xF6)
        return {64};
    if (lvar <= 0xFA)
        return {uint32_t(4 * (lvar - 0xEC))};
    return {0, true};
}

// n is the byte count from lvarLength. The BCD texts count two digits per byte, so n = 3 reads as
// 6 digits.
void lvarTexts(uint8_t lvar, uint32_t n, TVariable_MBus &v) {
    const std::string count = std::to_string(n);
    if (lvar <= 0xBF) {
        v.DataFieldStr = "Variable Length - ASCII String with " + count + "characters";
        v.descdim = "Variable length: ASCII string with " + count + " characters";
    } else if (lvar <= 0xDF) {
        const char *sign = lvar <= 0xCF ? "Positive" : "Negative";
        v.DataFieldStr = std::string("Variable Length - ") + sign + " BCD Number with " +
                         std::to_string(2 * n) + " digits";
        v.descdim = std::string("Variable length: ") + sign + " BCD number with " + count + " *2 digits";
    } else if (lvar <= 0xEF) {
        v.DataFieldStr = "Variable Length - Binary Number with " + count + " Bytes";
        v.descdim = "Variable length: Binary number with " + count + " bytes";
    } else if (lvar <= 0xFA) {
        v.DataFieldStr = "Variable Length - Floating Point Number with " + count + " Bytes";
        v.descdim = "Variable length: Floating Point number with " + count + " bytes";
    } else {
        v.DataFieldStr = "Variable Length - Reserved";
        v.descdim = "Variable length: Reserved";
    }
}

// Fields that come from the DIF and its DIFEs.
void fillDataInformation(TVariable_MBus &v, uint8_t dif, std::span<const uint8_t> difes,
                         const DecodeOptions &o) {
    // The data field code goes to dimension and picks the byte count and texts. Bits 4-5 give the
    // function.
    const int code = dif & 0x0F;
    v.dimension = static_cast<uint8_t>(code);
    v.function_fild = static_cast<uint16_t>((dif >> 4) & 0x03);
    v.FunctionFieldStr = functionText(v.function_fild);
    v.Is_BCD = (code >= 9 && code <= 12) || code == 14;
    const DataField &df = dataField(code);
    v.DataFieldStr = df.str;
    v.descdim = df.descdim;
    v.nbyte = df.bytes;
    v.DIF.reserve(3);
    appendDollar(v.DIF, dif, false);
    v.datagiorno = o.datagiorno;
    v.tempo = o.tempo;

    int64_t storage = 0;
    uint32_t tariff = 0, subunit = 0;
    // Walks the DIFEs from last to first, so the first DIFE ends in the lowest bits. Each DIFE
    // adds 4 storage bits, 2 tariff bits and 1 subunit bit. Example: DIF 0xCC with one DIFE 0x01
    // gives storage 1, then storage_number (1 << 1) | 1 = 3, because DIF bit 6 is the lowest
    // storage bit; tariff and subunit are 0.
    for (std::size_t i = difes.size(); i-- > 0;) {
        storage = (storage << 4) | (difes[i] & 0x0F);
        tariff = (tariff << 2) | ((difes[i] >> 4) & 0x03);
        subunit = (subunit << 1) | ((difes[i] >> 6) & 0x01);
    }
    v.storage_number = (storage << 1) | ((dif >> 6) & 0x01);
    v.tarif = tariff;
    v.device = static_cast<uint16_t>(subunit);
    v.numdife = static_cast<uint32_t>(difes.size());
    v.DIFE.reserve(difes.size() * 4);
    for (uint8_t d : difes)
        appendDollar(v.DIFE, d, true);
}

// Fields that come from the VIF, the plain-text unit and the VIFEs.
void fillValueInformation(TVariable_MBus &v, uint8_t vif, std::span<const uint8_t> vifes,
                          std::string_view unit) {
    v.VIF = vif;
    // casovif is 101 for a plain-text unit and 0 for a primary VIF. For 0xFB it is 2 and for 0xFD
    // it is 1, with the first VIFE as vifvalue (-1 when there is none). For 0x7F and 0xFF it is
    // 100. VIFs 0x7B, 0x7D, 0x7E and 0xFE match no branch and leave both fields as they were.
    if (vif == 0x7C || vif == 0xFC) {
        v.casovif = 101;
        v.VIF_ASCII.assign(unit.rbegin(), unit.rend()); // sent last character first
    } else if (vif < 0x7B || (vif >= 0x80 && vif <= 0xFA)) {
        v.casovif = 0;
        v.vifvalue = vif;
    } else if (vif == 0xFB || vif == 0xFD) {
        v.casovif = vif == 0xFB ? 2 : 1;
        v.vifvalue = vifes.empty() ? -1 : vifes[0];
    } else if (vif == 0x7F || vif == 0xFF) {
        v.casovif = 100;
    }
    v.PrinVIFE = vifes.empty() ? -1 : vifes[0];
    v.VIFE.reserve(vifes.size() * 4);
    for (uint8_t e : vifes)
        appendDollar(v.VIFE, e, true);
}

// totdati gets every byte in sent order. The first eight bytes are also packed little-endian,
// bytes 0-3 into dato_A and 4-7 into dato_B: 01 02 03 04 05 gives dato_A 0x04030201 and dato_B
// 0x05. The OR relies on both fields starting at zero, as in a freshly added record.
void fillData(TVariable_MBus &v, std::span<const uint8_t> data) {
    v.totdati.reserve(data.size() * 2);
    for (uint8_t b : data)
        appendHexByte(v.totdati, b);
    for (std::size_t i = 0; i < data.size() && i < 8; ++i) {
        if (i < 4)
            v.dato_A |= uint32_t(data[i]) << (8 * i);
        else
            v.dato_B |= uint32_t(data[i]) << (8 * (i - 4));
    }
}

// ---- values ---------------------------------------------------------------

bool validBcd(std::span<const uint8_t> data) {
    // Every low nibble must be 0-9. Each high nibble must be 0-9 too, except 0xF in the last byte,
    // which BCD_To_Int64 reads as a sign. Example: 0x12 0xF3 passes, 0x1A fails. Empty data
    // passes.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const bool last = i + 1 == data.size();
        if ((data[i] & 0x0F) > 9)
            return false;
        if ((data[i] >> 4) > 9 && !(last && (data[i] >> 4) == 0x0F))
            return false;
    }
    return true;
}

bool printable(std::span<const uint8_t> data) {
    return std::all_of(data.begin(), data.end(), [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// Bytes in reading order (most significant first), as a meter's display shows them.
std::string readingOrderHex(std::span<const uint8_t> data) {
    std::string s;
    s.reserve(data.size() * 2);
    // Example: 0x34 0x12 gives "1234".
    for (std::size_t i = data.size(); i-- > 0;)
        appendHexByte(s, data[i]);
    return s;
}

// Sign-extends from the top bit of the last byte: 0xFF 0xFF gives 0xFFFF, whose bit 15 is set, so
// -1. Eight bytes need no extension, and empty data gives 0.
int64_t signedLittleEndian(std::span<const uint8_t> data) {
    uint64_t u = 0;
    for (std::size_t i = data.size(); i-- > 0;)
        u = (u << 8) | data[i];
    const std::size_t bits = data.size() * 8;
    if (bits > 0 && bits < 64 && (u >> (bits - 1)) & 1)
        u |= ~uint64_t(0) << bits;
    return static_cast<int64_t>(u);
}

long double powerOfTen(int e) {
    long double p = 1;
    // Multiplies by 10 |e| times and ignores the sign of e; scaleBy chooses whether to multiply or
    // divide.
    for (int i = 0; i < (e < 0 ? -e : e); ++i)
        p *= 10;
    return p;
}

long double scaleBy(long double v, int e) {
    // Dividing keeps 1234 x 10^-3 at the long double nearest to 1.234.
    return e >= 0 ? v * powerOfTen(e) : v / powerOfTen(-e);
}

void formatNumber(TVariable_MBus &v, long double raw, int exponent, char decimalPoint) {
    const long double value = scaleBy(raw, exponent);
    // Shortest text that reads back as the value, in plain decimal: a meter
    // count of 1000000 reads "1000000", not "1e+06". Only magnitudes far
    // beyond any meter's range fall back to the exponent form.
    char buf[512];
    std::to_chars_result r;
    // The fast path needs raw within 2^53, where every integer is an exact double, and |exponent|
    // ≤ 22, where every power of ten is an exact double. The single multiply or divide is then
    // correctly rounded. Example: raw 1234 with exponent -3 gives 1234 / 1e3, printed "1.234".
    if (std::fabs(raw) <= 9007199254740992.0L && exponent >= -22 && exponent <= 22) {
        // One correctly rounded double operation gives the same shortest text as the
        // long double, and its shortest form is far cheaper to find.
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double d = static_cast<double>(raw);
        const double scaled = exponent >= 0 ? d * powers[exponent] : d / powers[-exponent];
        r = std::to_chars(buf, buf + sizeof buf, scaled, std::chars_format::fixed);
        // The fixed form can overflow the 512-byte buffer for huge magnitudes, so the general form
        // is the fallback.
        if (r.ec != std::errc{})
            r = std::to_chars(buf, buf + sizeof buf, scaled);
    } else {
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        if (r.ec != std::errc{})
            r = std::to_chars(buf, buf + sizeof buf, value);
    }
    v.ValueStr.assign(buf, r.ptr);
    // A non-finite value keeps its text in ValueStr but sets no NumValue and skips the
    // decimal-point swap.
    if (!std::isfinite(value))
        return;
    v.NumValue = value;
    // Only the '.' written by to_chars is replaced, so with ',' the example reads "1,234".
    if (decimalPoint != '.')
        for (char &c : v.ValueStr)
            if (c == '.')
                c = decimalPoint;
}

std::string dateTypeG(std::span<const uint8_t> b) {
    // Day is bits 0-4 of byte 0 and month is the low nibble of byte 1. The year takes bits 5-7 of
    // byte 0 as its low bits and the high nibble of byte 1 as its high bits. Example: 0x0F 0x33
    // gives day 15, month 3 and year 0 + 3 x 8 = 24, so "15/03/24".
    const int day = b[0] & 0x1F, month = b[1] & 0x0F, year = ((b[0] >> 5) & 0x07) + ((b[1] >> 4) & 0x0F) * 8;
    return Two_Digits(day) + "/" + Two_Digits(month) + "/" + Two_Digits(year);
}

std::string dateTimeTypeF(std::span<const uint8_t> b) {
    // Minute comes from the low six bits of byte 0, hour from the low five bits of byte 1, and the
    // date from bytes 2-3.
    const int minute = b[0] & 0x3F, hour = b[1] & 0x1F;
    return dateTypeG(b.subspan(2, 2)) + " " + Two_Digits(hour) + ":" + Two_Digits(minute);
}

std::string timeTypeJ(std::span<const uint8_t> b) {
    // The bytes hold seconds, minutes and hours in that order; the text puts hours first.
    return Two_Digits(b[2] & 0x1F) + ":" + Two_Digits(b[1] & 0x3F) + ":" + Two_Digits(b[0] & 0x3F);
}

std::string dateTimeTypeI(std::span<const uint8_t> b) {
    static const char *days[] = {"",          "Monday ", "Tuesday ",  "Wednesday ",
                                 "Thursday ", "Friday ", "Saturday ", "Sunday "};
    // Weekday 0 selects the empty entry, so no day name is printed. The time comes from bytes 0-2
    // and the date from bytes 3-4.
    const int weekday = (b[2] >> 5) & 0x07;
    return std::string(days[weekday]) + dateTypeG(b.subspan(3, 2)) + " " + timeTypeJ(b.first(3));
}

// Time text of VIF 0x6C/0x6D by data field code; empty when the field carries no time.
std::string timePoint(int dataField, std::span<const uint8_t> data) {
    // Codes 2, 3, 4 and 6 read as a date, a time, a date with time, and a weekday with date and
    // time. The size guards return an empty text when too few bytes are given.
    switch (dataField) {
    case 2:
        return data.size() >= 2 ? dateTypeG(data) : std::string();
    case 4:
        return data.size() >= 4 ? dateTimeTypeF(data) : std::string();
    case 3:
        return data.size() >= 3 ? timeTypeJ(data) : std::string();
    case 6:
        return data.size() >= 6 ? dateTimeTypeI(data) : std::string();
    default:
        return {};
    }
}

} // namespace

// ---- helpers ----------------------------------------------------------------

std::string Trova_Man(uint32_t num) {
    std::string s(3, '?');
    for (int i = 0; i < 3; ++i) {
        // Each letter is a 5-bit field plus 64, taken from bits 10-14, 5-9 and 0-4. Example:
        // 0x0443 gives 1, 2 and 3, so "ABC". A field of 0 or above 26 leaves '?'.
        const int letter = int((num >> (10 - 5 * i)) & 0x1F) + 64;
        if (letter >= 'A' && letter <= 'Z')
            s[i] = static_cast<char>(letter);
    }
    return s;
}

std::string Medium_Text(uint32_t code) {
    static const char *texts[] = {"Other",
                                  "Oil",
                                  "Electricity",
                                  "Gas",
                                  "Heat (outlet)",
                                  "Steam",
                                  "Hot Water",
                                  "Water",
                                  "Heat Cost Allocator.",
                                  "Compressed Air",
                                  "Cooling load meter (outlet)",
                                  "Cooling load meter (inlet)",
                                  "Heat (inlet) ",
                                  "Heat/Cooling load meter",
                                  "Bus/System",
                                  "Unknown Medium"};
    // Codes 0-15 come from the table; 22-25 have their own names, and any other code reads
    // "Other".
    if (code < 16)
        return texts[code];
    switch (code) {
    case 22:
        return "Cold Water";
    case 23:
        return "Dual Water";
    case 24:
        return "Pressure";
    case 25:
        return "A/D Converter";
    default:
        return "Other";
    }
}

int64_t BCD_To_Int64(std::span<const uint8_t> data, std::size_t n) {
    // An n larger than the data is clamped to its size.
    n = std::min(n, data.size());
    int64_t value = 0;
    bool negative = false;
    // Reads from the last byte, the most significant, two digits per byte. A 0xF high nibble in
    // that byte is a minus sign, not a digit. Example: 0x34 0x12 gives 1234, and 0x34 0xF2 gives
    // -234. Nibbles above 9 are not checked here.
    for (std::size_t i = n; i-- > 0;) {
        const int high = data[i] >> 4;
        if (i + 1 == n && high == 0x0F)
            negative = true;
        else
            value = value * 10 + high;
        value = value * 10 + (data[i] & 0x0F);
    }
    return negative ? -value : value;
}

std::string Two_Digits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

std::string secondaryAddressText(uint32_t id) {
    std::string s;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const int nibble = (id >> shift) & 0x0F;
        // Leading zero nibbles are skipped, but the last two are always written: 0x00012345 gives
        // "12345", and 0 gives "00".
        if (nibble || !s.empty() || shift < 8)
            s.push_back(kHex[nibble]);
    }
    return s;
}

// Stamps datagiorno and tempo once, in the current locale's date and time formats, so every record
// decoded with these options carries the same time. The decimal point follows the current C
// locale. Each field keeps its default when strftime or localeconv gives nothing.
DecodeOptions DecodeOptions::host(bool wireless) {
    DecodeOptions o;
    o.wireless = wireless;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    if (std::strftime(buf, sizeof buf, "%x", &tm))
        o.datagiorno = buf;
    if (std::strftime(buf, sizeof buf, "%X", &tm))
        o.tempo = buf;
    if (const std::lconv *lc = std::localeconv(); lc && lc->decimal_point && lc->decimal_point[0])
        o.decimalPoint = lc->decimal_point[0];
    return o;
}

// ---- value -------------------------------------------------------------------

void Decode_Value(uint8_t vif, std::span<const uint8_t> vifes, TVariable_MBus &v,
                  std::span<const uint8_t> data, int lvar, int dataField, char decimalPoint) {
    // The number as read; text instead where the data is not a number.
    long double raw = 0;
    bool isNumber = true;
    std::string text;
    // First the data bytes are read. Binary codes read as signed little-endian. Code 5 reads as a
    // 32-bit float, and raw stays 0 unless there are exactly 4 bytes. BCD codes and code 13 go
    // through the branch chain below. Any other code leaves raw at 0 as a number.
    switch (dataField) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
        raw = static_cast<long double>(signedLittleEndian(data));
        break;
    case 5:
        if (data.size() == 4) {
            uint32_t bits = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                            uint32_t(data[3]) << 24;
            float f;
            std::memcpy(&f, &bits, sizeof f);
            raw = f;
        }
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
    case 13:
        // For code 13 the LVAR decides. Up to 0xBF the data is a string, reversed when printable
        // and shown as hex otherwise. Outside 0xC0-0xC9 and 0xD0-0xD9 it shows as hex. Those two
        // ranges, like codes 9-12 and 14, are BCD numbers unless a nibble fails validBcd. An LVAR
        // of 0xD0 or above on that path negates the value.
        if (dataField == 13 && lvar <= 0xBF && printable(data)) {
            text.assign(data.rbegin(), data.rend()); // strings are sent last character first
            isNumber = false;
        } else if (dataField == 13 && lvar <= 0xBF) {
            text = readingOrderHex(data); // not text after all (compact profiles): shown as sent
            isNumber = false;
        } else if (dataField == 13 && !((lvar >= 0xC0 && lvar <= 0xC9) || (lvar >= 0xD0 && lvar <= 0xD9))) {
            text = readingOrderHex(data); // binary, floating point and long BCD: shown as sent
            isNumber = false;
        } else if (!validBcd(data)) {
            // Nibbles A-E are a display pattern (error states), not digits.
            text = readingOrderHex(data);
            isNumber = false;
        } else {
            raw = static_cast<long double>(BCD_To_Int64(data, data.size()));
            if (dataField == 13 && lvar >= 0xD0)
                raw = -raw;
        }
        break;
    default:
        break;
    }

    // Quantity from the VIF, or from the 0xFB/0xFD table behind it.
    const uint8_t primaryCode = vif & 0x7F;
    // The primary table is indexed by the VIF without its extension bit. Its exponent counts only
    // when the entry is scaled.
    const tables::Entry *entry = &tables::primary()[primaryCode];
    int exponent = entry->scaled ? entry->exponent : 0;
    v.type_data = static_cast<uint16_t>(entry->code);
    v.Type_Data_Vife = 0;
    std::size_t combinableStart = vifes.size(); // none
    // Combinable VIFEs are read only when the VIF has its extension bit and is not 0xFE or 0xFF.
    // Otherwise combinableStart stays at vifes.size() and the loop below does not run.
    bool combinableAllowed = (vif & 0x80) && vif != 0xFE && vif != 0xFF;
    // For 0xFB and 0xFD, the first VIFE selects the entry in the extension table, and that entry
    // replaces the exponent. Combinable VIFEs then start at the second byte, and only when the
    // first has its extension bit and a second exists.
    if ((primaryCode == 0x7B || primaryCode == 0x7D) && !vifes.empty()) {
        const tables::Table &ext = primaryCode == 0x7B ? tables::extensionFB() : tables::extensionFD();
        const tables::Entry &e = ext[vifes[0] & 0x7F];
        v.Desc_Type_Data = e.text;
        exponent = e.scaled ? e.exponent : 0;
        v.Type_Data_Vife = e.code > 0 ? static_cast<uint32_t>(e.code) : 0;
        if ((vifes[0] & 0x80) && vifes.size() > 1)
            combinableStart = 1;
    } else if (primaryCode == 0x6C || primaryCode == 0x6D) {
        // For a time point the description depends on the data field code. When timePoint gives a
        // date or time, that text replaces the number as the value.
        const char *t = tables::timePointText(dataField);
        v.Desc_Type_Data = *t ? t : "Time Point";
        std::string time = timePoint(dataField, data);
        if (!time.empty()) {
            text = std::move(time);
            isNumber = false;
        }
        if (combinableAllowed && !vifes.empty())
            combinableStart = 0;
    } else {
        v.Desc_Type_Data = entry->text;
        if (combinableAllowed && !vifes.empty() && primaryCode != 0x7B && primaryCode != 0x7D)
            combinableStart = 0;
    }

    // Combinable VIFEs: one suffix each, the first type code, correction factors.
    bool dateVife = false;
    const auto &comb = tables::combinable();
    // Each VIFE appends its suffix. The first non-zero type code wins, and scaled exponents add
    // up: an entry with exponent -3 followed by a combinable VIFE scaled by +3 leaves 0. A 0x7C
    // VIFE consumes the next byte as its phase argument.
    for (std::size_t i = combinableStart; i < vifes.size(); ++i) {
        const uint8_t x = vifes[i] & 0x7F;
        if (x == 0x7C) {
            if (i + 1 < vifes.size() && i + 1 < kMaxExtensions)
                v.Desc_Type_Data += tables::phaseSuffix(vifes[++i]);
        } else {
            const tables::Combinable &c = comb[x];
            v.Desc_Type_Data += c.suffix;
            if (v.Type_Data_Vife == 0 && c.code > 0)
                v.Type_Data_Vife = static_cast<uint32_t>(c.code);
            if (c.scaled)
                exponent += c.exponent;
            dateVife = dateVife || c.date;
            if (x == 0x7F)
                break; // what follows belongs to the manufacturer
        }
        // Tests the last byte read, which after 0x7C is the consumed phase byte. The loop also
        // ends after kMaxExtensions bytes.
        if (!(vifes[i] & 0x80) || i + 1 >= kMaxExtensions)
            break;
    }
    // A date-marking combinable VIFE turns a 2- or 4-byte data field into date text, overriding
    // any value text chosen above.
    if (dateVife) {
        std::string date = dataField == 2 && data.size() >= 2   ? dateTypeG(data)
                           : dataField == 4 && data.size() >= 4 ? dateTimeTypeF(data)
                                                                : std::string();
        if (!date.empty()) {
            text = std::move(date);
            isNumber = false;
        }
    }

    if (!isNumber) {
        v.ValueStr = std::move(text);
        v.NumValue.reset();
        return;
    }
    // Only numbers reach formatting, with the exponent summed from the VIF and its VIFEs.
    formatNumber(v, raw, exponent, decimalPoint);
}

// ---- record walk -------------------------------------------------------------

WalkResult Decode_Records(std::vector<TVariable_MBus> &list, std::span<const uint8_t> payload,
                          const DecodeOptions &options) {
    WalkResult result;
    const std::size_t n = payload.size();
    std::size_t pos = 0;
    std::array<uint8_t, kMaxExtensions> difes{};
    std::array<uint8_t, kMaxExtensions> vifes{};

    // A record that cannot be read to its end: listed with the reason, and the
    // walk stops because the record alignment is lost.
    auto errored = [&](TVariable_MBus &v, const char *reason) {
        // The lambda returns a copy of the walk result as it stands, so callers write return
        // errored(...).
        v.errata = true;
        v.sterror = reason;
        v.ValueStr.clear();
        v.NumValue.reset();
        return result;
    };
    // Records are built in place: a variable is large, moving it costs more than decoding it.
    list.reserve(list.size() + n / 6 + 1);

    while (pos < n) {
        const uint8_t dif = payload[pos++];
        // 0x2F is a filler byte. In wireless walks it is listed as a record with Real_Wireless_Var
        // false; in wired walks it is skipped.
        if (dif == 0x2F) {
            if (options.wireless) {
                TVariable_MBus &filler = list.emplace_back();
                fillDataInformation(filler, dif, {}, options);
                filler.Real_Wireless_Var = false;
            }
            continue;
        }
        // These DIFs end the walk. Whatever follows is counted in manufacturerDataBytes, and only
        // 0x1F sets moreRecordsFollow.
        if (dif == 0x0F || dif == 0x1F || dif == 0x7F) {
            result.moreRecordsFollow = dif == 0x1F;
            result.stopReason = dif == 0x7F ? "Errore tipo di dati non analizzabili"
                                            : "Errore Frame dati costruttore non analizzabili";
            result.manufacturerDataBytes = n - pos;
            return result;
        }
        // These DIFs stop the walk with nothing counted after them.
        if (dif == 0x3F || dif == 0x4F || dif == 0x5F || dif == 0x6F) {
            result.stopReason = "Errore tipo di dati non analizzabili";
            return result;
        }

        // v is a reference into list. It stays valid for the rest of this iteration, because
        // nothing else is added to the list before the next DIF.
        TVariable_MBus &v = list.emplace_back();
        std::size_t nd = 0;
        // Reads DIFEs while the last byte read has bit 7 set. An eleventh DIFE, or the end of the
        // payload, stops the walk, with the record filled from the DIFEs read so far.
        for (uint8_t last = dif; last & 0x80;) {
            if (nd == kMaxExtensions) {
                fillDataInformation(v, dif, std::span(difes.data(), nd), options);
                return errored(v, "too many DIFEs");
            }
            if (pos >= n) {
                fillDataInformation(v, dif, std::span(difes.data(), nd), options);
                return errored(v, "truncated");
            }
            last = difes[nd++] = payload[pos++];
        }
        fillDataInformation(v, dif, std::span(difes.data(), nd), options);
        if (pos >= n)
            return errored(v, "truncated");

        const uint8_t vif = payload[pos++];
        std::string_view unit;
        if (vif == 0x7C || vif == 0xFC) {
            // The length byte must fit in what remains after it. Example: with n = 10 and the
            // length byte at pos 5, 4 bytes remain, so a length of 5 is truncated.
            if (pos >= n || payload[pos] > n - pos - 1) {
                fillValueInformation(v, vif, {}, {});
                return errored(v, "truncated");
            }
            const std::size_t len = payload[pos++];
            unit = std::string_view(reinterpret_cast<const char *>(payload.data() + pos), len);
            pos += len;
        }
        std::size_t nv = 0;
        // VIFEs follow the same rule as DIFEs, and they come after the plain-text unit when there
        // is one.
        for (uint8_t last = vif; last & 0x80;) {
            if (nv == kMaxExtensions || pos >= n) {
                fillValueInformation(v, vif, std::span(vifes.data(), nv), unit);
                return errored(v, nv == kMaxExtensions ? "too many VIFEs" : "truncated");
            }
            last = vifes[nv++] = payload[pos++];
        }
        const std::span<const uint8_t> vifeSpan(vifes.data(), nv);
        fillValueInformation(v, vif, vifeSpan, unit);

        const int code = dif & 0x0F;
        int lvar = -1;
        std::size_t length = v.nbyte;
        // Code 13 reads an LVAR byte whose length replaces the table's zero. A reserved LVAR marks
        // the record in error, but the walk goes on with length 0 and the value is not decoded.
        if (code == 13) {
            if (pos >= n)
                return errored(v, "truncated");
            lvar = payload[pos++];
            const Lvar l = lvarLength(static_cast<uint8_t>(lvar));
            lvarTexts(static_cast<uint8_t>(lvar), l.bytes, v);
            v.nbyte = l.bytes;
            length = l.bytes;
            if (l.reserved) {
                v.errata = true;
                v.sterror = "Non analizabile";
            }
        }
        // Data that runs past the payload is kept as raw bytes in the record, which is marked
        // truncated.
        if (length > n - pos) {
            fillData(v, payload.subspan(pos));
            return errored(v, "truncated");
        }
        const std::span<const uint8_t> data = payload.subspan(pos, length);
        pos += length;

        // Code 15 here comes only from a DIF with bit 7 set, since every other code-15 DIF was
        // handled above. Records with code 15, code 8, or VIF 0x7E/0xFE are removed from the list.
        // Code 15 goes on to the next DIF; the others end the walk with a reason.
        if (code == 0x0F || code == 8 || vif == 0x7E || vif == 0xFE) {
            list.pop_back(); // not listed
            if (code == 0x0F)
                continue; // special function codes with extension bits carry nothing to list
            result.stopReason = code == 8 ? "Non analizabile" : "Any VIF";
            return result;
        }
        // A record in error keeps its raw data but gets no value.
        fillData(v, data);
        if (!v.errata)
            Decode_Value(vif, vifeSpan, v, data, lvar, code, options.decimalPoint);
    }
    return result;
}

// ---- wired frames ------------------------------------------------------------

FrameCheck checkLongFrame(std::span<const uint8_t> f) {
    auto fail = [](std::string reason) { return FrameCheck{false, std::move(reason)}; };
    auto hex = [](unsigned b) {
        std::string s = "0x";
        appendHexByte(s, static_cast<uint8_t>(b));
        return s;
    };
    const std::size_t n = f.size();
    if (n < 4 || f[0] != 0x68 || f[3] != 0x68)
        return fail("not a long frame: the start bytes are not 0x68 L L 0x68");
    if (f[1] != f[2])
        return fail("the two L fields differ (" + hex(f[1]) + ", " + hex(f[2]) + ")");
    // L counts the bytes from index 4 through the last data byte, so a frame is L + 6 bytes long.
    // L = 0x10 gives 22 bytes, the smallest length accepted.
    if (std::size_t(f[1]) + 6 != n)
        return fail("the L field " + hex(f[1]) + " does not match the frame length of " + std::to_string(n) +
                    " bytes");
    if (n < 22)
        return fail("the frame has " + std::to_string(n) +
                    " bytes, below the 22 of a long frame with a fixed header and a record");
    if (f[n - 1] != 0x16)
        return fail("the stop byte is " + hex(f[n - 1]) + ", not 0x16");
    // The checksum is the byte sum, modulo 256, from index 4 up to the byte before the checksum.
    uint8_t sum = 0;
    for (std::size_t i = 4; i < n - 2; ++i)
        sum = static_cast<uint8_t>(sum + f[i]);
    if (f[n - 2] != sum)
        return fail("the checksum " + hex(f[n - 2]) + " does not match the computed " + hex(sum));
    return {true, {}};
}

namespace {

TSlave_MBus slaveFromHeader(std::span<const uint8_t> f) {
    TSlave_MBus s;
    s.Primary_Addresss = f[5];
    // The identification is bytes 7-10 read little-endian and printed as hex digits. The
    // manufacturer code is bytes 11-12.
    const uint32_t id = uint32_t(f[7]) | uint32_t(f[8]) << 8 | uint32_t(f[9]) << 16 | uint32_t(f[10]) << 24;
    s.Secondary_Addresss = secondaryAddressText(id);
    s.Manufacture = uint32_t(f[11]) | uint32_t(f[12]) << 8;
    s.Version = f[13];
    s.Medium = f[14];
    s.Status = f[16];
    s.descManufacture = Trova_Man(s.Manufacture);
    s.descmedium = Medium_Text(s.Medium);
    return s;
}

// Records start at byte 19 and stop before the checksum and stop byte, so they span n - 21 bytes.
// The 22-byte minimum in checkLongFrame leaves at least one.
std::span<const uint8_t> wiredPayload(std::span<const uint8_t> f) {
    return f.subspan(19, f.size() - 21);
}

} // namespace

WiredDecode decodeWiredFrame(std::span<const uint8_t> frame, const DecodeOptions &options) {
    WiredDecode d;
    // Returns with only check set when the frame fails. Otherwise the walk runs as wired whatever
    // options says, so 0x2F fillers are never listed here.
    d.check = checkLongFrame(frame);
    if (!d.check.ok)
        return d;
    d.slave = slaveFromHeader(frame);
    DecodeOptions wired = options;
    wired.wireless = false;
    d.walk = Decode_Records(d.slave.List_Var, wiredPayload(frame), wired);
    d.slave.MoreRecordsFollow = d.walk.moreRecordsFollow;
    return d;
}

AddResult Add_Wired_Slave(std::vector<TSlave_MBus> &slaves, int index, std::span<const uint8_t> frame,
                          const DecodeOptions &options) {
    AddResult r;
    r.check = checkLongFrame(frame);
    if (!r.check.ok)
        return r;
    // An index outside the list appends a new slave read from this frame's header. An existing
    // index appends the records to that slave and leaves its header fields as they were.
    if (index < 0 || std::size_t(index) >= slaves.size()) {
        slaves.push_back(slaveFromHeader(frame));
        index = static_cast<int>(slaves.size() - 1);
    }
    DecodeOptions wired = options;
    wired.wireless = false;
    TSlave_MBus &s = slaves[std::size_t(index)];
    const WalkResult w = Decode_Records(s.List_Var, wiredPayload(frame), wired);
    s.MoreRecordsFollow = w.moreRecordsFollow;
    r.index = index;
    r.endFlag = w.result();
    return r;
}

} // namespace velmoran::mbus
