/*
 * Builds the editable model of a PROFINET device from its decoded GSDML description, and holds the
 * rules that judge what the user enters. ReadInfoFromGSDML clears the device and finds its access
 * point. DeviceBuilder then makes submodule templates first and module templates second, because
 * modules find their submodules by ID among the templates; after that the access point module goes
 * into its fixed slot, the physical slots are added, modules are placed within the device-wide
 * bounds, and update times are derived from send clocks and reduction ratios. Slots and subslots
 * hold pointers into the device's template lists and into the submodules the builder keeps, so
 * those lists must outlive every slot built from them. TParam's checks, defaults and shown texts
 * share one reading of numbers, while the free functions parse slot number lists, count subslots
 * and parameter entries, and check names of station and IP addresses.
 */
#include "core/profinet/device.hpp"

#include "core/common/field.hpp"
#include "core/common/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <type_traits>
#include <unordered_map>

namespace velmoran::profinet {

// ---- parameters, subslots, slots -------------------------------------------------

std::string TParam::GetDiscreteByValue(std::int64_t value) const {
    // Linear search in which the first entry carrying the value wins; an empty result means no
    // entry carries it.
    for (const auto &d : DiscreteList)
        if (d.FValue == value)
            return d.FText;
    return {};
}

// Reverse lookup by exact text, where the first match wins; -1 when no entry has that text.
std::int64_t TParam::GetValueByDiscrete(std::string_view text) const {
    for (const auto &d : DiscreteList)
        if (d.FText == text)
            return d.FValue;
    return -1;
}

namespace {

// Inclusive bounds; a single allowed value is stored as a range whose lo equals hi.
struct Range {
    double lo = 0, hi = 0;
};

/// A number as the description writes one (decimal, hexadecimal; with a
/// fraction only where the type takes one).
bool paramNumber(std::string_view text, bool fraction, double &out) {
    // The description's whole-number forms are tried first, so a hexadecimal default reads as a
    // whole number even for a floating-point type.
    long long n = 0;
    if (gsdmlToInt(text, n)) {
        out = static_cast<double>(n);
        return true;
    }
    // When no fraction is allowed, anything gsdmlToInt refuses is not a number.
    if (!fraction)
        return false;
    std::string t = text::trim(text);
    if (t.empty())
        return false;
    char *end = nullptr;
    // The whole trimmed text must be consumed and the result must be finite: "1.5" is taken, while
    // "1.5x" and "inf" are not.
    out = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(out);
}

/// The range a data type holds; false for types without one (texts, octets).
bool typeRange(const TParam &p, Range &r, bool &fraction) {
    // fraction is reset first, so every return path leaves it set for the caller.
    fraction = false;
    const std::string &t = p.FDataType;
    // span is 2^n. Signed types run from -2^(n-1) to 2^(n-1)-1 (Integer8: -128..127), and unsigned
    // ones from 0 to 2^n-1 (Unsigned16: 0..65535).
    auto bits = [&r](int n, bool isSigned) {
        double span = std::ldexp(1.0, n);
        r = isSigned ? Range{-span / 2, span / 2 - 1} : Range{0, span - 1};
        return true;
    };
    if (t == "Bit" || t == "Boolean")
        return bits(1, false);
    // The area's width gives the range, clamped to 1..32 bits: BitLength 3 gives 0..7, and a zero
    // or negative length gives 0..1.
    if (t == "BitArea")
        return bits(std::clamp(p.FBitLength, 1, 32), false);
    // Only the widths 8, 16, 32 and 64 are known; any other Unsigned or Integer name falls through
    // to no range.
    for (int n : {8, 16, 32, 64}) {
        if (t == "Unsigned" + std::to_string(n))
            return bits(n, false);
        if (t == "Integer" + std::to_string(n))
            return bits(n, true);
    }
    // Floating-point types take the whole double range and are the only types read with a
    // fraction.
    if (t == "Float32" || t == "Float64") {
        fraction = true;
        r = {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        return true;
    }
    return false;
}

/// AllowedValues: numbers and ranges "a..b" separated by blanks.
std::vector<Range> allowedRanges(std::string_view text, bool fraction) {
    std::vector<Range> out;
    std::string t = text::trim(text);
    std::size_t i = 0;
    while (i < t.size()) {
        // Tokens are split at blanks, tabs and line breaks. i = end + 1 steps over the separator,
        // and a run of separators yields empty tokens that are skipped.
        std::size_t end = t.find_first_of(" \t\r\n", i);
        if (end == std::string::npos)
            end = t.size();
        std::string_view token(t.data() + i, end - i);
        i = end + 1;
        if (token.empty())
            continue;
        Range r;
        // A token that reads as neither a number nor a range is dropped silently: "0 3..5 x" gives
        // the ranges 0..0 and 3..5.
        if (auto dots = token.find(".."); dots != std::string_view::npos) {
            if (paramNumber(token.substr(0, dots), fraction, r.lo) &&
                paramNumber(token.substr(dots + 2), fraction, r.hi))
                out.push_back(r);
        } else if (paramNumber(token, fraction, r.lo)) {
            r.hi = r.lo;
            out.push_back(r);
        }
    }
    return out;
}

std::string quoted(std::string_view value) {
    return "\"" + std::string(value) + "\"";
}

/// A whole-number value as the editor stores one: the product's one number
/// rule (decimal, no blanks). The description's own forms ("0x0F", "$0F")
/// are read only from the description, and stored in decimal.
std::optional<long long> storedInteger(std::string_view value) {
    return field::parseInteger(value, field::Blanks::Keep);
}

/// Why the data type or AllowedValues refuse value; empty when they take it.
std::string numberRefusal(const TParam &p, std::string_view value) {
    Range type;
    bool fraction = false;
    // A type without a range refuses nothing unless it has a value list. With a list, the value
    // must still be a whole number, bounded only by the double range.
    if (!typeRange(p, type, fraction)) {
        if (p.DiscreteList.empty())
            return {};
        // A listed value of an unknown type is still a whole number.
        type = {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    }
    double v = 0;
    // Whole-number types read the value only by the stored-value rule, so a hexadecimal form typed
    // by the user is refused here even though the description may use one.
    if (fraction) {
        // Floating-point values carry fractions and exponents, which the whole-number rule refuses.
        if (!paramNumber(value, true, v))
            return quoted(value) + " is not a number";
    } else {
        auto n = storedInteger(value);
        if (!n)
            return quoted(value) + " is not a decimal whole number";
        v = static_cast<double>(*n);
    }
    // Example: for Unsigned8 the value 300 is refused, and the message gives the type's range
    // 0..255.
    if (v < type.lo || v > type.hi)
        return quoted(value) + " is outside the range of " + p.FDataType + " (" + generalFormat(type.lo) +
               ".." + generalFormat(type.hi) + ")";
    // An AllowedValues text without a usable number limits nothing.
    std::vector<Range> allowed = allowedRanges(p.FAllowedValues, fraction);
    if (allowed.empty())
        return {};
    // The value passes when any listed number or range holds it: AllowedValues "1 2 5..7" takes 6
    // and refuses 4.
    for (const Range &r : allowed)
        if (v >= r.lo && v <= r.hi)
            return {};
    return quoted(value) + " is not among the allowed values " + p.FAllowedValues;
}

/// The values of a list as ranges, "0..3, 6..8, 10..15" (at most a few, then "...").
std::string listValues(std::vector<long long> values) {
    // Sorting and removing duplicates first lets runs be found by comparing neighbours: {8, 0, 1,
    // 2, 3, 6, 7, 10, 3} becomes "0..3, 6..8, 10".
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::string out;
    int ranges = 0;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t j = i;
        while (j + 1 < values.size() && values[j + 1] == values[j] + 1)
            ++j;
        // Eight runs are written; when a ninth is found, the text ends with ", ..." instead.
        if (ranges++ == 8)
            return out + ", ...";
        out += (out.empty() ? "" : ", ") + std::to_string(values[i]);
        if (j > i)
            out += ".." + std::to_string(values[j]);
        i = j + 1;
    }
    return out;
}

enum class TextKind { None, Visible, Unicode, Octets };

// Maps the text data types to how their values are checked; every other type is None and is left
// to the number rules.
TextKind textKind(const TParam &p) {
    if (p.FDataType == "VisibleString" || p.FDataType == "61131_STRING")
        return TextKind::Visible;
    if (p.FDataType == "UnicodeString8" || p.FDataType == "61131_WSTRING")
        return TextKind::Unicode;
    if (p.FDataType == "OctetString" || p.FDataType == "OctetString_S")
        return TextKind::Octets;
    return TextKind::None;
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // Only the bit patterns are checked. The lead byte gives the sequence length (0xxxxxxx
        // one, 110xxxxx two, 1110xxxx three, 11110xxx four), and each following byte must be
        // 10xxxxxx.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A stray continuation byte, or a sequence cut off at the end of the text, refuses the
        // whole text.
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

/// Why a text or octet-string parameter refuses value; nullopt for other types.
std::optional<std::string> textRefusal(const TParam &p, std::string_view value) {
    // nullopt tells the caller the type is not a text type and the number rules apply; an empty
    // string means the text is taken.
    TextKind kind = textKind(p);
    if (kind == TextKind::None)
        return std::nullopt;
    // For visible and Unicode texts the length is counted in bytes of the value, so a two-byte
    // UTF-8 character counts as two.
    std::size_t bytes = value.size();
    if (kind == TextKind::Visible) {
        // Only bytes 0x20..0x7E pass, so tabs, line breaks and any non-ASCII byte are refused.
        for (char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                return quoted(value) + " holds a character that " + p.FDataType +
                       " does not (printable ASCII only)";
    } else if (kind == TextKind::Unicode) {
        if (!validUtf8(value))
            return quoted(value) + " is not UTF-8 text";
    } else {
        // Octets as the description writes them: "0x00,0x1F,...".
        bytes = 0;
        // A blank text is zero octets. Otherwise each comma-separated piece must read as a number
        // from 0 to 255, and the pieces are counted.
        if (!text::trim(value).empty())
            for (const std::string &piece : text::split(value, ',')) {
                long long v = 0;
                if (!gsdmlToInt(piece, v) || v < 0 || v > 255)
                    return quoted(value) + " is not a list of octets (0x00..0xFF separated by commas)";
                ++bytes;
            }
    }
    // An FLength of zero or below sets no limit. Example: an OctetString of length 2 given
    // "0x01,0x02,0x03" holds 3 bytes and is refused.
    if (p.FLength > 0 && bytes > static_cast<std::size_t>(p.FLength))
        return quoted(value) + " is " + std::to_string(bytes) + " bytes long; " + p.FDataType + " \"" +
               p.FName + "\" holds " + std::to_string(p.FLength);
    return std::string();
}

} // namespace

std::string TParam::shownValue() const {
    // With a value list, the stored decimal value is shown as its entry's text: stored "1" with
    // the entry 1 "On" shows "On".
    if (DiscreteList.empty())
        return FValue;
    // The same reading as the check: a value that is no entry shows as stored.
    auto n = storedInteger(FValue);
    if (!n)
        return FValue;
    std::string t = GetDiscreteByValue(*n);
    return t.empty() ? FValue : t;
}

int TParam::sizeInRecord() const {
    // Counts the bytes the parameter covers from its byte offset: a Bit at bit offset 9 needs 9 /
    // 8 + 1 = 2 bytes.
    if (FDataType == "Bit")
        return FBitOffset / 8 + 1;
    // A BitArea ends at its last bit: offset 6 with length 4 reaches bit 9, so it needs (6 + 4 -
    // 1) / 8 + 1 = 2 bytes. A length below 1 counts as 1.
    if (FDataType == "BitArea")
        return (FBitOffset + std::max(FBitLength, 1) - 1) / 8 + 1;
    // Other types use the declared length when there is one, and otherwise the size their data
    // type name gives.
    if (FLength > 0)
        return FLength;
    return gsdmlDataTypeLength(FDataType);
}

namespace {

/// The texts of a list of templates; where two read the same, each such one gets its ID.
template <class T, class Text>
std::vector<std::string> distinctTexts(const std::vector<const T *> &items, Text text) {
    // Texts keep the order of the items, so index i of the result belongs to items[i].
    std::vector<std::string> out;
    for (const T *item : items)
        out.push_back(text(*item));
    // Counting first and suffixing afterwards marks every member of a duplicate group, not only
    // the later ones: two "DI 8" entries with IDs A and B become "DI 8 [A]" and "DI 8 [B]".
    std::map<std::string, int> seen;
    for (const auto &t : out)
        ++seen[t];
    for (std::size_t i = 0; i < out.size(); ++i)
        if (seen[out[i]] > 1)
            out[i] += " [" + items[i]->FID + "]";
    return out;
}

template <class T, class Text>
std::string distinctText(const std::vector<const T *> &items, const T *item, Text text) {
    // An item outside the list has nothing to clash with and gets its plain text. For a listed
    // item the whole list is rendered, so its suffix matches what choiceTexts shows.
    if (!item)
        return {};
    auto at = std::find(items.begin(), items.end(), item);
    if (at == items.end())
        return text(*item);
    return distinctTexts(items, text)[static_cast<std::size_t>(at - items.begin())];
}

std::string submoduleName(const TPROFINET_Submodule &s) {
    return s.FName;
}
std::string moduleName(const TPROFINET_Module &m) {
    return m.choiceName();
}

} // namespace

// Only value-list and whole-number types are rewritten, so "0x0F" becomes "15". Floating-point and
// text defaults, and any default gsdmlToInt cannot read, stay as written.
std::string TParam::defaultValue() const {
    Range r;
    bool fraction = false;
    long long v = 0;
    // Whole numbers are stored in decimal, whatever form the description writes.
    if ((!DiscreteList.empty() || (typeRange(*this, r, fraction) && !fraction)) &&
        gsdmlToInt(FDefaultValue, v))
        return std::to_string(v);
    return FDefaultValue;
}

std::string TParam::shownDefault() const {
    long long v = 0;
    // The default is shown as its entry's text when it reads as a whole number that some list
    // entry carries.
    if (DiscreteList.empty() || !gsdmlToInt(FDefaultValue, v))
        return FDefaultValue;
    std::string t = GetDiscreteByValue(v);
    return t.empty() ? FDefaultValue : t;
}

std::vector<std::string> TParam::offeredTexts() const {
    std::vector<std::string> out;
    // Only entries whose values pass the type range and AllowedValues are offered, so the list
    // never offers a value that refusal would then refuse.
    for (const auto &d : DiscreteList)
        if (numberRefusal(*this, std::to_string(d.FValue)).empty())
            out.push_back(d.FText);
    return out;
}

std::string TParam::refusal(std::string_view value) const {
    // An unchangeable parameter takes only its default: in decimal, as the description writes it,
    // or as any equal number. With default "0x0F", both "15" and "0x0F" pass.
    if (!FChangeable) {
        double a = 0, b = 0;
        bool same = value == defaultValue() || value == FDefaultValue ||
                    (paramNumber(value, true, a) && paramNumber(FDefaultValue, true, b) && a == b);
        if (!same)
            return "cannot be changed from its default " + shownDefault();
        return {};
    }
    // Order matters here: text types are judged only as texts, so their values never reach the
    // number rules.
    if (auto why = textRefusal(*this, value))
        return *why;
    if (std::string why = numberRefusal(*this, value); !why.empty())
        return why;
    if (DiscreteList.empty())
        return {};
    // The value has already passed the type and AllowedValues; it must also be the value of an
    // entry that itself passes them. Example: with list values 0, 1, 2, type Unsigned8 and value
    // 5, the refusal ends in "(0..2)".
    auto n = storedInteger(value);
    std::vector<long long> offered;
    for (const auto &d : DiscreteList)
        if (numberRefusal(*this, std::to_string(d.FValue)).empty()) {
            // A value that is not a decimal whole number leaves n empty and so matches no entry.
            if (n && d.FValue == *n)
                return {};
            offered.push_back(d.FValue);
        }
    return quoted(value) + " is not among the values of its list (" + listValues(std::move(offered)) + ")";
}

std::vector<std::string> TPROFINET_Subslot::choiceTexts() const {
    return distinctTexts(SubmodulesList, submoduleName);
}

std::string TPROFINET_Subslot::choiceText(const TPROFINET_Submodule *submodule) const {
    return distinctText(SubmodulesList, submodule, submoduleName);
}

std::vector<std::string> TPROFINET_Slot::choiceTexts() const {
    return distinctTexts(ModulesList, moduleName);
}

std::string TPROFINET_Slot::choiceText(const TPROFINET_Module *module) const {
    return distinctText(ModulesList, module, moduleName);
}

// Returns the first submodule with that name; because names may repeat, a later one with the same
// name is never found by name.
int TPROFINET_Subslot::GetIndexSubmodule(std::string_view name) const {
    for (std::size_t i = 0; i < SubmodulesList.size(); ++i)
        if (SubmodulesList[i]->FName == name)
            return static_cast<int>(i);
    return -1;
}

// The subslot gets its own copy of the template's parameter groups, so values edited in the
// subslot leave the template unchanged.
void TPROFINET_Subslot::chooseSubmodule(const TPROFINET_Submodule *submodule) {
    Selected_SubModule = submodule;
    ParametersList = submodule ? submodule->ParametersList : std::vector<TParametersGroup>{};
    if (!submodule) {
        // Options and mnemonic belong to the submodule's data: none is left to map.
        FStatus = false;
        FWord_Pos = false;
        FMnemonic.clear();
    }
}

std::string TPROFINET_Module::choiceName() const {
    // A module without an order number reads as its name alone, not "Name ()".
    if (FOrderNumber.empty())
        return FName;
    return FName + " (" + FOrderNumber + ")";
}

// Matches the choice name (the name plus order number, when there is one), in the same form as
// ModNameList holds it.
int TPROFINET_Slot::GetIndexModule(std::string_view name) const {
    for (std::size_t i = 0; i < ModulesList.size(); ++i)
        if (ModulesList[i]->choiceName() == name)
            return static_cast<int>(i);
    return -1;
}

// Each slot gets its own copy of the module's subslots, with their chosen submodules and parameter
// values; a null module clears them.
void TPROFINET_Slot::chooseModule(const TPROFINET_Module *module) {
    Selected_Module = module;
    SubSlotList = module ? module->SubslotsList : std::vector<TPROFINET_Subslot>{};
}

// ---- number lists and formats ------------------------------------------------------

namespace {

constexpr long long kMaxSlotNumber = 0xFFFF; // slot and subslot numbers are 16-bit

// Accepts plain decimal digits only: no sign, blanks or hexadecimal. toInt64Def's default of -1 is
// refused by the range check, just like a number above 65535.
bool plainNumber(std::string_view t, long long &out) {
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = text::toInt64Def(t, -1);
    return out >= 0 && out <= kMaxSlotNumber;
}

} // namespace

std::vector<int> gsdmlNumberList(std::string_view textIn) {
    std::vector<int> out;
    // Each number once, however often the text repeats it: lists that repeat
    // a wide range would otherwise multiply the work of every caller.
    std::vector<bool> seen(kMaxSlotNumber + 1);
    // seen covers every possible slot number, 0..65535, so add marks each number in constant time
    // and keeps the order of first appearance.
    auto add = [&](long long n) {
        if (!seen[static_cast<std::size_t>(n)]) {
            seen[static_cast<std::size_t>(n)] = true;
            out.push_back(static_cast<int>(n));
        }
    };
    std::string t = text::trim(textIn);
    std::size_t i = 0;
    // Any character at or below a blank separates tokens.
    while (i < t.size()) {
        while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ')
            ++i;
        std::size_t start = i;
        while (i < t.size() && static_cast<unsigned char>(t[i]) > ' ')
            ++i;
        std::string_view token(t.data() + start, i - start);
        // An empty token arises only when the text ends in separators; the loop condition then
        // ends the loop.
        if (token.empty())
            continue;
        long long a = 0, b = 0;
        // A range a..b adds each number from a to b; a reversed range or a malformed end adds
        // nothing. So "3..1 1..3 2 x 7" gives 1, 2, 3, 7.
        if (auto dots = token.find(".."); dots != std::string_view::npos) {
            if (plainNumber(token.substr(0, dots), a) && plainNumber(token.substr(dots + 2), b) && b >= a)
                for (long long n = a; n <= b; ++n)
                    add(n);
        } else if (plainNumber(token, a)) {
            add(a);
        }
    }
    return out;
}

std::string generalFormat(double value) {
    char buf[64];
    // Uses up to twelve significant digits with no trailing zeros: 2.0 gives "2" and 0.25 gives
    // "0.25", while very large or very small values use exponent form.
    std::snprintf(buf, sizeof buf, "%.12g", value);
    return buf;
}

// ---- building the device from its GSDML ------------------------------------------

namespace {

/// The rules of ReadInfoFromGSDML over one device and its description.
class DeviceBuilder {
public:
    // d and g must outlive the builder. built receives the submodules made for fixed subslots
    // (virtual ones, the interface and the ports); these are not templates, but subslots point at
    // them.
    DeviceBuilder(TPROFINET_Device &device, const TGSDML &gsdml,
                  std::vector<std::unique_ptr<TPROFINET_Submodule>> &built)
        : d(device)
        , g(gsdml)
        , m_built(built) {}

    /// A text identifier resolved; one that names no text is warned about once.
    std::string resolve(std::string_view id) const {
        // The warning goes through warn, which removes duplicates, so a TextId used many times is
        // named only once.
        if (!id.empty() && !g.HasExternalText(id))
            warn("TextId \"" + std::string(id) + "\" names no text; the identifier is shown");
        return g.GetString_ExternalTextList(id);
    }

    /// A warning about the description, each once; a file full of faults
    /// gives a readable list, not one line per fault.
    void warn(std::string text) const {
        // Counts distinct texts: the first 200 go to the device's warnings, the 201st adds a
        // single notice, and any later one is dropped. A repeated text never counts.
        constexpr std::size_t kMaxWarnings = 200;
        if (!m_warned.insert(text).second)
            return;
        if (m_warned.size() <= kMaxWarnings)
            d.Warnings.push_back(std::move(text));
        else if (m_warned.size() == kMaxWarnings + 1)
            d.Warnings.push_back("further warnings about the description are left out");
    }

    /// One parameter of a record as the device will read it, or none (warned) when it lies outside the
    /// record.
    std::optional<TParam> parameter(const TParameterRecordDataItem &rec, const TRecordDataReference &ref,
                                    const std::string &recordName, const TValueList *values) const {
        TParam p;
        // Offsets above the largest int are clamped, so the int field stays positive.
        p.FByteOffset = static_cast<int>(std::min<std::uint32_t>(ref.FByteOffset, 0x7FFFFFFF));
        p.FBitOffset = ref.FBitOffset;
        p.FDataType = std::string(ref.FDataType);
        p.FBitLength = ref.FBitLength;
        // A bit reference without BitLength is one bit long.
        if ((p.FDataType == "Bit" || p.FDataType == "BitArea") && p.FBitLength <= 0)
            p.FBitLength = 1;
        p.FName = resolve(ref.FTextId);
        p.FLength = ref.FLength;
        p.FDefaultValue = std::string(ref.FDefaultValue);
        p.FAllowedValues = std::string(ref.FAllowedValues);
        p.FChangeable = ref.FChangeable;
        p.FVisible = ref.FVisible;
        const std::string where = "record \"" + recordName + "\" (index " + std::to_string(rec.FIndex_) +
                                  "), parameter \"" + p.FName + "\"";
        // Example: in a 4-byte record, a Bit at byte offset 4, bit offset 0, ends at 4 + 1 = 5 and
        // is left out. A record length of 0 or below skips the check.
        long long end = static_cast<long long>(p.FByteOffset) + std::max(p.sizeInRecord(), 1);
        if (rec.FLen > 0 && (p.FBitOffset < 0 || end > rec.FLen)) {
            warn(where + ": byte offset " + std::to_string(p.FByteOffset) + " lies outside the record's " +
                 std::to_string(rec.FLen) + " bytes; the parameter is left out");
            return std::nullopt;
        }
        // The value item's assignments become the list, in their order, and DiscreteSL keeps their
        // texts alongside.
        if (!ref.FValueItemTarget.empty()) {
            const TValueItem *item = values ? values->Get_ValueItem(ref.FValueItemTarget) : nullptr;
            if (!item)
                warn(where + ": ValueItemTarget \"" + std::string(ref.FValueItemTarget) +
                     "\" names no value item");
            else
                for (const auto &a : item->AssignmentsList) {
                    TDiscreteItem di;
                    di.FValue = a.FValue;
                    di.FText = resolve(a.FTextId);
                    p.DiscreteSL.push_back(di.FText);
                    p.DiscreteList.push_back(std::move(di));
                }
        }
        // The value starts as the default in stored form. A default that the parameter's own rules
        // refuse is kept, but a warning is given.
        p.FValue = p.defaultValue();
        if (!p.FValue.empty())
            if (std::string why = p.refusal(p.FValue); !why.empty())
                warn(where + ": its default " + why);
        return p;
    }

    std::vector<TParametersGroup> groups(const TRecordDataList *records) const {
        std::vector<TParametersGroup> out;
        if (!records)
            return out;
        // Value items are looked up in the description's single value list, because record
        // references name them by ID.
        const TValueList *values = g.Process().ValueList.get();
        for (const auto &rec : records->ParameterRecordDataItemList) {
            TParametersGroup grp;
            grp.FGroupName = resolve(rec.FName);
            grp.FInd = rec.FIndex_;
            grp.FDataConst = rec.GetConstData();
            grp.FLength = rec.FLen;
            for (const auto &ref : rec.RecordDataReferenceList) {
                // The cap counts the parameters kept, not the references read, so out-of-record
                // parameters that are dropped do not use up room.
                if (grp.Parameters_List.size() == kMaxParametersPerRecord) {
                    warn("record \"" + grp.FGroupName + "\" (index " + std::to_string(rec.FIndex_) +
                         "): only the first " + std::to_string(kMaxParametersPerRecord) + " of its " +
                         std::to_string(rec.RecordDataReferenceList.size()) + " parameters are offered");
                    break;
                }
                if (auto p = parameter(rec, ref, grp.FGroupName, values))
                    grp.Parameters_List.push_back(std::move(*p));
            }
            // A record is kept even when none of its parameters is, so its index, constant data
            // and length still reach the device.
            out.push_back(std::move(grp));
        }
        return out;
    }

    static std::vector<TFParam> fParameters(const TF_ParameterRecordDataItem &f) {
        std::vector<TFParam> out;
        // Text defaults are copied as they stand; numeric defaults are written in decimal by
        // std::to_string.
        auto add = [&out](const char *name, const auto &p) {
            TFParam fp;
            fp.FName = name;
            if constexpr (std::is_same_v<std::decay_t<decltype(p.FDefaultValue)>, GsdmlText>)
                fp.FValue = std::string(p.FDefaultValue);
            else
                fp.FValue = std::to_string(p.FDefaultValue);
            fp.FAllowedValues = std::string(p.FAllowedValues);
            fp.FChangeable = p.FChangeable;
            fp.FVisible = p.FVisible;
            out.push_back(std::move(fp));
        };
        // The nine F-parameters always come in this order; the last three follow only when the
        // description has them.
        add("F_Check_iPar", f.F_Check_iPar);
        add("F_SIL", f.F_SIL);
        add("F_CRC_Length", f.F_CRC_Length);
        add("F_Block_ID", f.F_Block_ID);
        add("F_Par_Version", f.F_Par_Version);
        add("F_Source_Add", f.F_Source_Add);
        add("F_Dest_Add", f.F_Dest_Add);
        add("F_WD_Time", f.F_WD_Time);
        add("F_Par_CRC", f.F_Par_CRC);
        if (f.F_CRC_Seed)
            add("F_CRC_Seed", *f.F_CRC_Seed);
        if (f.F_Passivation)
            add("F_Passivation", *f.F_Passivation);
        if (f.F_iPar_CRC)
            add("F_iPar_CRC", *f.F_iPar_CRC);
        return out;
    }

    std::unique_ptr<TPROFINET_Submodule> fromItem(const TSubmoduleItemBase &item) const {
        auto s = std::make_unique<TPROFINET_Submodule>();
        s->FID = std::string(item.FID);
        // Name and info stay empty when the item has no ModuleInfo.
        if (item.ModuleInfo) {
            s->FName = resolve(item.ModuleInfo->FName);
            s->FInfo = resolve(item.ModuleInfo->FInfoText);
        }
        s->FIdentNumber = item.FSubmoduleIdentNumber;
        s->FAPI = item.FAPI;
        s->FDataLenIn = item.IOData.Get_Input();
        s->FDataLenOut = item.IOData.Get_Output();
        s->ParametersList = groups(item.RecordDataList.get());
        // F-parameters and their record index are set only for items that have an F-parameter
        // record.
        if (item.RecordDataList && item.RecordDataList->F_ParameterRecordDataItem) {
            s->FParameters = fParameters(*item.RecordDataList->F_ParameterRecordDataItem);
            s->FParamIndex = item.RecordDataList->F_ParameterRecordDataItem->FIndex;
        }
        return s;
    }

    /// The interface or a port: named by its TextId, no I/O data.
    template <class Item>
    std::unique_ptr<TPROFINET_Submodule> fromSystemItem(const Item &item, std::uint32_t api,
                                                        const TRecordDataList *records) const {
        auto s = std::make_unique<TPROFINET_Submodule>();
        s->FID = std::string(item.FID);
        s->FName = resolve(item.FTextId);
        s->FIdentNumber = item.FSubmoduleIdentNumber;
        // Unlike in fromItem, the API comes from the caller, and the flag that disallows
        // parameterization is copied.
        s->FAPI = api;
        s->FParameterizationDisallowed = item.FParameterizationDisallowed;
        // Records are passed in separately because the interface holds its list through a pointer,
        // while a port holds its list directly.
        s->ParametersList = groups(records);
        return s;
    }

    // The vector owns the object through a unique_ptr, so the returned pointer stays valid as the
    // vector grows, until the device clears its built submodules.
    const TPROFINET_Submodule *keep(std::unique_ptr<TPROFINET_Submodule> s) {
        m_built.push_back(std::move(s));
        return m_built.back().get();
    }

    // s must not be null; the subslot offers only s, has it chosen and is marked fixed.
    static TPROFINET_Subslot fixedSubslot(int number, std::string name, const TPROFINET_Submodule *s) {
        TPROFINET_Subslot sub;
        sub.FFixed = true;
        sub.FSubslotNum = number;
        sub.FSubSlotName = std::move(name);
        sub.SubmodulesList = {s};
        sub.SubModNameList = {s->FName};
        sub.chooseSubmodule(s);
        return sub;
    }

    // The first SubslotItem with that number gives the name; the result is empty when there is no
    // list or no matching item.
    std::string subslotName(const TSubslotList *names, int number) const {
        if (names)
            for (const auto &item : names->SubslotItemList)
                if (item.FSubslotNumber == number)
                    return resolve(item.FTextId);
        return {};
    }

    void virtualSubslots(TPROFINET_Module &m, const TVirtualSubmoduleList *list, const TSubslotList *names) {
        if (!list)
            return;
        for (const auto &v : list->VirtualSubmoduleItelList) {
            // FFixedInSubslots is read as one number with 1 as the default, so an empty text puts
            // the virtual submodule in subslot 1.
            int number = text::toIntDef(text::trim(v.FFixedInSubslots), 1);
            m.SubslotsList.push_back(fixedSubslot(number, subslotName(names, number), keep(fromItem(v))));
        }
    }

    /// Whether module m may take one more subslot; warned once when it may not.
    bool roomForSubslot(const TPROFINET_Module &m) const {
        // Every refusal for the same module produces the same text, so warn records it only once.
        if (m.SubslotsList.size() < kMaxSubslotsPerModule)
            return true;
        warn("module \"" + m.FID + "\": only the first " + std::to_string(kMaxSubslotsPerModule) +
             " subslots are offered");
        return false;
    }

    void createSubslots(TPROFINET_Module &m, std::string_view list, const TSubslotList *names) const {
        // Subslots already made (the virtual or system ones) are skipped, so a physical subslot
        // number never displaces a fixed one.
        Numbered subslots(m.SubslotsList, &TPROFINET_Subslot::FSubslotNum);
        // Numbers come in the list's order of first appearance, and the cap stops the loop at the
        // first number that does not fit.
        for (int n : gsdmlNumberList(list)) {
            if (subslots.find(n))
                continue;
            if (!roomForSubslot(m))
                return;
            TPROFINET_Subslot s;
            s.FSubslotNum = n;
            s.FSubSlotName = subslotName(names, n);
            subslots.append(std::move(s));
        }
    }

    const TPROFINET_Submodule *submoduleTemplate(std::string_view id) const {
        for (const auto &s : d.SubmoduleList)
            if (s->FID == id)
                return s.get();
        return nullptr;
    }

    const TPROFINET_Module *moduleTemplate(std::string_view id) const {
        for (const auto &m : d.ModulesList)
            if (m->FID == id)
                return m.get();
        return nullptr;
    }

    /// Import_Submodule over every reference of a module's useable submodules.
    void placeSubmodules(TPROFINET_Module &m, const TUseableSubmodules *useable, const TSubslotList *names) {
        if (!useable)
            return;
        Numbered subslots(m.SubslotsList, &TPROFINET_Subslot::FSubslotNum);
        for (const auto &ref : useable->SubmoduleItemRefList) {
            // Templates are looked up by ID, so submoduleTemplates must have run before any module
            // is built.
            const TPROFINET_Submodule *s = submoduleTemplate(ref.FSubmoduleItemTarget);
            if (!s) {
                warn("module \"" + m.FID + "\": SubmoduleItemTarget \"" +
                     std::string(ref.FSubmoduleItemTarget) + "\" names no submodule");
                continue;
            }
            // Null when the module has no room for another subslot.
            auto at = [&](int n) -> TPROFINET_Subslot * {
                // An existing subslot is reused, and a new one is appended only while the module
                // has room. This is why subslots named by a reference need not be listed as
                // physical.
                if (TPROFINET_Subslot *sub = subslots.find(n))
                    return sub;
                if (!roomForSubslot(m))
                    return nullptr;
                TPROFINET_Subslot sub;
                sub.FSubslotNum = n;
                sub.FSubSlotName = subslotName(names, n);
                return &subslots.append(std::move(sub));
            };
            auto allowHere = [&](TPROFINET_Subslot &t) {
                if (std::find(t.SubmodulesList.begin(), t.SubmodulesList.end(), s) ==
                    t.SubmodulesList.end()) {
                    t.SubmodulesList.push_back(s);
                    t.SubModNameList.push_back(s->FName);
                }
            };
            // A fixed reference replaces whatever the subslot offered and chose before with this
            // submodule alone, and that reference's allowed and used lists are not read.
            if (!ref.FFixedInSubslots.empty()) {
                for (int n : gsdmlNumberList(ref.FFixedInSubslots))
                    if (TPROFINET_Subslot *t = at(n)) {
                        t->FFixed = true; // the description puts the submodule there for good
                        t->SubmodulesList = {s};
                        t->SubModNameList = {s->FName};
                        t->chooseSubmodule(s);
                    }
                continue;
            }
            // Each allowed subslot gains the submodule once, after any earlier entries.
            for (int n : gsdmlNumberList(ref.FAllowedInSubslots))
                if (TPROFINET_Subslot *t = at(n))
                    allowHere(*t);
            // A submodule used in a subslot is allowed there too, whether listed as allowed or not.
            for (int n : gsdmlNumberList(ref.FUsedInSubslots))
                if (TPROFINET_Subslot *t = at(n)) {
                    // Choosing replaces any earlier choice, so when several references are used in
                    // one subslot, the last one read stays chosen.
                    allowHere(*t);
                    t->chooseSubmodule(s);
                }
        }
    }

    /// Chooses module m in slot t unless the device would then hold more than it may.
    void chooseWithin(TPROFINET_Slot &t, const TPROFINET_Module *m) {
        // Computes the totals as if the slot's present subslots were replaced by m's: with 10
        // subslots in the device, 2 in this slot and 3 in m, the device would have 11.
        std::size_t subslots = m_subslots - t.SubSlotList.size() + m->SubslotsList.size();
        std::size_t entries = m_entries - parameterEntries(t.SubSlotList) + entriesOf(*m);
        // On refusal the slot keeps whatever it had chosen before, and the running totals are left
        // unchanged.
        if (subslots > kMaxSubslotsPerDevice || entries > kMaxParameterEntriesPerDevice) {
            // Named once per module: the same bound stops it in every further slot.
            if (m_notPlaced.insert(m).second)
                warn("module \"" + m->FID + "\" is not placed in slot " + std::to_string(t.FSlotNum) +
                     " and further slots: the device would have more than " +
                     (subslots > kMaxSubslotsPerDevice ? std::to_string(kMaxSubslotsPerDevice) + " subslots"
                                                       : std::to_string(kMaxParameterEntriesPerDevice) +
                                                             " parameters and value-list entries"));
            return;
        }
        // The totals advance only for a module that is actually chosen, so later checks see the
        // device as it has been built so far.
        t.chooseModule(m);
        m_subslots = subslots;
        m_entries = entries;
    }

    // Cached per template pointer: templates do not change while modules are placed, so each one
    // is counted once however many slots it is tried in.
    std::size_t entriesOf(const TPROFINET_Module &m) {
        auto [at, added] = m_moduleEntries.try_emplace(&m, 0);
        if (added)
            at->second = parameterEntries(m.SubslotsList);
        return at->second;
    }

    /// Import_Module over every reference of the access point's useable modules.
    void placeModules(const TUseableModules *useable) {
        if (!useable)
            return;
        // The totals start from the slots already present, which at this point hold the access
        // point module's subslots.
        m_subslots = subslotCount(d.SlotList);
        m_entries = parameterEntries(d.SlotList);
        Numbered slots(d.SlotList, &TPROFINET_Slot::FSlotNum);
        for (const auto &ref : useable->ModuleItemRefList) {
            const TPROFINET_Module *m = moduleTemplate(ref.FModuleItemTarget);
            if (!m) {
                warn("ModuleItemTarget \"" + std::string(ref.FModuleItemTarget) + "\" names no module");
                continue;
            }
            // A slot that a reference names but the physical list lacks is created with this
            // module as its only offer, without choosing it.
            auto at = [&slots, m](int n) -> TPROFINET_Slot & {
                if (TPROFINET_Slot *s = slots.find(n))
                    return *s;
                TPROFINET_Slot s;
                s.FSlotNum = n;
                s.ModulesList = {m};
                s.ModNameList = {m->choiceName()};
                return slots.append(std::move(s));
            };
            auto allowHere = [m](TPROFINET_Slot &t) {
                if (std::find(t.ModulesList.begin(), t.ModulesList.end(), m) == t.ModulesList.end()) {
                    t.ModulesList.push_back(m);
                    t.ModNameList.push_back(m->choiceName());
                }
            };
            // A fixed slot offers only this module and has it chosen within the bounds; this
            // reference's allowed and used lists are not read.
            if (!ref.FFixedInSlots.empty()) {
                for (int n : gsdmlNumberList(ref.FFixedInSlots)) {
                    TPROFINET_Slot &t = at(n);
                    t.FFixed = true; // the description puts the module there for good
                    t.ModulesList = {m};
                    chooseWithin(t, m);
                }
                continue;
            }
            for (int n : gsdmlNumberList(ref.FAllowedInSlots))
                allowHere(at(n));
            // A module used in a slot is allowed and placed there, whether listed as allowed or not.
            for (int n : gsdmlNumberList(ref.FUsedInSlots)) {
                TPROFINET_Slot &t = at(n);
                // A fixed slot keeps its module even when a later reference says another module is
                // used there.
                if (t.FFixed)
                    continue;
                allowHere(t);
                // As with submodules, the last reference used in a slot stays chosen, provided it
                // fits within the bounds.
                chooseWithin(t, m);
            }
        }
    }

    void moduleInfo(TPROFINET_Module &m, const TModuleInfo &info) const {
        m.FName = resolve(info.FName);
        m.FInfo = resolve(info.FInfoText);
        m.FOrderNumber = std::string(info.FOrderNumber);
    }

    void submoduleTemplates() {
        const auto &list = g.Process().SubmoduleList;
        // A description without a submodule list yields no templates, and every module reference
        // to a submodule then gives a warning.
        if (!list)
            return;
        for (const auto &entry : list->SubmoduleList) {
            // Ports may be listed here too; they are placed like any submodule.
            std::visit(
                [this](const auto &item) {
                    using T = std::decay_t<decltype(item)>;
                    // Ordinary submodule items carry their ModuleInfo. The other alternatives are
                    // named by their TextId and get API 0 and their own records.
                    if constexpr (std::is_same_v<T, TSubmoduleItem>)
                        d.SubmoduleList.push_back(fromItem(item));
                    else
                        d.SubmoduleList.push_back(fromSystemItem(item, 0, &item.RecordDataList));
                },
                entry);
        }
    }

    void moduleTemplates() {
        const auto &list = g.Process().ModuleList;
        if (!list)
            return;
        for (const auto &item : list->ModuleItemList) {
            auto m = std::make_unique<TPROFINET_Module>();
            m->FID = std::string(item.FID);
            m->FModuleIdentNumber = item.FModuleIdentNumber;
            moduleInfo(*m, item.ModuleInfo);
            // A module's subslots are named from its own subslot list.
            const TSubslotList *names = item.SubslotList.get();
            // Order matters: virtual subslots come first, then the empty physical subslots they do
            // not cover, then the useable submodules that fill subslots or add new ones.
            virtualSubslots(*m, item.VirtualSubmoduleList.get(), names);
            createSubslots(*m, item.FPhysicalSubslots, names);
            placeSubmodules(*m, item.UseableSubmodules.get(), names);
            d.ModulesList.push_back(std::move(m));
        }
    }

    // The access point's own module does not go into the template list; the device keeps it apart,
    // and only the first slot points at it.
    std::unique_ptr<TPROFINET_Module> accessPointModule(const TDeviceAccessPointItem &dap) {
        auto m = std::make_unique<TPROFINET_Module>();
        m->FID = std::string(dap.FID);
        m->FModuleIdentNumber = dap.FModuleIdentNumber;
        moduleInfo(*m, dap.ModuleInfo);
        const TSubslotList *names = dap.SubslotList.get();
        virtualSubslots(*m, dap.VirtualSubmoduleList.get(), names);
        // The interface and the ports take the API of the last virtual submodule, or 0 when there
        // is none.
        std::uint32_t api = 0;
        if (dap.VirtualSubmoduleList && !dap.VirtualSubmoduleList->VirtualSubmoduleItelList.empty())
            api = dap.VirtualSubmoduleList->VirtualSubmoduleItelList.back().FAPI;
        // Interface and port subslots are fixed to the submodule built for them. They come before
        // the physical subslots, so those numbers are not created twice.
        if (const auto &sys = dap.SystemDefinedSubmoduleList) {
            const auto &itf = sys->InterfaceSubmoduleItem;
            m->SubslotsList.push_back(fixedSubslot(itf.FSubslotNumber, subslotName(names, itf.FSubslotNumber),
                                                   keep(fromSystemItem(itf, api, itf.RecordDataList.get()))));
            for (const auto &port : sys->PortSubmoduleItemList)
                m->SubslotsList.push_back(
                    fixedSubslot(port.FSubslotNumber, subslotName(names, port.FSubslotNumber),
                                 keep(fromSystemItem(port, api, &port.RecordDataList))));
        }
        createSubslots(*m, dap.FPhysicalSubslots, names);
        placeSubmodules(*m, dap.UseableSubmodules.get(), names);
        return m;
    }

private:
    TPROFINET_Device &d;
    const TGSDML &g;
    std::vector<std::unique_ptr<TPROFINET_Submodule>> &m_built;
    // Mutable so that the const helpers can warn.
    mutable std::set<std::string> m_warned;
    std::size_t m_subslots = 0; ///< subslots of the device's slots while modules are placed
    std::size_t m_entries = 0;  ///< their parameters and value-list entries
    // Parameter entries per module template, filled in by entriesOf.
    std::unordered_map<const TPROFINET_Module *, std::size_t> m_moduleEntries;
    // Modules already warned about as not placed.
    std::set<const TPROFINET_Module *> m_notPlaced;
};

/// The numbers of a SendClock / ReductionRatio text, each once and at most
/// kMaxTimingValues of them; the fallback when none is usable.
std::vector<int> timingValues(TGSDML &g, std::string_view textIn, std::vector<int> fallback, const char *what,
                              std::vector<std::string> &warnings) {
    // GetValuesFromValueList leaves its numbers in the description's ArrValueList, a shared
    // scratch list. So the description is taken non-const, and the list is cleared after use.
    g.GetValuesFromValueList(textIn);
    std::vector<int> out;
    std::set<int> seen;
    // Of the values read, zero, negative and repeated ones are skipped: the values 32, 64, 0, 64
    // give 32, 64.
    for (int v : g.ArrValueList) {
        // 0 gives no time at all.
        if (v <= 0 || !seen.insert(v).second)
            continue;
        // The cap warning goes straight into the device's list, because this function runs outside
        // the builder and its deduplication.
        if (out.size() == kMaxTimingValues) {
            warnings.push_back(std::string(what) + ": only the first " + std::to_string(kMaxTimingValues) +
                               " values are offered");
            break;
        }
        out.push_back(v);
    }
    g.ArrValueList.clear();
    // A text without any usable number keeps the default, so the device
    // still offers an update time.
    return out.empty() ? fallback : out;
}

} // namespace

// Takes shared ownership of the description; templates and slots are rebuilt only by
// ReadInfoFromGSDML.
void TPROFINET_Device::setGSDML(std::shared_ptr<TGSDML> gsdml) {
    m_gsdml = std::move(gsdml);
}

const TDeviceAccessPointItem *TPROFINET_Device::accessPoint() const {
    // Without a description or without an access point list, there is no access point.
    if (!m_gsdml || !m_gsdml->Process().DeviceAccessPointList)
        return nullptr;
    const auto &list = *m_gsdml->Process().DeviceAccessPointList;
    // Names may repeat within a file; the ID does not.
    if (!FDeviceAccessPointID.empty())
        if (int i = list.Get_Index_DevAccPointItem(FDeviceAccessPointID); i >= 0)
            return &list.DevAccPointItemList[static_cast<std::size_t>(i)];
    // Without an ID, the access point is found by its name's text identifier when there is one,
    // and otherwise by its resolved name, in both cases together with the category.
    return FDeviceNameID.empty()
               ? list.Get_DeviceAccessPointItem(FDeviceName, FDeviceCategoryRef, *m_gsdml)
               : list.Get_DeviceAccessPointItemByID(FDeviceNameID, FDeviceCategoryRef, *m_gsdml);
}

void TPROFINET_Device::ReadInfoFromGSDML() {
    // These values stay when the description has no timing or no usable values: send clock 32 and
    // ratio 2, which is 64 units of 0.03125 ms, or 2 ms.
    Values_SendClock = {32};
    Values_ReductionRadio = {2};
    // Slots are cleared before the templates that their subslots point at.
    SlotList.clear();
    ModulesList.clear();
    SubmoduleList.clear();
    UpdateTimeVal.clear();
    m_builtSubmodules.clear();
    m_accessPointModule.reset();
    const TDeviceAccessPointItem *dap = accessPoint();
    if (!dap)
        return;

    const TTimingProperties *timing = nullptr;
    if (dap->SystemDefinedSubmoduleList) {
        // The timing lives in the interface submodule's application relations; when either is
        // missing, the defaults stay.
        const auto &ar = dap->SystemDefinedSubmoduleList->InterfaceSubmoduleItem.ApplicationRelations;
        if (ar && ar->TimingProperties)
            timing = ar->TimingProperties.get();
    }

    // Submodule templates must come first, because both the module templates and the access point
    // module find submodules by ID among them.
    DeviceBuilder b(*this, *m_gsdml, m_builtSubmodules);
    b.submoduleTemplates();
    b.moduleTemplates();

    FMinDevInterval = dap->FMinDeviceInterval;
    // The trimmed FixedInSlots text gives the access point's slot number, with 0 as the default.
    FFixedInSlots = text::toIntDef(text::trim(dap->FFixedInSlots), 0);
    m_accessPointModule = b.accessPointModule(*dap);
    TPROFINET_Slot first;
    first.FFixed = true;
    first.FSlotNum = FFixedInSlots;
    first.ModulesList = {m_accessPointModule.get()};
    // The first slot is fixed to the access point module and chosen without the bound check;
    // placeModules then counts its subslots as already taken.
    first.chooseModule(m_accessPointModule.get());
    SlotList.push_back(std::move(first));
    Numbered slots(SlotList, &TPROFINET_Slot::FSlotNum);
    // Physical slots not already present are added empty, and placeModules fills them.
    for (int n : gsdmlNumberList(dap->FPhysicalSlots))
        if (!slots.find(n)) {
            TPROFINET_Slot s;
            s.FSlotNum = n;
            slots.append(std::move(s));
        }
    b.placeModules(dap->UseableModules.get());

    // Each list falls back to the value just set, so a usable send clock text combined with an
    // unusable ratio text keeps ratio 2.
    if (timing) {
        Values_SendClock =
            timingValues(*m_gsdml, timing->FSendClock, Values_SendClock, "SendClock", Warnings);
        Values_ReductionRadio = timingValues(*m_gsdml, timing->FReductionRatio, Values_ReductionRadio,
                                             "ReductionRatio", Warnings);
    }
    // Update times are built last, from the final lists.
    buildUpdateTimes();
}

void TPROFINET_Device::buildUpdateTimes() {
    UpdateTimeVal.clear();
    UpdateTimeEntries.clear();
    // The longest usable time still gives an answer time within the limit at the smallest multiplier.
    const double maxUnits = kAnswerTimeMaxMs / 0.03125 / kAnswerMultiplierFirst;
    // Times are counted in units of 0.03125 ms. maxUnits is the longest count whose answer time at
    // the first multiplier stays within kAnswerTimeMaxMs.
    std::vector<std::pair<long long, UpdateTimeEntry>> times;
    for (int c : Values_SendClock)
        for (int r : Values_ReductionRadio) {
            long long units = static_cast<long long>(c) * r;
            // Example: clocks {32}, ratios {1, 2, 4} and a minimum interval of 64 keep 64 and 128
            // units, shown as "2" and "4".
            if (units >= FMinDevInterval && units > 0 && static_cast<double>(units) <= maxUnits)
                times.push_back({units, {c, r}});
        }
    // Ascending, each time once: of equal times the first listed clock and ratio stay.
    std::stable_sort(times.begin(), times.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // stable_sort keeps the listing order among equal times, so unique keeps the first pair. With
    // clocks {8, 16} and ratios {2, 1}, within bounds that admit them, 16 units stays as 8 × 2 and
    // 16 × 1 is dropped.
    times.erase(std::unique(times.begin(), times.end(),
                            [](const auto &a, const auto &b) { return a.first == b.first; }),
                times.end());
    for (const auto &[units, entry] : times) {
        UpdateTimeEntries.push_back(entry);
        UpdateTimeVal.push_back(generalFormat(static_cast<double>(units) * 0.03125));
    }
    // The shortest time is selected and its clock and ratio are stored. With no time left, the
    // index is -1 and the stored pair stays as it was.
    FUpdateTime = UpdateTimeEntries.empty() ? -1 : 0;
    if (!UpdateTimeEntries.empty()) {
        FSendClock = UpdateTimeEntries.front().sendClock;
        FReductionRadio = UpdateTimeEntries.front().ratio;
    }
}

void TPROFINET_Device::selectUpdateTime(int sendClock, int ratio) {
    // The pair is kept as saved: what the device would get is what `check` judges.
    FSendClock = sendClock;
    FReductionRadio = ratio;
    FUpdateTime = -1;
    // A pair missing from either value list is still stored, but its index stays -1.
    if (!offersPair(sendClock, ratio))
        return;
    for (std::size_t i = 0; i < UpdateTimeEntries.size(); ++i)
        if (UpdateTimeEntries[i].sendClock == sendClock && UpdateTimeEntries[i].ratio == ratio) {
            FUpdateTime = static_cast<int>(i);
            return;
        }
    // The list shows each time once, under the first pair that gives it.
    long long units = static_cast<long long>(sendClock) * ratio;
    // A pair dropped as a repeat finds the entry with its equal time: if the entries kept 8 × 2,
    // selecting 16 × 1 selects that 16-unit entry. A pair whose time was dropped for being out of
    // bounds finds none and stays at -1.
    for (std::size_t i = 0; i < UpdateTimeEntries.size(); ++i)
        if (static_cast<long long>(UpdateTimeEntries[i].sendClock) * UpdateTimeEntries[i].ratio == units) {
            FUpdateTime = static_cast<int>(i);
            return;
        }
}

// The two lists are checked separately; this does not check that their product is among the update
// times.
bool TPROFINET_Device::offersPair(int sendClock, int ratio) const {
    auto listed = [](const std::vector<int> &values, int v) {
        return std::find(values.begin(), values.end(), v) != values.end();
    };
    return listed(Values_SendClock, sendClock) && listed(Values_ReductionRadio, ratio);
}

std::size_t subslotCount(const std::vector<TPROFINET_Slot> &slots) {
    std::size_t n = 0;
    for (const auto &s : slots)
        n += s.SubSlotList.size();
    return n;
}

// Each parameter counts one entry plus one per list value, so a parameter with 3 values counts 4.
std::size_t parameterEntries(const std::vector<TPROFINET_Subslot> &subslots) {
    std::size_t n = 0;
    for (const auto &sub : subslots)
        for (const auto &g : sub.ParametersList)
            for (const auto &p : g.Parameters_List)
                n += 1 + p.DiscreteList.size();
    return n;
}

std::size_t parameterEntries(const std::vector<TPROFINET_Slot> &slots) {
    std::size_t n = 0;
    for (const auto &s : slots)
        n += parameterEntries(s.SubSlotList);
    return n;
}

std::string moduleRoomRefusal(const std::vector<TPROFINET_Slot> &slots, std::size_t slotIndex,
                              const TPROFINET_Module &m) {
    // at throws std::out_of_range for an index past the last slot.
    const auto &here = slots.at(slotIndex).SubSlotList;
    // Uses the same arithmetic as placement in the builder: the slot's present subslots and
    // entries are replaced by the module's, and subslots are checked before entries.
    std::size_t subslots = subslotCount(slots) - here.size() + m.SubslotsList.size();
    if (subslots > kMaxSubslotsPerDevice)
        return "the device would have " + std::to_string(subslots) + " subslots, more than the " +
               std::to_string(kMaxSubslotsPerDevice) + " a device may have";
    std::size_t entries = parameterEntries(slots) - parameterEntries(here) + parameterEntries(m.SubslotsList);
    if (entries > kMaxParameterEntriesPerDevice)
        return "the device would have " + std::to_string(entries) +
               " parameters and value-list entries, more than the " +
               std::to_string(kMaxParameterEntriesPerDevice) + " a device may have";
    return {};
}

std::string profisafeNote(int recordIndex) {
    return "PROFIsafe submodule: this controller is not a PROFIsafe F-Host. It does not send the "
           "F-parameter record (index " +
           std::to_string(recordIndex) +
           ") and runs no safety protocol, so the device keeps the submodule's safety data passivated "
           "(fail-safe values) and reports a parameter fault.";
}

// ---- timing ------------------------------------------------------------------------

bool TPROFINET_Device::updateTimeAllowed(int index, int *sendClock, int *ratio) const {
    // Out-of-range indexes, and entries whose time is below the device's minimum interval, are
    // refused. The outputs are written only when the entry is allowed, and either output may be
    // null.
    if (index < 0 || static_cast<std::size_t>(index) >= UpdateTimeEntries.size())
        return false;
    long long c = UpdateTimeEntries[static_cast<std::size_t>(index)].sendClock;
    long long r = UpdateTimeEntries[static_cast<std::size_t>(index)].ratio;
    if (c * r < FMinDevInterval)
        return false;
    if (sendClock)
        *sendClock = static_cast<int>(c);
    if (ratio)
        *ratio = static_cast<int>(r);
    return true;
}

bool TPROFINET_Device::CheckUpdateTime(int index) {
    // On success the entry's clock and ratio become the device's; on refusal they stay as they
    // were.
    return updateTimeAllowed(index, &FSendClock, &FReductionRadio);
}

// Example: clock 32 and ratio 2 give 32 × 2 × 0.03125 = 2 ms.
double TPROFINET_Device::updateTimeMs() const {
    // The stored clock and ratio are what the device gets; the list entry only shows them.
    return static_cast<double>(FSendClock) * FReductionRadio * 0.03125;
}

bool TPROFINET_Device::CheckAnswerTime(int k, double &answerMs) const {
    // k counts from 0 above the first multiplier: with an update time of 2 ms, k = 1 gives 2 × (1
    // + kAnswerMultiplierFirst) ms.
    answerMs = updateTimeMs() * (k + kAnswerMultiplierFirst);
    return answerMs <= kAnswerTimeMaxMs;
}

// ---- user input rules ----------------------------------------------------------------

namespace {

// The length must be within min..max and every character an ASCII digit; an empty text passes only
// when min is 0.
bool digits(std::string_view t, std::size_t min, std::size_t max) {
    return t.size() >= min && t.size() <= max &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// "n.n.n.n" with n of 1 to 3 digits: a name of station may not look like an IP address.
bool looksLikeIp(std::string_view name) {
    int fields = 0;
    for (std::size_t start = 0;; ++fields) {
        std::size_t dot = name.find('.', start);
        if (!digits(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start),
                    1, 3))
            return false;
        if (dot == std::string_view::npos)
            return fields == 3;
        start = dot + 1;
    }
}

/// "port-xyz" or "port-xyz-abcde" (digits): reserved for the ports' names.
bool looksLikePort(std::string_view label) {
    if (!label.starts_with("port-"))
        return false;
    std::string_view rest = label.substr(5);
    // Matches either three digits, as in "port-001", or three digits, a dash and five digits, as
    // in "port-001-00002".
    return (rest.size() == 3 && digits(rest, 3, 3)) || (rest.size() == 9 && digits(rest.substr(0, 3), 3, 3) &&
                                                        rest[3] == '-' && digits(rest.substr(4), 5, 5));
}

constexpr const char *kNameOfStationRule =
    "PROFINET Name of Station must not be empty, may hold only a-z, 0-9, '-' and '.', in parts of 1 to 63 "
    "characters that neither begin nor end with '-', and must not look like an IP address or port-xyz";

} // namespace

CheckResult checkNameOfStation(std::string_view name) {
    // The network counts bytes.
    if (name.size() > kNameOfStationMax)
        return Message::text(2031);
    // Length is checked first and has its own message; every other fault gives the single rule
    // text.
    if (name.empty() || looksLikeIp(name))
        return Message::lit(kNameOfStationRule);
    std::size_t start = 0;
    while (true) {
        std::size_t dot = name.find('.', start);
        std::string_view label =
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Each dot-separated label must have 1 to 63 characters of a-z, 0-9 and '-', and must not
        // start or end with '-'. Upper-case letters are refused, not folded, and a leading,
        // trailing or double dot gives an empty label, which is refused.
        bool ok = !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
                  std::all_of(label.begin(), label.end(), [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
                  });
        // Only the first label is checked for the port form: "port-001.plant" is refused, while
        // "plant.port-001" is taken.
        if (!ok || (start == 0 && looksLikePort(label)))
            return Message::lit(kNameOfStationRule);
        // nullopt means the name is taken; callers treat a set result as the refusal.
        if (dot == std::string_view::npos)
            return std::nullopt;
        start = dot + 1;
    }
}

std::string nameOfStationFrom(std::string_view textIn) {
    std::string out;
    for (char c : textIn) {
        // ASCII letters are lowered, and every other character, the dot included, becomes '-': "My
        // Device_2" gives "my-device-2".
        char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        bool keep = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9');
        char put = keep ? l : '-';
        // No empty labels, no '-' next to a '.' or another '-'.
        if (put == '-' && (out.empty() || out.back() == '-' || out.back() == '.'))
            continue;
        out += put;
    }
    // Truncation can leave a trailing '-', which the next loop strips.
    if (out.size() > kNameOfStationMax)
        out.resize(kNameOfStationMax);
    while (!out.empty() && (out.back() == '-' || out.back() == '.'))
        out.pop_back();
    // A result that still breaks the rule, such as an empty text, or "port-001" made from "Port
    // 001", is replaced by "device".
    return checkNameOfStation(out) ? std::string("device") : out;
}

std::string TPROFINET_Device::defaultNameOfStation() const {
    // The access point's DNS-compatible name, lowered, is used as it is when valid, and may then
    // keep its dots; otherwise it is converted like the device name.
    if (const TDeviceAccessPointItem *dap = accessPoint(); dap && !dap->FDNS_CompatibleName.empty()) {
        std::string name = text::trim(dap->FDNS_CompatibleName);
        for (char &c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (!checkNameOfStation(name))
            return name;
        return nameOfStationFrom(name);
    }
    return nameOfStationFrom(FDeviceName);
}

std::optional<std::array<int, 4>> parseIPAddress(std::string_view ip) {
    std::array<int, 4> value{};
    std::size_t start = 0;
    for (std::size_t fields = 0; fields < value.size(); ++fields) {
        std::size_t dot = ip.find('.', start);
        std::string field = text::trim(
            ip.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        // Decimal only: no sign, and no leading zero that some readers take for octal.
        if (!digits(field, 1, 3) || (field.size() > 1 && field[0] == '0'))
            return std::nullopt;
        // stoi sees at most three digits, so it cannot overflow; the bound of 255 is checked next.
        value[fields] = std::stoi(field);
        if (value[fields] > 255)
            return std::nullopt;
        if (dot == std::string_view::npos)
            return fields == 3 ? std::optional(value) : std::nullopt;
        start = dot + 1;
    }
    return std::nullopt; // a fifth field
}

CheckResult checkIPAddress(std::string_view ip) {
    auto value = parseIPAddress(ip);
    if (!value)
        return Message::text(2032);
    // A device needs an address of its own: not "this network", loopback, multicast or broadcast.
    if ((*value)[0] == 0 || (*value)[0] == 127 || (*value)[0] >= 224)
        return Message::text(2032);
    return std::nullopt;
}

Message updateTimeRefusal(const TPROFINET_Device &device) {
    Message m = Message::text(2033);
    // The suffix gives the minimum interval in ms: an FMinDevInterval of 64 gives "2".
    m.suffix = generalFormat(device.FMinDevInterval * 0.03125);
    return m;
}

} // namespace velmoran::profinet
