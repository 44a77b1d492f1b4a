/*
 * Reads a GSDML description (XML) into a tree of typed structs, one Read_ method per element kind.
 * Decode_GSDML checks and loads the file. Decode_GSDML_Bytes resets the model, parses the XML and
 * keeps the parsed document in the arena, because the model's texts view it; it then walks
 * ProfileHeader and ProfileBody. Each reader fills attributes from a name-to-member table in one
 * pass (readAttrs) and children through readList, readItem and readOptional. A GsdmlReadContext
 * carries the first error and the warnings: a failing required part fails its parent, while a
 * failing optional part only adds a warning. After a successful read, buildTextIndex hashes the
 * primary-language texts, and every text lookup goes through that index.
 */
#include "core/profinet/gsdml.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <pugixml.hpp>

namespace velmoran::profinet {

namespace fs = std::filesystem;
using pugi::xml_node;

GsdmlTextArena::GsdmlTextArena() = default;
GsdmlTextArena::~GsdmlTextArena() = default;

// The document is moved to the heap so its address stays fixed while the model holds views into
// its texts; a second hold drops the document held before.
void GsdmlTextArena::hold(pugi::xml_document &&document) {
    m_document = std::make_unique<pugi::xml_document>(std::move(document));
}

// Dereferences the held document, so it may only be called between hold and clear.
const pugi::xml_document &GsdmlTextArena::document() const {
    return *m_document;
}

// Drops the document; texts kept from it must be dropped first, which is why Decode_GSDML_Bytes
// resets the model before calling this.
void GsdmlTextArena::clear() {
    m_document.reset();
}

// Keeps only the first reason, so callers further up the stack that fail again (missing, readList)
// don't hide the cause. It always returns false so a reader can end with return ctx.fail(...).
bool GsdmlReadContext::fail(std::string reason) {
    if (error.empty())
        error = std::move(reason);
    return false;
}

// ---- conversions -----------------------------------------------------------------

namespace {
/// text::trim without the copy: attributes are converted by the thousand.
std::string_view trimmed(std::string_view s) {
    // Every byte up to 0x20 counts as a blank: spaces, tabs, CR, LF and other control characters
    // are stripped from both ends.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20)
        s.remove_suffix(1);
    return s;
}
} // namespace

// Accepts decimal with an optional sign, or hexadecimal after "0x", "0X" or "$", with blanks
// around. Examples: " 0x1F " gives 31, "$FF" gives 255, "+5" gives 5, "-5" gives -5. "12abc",
// "++5", "0x-1" and "" are refused.
bool gsdmlToInt(std::string_view s, long long &out) {
    std::string_view v = trimmed(s);
    int base = 10;
    if (v.starts_with("0x") || v.starts_with("0X")) {
        v.remove_prefix(2);
        base = 16;
    } else if (v.starts_with("$")) {
        v.remove_prefix(1);
        base = 16;
    } else if (v.starts_with("+")) {
        v.remove_prefix(1);
    }
    // from_chars takes a leading '-' for signed types, so a sign after a hex prefix ("0x-1") and a
    // second '+' are refused here explicitly.
    if (v.empty() || (base == 16 && v.front() == '-') || v.front() == '+')
        return false;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, base);
    // Trailing text is tested before the range: on overflow from_chars still consumes every digit,
    // so a long number reaches the range branch and text like "1.5" is refused.
    if (end != v.data() + v.size())
        return false;
    // Overflow is clamped to the nearest end: "99999999999999999999" reads as the long long
    // maximum and a negative one as the minimum. Every field's range check then refuses it.
    if (ec == std::errc::result_out_of_range) {
        // A number, but beyond any field: the range check refuses it.
        out =
            v.front() == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
        return true;
    }
    // Any other error, such as invalid_argument for "abc", is a refusal.
    return ec == std::errc();
}

// Tells a literal that is exactly the long long maximum or minimum apart from an overflow that
// gsdmlToInt clamped to that end. "9223372036854775807" fits, while "9223372036854775808" parses
// but does not fit.
bool fitsIn64Bits(std::string_view s) {
    long long v = 0;
    if (!gsdmlToInt(s, v))
        return false;
    // A value strictly between the two ends cannot be a clamped overflow.
    if (v != std::numeric_limits<long long>::max() && v != std::numeric_limits<long long>::min())
        return true;
    // The two ends are also what an overflow reads as: parse again to tell them apart.
    std::string_view t = trimmed(s);
    int base = 10;
    if (t.starts_with("0x") || t.starts_with("0X") || t.starts_with("$")) {
        t.remove_prefix(t.front() == '$' ? 1 : 2);
        base = 16;
    } else if (t.starts_with("+")) {
        t.remove_prefix(1);
    }
    long long exact = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), exact, base);
    return ec == std::errc() && end == t.data() + t.size();
}

// Only "true" in any letter case, with blanks around, is true; "1", "yes" and an empty value are
// false.
bool gsdmlToBool(std::string_view s) {
    return text::equalsIgnoreCase(trimmed(s), "TRUE");
}

// Exact, case-sensitive lookup of a data type name. Any type missing from the table gives 0, so
// callers that have an explicit Length use it first, as TDataItem::GetLenData does.
int gsdmlDataTypeLength(std::string_view t) {
    struct Size {
        std::string_view type;
        int bytes;
    };
    // PROFINET data types; TimeStamp and TimeStampDifference carry status,
    // seconds and nanoseconds in 12 bytes.
    static constexpr Size sizes[] = {
        {"Integer8", 1},
        {"Unsigned8", 1},
        {"Boolean", 1},
        {"Unsigned8_S", 1},
        {"Integer16", 2},
        {"Unsigned16", 2},
        {"Unsigned8+Unsigned8", 2},
        {"Unsigned16_S", 2},
        {"Integer16_S", 2},
        {"N2", 2},
        {"V2", 2},
        {"L2", 2},
        {"R2", 2},
        {"T2", 2},
        {"D2", 2},
        {"E2", 2},
        {"X2", 2},
        {"Unipolar2.16", 2},
        {"OctetString2+Unsigned8", 3},
        {"Integer32", 4},
        {"Unsigned32", 4},
        {"Float32", 4},
        {"TimeOfDay without date indication", 4},
        {"TimeDifference without date indication", 4},
        {"F_MessageTrailer4Byte", 4},
        {"N4", 4},
        {"T4", 4},
        {"C4", 4},
        {"X4", 4},
        {"Float32+Status8", 5},
        {"Float32+Unsigned8", 5},
        {"F_MessageTrailer5Byte", 5},
        {"TimeOfDay with date indication", 6},
        {"TimeDifference with date indication", 6},
        {"Date", 7},
        {"Integer64", 8},
        {"Unsigned64", 8},
        {"Float64", 8},
        {"NetworkTime", 8},
        {"NetworkTimeDifference", 8},
        {"TimeStampDifferenceShort", 8},
        {"TimeStamp", 12},
        {"TimeStampDifference", 12},
    };
    for (const auto &s : sizes)
        if (s.type == t)
            return s.bytes;
    return 0;
}

namespace {

// ---- attribute tables --------------------------------------------------------------
// Each class lists the attributes it reads with the field they fill; one pass
// over an element's attributes fills them. A field keeps its default when the
// attribute is absent or not a number; a number the field cannot hold fails
// the read.

template <class T>
using Target = std::variant<GsdmlText T::*, std::uint8_t T::*, std::uint16_t T::*, std::uint32_t T::*,
                            std::int32_t T::*, bool T::*, float T::*>;

// Pairs an attribute name with the member it fills. The variant alternative of target decides how
// readAttrs converts the text.
template <class T> struct Attr {
    const char *name;
    Target<T> target;
};

/// strcmp for the short element and attribute names, inlined: names are
/// compared tens of thousands of times per file.
inline bool sameName(const char *a, const char *b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Names an element in messages: its name, plus its ID attribute in quotes when it has one.
std::string describe(const xml_node &node) {
    std::string d = node.name();
    if (auto id = node.attribute("ID"))
        d += " \"" + std::string(id.value()) + "\"";
    return d;
}

// Text that is not a number leaves the field at its default and does not fail. A number outside
// I's range fails the read with a message naming the attribute and element. Example: "300" or "-1"
// into a uint8_t fails. An overflowing literal is clamped to the long long maximum by gsdmlToInt,
// which is outside every integer field here, so it fails too.
template <class I>
bool assignInt(I &field, const pugi::xml_attribute &a, const xml_node &node, GsdmlReadContext &ctx) {
    long long v = 0;
    if (!gsdmlToInt(a.value(), v))
        return true;
    if (v < static_cast<long long>(std::numeric_limits<I>::min()) ||
        v > static_cast<long long>(std::numeric_limits<I>::max()))
        return ctx.fail("attribute " + std::string(a.name()) + "=\"" + a.value() + "\" of " + describe(node) +
                        " is out of range");
    field = static_cast<I>(v);
    return true;
}

// Never fails: the field changes only when the whole trimmed text is a float as from_chars reads
// it, which takes no leading '+' or hex prefix. Anything else keeps the default.
bool assignFloat(float &field, const char *value) {
    std::string_view t = trimmed(value);
    float v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && end == t.data() + t.size())
        field = v;
    return true;
}

// One pass over the element's attributes. For each attribute the table is searched linearly, with
// the first character compared before the full name. Attributes missing from the table are
// ignored, and the first matching entry handles the attribute. The first conversion that fails
// stops the read with ctx.error set. A null node (an absent child) has no attributes, so it
// returns true with every field at its default.
template <class T, std::size_t N>
bool readAttrs(const xml_node &node, T &obj, const Attr<T> (&table)[N], GsdmlReadContext &ctx) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        for (const Attr<T> &e : table) {
            if (e.name[0] != name[0] || !sameName(e.name, name))
                continue;
            // The alternative held by target picks the conversion: GsdmlText is kept through the
            // context, bool goes through gsdmlToBool, float through assignFloat, and every integer
            // type through assignInt with its own range.
            bool ok = std::visit(
                [&](auto member) -> bool {
                    auto &field = obj.*member;
                    using F = std::remove_reference_t<decltype(field)>;
                    if constexpr (std::is_same_v<F, GsdmlText>) {
                        field = ctx.keep(a.value());
                        return true;
                    } else if constexpr (std::is_same_v<F, bool>) {
                        field = gsdmlToBool(a.value());
                        return true;
                    } else if constexpr (std::is_same_v<F, float>) {
                        return assignFloat(field, a.value());
                    } else {
                        return assignInt(field, a, node, ctx);
                    }
                },
                e.target);
            // A failed conversion ends the whole element's read; later attributes are not looked
            // at.
            if (!ok)
                return false;
            break;
        }
    }
    return true;
}

// Text, comment and other nameless nodes have an empty name, so the first-character test rejects
// them before the type is asked.
bool isElement(const xml_node &n, const char *name) {
    // Nodes other than elements have empty names: the type is asked only on a match.
    const char *own = n.name();
    return own[0] == name[0] && sameName(own, name) && n.type() == pugi::node_element;
}

/// An element's children, gathered in one walk. Elements with many optional
/// parts (modules, submodules, module infos) look each part up here instead of
/// walking their children once per part. child() answers as xml_node::child.
class Children {
public:
    // Walks the children once and keeps the first kKept names with their node pointers, comments
    // and text nodes included. When there are more children, m_more notes that some were not kept.
    explicit Children(const xml_node &node)
        : m_node(node) {
        for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (m_count == kKept) {
                m_more = true;
                break;
            }
            m_kids[m_count++] = {c.name(), c.internal_object()};
        }
    }
    const xml_node &node() const { return m_node; }
    // Scans the kept children in document order and returns the first with that name. Only when
    // children were cut off and none of the kept ones matched does it fall back to pugixml's own
    // lookup, so the result is always the first matching child, as xml_node::child gives.
    xml_node child(const char *name) const {
        for (std::size_t i = 0; i < m_count; ++i)
            if (m_kids[i].name[0] == name[0] && sameName(m_kids[i].name, name))
                return xml_node(m_kids[i].node);
        return m_more ? m_node.child(name) : xml_node();
    }

private:
    // Most elements have fewer children than this; larger ones still answer correctly through the
    // fallback walk.
    static constexpr std::size_t kKept = 24;
    struct Kid { // plain pointers: nothing to construct for the unused slots
        const char *name;
        pugi::xml_node_struct *node;
    };
    xml_node m_node;
    std::array<Kid, kKept> m_kids;
    std::size_t m_count = 0;
    bool m_more = false;
};

// The two overloads let readOptional name the parent in its warnings whether it was given an
// xml_node or a Children.
const xml_node &nodeOf(const xml_node &n) {
    return n;
}
const xml_node &nodeOf(const Children &c) {
    return c.node();
}

/// TextId of the child element name (Name, InfoText, Help); empty when absent.
template <class Parent> GsdmlText textIdOf(const Parent &parent, const char *name, GsdmlReadContext &ctx) {
    return ctx.keep(parent.child(name).attribute("TextId").value());
}

/// Value of the child element name (VendorName, OrderNumber, ...).
template <class Parent> GsdmlText valueOf(const Parent &parent, const char *name, GsdmlReadContext &ctx) {
    return ctx.keep(parent.child(name).attribute("Value").value());
}

/// Appends the item read from c; a failing item is not kept.
template <class Item, class Read>
bool readItem(const xml_node &c, std::vector<Item> &list, GsdmlReadContext &ctx, Read read) {
    // The item is built in place at the back of the list and removed again when its read fails, so
    // the list holds only items that read in full.
    if (std::invoke(read, list.emplace_back(), c, ctx))
        return true;
    list.pop_back();
    return false;
}

/// Reads every child element itemName into list, in document order; comments
/// and other elements are skipped. A failing item ends the list.
template <class Item, class Read>
bool readList(const xml_node &node, const char *itemName, std::vector<Item> &list, GsdmlReadContext &ctx,
              Read read) {
    // Sized once: text and parameter lists run to thousands of items, and
    // growing them step by step costs more than counting.
    std::size_t n = 0;
    // A first pass counts the matching elements so the second pass never reallocates.
    for (xml_node c = node.first_child(); c; c = c.next_sibling())
        n += isElement(c, itemName);
    // Adds to the current size because the list may already hold items.
    list.reserve(list.size() + n);
    for (xml_node c = node.first_child(); c; c = c.next_sibling())
        if (isElement(c, itemName) && !readItem(c, list, ctx, read))
            return false;
    return true;
}

/// Items that only carry attributes.
template <class Item, std::size_t N>
bool readAttrList(const xml_node &node, const char *itemName, std::vector<Item> &list,
                  const Attr<Item> (&table)[N], GsdmlReadContext &ctx) {
    // Wraps an attribute table into a reader so attribute-only items share readList.
    return readList(node, itemName, list, ctx, [&table](Item &it, const xml_node &c, GsdmlReadContext &cx) {
        return readAttrs(c, it, table, cx);
    });
}

/// An optional child: created and attached when present; a failed read is
/// noted as a warning and does not fail the parent.
template <class Parent, class T, class Read>
void readOptional(const Parent &parent, const char *name, std::unique_ptr<T> &slot, GsdmlReadContext &ctx,
                  Read read) {
    // An absent child leaves slot unchanged. A present one always gets an object, even when its
    // read fails, so the parent keeps what was read up to the failure.
    xml_node n = parent.child(name);
    if (!n)
        return;
    slot = std::make_unique<T>();
    // A context of its own on the same arena keeps the child's error out of ctx, so the parent
    // goes on. Its texts still view the same document.
    GsdmlReadContext sub(*ctx.arena);
    if (!std::invoke(read, *slot, n, sub))
        ctx.warnings.push_back(describe(nodeOf(parent)) + ": " + name + " not fully read: " + sub.error);
    // Warnings raised inside the child are passed up after its own failure note.
    ctx.warnings.insert(ctx.warnings.end(), sub.warnings.begin(), sub.warnings.end());
}

/// An optional child that only carries attributes.
template <class Parent, class T, std::size_t N>
void readOptionalAttrs(const Parent &parent, const char *name, std::unique_ptr<T> &slot,
                       const Attr<T> (&table)[N], GsdmlReadContext &ctx) {
    readOptional(parent, name, slot, ctx, [&table](T &obj, const xml_node &n, GsdmlReadContext &cx) {
        return readAttrs(n, obj, table, cx);
    });
}

// Fails with "missing required <child> in <where>", unless an earlier error is already kept.
bool missing(const char *child, const std::string &where, GsdmlReadContext &ctx) {
    return ctx.fail("missing required " + std::string(child) + " in " + where);
}

// ---- tables ----------------------------------------------------------------------

using DAP = TDeviceAccessPointItem;
// Attributes of a DeviceAccessPointItem. Each converts as its member's type demands, and an absent
// attribute leaves the member at the default the struct declares.
const Attr<DAP> kDapAttrs[] = {
    {"ID", &DAP::FID},
    {"ModuleIdentNumber", &DAP::FModuleIdentNumber},
    {"PNIO_Version", &DAP::FPNIO_Version},
    {"PhysicalSlots", &DAP::FPhysicalSlots},
    {"MinDeviceInterval", &DAP::FMinDeviceInterval},
    {"ImplementationType", &DAP::FImplementationType},
    {"DNS_CompatibleName", &DAP::FDNS_CompatibleName},
    {"AddressAssignment", &DAP::FAddressAssignment},
    {"AllowedInSlots", &DAP::FAllowedInSlots},
    {"FixedInSlots", &DAP::FFixedInSlots},
    {"ObjectUUID_LocalIndex", &DAP::FObjectUUID_LocalIndex},
    {"RequiredSchemaVersion", &DAP::FRequiredSchemaVersion},
    {"MultipleWriteSupported", &DAP::FMultipleWriteSupported},
    {"IOXS_Required", &DAP::FIOXS_Required},
    {"PhysicalSubslots", &DAP::FPhysicalSubslots},
    {"RemoteApplicationTimeout", &DAP::FRemoteApplicationTimeout},
    {"MaxSupportedRecordSize", &DAP::FMaxSupportedRecordSize},
    {"PowerOnToCommReady", &DAP::FPowerOnToCommReady},
    {"ParameterizationSpeedupSupported", &DAP::FParameterizationSpeedupSupported},
    {"NameOfStationNotTransferable", &DAP::FNameOfStationNotTransferable},
    {"SharedDeviceSupported", &DAP::FSharedDeviceSupported},
    {"SharedInputSupported", &DAP::FSharedInputSupported},
    {"DeviceAccessSupported", &DAP::FDeviceAccessSupported},
    {"NumberOfDeviceAccessAR", &DAP::FNumberOfDeviceAccessAR},
    {"NumberOfImplicitAR", &DAP::FNumberOfImplicitAR},
    {"WebServer", &DAP::FWebServer},
    {"AutoConfigurationSupported", &DAP::FAutoConfigurationSupported},
    {"CIR_Supported", &DAP::FCIR_Supported},
    {"PrmBeginPrmEndSequenceSupported", &DAP::FPrmBeginPrmEndSequenceSupported},
    {"LLDP_NoD_Supported", &DAP::FLLDP_NoD_Supported},
    {"ResetToFactoryModes", &DAP::FResetToFactoryModes},
    {"IO_SupervisorSupported", &DAP::FIO_SupervisorSupported},
    {"CheckDeviceID_Allowed", &DAP::FCheckDeviceID_Allowed},
    {"PROFIenergyASE_Supported", &DAP::FPROFIenergyASE_Supported},
    {"AdaptsRealIdentification", &DAP::FAdaptsRealIdentification},
    {"NumberOfSubmodules", &DAP::FNumberOfSubmodules},
};

const Attr<TDeviceIdentity> kIdentityAttrs[] = {
    {"VendorID", &TDeviceIdentity::FVendorID},
    {"DeviceID", &TDeviceIdentity::FDeviceID},
};
const Attr<TFamily> kFamilyAttrs[] = {
    {"MainFamily", &TFamily::FMainFamily},
    {"ProductFamily", &TFamily::FProductFamily},
};
const Attr<TModuleInfo> kModuleInfoAttrs[] = {
    {"CategoryRef", &TModuleInfo::FCategoryRef},
    {"SubCategory1Ref", &TModuleInfo::FSubCategory1Ref},
};
const Attr<TCertificationInfo> kCertificationAttrs[] = {
    {"ConformanceClass", &TCertificationInfo::FConformanceClass},
    {"ApplicationClass", &TCertificationInfo::FApplicationClass},
    {"NetloadClass", &TCertificationInfo::FNetloadClass},
};
const Attr<TSubslotItem> kSubslotAttrs[] = {
    {"SubslotNumber", &TSubslotItem::FSubslotNumber},
    {"TextId", &TSubslotItem::FTextId},
};
const Attr<TIOConfigData> kIOConfigAttrs[] = {
    {"MaxInputLength", &TIOConfigData::FMaxInputLength},
    {"MaxOutputLength", &TIOConfigData::FMaxOutputLength},
    {"MaxDataLength", &TIOConfigData::FMaxDataLength},
    {"ApplicationLengthIncludesIOxS", &TIOConfigData::FApplicationLengthIncludesIOxS},
    {"MaxApplicationInputLength", &TIOConfigData::FMaxApplicationInputLength},
    {"MaxApplicationOutputLength", &TIOConfigData::FMaxApplicationOutputLength},
    {"MaxApplicationDataLength", &TIOConfigData::FMaxApplicationDataLength},
};
const Attr<TModulesItemRef> kModuleRefAttrs[] = {
    {"ModuleItemTarget", &TModulesItemRef::FModuleItemTarget},
    {"AllowedInSlots", &TModulesItemRef::FAllowedInSlots},
    {"UsedInSlots", &TModulesItemRef::FUsedInSlots},
    {"FixedInSlots", &TModulesItemRef::FFixedInSlots},
};
const Attr<TRequest> kRequestAttrs[] = {
    {"API", &TRequest::FAPI},
    {"APStructureIdentifier", &TRequest::FAPStructureIdentifier},
};
const Attr<TGraphicItemRef> kGraphicRefAttrs[] = {
    {"Type", &TGraphicItemRef::FTypeGraph},
    {"GraphicItemTarget", &TGraphicItemRef::FGraphicItemTarget},
};
const Attr<TBitDataItem> kBitDataAttrs[] = {
    {"BitOffset", &TBitDataItem::FBitOffset},
    {"TextId", &TBitDataItem::FTextId},
};
const Attr<TDataItem> kDataItemAttrs[] = {
    {"DataType", &TDataItem::FDataType},   {"Length", &TDataItem::FLength},
    {"UseAsBits", &TDataItem::FUseAsBits}, {"Subordinate", &TDataItem::FSubordinate},
    {"TextId", &TDataItem::FTextId},
};
const Attr<TChannelData> kChannelDataAttrs[] = {
    {"BitOffset", &TChannelData::FBitOffset},
    {"BitLength", &TChannelData::FBitLength},
};
const Attr<TChannelQuality> kChannelQualityAttrs[] = {
    {"BitOffset", &TChannelQuality::FBitOffset},
    {"Format", &TChannelQuality::FFormat},
    {"OppositeDirection", &TChannelQuality::FOppositeDirection},
};
const Attr<TChannel> kChannelAttrs[] = {{"Number", &TChannel::FNumber}};
const Attr<TInputOutput> kInputOutputAttrs[] = {{"Consistency", &TInputOutput::FConsistency}};
const Attr<TIOData> kIODataAttrs[] = {
    {"F_IO_StructureDescVersion", &TIOData::FF_IO_StructureDescVersion},
    {"F_IO_StructureDescCRC", &TIOData::FF_IO_StructureDescCRC},
};
const Attr<TRecordDataConst> kConstAttrs[] = {
    {"Data", &TRecordDataConst::FData},
    {"ByteOffset", &TRecordDataConst::FByteOffset},
};
using Ref = TRecordDataReference;
// Attributes of a Ref inside a parameter record: its place in the record (byte offset, bit offset,
// bit length), type, length, default, allowed values, value-list reference, and the Changeable and
// Visible flags. Absent ones keep the struct's defaults.
const Attr<Ref> kRefAttrs[] = {
    {"ID", &Ref::FID},
    {"TextId", &Ref::FTextId},
    {"ValueItemTarget", &Ref::FValueItemTarget},
    {"ByteOffset", &Ref::FByteOffset},
    {"BitOffset", &Ref::FBitOffset},
    {"DataType", &Ref::FDataType},
    {"Length", &Ref::FLength},
    {"BitLength", &Ref::FBitLength},
    {"DefaultValue", &Ref::FDefaultValue},
    {"AllowedValues", &Ref::FAllowedValues},
    {"Changeable", &Ref::FChangeable},
    {"Visible", &Ref::FVisible},
};
using PRDI = TParameterRecordDataItem;
const Attr<PRDI> kRecordAttrs[] = {
    {"Index", &PRDI::FIndex_},
    {"TransferSequence", &PRDI::FTransferSequence},
    {"ChangeableWithBump", &PRDI::FChangeableWithBump},
    {"Length", &PRDI::FLen},
};
using FPRDI = TF_ParameterRecordDataItem;
const Attr<FPRDI> kFRecordAttrs[] = {
    {"F_ParamDescCRC", &FPRDI::FF_ParamDescCRC},
    {"F_SupportedParameters", &FPRDI::FF_SupportedParameters},
    {"Index", &FPRDI::FIndex},
    {"TransferSequence", &FPRDI::FTransferSequence},
    {"ChangeableWithBump", &FPRDI::FChangeableWithBump},
};
// A variable template: each TF_Parameter<V> gets a table of its own, so DefaultValue and
// AllowedValues convert as V's member types demand.
template <class V>
const Attr<TF_Parameter<V>> kFParamAttrs[] = {
    {"DefaultValue", &TF_Parameter<V>::FDefaultValue},
    {"AllowedValues", &TF_Parameter<V>::FAllowedValues},
    {"Changeable", &TF_Parameter<V>::FChangeable},
    {"Visible", &TF_Parameter<V>::FVisible},
};
const Attr<TIsochroneMode> kIsochroneAttrs[] = {
    {"T_DC_Base", &TIsochroneMode::FT_DC_Base},
    {"T_DC_Min", &TIsochroneMode::FT_DC_Min},
    {"T_DC_Max", &TIsochroneMode::FT_DC_Max},
    {"T_IO_Base", &TIsochroneMode::FT_IO_Base},
    {"T_IO_InputMin", &TIsochroneMode::FT_IO_InputMin},
    {"T_IO_OutputMin", &TIsochroneMode::FT_IO_OutputMin},
    {"IsochroneModeRequired", &TIsochroneMode::FIsochroneModeRequired},
};
const Attr<TSlotCluster> kSlotClusterAttrs[] = {
    {"Count", &TSlotCluster::FCount},
    {"FieldbusType", &TSlotCluster::FFieldbusType},
};
const Attr<TPROFIenergy> kEnergyAttrs[] = {
    {"ProfileVersion", &TPROFIenergy::FProfileVersion},
    {"EntityClass", &TPROFIenergy::FEntityClass},
    {"EntitySubclass", &TPROFIenergy::FEntitySubclass},
    {"DynamicTimeAndEnergyValues", &TPROFIenergy::FDynamicTimeAndEnergyValues},
    {"PESAP_uses_PROFIenergyASE", &TPROFIenergy::FPESAP_uses_PROFIenergyASE},
};
const Attr<TEnergySavingModeItem> kEnergyModeAttrs[] = {
    {"ID", &TEnergySavingModeItem::FID},
    {"TimeToPause", &TEnergySavingModeItem::FTimeToPause},
    {"RTTO", &TEnergySavingModeItem::FRTTO},
    {"TimeMinLengthOfStay", &TEnergySavingModeItem::FTimeMinLengthOfStay},
    {"PowerConsumption", &TEnergySavingModeItem::FPowerConsumption},
    {"EnergyConsumptionToDestination", &TEnergySavingModeItem::FEnergyConsumptionToDestination},
    {"EnergyConsumptionToOperation", &TEnergySavingModeItem::FEnergyConsumptionToOperation},
};
const Attr<TMeasurementItem> kMeasurementAttrs[] = {{"Number", &TMeasurementItem::FNumber}};
const Attr<TMeasurementValue> kMeasurementValueAttrs[] = {
    {"ID", &TMeasurementValue::FID},
    {"AccuracyDomain", &TMeasurementValue::FAccuracyDomain},
    {"AccuracyClass", &TMeasurementValue::FAccuracyClass},
};
const Attr<TObserver> kObserverAttrs[] = {{"Type", &TObserver::FTypeObserver}};

using SubBase = TSubmoduleItemBase;
// Shared by SubmoduleItem and VirtualSubmoduleItem through their common base: each reader applies
// its own small table and then this one to the same element.
const Attr<SubBase> kSubmoduleAttrs[] = {
    {"ID", &SubBase::FID},
    {"SubmoduleIdentNumber", &SubBase::FSubmoduleIdentNumber},
    {"API", &SubBase::FAPI},
    {"PROFIsafeSupported", &SubBase::FPROFIsafeSupported},
    {"Writeable_IM_Records", &SubBase::FWriteable_IM_Records},
    {"IM5_Supported", &SubBase::FIM5_Supported},
    {"Max_iParameterSize", &SubBase::FMax_iParameterSize},
    {"SubsysModuleDirIndex", &SubBase::FSubsysModuleDirIndex},
    {"SupportedSubstitutionModes", &SubBase::FSupportedSubstitutionModes},
    {"MayIssueProcessAlarm", &SubBase::FMayIssueProcessAlarm},
};
const Attr<TVirtualSubmoduleItem> kVirtualSubmoduleAttrs[] = {
    {"FixedInSubslots", &TVirtualSubmoduleItem::FFixedInSubslots}};
const Attr<TSubmoduleItem> kSubmoduleItemAttrs[] = {
    {"RequiredSchemaVersion", &TSubmoduleItem::FRequiredSchemaVersion}};

const Attr<TGeneral> kGeneralAttrs[] = {{"DCP_FlashOnceSignalUnit", &TGeneral::FDCP_FlashOnceSignalUnit}};
using RT3 = TRT_Class3Properties;
const Attr<RT3> kRT3Attrs[] = {
    {"StartupMode", &RT3::FStartupMode},
    {"ForwardingMode", &RT3::FForwardingMode},
    {"MaxBridgeDelay", &RT3::FMaxBridgeDelay},
    {"MaxBridgeDelayFFW", &RT3::FMaxBridgeDelayFFW},
    {"MaxDFP_Feed", &RT3::FMaxDFP_Feed},
    {"MaxDFP_Frames", &RT3::FMaxDFP_Frames},
    {"AlignDFP_Subframes", &RT3::FAlignDFP_Subframes},
    {"DFP_OutboundTruncationSupported", &RT3::FDFP_OutboundTruncationSupported},
    {"DFP_RedundantPathLayoutSupported", &RT3::FDFP_RedundantPathLayoutSupported},
    {"MaxNumberIR_FrameData", &RT3::FMaxNumberIR_FrameData},
    {"MaxRangeIR_FrameID", &RT3::FMaxRangeIR_FrameID},
    {"FragmentationType", &RT3::FFragmentationType},
    {"MaxRedPeriodLength", &RT3::FMaxRedPeriodLength},
    {"MinFSO", &RT3::FMinFSO},
    {"MinRTC3_Gap", &RT3::FMinRTC3_Gap},
    {"MinYellowTime", &RT3::FMinYellowTime},
    {"YellowSafetyMargin", &RT3::FYellowSafetyMargin},
    {"MaxRetentionTime", &RT3::FMaxRetentionTime},
};
const Attr<TSynchronisationMode> kSyncAttrs[] = {
    {"SupportedRole", &TSynchronisationMode::FSupportedRole},
    {"MaxLocalJitter", &TSynchronisationMode::FMaxLocalJitter},
    {"T_PLL_MAX", &TSynchronisationMode::FT_PLL_MAX},
    {"PeerToPeerJitter", &TSynchronisationMode::FPeerToPeerJitter},
    {"SupportedSyncProtocols", &TSynchronisationMode::FSupportedSyncProtocols},
};
const Attr<TTimingProperties> kTimingAttrs[] = {
    {"SendClock", &TTimingProperties::FSendClock},
    {"ReductionRatio", &TTimingProperties::FReductionRatio},
    {"ReductionRatioPow2", &TTimingProperties::FReductionRatioPow2},
    {"PreferredSendClock", &TTimingProperties::FPreferredSendClock},
};
const Attr<TRT_Class3TimingProperties> kRT3TimingAttrs[] = {
    {"MaxReductionRatioIsochroneMode", &TRT_Class3TimingProperties::FMaxReductionRatioIsochroneMode}};
using IntAR = TApplicationRelationsIntSubItem;
const Attr<IntAR> kIntARAttrs[] = {
    {"StartupMode", &IntAR::FStartupMode},
    {"NumberOfAdditionalInputCR", &IntAR::FNumberOfAdditionalInputCR},
    {"NumberOfAdditionalOutputCR", &IntAR::FNumberOfAdditionalOutputCR},
    {"NumberOfAdditionalMulticastProviderCR", &IntAR::FNumberOfAdditionalMulticastProviderCR},
    {"NumberOfMulticastConsumerCR", &IntAR::FNumberOfMulticastConsumerCR},
    {"PullModuleAlarmSupported", &IntAR::FPullModuleAlarmSupported},
    {"NumberOfAR", &IntAR::FNumberOfAR},
};
using MRP = TMediaRedundancy;
const Attr<MRP> kMrpAttrs[] = {
    {"SupportedRole", &MRP::FSupportedRole},
    {"SupportedMultipleRole", &MRP::FSupportedMultipleRole},
    {"MaxMRP_Instances", &MRP::FMaxMRP_Instances},
    {"MRPD_Supported", &MRP::FMRPD_Supported},
    {"MRT_Supported", &MRP::FMRT_Supported},
    {"AdditionalProtocolsSupported", &MRP::FAdditionalProtocolsSupported},
    {"AdditionalForwardingRulesSupported", &MRP::FAdditionalForwardingRulesSupported},
};
const Attr<TInterconnection> kInterconnAttrs[] = {
    {"SupportedMRP_InterconnRole", &TInterconnection::FSupportedMRP_InterconnRole},
    {"MaxMRP_InterconnInstances", &TInterconnection::FMaxMRP_InterconnInstances},
};
using Intf = TInterfaceSubmoduleItem;
const Attr<Intf> kInterfaceAttrs[] = {
    {"ID", &Intf::FID},
    {"SubmoduleIdentNumber", &Intf::FSubmoduleIdentNumber},
    {"TextId", &Intf::FTextId},
    {"SubslotNumber", &Intf::FSubslotNumber},
    {"SupportedRT_Class", &Intf::FSupportedRT_Class},
    {"SupportedRT_Classes", &Intf::FSupportedRT_Classes},
    {"IsochroneModeSupported", &Intf::FIsochroneModeSupported},
    {"IsochroneModeInRT_Classes", &Intf::FIsochroneModeInRT_Classes},
    {"SupportedProtocols", &Intf::FSupportedProtocols},
    {"NetworkComponentDiagnosisSupported", &Intf::FNetworkComponentDiagnosisSupported},
    {"DCP_HelloSupported", &Intf::FDCP_HelloSupported},
    {"PTP_BoundarySupported", &Intf::FPTP_BoundarySupported},
    {"DCP_BoundarySupported", &Intf::FDCP_BoundarySupported},
    {"MulticastBoundarySupported", &Intf::FMulticastBoundarySupported},
    {"ParameterizationDisallowed", &Intf::FParameterizationDisallowed},
    {"DelayMeasurementSupported", &Intf::FDelayMeasurementSupported},
    {"Writeable_IM_Records", &Intf::FWriteable_IM_Records},
    {"IM5_Supported", &Intf::FIM5_Supported},
    {"MaxFrameStartTime", &Intf::FMaxFrameStartTime},
    {"MinNRT_Gap", &Intf::FMinNRT_Gap},
    {"PDEV_CombinedObjectSupported", &Intf::FPDEV_CombinedObjectSupported},
    {"UsesStaticARP_CacheEntries", &Intf::FUsesStaticARP_CacheEntries},
};
const Attr<TMAUTypeList> kMauListAttrs[] = {{"ExtensionSupported", &TMAUTypeList::FExtensionSupported}};
const Attr<TMAUTypeItem> kMauItemAttrs[] = {
    {"Value", &TMAUTypeItem::FValue},
    {"Extension", &TMAUTypeItem::FExtension},
    {"AdjustSupported", &TMAUTypeItem::FAdjustSupported},
};
using PortBase = TPortSubmoduleItemBase;
const Attr<PortBase> kPortAttrs[] = {
    {"ID", &PortBase::FID},
    {"SubmoduleIdentNumber", &PortBase::FSubmoduleIdentNumber},
    {"MAUType", &PortBase::FMAUType},
    {"MAUTypes", &PortBase::FMAUTypes},
    {"FiberOpticTypes", &PortBase::FFiberOpticTypes},
    {"MaxPortTxDelay", &PortBase::FMaxPortTxDelay},
    {"MaxPortRxDelay", &PortBase::FMaxPortRxDelay},
    {"PortDeactivationSupported", &PortBase::FPortDeactivationSupported},
    {"LinkStateDiagnosisCapability", &PortBase::FLinkStateDiagnosisCapability},
    {"PowerBudgetControlSupported", &PortBase::FPowerBudgetControlSupported},
    {"SupportsRingportConfig", &PortBase::FSupportsRingportConfig},
    {"IsDefaultRingport", &PortBase::FIsDefaultRingport},
    {"SupportsMRP_InterconnPortConfig", &PortBase::FSupportsMRP_InterconnPortConfig},
    {"ParameterizationDisallowed", &PortBase::FParameterizationDisallowed},
    {"Writeable_IM_Records", &PortBase::FWriteable_IM_Records},
    {"IM5_Supported", &PortBase::FIM5_Supported},
    {"CheckMAUTypeSupported", &PortBase::FCheckMAUTypeSupported},
    {"CheckMAUTypeDifferenceSupported", &PortBase::FCheckMAUTypeDifferenceSupported},
    {"ShortPreamble100MBitSupported", &PortBase::FShortPreamble100MBitSupported},
};
const Attr<TPortSubmoduleItem> kPortItemAttrs[] = {
    {"SubslotNumber", &TPortSubmoduleItem::FSubslotNumber},
    {"TextId", &TPortSubmoduleItem::FTextId},
};
using AR = TApplicationRelations;
const Attr<AR> kARAttrs[] = {
    {"AR_BlockVersion", &AR::FAR_BlockVersion},
    {"IOCR_BlockVersion", &AR::FIOCR_BlockVersion},
    {"AlarmCR_BlockVersion", &AR::FAlarmCR_BlockVersion},
    {"SubmoduleDataBlockVersion", &AR::FSubmoduleDataBlockVersion},
};
using SR = TSystemRedundancy;
const Attr<SR> kRedundancyAttrs[] = {
    {"DeviceType", &SR::FDeviceType},
    {"MaxSwitchOverTime", &SR::FMaxSwitchOverTime},
    {"PrimaryAR_OnBothNAPsSupported", &SR::FPrimaryAR_OnBothNAPsSupported},
    {"RT_InputOnBackupAR_Supported", &SR::FRT_InputOnBackupAR_Supported},
    {"NumberOfAR_Sets", &SR::FNumberOfAR_Sets},
    {"MinRDHT", &SR::FMinRDHT},
    {"DataInvalidOnBackupAR_Supported", &SR::FDataInvalidOnBackupAR_Supported},
    {"S2MaxInputOnBackupDelay", &SR::FS2MaxInputOnBackupDelay},
    {"R2MaxInputOnBackupDelay", &SR::FR2MaxInputOnBackupDelay},
};
const Attr<TSubmoduleItemRef> kSubmoduleRefAttrs[] = {
    {"SubmoduleItemTarget", &TSubmoduleItemRef::FSubmoduleItemTarget},
    {"AllowedInSubslots", &TSubmoduleItemRef::FAllowedInSubslots},
    {"UsedInSubslots", &TSubmoduleItemRef::FUsedInSubslots},
    {"FixedInSubslots", &TSubmoduleItemRef::FFixedInSubslots},
};
const Attr<TSlotItem> kSlotAttrs[] = {
    {"SlotNumber", &TSlotItem::FSlotNumber},
    {"TextId", &TSlotItem::FTextId},
};
const Attr<TFieldbusIntegrationSlots> kFieldbusSlotsAttrs[] = {
    {"MaxSupported", &TFieldbusIntegrationSlots::FMaxSupported},
    {"Range", &TFieldbusIntegrationSlots::FRange},
};
const Attr<TModuleItem> kModuleAttrs[] = {
    {"ID", &TModuleItem::FID},
    {"ModuleIdentNumber", &TModuleItem::FModuleIdentNumber},
    {"RequiredSchemaVersion", &TModuleItem::FRequiredSchemaVersion},
    {"PhysicalSubslots", &TModuleItem::FPhysicalSubslots},
    {"FieldbusType", &TModuleItem::FFieldbusType},
};
const Attr<TAssign> kAssignAttrs[] = {
    {"TextId", &TAssign::FTextId},
    {"Content", &TAssign::FContent},
};
const Attr<TGraphicItem> kGraphicAttrs[] = {
    {"ID", &TGraphicItem::FID},
    {"GraphicFile", &TGraphicItem::FGraphicFile},
};
const Attr<TTextItem> kTextAttrs[] = {
    {"TextId", &TTextItem::FTextId},
    {"Value", &TTextItem::FValue},
};
const Attr<TChannelDiagItem> kDiagAttrs[] = {
    {"ErrorType", &TChannelDiagItem::FErrorType},
    {"Reason", &TChannelDiagItem::FReason},
    {"API", &TChannelDiagItem::FAPI},
    {"MaintenanceAlarmState", &TChannelDiagItem::FMaintenanceAlarmState},
};
const Attr<TUnitDiagTypeItem> kUnitDiagAttrs[] = {
    {"UserStructureIdentifier", &TUnitDiagTypeItem::FUserStructureIdentifier},
    {"API", &TUnitDiagTypeItem::FAPI},
};
const Attr<TLogBookEntryItem> kLogBookAttrs[] = {{"Status", &TLogBookEntryItem::FStatus}};

// Shallow diagnosis lists: every item whose element name is one of kinds.
template <class Item, std::size_t N>
bool readKinds(const xml_node &node, std::initializer_list<const char *> kinds, std::vector<Item> &list,
               const Attr<Item> (&table)[N], GsdmlReadContext &ctx) {
    for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        for (const char *kind : kinds) {
            if (std::strcmp(c.name(), kind) != 0)
                continue;
            Item &it = list.emplace_back();
            // Checked at compile time: only item types with an FKind member record which of the
            // kinds matched.
            if constexpr (requires { it.FKind; })
                it.FKind = kind;
            it.FName = textIdOf(c, "Name", ctx);
            it.FHelp = textIdOf(c, "Help", ctx);
            if (!readAttrs(c, it, table, ctx)) {
                list.pop_back();
                return false;
            }
            break;
        }
    }
    return true;
}

} // namespace

// ---- header ------------------------------------------------------------------------

bool TProfileHeader::Read_ProfileHeader(const xml_node &node, GsdmlReadContext &ctx) {
    // child_value gives an empty text for an absent child, so every field here is optional and the
    // header read never fails.
    FProfileIdentification = ctx.keep(node.child_value("ProfileIdentification"));
    FProfileRevision = ctx.keep(node.child_value("ProfileRevision"));
    FProfileName = ctx.keep(node.child_value("ProfileName"));
    FProfileSource = ctx.keep(node.child_value("ProfileSource"));
    FProfileClassID = ctx.keep(node.child_value("ProfileClassID"));
    FProfileDate = ctx.keep(node.child_value("ProfileDate"));
    // Every IASInterfaceType child is kept, in document order.
    for (xml_node c = node.first_child(); c; c = c.next_sibling())
        if (isElement(c, "IASInterfaceType"))
            IASInterfaceTypeList.push_back(ctx.keep(c.child_value()));
    // An absent reference is a null node whose children read as empty texts.
    xml_node ref = node.child("ISO15745Reference");
    ISO15745Reference.FISO15745Part = ctx.keep(ref.child_value("ISO15745Part"));
    ISO15745Reference.FISO15745Edition = ctx.keep(ref.child_value("ISO15745Edition"));
    ISO15745Reference.FISO15745Technology = ctx.keep(ref.child_value("ProfileTechnology"));
    return true;
}

bool TDeviceIdentity::Read_DeviceIdentity(const xml_node &node, GsdmlReadContext &ctx) {
    // Children are gathered before the attributes so the two lookups below share one walk.
    const Children kids(node);
    if (!readAttrs(node, *this, kIdentityAttrs, ctx))
        return false;
    FInfoText = textIdOf(kids, "InfoText", ctx);
    FVendorName = valueOf(kids, "VendorName", ctx);
    return true;
}

bool TFamily::Read_Family(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kFamilyAttrs, ctx);
}

bool TDeviceFunction::Read_DeviceFunction(const xml_node &node, GsdmlReadContext &ctx) {
    xml_node f = node.child("Family");
    // A DeviceFunction without a Family succeeds with the Family left at its defaults.
    return !f || Family.Read_Family(f, ctx);
}

// ---- small elements ----------------------------------------------------------------

bool TModuleInfo::Read_ModuleInfo(const xml_node &node, GsdmlReadContext &ctx) {
    // Attributes are read first; then Name and InfoText must both be present, with Name checked
    // first. The remaining values are optional and read as empty texts when absent.
    const Children kids(node);
    if (!readAttrs(node, *this, kModuleInfoAttrs, ctx))
        return false;
    xml_node name = kids.child("Name");
    xml_node info = kids.child("InfoText");
    if (!name)
        return missing("Name", "ModuleInfo", ctx);
    if (!info)
        return missing("InfoText", "ModuleInfo", ctx);
    FName = ctx.keep(name.attribute("TextId").value());
    FInfoText = ctx.keep(info.attribute("TextId").value());
    FVendorName = valueOf(kids, "VendorName", ctx);
    FOrderNumber = valueOf(kids, "OrderNumber", ctx);
    FHardwareRelease = valueOf(kids, "HardwareRelease", ctx);
    FSoftwareRelease = valueOf(kids, "SoftwareRelease", ctx);
    // The Family is optional: a failed read only adds a warning.
    readOptional(kids, "Family", Family, ctx, &TFamily::Read_Family);
    return true;
}

bool TCertificationInfo::Read_CertificationInfo(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kCertificationAttrs, ctx);
}

bool TSubslotItem::Read_SubslotItem(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kSubslotAttrs, ctx);
}

bool TSubslotList::Read_SubslotList(const xml_node &node, GsdmlReadContext &ctx) {
    return readList(node, "SubslotItem", SubslotItemList, ctx, &TSubslotItem::Read_SubslotItem);
}

bool TIOConfigData::Read_IOConfigData(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kIOConfigAttrs, ctx);
}

bool TModulesItemRef::Read_ModuleItemRef(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kModuleRefAttrs, ctx);
}

bool TUseableModules::Read_UseableModules(const xml_node &node, GsdmlReadContext &ctx) {
    return readList(node, "ModuleItemRef", ModuleItemRefList, ctx, &TModulesItemRef::Read_ModuleItemRef);
}

bool TRequest::Read_Request(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kRequestAttrs, ctx);
}

bool TARVendorBlock::Read_ARVendorBlock(const xml_node &node, GsdmlReadContext &ctx) {
    return readList(node, "Request", RequestList, ctx, &TRequest::Read_Request);
}

bool TGraphicItemRef::Read_GraphicItemRef(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kGraphicRefAttrs, ctx);
}

bool TGraphics::Read_Graphics(const xml_node &node, GsdmlReadContext &ctx) {
    return readList(node, "GraphicItemRef", GraphicItemRefList, ctx, &TGraphicItemRef::Read_GraphicItemRef);
}

// ---- I/O data ------------------------------------------------------------------------

bool TBitDataItem::Read_BitDataItem(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kBitDataAttrs, ctx);
}

bool TDataItem::Read_DataItem(const xml_node &node, GsdmlReadContext &ctx) {
    // The && short-circuits, so a failed attribute read skips the bit list.
    return readAttrs(node, *this, kDataItemAttrs, ctx) &&
           readList(node, "BitDataItem", BitDataItemList, ctx, &TBitDataItem::Read_BitDataItem);
}

// An explicit Length wins over the type's size. Unsigned16 without a Length gives 2, a Length of
// 10 gives 10, and an unknown type without a Length gives 0.
int TDataItem::GetLenData() const {
    return FLength != 0 ? FLength : gsdmlDataTypeLength(FDataType);
}

// An absent Data child is a null node and reads as defaults, so only a bad attribute value fails.
// Quality is optional and at most warns.
bool TChannel::Read_Channel(const xml_node &node, GsdmlReadContext &ctx) {
    const Children kids(node);
    if (!readAttrs(node, *this, kChannelAttrs, ctx) ||
        !readAttrs(kids.child("Data"), Data, kChannelDataAttrs, ctx))
        return false;
    readOptionalAttrs(kids, "Quality", Quality, kChannelQualityAttrs, ctx);
    return true;
}

bool TInputOutput::Read_InputOutput(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kInputOutputAttrs, ctx) &&
           readList(node, "DataItem", DataItemList, ctx, &TDataItem::Read_DataItem) &&
           readList(node, "Channel", ChannelList, ctx, &TChannel::Read_Channel);
}

// Sums the DataItems only, channels not counted. Example: an Unsigned8 item and a Float32+Status8
// item give 1 + 5 = 6 bytes.
int TInputOutput::GetLen() const {
    int sum = 0;
    for (const auto &d : DataItemList)
        sum += d.GetLenData();
    return sum;
}

bool TIOData::Read_IOData(const xml_node &node, GsdmlReadContext &ctx) {
    const Children kids(node);
    if (!readAttrs(node, *this, kIODataAttrs, ctx))
        return false;
    // Input and Output are optional; a failure in either only warns and the IOData still reads.
    readOptional(kids, "Input", Input, ctx, &TInputOutput::Read_InputOutput);
    readOptional(kids, "Output", Output, ctx, &TInputOutput::Read_InputOutput);
    return true;
}

// A direction that is absent has length 0.
int TIOData::Get_Input() const {
    return Input ? Input->GetLen() : 0;
}

int TIOData::Get_Output() const {
    return Output ? Output->GetLen() : 0;
}

// ---- parameter records -----------------------------------------------------------------

bool TRecordDataConst::Read_Const(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kConstAttrs, ctx);
}

bool TRecordDataReference::Read_Ref(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kRefAttrs, ctx);
}

// Attributes first; a bad one fails the record. Then one walk counts the Ref children and finds
// the first Name, and a second walk reads Ref and Const children in document order.
bool TParameterRecordDataItem::Read_ParameterRecordDataItem(const xml_node &node, GsdmlReadContext &ctx) {
    if (!readAttrs(node, *this, kRecordAttrs, ctx))
        return false;
    // Real records hold dozens of references: one walk sizes the list and
    // finds the name, one reads both lists.
    std::size_t refs = 0;
    xml_node name;
    for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
        const char *own = c.name();
        // Testing the first character skips the full comparison for most children.
        if (own[0] == 'R')
            refs += isElement(c, "Ref");
        else if (own[0] == 'N' && !name && sameName(own, "Name"))
            name = c;
    }
    // A record without a Name keeps an empty name.
    FName = ctx.keep(name.attribute("TextId").value());
    RecordDataReferenceList.reserve(refs);
    for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
        const char *own = c.name();
        // A failing Ref or Const fails the whole record, and through readList also ends the record
        // list.
        if (own[0] == 'R' && isElement(c, "Ref")) {
            if (!readItem(c, RecordDataReferenceList, ctx, &TRecordDataReference::Read_Ref))
                return false;
        } else if (own[0] == 'C' && isElement(c, "Const")) {
            if (!readItem(c, RecordDataConstList, ctx, &TRecordDataConst::Read_Const))
                return false;
        }
    }
    return true;
}

// A record length of 0 or less, or above kMaxRecordLength, gives an empty text. Otherwise FLen
// bytes start at zero and each Const writes its comma-separated byte values from its ByteOffset
// on. Later Consts overwrite earlier ones where they overlap.
std::string TParameterRecordDataItem::GetConstData() const {
    if (FLen <= 0 || FLen > kMaxRecordLength)
        return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(FLen), 0);
    for (const auto &c : RecordDataConstList) {
        long long k = 0;
        for (const std::string &piece : text::split(c.FData, ',')) {
            long long v = 0;
            // Pieces that are not a number from 0 to 255 are skipped without taking a position:
            // with ByteOffset 1 and Data "5,x,7", 5 goes to byte 1 and 7 to byte 2.
            if (!gsdmlToInt(piece, v) || v < 0 || v > 255)
                continue;
            // Computed in long long so a large offset plus the piece count cannot overflow; bytes
            // past the record's end are dropped.
            long long pos = static_cast<long long>(c.FByteOffset) + k++;
            if (pos >= 0 && pos < FLen)
                bytes[static_cast<std::size_t>(pos)] = static_cast<unsigned char>(v);
        }
    }
    // Upper-case hex, "0x" per byte, comma-separated. FLen 4 with ByteOffset 1 and Data "0x05,7"
    // gives "0x00,0x05,0x07,0x00".
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 5);
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ',';
        out += "0x";
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

namespace {
// An absent F-parameter element is a null node: the parameter keeps its defaults and the read
// succeeds.
template <class V> bool readFParam(const xml_node &node, TF_Parameter<V> &p, GsdmlReadContext &ctx) {
    return readAttrs(node, p, kFParamAttrs<V>, ctx);
}
template <class V>
void readOptionalFParam(const xml_node &parent, const char *name, std::unique_ptr<TF_Parameter<V>> &slot,
                        GsdmlReadContext &ctx) {
    readOptionalAttrs(parent, name, slot, kFParamAttrs<V>, ctx);
}
} // namespace

// The record's attributes and the nine F-parameters are read in order, and any failure among them
// fails the record. The last three are optional, and their failures only warn. The comma
// expression reads them and then yields true, and it is reached only when everything before it
// succeeded.
bool TF_ParameterRecordDataItem::Read_F_ParameterRecordDataItem(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kFRecordAttrs, ctx) &&
           readFParam(node.child("F_Check_iPar"), F_Check_iPar, ctx) &&
           readFParam(node.child("F_SIL"), F_SIL, ctx) &&
           readFParam(node.child("F_CRC_Length"), F_CRC_Length, ctx) &&
           readFParam(node.child("F_Block_ID"), F_Block_ID, ctx) &&
           readFParam(node.child("F_Par_Version"), F_Par_Version, ctx) &&
           readFParam(node.child("F_Source_Add"), F_Source_Add, ctx) &&
           readFParam(node.child("F_Dest_Add"), F_Dest_Add, ctx) &&
           readFParam(node.child("F_WD_Time"), F_WD_Time, ctx) &&
           readFParam(node.child("F_Par_CRC"), F_Par_CRC, ctx) &&
           (readOptionalFParam(node, "F_CRC_Seed", F_CRC_Seed, ctx),
            readOptionalFParam(node, "F_Passivation", F_Passivation, ctx),
            readOptionalFParam(node, "F_iPar_CRC", F_iPar_CRC, ctx), true);
}

// A failing ParameterRecordDataItem fails the list; the F-parameter record is optional and at most
// warns.
bool TRecordDataList::Read_RecordDataList(const xml_node &node, GsdmlReadContext &ctx) {
    if (!readList(node, "ParameterRecordDataItem", ParameterRecordDataItemList, ctx,
                  &TParameterRecordDataItem::Read_ParameterRecordDataItem))
        return false;
    readOptional(node, "F_ParameterRecordDataItem", F_ParameterRecordDataItem, ctx,
                 &TF_ParameterRecordDataItem::Read_F_ParameterRecordDataItem);
    return true;
}

// ---- submodule options -----------------------------------------------------------------

bool TIsochroneMode::Read_IsochroneMode(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kIsochroneAttrs, ctx);
}

bool TSlotCluster::Read_SlotCluster(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kSlotClusterAttrs, ctx);
}

// The two optional lists are vectors read by inline readers. Each MeasurementItem reads its
// attributes and then its MeasurementValue children, and either failure drops that item and ends
// the list.
bool TPROFIenergy::Read_PROFIenergy(const xml_node &node, GsdmlReadContext &ctx) {
    if (!readAttrs(node, *this, kEnergyAttrs, ctx))
        return false;
    readOptional(node, "EnergySavingModeList", EnergySavingModeList, ctx,
                 [](std::vector<TEnergySavingModeItem> &list, const xml_node &n, GsdmlReadContext &cx) {
                     return readAttrList(n, "EnergySavingModeItem", list, kEnergyModeAttrs, cx);
                 });
    readOptional(node, "MeasurementList", MeasurementList, ctx,
                 [](std::vector<TMeasurementItem> &list, const xml_node &n, GsdmlReadContext &cx) {
                     return readList(n, "MeasurementItem", list, cx,
                                     [](TMeasurementItem &it, const xml_node &m, GsdmlReadContext &c2) {
                                         return readAttrs(m, it, kMeasurementAttrs, c2) &&
                                                readAttrList(m, "MeasurementValue", it.MeasurementValueList,
                                                             kMeasurementValueAttrs, c2);
                                     });
                 });
    return true;
}

bool TReportingSystemEvents::Read_ReportingSystemEvents(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrList(node, "Observer", ObserverList, kObserverAttrs, ctx);
}

// ---- submodules ----------------------------------------------------------------------

bool TSubmoduleItemBase::Read_SubmoduleItemBase(const xml_node &node, GsdmlReadContext &ctx) {
    // An absent IOData leaves the member at its defaults, but a present IOData that fails fails
    // the submodule. Every other part is optional and only warns.
    const Children kids(node);
    if (!readAttrs(node, *this, kSubmoduleAttrs, ctx))
        return false;
    if (xml_node io = kids.child("IOData"); io && !IOData.Read_IOData(io, ctx))
        return false;
    readOptional(kids, "RecordDataList", RecordDataList, ctx, &TRecordDataList::Read_RecordDataList);
    readOptional(kids, "ModuleInfo", ModuleInfo, ctx, &TModuleInfo::Read_ModuleInfo);
    readOptional(kids, "Graphics", Graphics, ctx, &TGraphics::Read_Graphics);
    readOptional(kids, "IsochroneMode", IsochroneMode, ctx, &TIsochroneMode::Read_IsochroneMode);
    readOptional(kids, "SlotCluster", SlotCluster, ctx, &TSlotCluster::Read_SlotCluster);
    readOptional(kids, "PROFIenergy", PROFIenergy, ctx, &TPROFIenergy::Read_PROFIenergy);
    readOptional(kids, "ReportingSystemEvents", ReportingSystemEvents, ctx,
                 &TReportingSystemEvents::Read_ReportingSystemEvents);
    return true;
}

bool TVirtualSubmoduleItem::Read_VirtualSubmoduleItem(const xml_node &node, GsdmlReadContext &ctx) {
    // The item's own table first, then the shared base; either failure fails the item.
    // Read_SubmoduleItem below does the same with its own table.
    return readAttrs(node, *this, kVirtualSubmoduleAttrs, ctx) && Read_SubmoduleItemBase(node, ctx);
}

bool TSubmoduleItem::Read_SubmoduleItem(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kSubmoduleItemAttrs, ctx) && Read_SubmoduleItemBase(node, ctx);
}

bool TVirtualSubmoduleList::Read_VirtualSubmoduleList(const xml_node &node, GsdmlReadContext &ctx) {
    return readList(node, "VirtualSubmoduleItem", VirtualSubmoduleItelList, ctx,
                    &TVirtualSubmoduleItem::Read_VirtualSubmoduleItem);
}

// ---- interface and ports ---------------------------------------------------------------

bool TRT_Class3Properties::Read_RT_Class3Properties(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kRT3Attrs, ctx);
}

bool TSynchronisationMode::Read_SynchronisationMode(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kSyncAttrs, ctx);
}

bool TTimingProperties::Read_TimingProperties(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kTimingAttrs, ctx);
}

bool TRT_Class3TimingProperties::Read_RT_Class3TimingProperties(const xml_node &node, GsdmlReadContext &ctx) {
    // Both tables are applied to the same element: the base timing attributes, then the class-3
    // attribute.
    return Read_TimingProperties(node, ctx) && readAttrs(node, *this, kRT3TimingAttrs, ctx);
}

bool TApplicationRelationsIntSubItem::Read_ApplicationRelations(const xml_node &node, GsdmlReadContext &ctx) {
    if (!readAttrs(node, *this, kIntARAttrs, ctx))
        return false;
    readOptional(node, "TimingProperties", TimingProperties, ctx, &TTimingProperties::Read_TimingProperties);
    readOptional(node, "RT_Class3TimingProperties", RT_Class3TimingProperties, ctx,
                 &TRT_Class3TimingProperties::Read_RT_Class3TimingProperties);
    return true;
}

bool TMediaRedundancy::Read_MediaRedundancy(const xml_node &node, GsdmlReadContext &ctx) {
    if (!readAttrs(node, *this, kMrpAttrs, ctx))
        return false;
    readOptionalAttrs(node, "Interconnection", Interconnection, kInterconnAttrs, ctx);
    return true;
}

bool TInterfaceSubmoduleItem::Read_InterfaceSubmoduleItem(const xml_node &node, GsdmlReadContext &ctx) {
    const Children kids(node);
    if (!readAttrs(node, *this, kInterfaceAttrs, ctx))
        return false;
    // These two flags say only whether the child element is present; its content is not read.
    FTimeSynchronisation = bool(kids.child("TimeSynchronisation"));
    FReportingSystem = bool(kids.child("ReportingSystem"));
    readOptionalAttrs(kids, "General", General, kGeneralAttrs, ctx);
    // Once General is present, DCP_FlashOnceSignalUnit is set from the TextId of General's child
    // element of that name, which replaces whatever the attribute table gave it.
    if (General)
        General->FDCP_FlashOnceSignalUnit = textIdOf(kids.child("General"), "DCP_FlashOnceSignalUnit", ctx);
    readOptional(kids, "RecordDataList", RecordDataList, ctx, &TRecordDataList::Read_RecordDataList);
    readOptional(kids, "RT_Class3Properties", RT_Class3Properties, ctx,
                 &TRT_Class3Properties::Read_RT_Class3Properties);
    readOptional(kids, "SynchronisationMode", SynchronisationMode, ctx,
                 &TSynchronisationMode::Read_SynchronisationMode);
    readOptional(kids, "ApplicationRelations", ApplicationRelations, ctx,
                 &TApplicationRelationsIntSubItem::Read_ApplicationRelations);
    readOptional(kids, "MediaRedundancy", MediaRedundancy, ctx, &TMediaRedundancy::Read_MediaRedundancy);
    return true;
}

bool TPortSubmoduleItemBase::Read_PortSubmoduleItemBase(const xml_node &node, GsdmlReadContext &ctx) {
    if (!readAttrs(node, *this, kPortAttrs, ctx))
        return false;
    // The port's RecordDataList is a member, not optional: absent, it stays empty; present and
    // failing, it fails the port.
    if (xml_node r = node.child("RecordDataList"); r && !RecordDataList.Read_RecordDataList(r, ctx))
        return false;
    // An absent MAUTypeList is a null node: default attributes and an empty item list.
    xml_node mau = node.child("MAUTypeList");
    return readAttrs(mau, MAUTypeList, kMauListAttrs, ctx) &&
           readAttrList(mau, "MAUTypeItem", MAUTypeList.MAUTypeItemList, kMauItemAttrs, ctx);
}

bool TPortSubmoduleItem::Read_PortSubmoduleItem(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kPortItemAttrs, ctx) && Read_PortSubmoduleItemBase(node, ctx);
}

bool TSystemDefinedSubmoduleList::Read_SystemDefinedSubmoduleList(const xml_node &node,
                                                                  GsdmlReadContext &ctx) {
    // Only the first InterfaceSubmoduleItem is read. It is optional, but one that fails fails the
    // list before the ports are read.
    if (xml_node i = node.child("InterfaceSubmoduleItem");
        i && !InterfaceSubmoduleItem.Read_InterfaceSubmoduleItem(i, ctx))
        return false;
    return readList(node, "PortSubmoduleItem", PortSubmoduleItemList, ctx,
                    &TPortSubmoduleItem::Read_PortSubmoduleItem);
}

// One list holds SubmoduleItem and PortSubmoduleItem entries in document order as variant
// alternatives. A failing entry is removed and ends the list.
bool TSubmoduleList::Read_SubmoduleList(const xml_node &node, GsdmlReadContext &ctx) {
    for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
        bool ok = true;
        if (isElement(c, "SubmoduleItem"))
            ok = std::get<TSubmoduleItem>(SubmoduleList.emplace_back(std::in_place_type<TSubmoduleItem>))
                     .Read_SubmoduleItem(c, ctx);
        else if (isElement(c, "PortSubmoduleItem"))
            ok = std::get<TPortSubmoduleItem>(
                     SubmoduleList.emplace_back(std::in_place_type<TPortSubmoduleItem>))
                     .Read_PortSubmoduleItem(c, ctx);
        else
            continue;
        if (!ok) {
            SubmoduleList.pop_back();
            return false;
        }
    }
    return true;
}

// Searches only the SubmoduleItem alternatives: a port entry with the same ID is never returned.
// The first match wins.
const TSubmoduleItem *TSubmoduleList::Get_SubmoduleItem(std::string_view id) const {
    for (const auto &e : SubmoduleList)
        if (const auto *s = std::get_if<TSubmoduleItem>(&e); s && s->FID == id)
            return s;
    return nullptr;
}

// ---- access point ----------------------------------------------------------------------

bool TApplicationRelations::Read_ApplicationRelations(const xml_node &node, GsdmlReadContext &ctx) {
    if (!readAttrs(node, *this, kARAttrs, ctx))
        return false;
    readOptional(node, "TimingProperties", TimingProperties, ctx, &TTimingProperties::Read_TimingProperties);
    return true;
}

bool TSystemRedundancy::Read_SystemRedundancy(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kRedundancyAttrs, ctx);
}

bool TUseableSubmodules::Read_UseableSubmodules(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrList(node, "SubmoduleItemRef", SubmoduleItemRefList, kSubmoduleRefAttrs, ctx);
}

bool TSlotList::Read_SlotList(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrList(node, "SlotItem", SlotItemList, kSlotAttrs, ctx);
}

// Each SlotGroup keeps its SlotList text and its Name and InfoText IDs; other children are
// skipped, and the read never fails.
bool TSlotGroups::Read_SlotGroups(const xml_node &node, GsdmlReadContext &ctx) {
    for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (!isElement(c, "SlotGroup"))
            continue;
        SlotGroupList.push_back({ctx.keep(c.attribute("SlotList").value()), textIdOf(c, "Name", ctx),
                                 textIdOf(c, "InfoText", ctx)});
    }
    return true;
}

bool TFieldbusIntegrationSlots::Read_FieldbusIntegrationSlots(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrs(node, *this, kFieldbusSlotsAttrs, ctx);
}

// ModuleInfo and IOConfigData are required; everything else is optional and at most warns.
bool TDeviceAccessPointItem::Read_DeviceAccessPointItem(const xml_node &node, GsdmlReadContext &ctx) {
    const Children kids(node);
    if (!readAttrs(node, *this, kDapAttrs, ctx))
        return false;
    // Only the presence of AssetManagement is recorded.
    FAssetManagement = bool(kids.child("AssetManagement"));
    // Built after the attributes so the message can name the access point's ID.
    std::string where = "access point \"" + std::string(FID) + "\"";
    xml_node info = kids.child("ModuleInfo");
    if (!info)
        return missing("ModuleInfo", where, ctx);
    if (!ModuleInfo.Read_ModuleInfo(info, ctx)) {
        // Replaces the error with a prefixed copy, for example: access point "X": missing required
        // Name in ModuleInfo.
        ctx.error = where + ": " + ctx.error;
        return false;
    }
    xml_node io = kids.child("IOConfigData");
    if (!io)
        return missing("IOConfigData", where, ctx);
    if (!IOConfigData.Read_IOConfigData(io, ctx))
        return false;
    readOptional(kids, "CertificationInfo", CertificationInfo, ctx,
                 &TCertificationInfo::Read_CertificationInfo);
    readOptional(kids, "SubslotList", SubslotList, ctx, &TSubslotList::Read_SubslotList);
    readOptional(kids, "UseableModules", UseableModules, ctx, &TUseableModules::Read_UseableModules);
    readOptional(kids, "ARVendorBlock", ARVendorBlock, ctx, &TARVendorBlock::Read_ARVendorBlock);
    readOptional(kids, "VirtualSubmoduleList", VirtualSubmoduleList, ctx,
                 &TVirtualSubmoduleList::Read_VirtualSubmoduleList);
    readOptional(kids, "SystemDefinedSubmoduleList", SystemDefinedSubmoduleList, ctx,
                 &TSystemDefinedSubmoduleList::Read_SystemDefinedSubmoduleList);
    readOptional(kids, "Graphics", Graphics, ctx, &TGraphics::Read_Graphics);
    readOptional(kids, "ApplicationRelations", ApplicationRelations, ctx,
                 &TApplicationRelations::Read_ApplicationRelations);
    readOptional(kids, "SystemRedundancy", SystemRedundancy, ctx, &TSystemRedundancy::Read_SystemRedundancy);
    readOptional(kids, "UseableSubmodules", UseableSubmodules, ctx,
                 &TUseableSubmodules::Read_UseableSubmodules);
    readOptional(kids, "SlotList", SlotList, ctx, &TSlotList::Read_SlotList);
    readOptional(kids, "SlotGroups", SlotGroups, ctx, &TSlotGroups::Read_SlotGroups);
    readOptional(kids, "FieldbusIntegrationSlots", FieldbusIntegrationSlots, ctx,
                 &TFieldbusIntegrationSlots::Read_FieldbusIntegrationSlots);
    return true;
}

// Gives the TextId of the first SubslotItem with that number, not the resolved text. It is empty
// when there is no subslot list or no match.
std::string TDeviceAccessPointItem::Get_SubslotName(int subslot) const {
    if (!SubslotList)
        return {};
    for (const auto &s : SubslotList->SubslotItemList)
        if (s.FSubslotNumber == subslot)
            return std::string(s.FTextId);
    return {};
}

// The interface submodule's timing wins, then the access point's own ApplicationRelations timing,
// else a static default. The reference stays valid either way, since it points into this item or
// at the static.
const TTimingProperties &TDeviceAccessPointItem::Timing() const {
    static const TTimingProperties defaults;
    if (SystemDefinedSubmoduleList) {
        const auto &ar = SystemDefinedSubmoduleList->InterfaceSubmoduleItem.ApplicationRelations;
        if (ar && ar->TimingProperties)
            return *ar->TimingProperties;
    }
    if (ApplicationRelations && ApplicationRelations->TimingProperties)
        return *ApplicationRelations->TimingProperties;
    return defaults;
}

bool TDeviceAccessPointList::Read_DeviceAccessPointList(const xml_node &node, GsdmlReadContext &ctx) {
    return readList(node, "DeviceAccessPointItem", DevAccPointItemList, ctx,
                    &TDeviceAccessPointItem::Read_DeviceAccessPointItem);
}

// Index of the first access point with that ID; -1 when none has it.
int TDeviceAccessPointList::Get_Index_DevAccPointItem(std::string_view id) const {
    for (std::size_t i = 0; i < DevAccPointItemList.size(); ++i)
        if (DevAccPointItemList[i].FID == id)
            return static_cast<int>(i);
    return -1;
}

namespace {
// The first access point whose name matches wins, in list order. By ID, the Name TextId itself is
// compared; otherwise its primary-language text is. An empty category matches any; otherwise the
// resolved category must also match.
const TDeviceAccessPointItem *findAccessPoint(const std::vector<TDeviceAccessPointItem> &list,
                                              std::string_view deviceName, std::string_view categoryName,
                                              const TGSDML &gsdml, bool byId) {
    for (const auto &dap : list) {
        const auto &info = dap.ModuleInfo;
        std::string name = byId ? std::string(info.FName) : gsdml.GetString_ExternalTextList(info.FName);
        if (name != deviceName)
            continue;
        if (categoryName.empty() || gsdml.GetString_Category(info.FCategoryRef) == categoryName)
            return &dap;
    }
    return nullptr;
}
} // namespace

const TDeviceAccessPointItem *TDeviceAccessPointList::Get_DeviceAccessPointItem(std::string_view deviceName,
                                                                                std::string_view categoryName,
                                                                                const TGSDML &gsdml) const {
    return findAccessPoint(DevAccPointItemList, deviceName, categoryName, gsdml, false);
}

const TDeviceAccessPointItem *TDeviceAccessPointList::Get_DeviceAccessPointItemByID(
    std::string_view deviceName, std::string_view categoryName, const TGSDML &gsdml) const {
    return findAccessPoint(DevAccPointItemList, deviceName, categoryName, gsdml, true);
}

// ---- modules -------------------------------------------------------------------------

bool TModuleItem::Read_ModuleItem(const xml_node &node, GsdmlReadContext &ctx) {
    // Unlike an access point's, a module's ModuleInfo is optional. It is read in its own context,
    // so a failure becomes a warning naming the module and the module is still kept.
    const Children kids(node);
    if (!readAttrs(node, *this, kModuleAttrs, ctx))
        return false;
    if (xml_node info = kids.child("ModuleInfo"); info) {
        GsdmlReadContext sub(*ctx.arena);
        if (!ModuleInfo.Read_ModuleInfo(info, sub))
            ctx.warnings.push_back(describe(node) + ": " + sub.error);
    }
    readOptional(kids, "SubslotList", SubslotList, ctx, &TSubslotList::Read_SubslotList);
    readOptional(kids, "VirtualSubmoduleList", VirtualSubmoduleList, ctx,
                 &TVirtualSubmoduleList::Read_VirtualSubmoduleList);
    readOptional(kids, "SystemDefinedSubmoduleList", SystemDefinedSubmoduleList, ctx,
                 &TSystemDefinedSubmoduleList::Read_SystemDefinedSubmoduleList);
    readOptional(kids, "UseableSubmodules", UseableSubmodules, ctx,
                 &TUseableSubmodules::Read_UseableSubmodules);
    readOptional(kids, "Graphics", Graphics, ctx, &TGraphics::Read_Graphics);
    return true;
}

bool TModuleList::Read_ModuleList(const xml_node &node, GsdmlReadContext &ctx) {
    return readList(node, "ModuleItem", ModuleItemList, ctx, &TModuleItem::Read_ModuleItem);
}

// Linear search; the first module with that ID wins.
const TModuleItem *TModuleList::Get_ModuleItem(std::string_view id) const {
    for (const auto &m : ModuleItemList)
        if (m.FID == id)
            return &m;
    return nullptr;
}

// ---- value lists, categories, graphics, texts ----------------------------------------------

bool TValueList::Read_ValueList(const xml_node &node, GsdmlReadContext &ctx) {
    // Each ValueItem keeps its ID and Help. An absent Assignments child reads as an empty list.
    // Any other failure ends the value list.
    return readList(
        node, "ValueItem", ValueItemList, ctx, [](TValueItem &it, const xml_node &n, GsdmlReadContext &cx) {
            it.FID = cx.keep(n.attribute("ID").value());
            it.FHelp = textIdOf(n, "Help", cx);
            if (!readAttrList(n.child("Assignments"), "Assign", it.AssignmentsList, kAssignAttrs, cx))
                return false;
            // Every parameter naming the item copies its entries: a list far
            // beyond any real one would multiply into the device's memory.
            if (it.AssignmentsList.size() > kMaxAssignments) {
                cx.warnings.push_back(describe(n) + ": only the first " + std::to_string(kMaxAssignments) +
                                      " of its " + std::to_string(it.AssignmentsList.size()) +
                                      " Assign entries are read");
                // Cut to the first kMaxAssignments entries, in document order.
                it.AssignmentsList.resize(kMaxAssignments);
            }
            std::vector<TAssign> kept;
            kept.reserve(it.AssignmentsList.size());
            for (auto &assign : it.AssignmentsList) {
                // gsdmlToInt may write a value and still refuse the text: "12abc" leaves 12
                // behind, so the value is reset to 0 and the entry is kept with a warning.
                if (!gsdmlToInt(assign.FContent, assign.FValue)) {
                    assign.FValue = 0;
                    cx.warnings.push_back(describe(n) + ": Assign Content=\"" + std::string(assign.FContent) +
                                          "\" is not a number; 0 is used");
                } else if (!fitsIn64Bits(assign.FContent)) {
                    // No parameter holds it: offering it would send another value.
                    cx.warnings.push_back(describe(n) + ": Assign Content=\"" + std::string(assign.FContent) +
                                          "\" is past 64 bits; the entry is left out");
                    continue;
                }
                kept.push_back(assign);
            }
            // The entries that were kept replace the list, in their original order.
            it.AssignmentsList = std::move(kept);
            return true;
        });
}

const TValueItem *TValueList::Get_ValueItem(std::string_view id) const {
    for (const auto &v : ValueItemList)
        if (v.FID == id)
            return &v;
    return nullptr;
}

bool TGraphicsList::Read_GraphicsList(const xml_node &node, GsdmlReadContext &ctx) {
    return readAttrList(node, "GraphicItem", GraphicsList, kGraphicAttrs, ctx);
}

bool TCategoryList::Read_CategoryList(const xml_node &node, GsdmlReadContext &ctx) {
    // Each CategoryItem keeps its ID, its TextId and its InfoText ID; the read never fails.
    for (xml_node c = node.first_child(); c; c = c.next_sibling())
        if (isElement(c, "CategoryItem"))
            CategoryList.push_back({ctx.keep(c.attribute("ID").value()),
                                    ctx.keep(c.attribute("TextId").value()), textIdOf(c, "InfoText", ctx)});
    return true;
}

const TCategoryItem *TCategoryList::Get_CategoryItem(std::string_view id) const {
    for (const auto &c : CategoryList)
        if (c.FID == id)
            return &c;
    return nullptr;
}

bool TExternalTextList::Read_ExternalTextList(const xml_node &node, GsdmlReadContext &ctx) {
    // An absent PrimaryLanguage is a null node and gives an empty text list. Each further Language
    // keeps its xml:lang and its texts, and a failing text ends that language and the whole list.
    if (!readAttrList(node.child("PrimaryLanguage"), "Text", PrimaryLanguage.TextList, kTextAttrs, ctx))
        return false;
    return readList(node, "Language", LanguageList, ctx,
                    [](TLanguage &l, const xml_node &n, GsdmlReadContext &cx) {
                        l.FLang = cx.keep(n.attribute("xml:lang").value());
                        return readAttrList(n, "Text", l.TextList, kTextAttrs, cx);
                    });
}

// ---- body ----------------------------------------------------------------------------------

bool TApplicationProcess::Read_ApplicationProcess(const xml_node &node, GsdmlReadContext &ctx) {
    // DeviceAccessPointList and ExternalTextList are required; the lists between them are optional
    // and at most warn. A failing access-point list ends the read before any of the rest is read.
    xml_node daps = node.child("DeviceAccessPointList");
    if (!daps)
        return missing("DeviceAccessPointList", "ApplicationProcess", ctx);
    // Created before its read, so after a failure it still holds the access points read so far.
    DeviceAccessPointList = std::make_unique<TDeviceAccessPointList>();
    if (!DeviceAccessPointList->Read_DeviceAccessPointList(daps, ctx))
        return false;
    readOptional(node, "ModuleList", ModuleList, ctx, &TModuleList::Read_ModuleList);
    readOptional(node, "SubmoduleList", SubmoduleList, ctx, &TSubmoduleList::Read_SubmoduleList);
    readOptional(node, "ValueList", ValueList, ctx, &TValueList::Read_ValueList);
    // Diagnosis, process-alarm, unit-diagnosis and log-book lists take several element kinds each,
    // recorded through readKinds.
    readOptional(node, "ChannelDiagList", ChannelDiagList, ctx,
                 [](TChannelDiagList &l, const xml_node &n, GsdmlReadContext &cx) {
                     return readKinds(
                         n, {"ChannelDiagItem", "ProfileChannelDiagItem", "SystemDefinedChannelDiagItem"},
                         l.ChannelDiagItemList, kDiagAttrs, cx);
                 });
    readOptional(node, "ChannelProcessAlarmList", ChannelProcessAlarmList, ctx,
                 [](TChannelProcessAlarmList &l, const xml_node &n, GsdmlReadContext &cx) {
                     return readKinds(n,
                                      {"ChannelProcessAlarmItem", "SystemDefinedChannelProcessAlarmItem",
                                       "ProfileChannelProcessAlarmItem"},
                                      l.ChannelDiagItemList, kDiagAttrs, cx);
                 });
    readOptional(node, "UnitDiagTypeList", UnitDiagTypeList, ctx,
                 [](TUnitDiagTypeList &l, const xml_node &n, GsdmlReadContext &cx) {
                     return readKinds(n, {"UnitDiagTypeItem", "ProfileUnitDiagTypeItem"},
                                      l.UnitDiagTypeItemList, kUnitDiagAttrs, cx);
                 });
    readOptional(node, "LogBookEntryList", LogBookEntryList, ctx,
                 [](TLogBookEntryList &l, const xml_node &n, GsdmlReadContext &cx) {
                     return readKinds(n, {"LogBookEntryItem"}, l.LogBookEntryItemList, kLogBookAttrs, cx);
                 });
    readOptional(node, "GraphicsList", GraphicsList, ctx, &TGraphicsList::Read_GraphicsList);
    readOptional(node, "CategoryList", CategoryList, ctx, &TCategoryList::Read_CategoryList);
    // Checked last: a file without texts fails only after everything else was read.
    xml_node texts = node.child("ExternalTextList");
    if (!texts)
        return missing("ExternalTextList", "ApplicationProcess", ctx);
    ExternalTextList = std::make_unique<TExternalTextList>();
    return ExternalTextList->Read_ExternalTextList(texts, ctx);
}

bool TProfileBody::Read_ProfileBody(const xml_node &node, GsdmlReadContext &ctx) {
    // The three parts are required and read in this order; the first missing or failing one ends
    // the read.
    xml_node identity = node.child("DeviceIdentity");
    if (!identity)
        return missing("DeviceIdentity", "ProfileBody", ctx);
    if (!DeviceIdentity.Read_DeviceIdentity(identity, ctx))
        return false;
    xml_node function = node.child("DeviceFunction");
    if (!function)
        return missing("DeviceFunction", "ProfileBody", ctx);
    if (!DeviceFunction.Read_DeviceFunction(function, ctx))
        return false;
    xml_node process = node.child("ApplicationProcess");
    if (!process)
        return missing("ApplicationProcess", "ProfileBody", ctx);
    return ApplicationProcess.Read_ApplicationProcess(process, ctx);
}

// ---- the file --------------------------------------------------------------------------------

bool TGSDML::fail(std::string reason) {
    // Unlike GsdmlReadContext::fail, this overwrites: each decode starts by clearing the error,
    // and a failing step sets it once.
    m_error = std::move(reason);
    return false;
}

// FGSDML_Path is kept with a trailing separator ("/gsd" becomes "/gsd/"); an empty path stays
// empty. The file must exist, be a regular file and not exceed the size limit before it is read.
bool TGSDML::Decode_GSDML(const fs::path &GSDML_Path, const std::string &GSDML_FileName) {
    fs::path full = GSDML_Path / files::u8path(GSDML_FileName);
    FGSDML_Path = files::toUtf8(GSDML_Path);
    if (!FGSDML_Path.empty() && FGSDML_Path.back() != fs::path::preferred_separator)
        FGSDML_Path += fs::path::preferred_separator;
    std::error_code ec;
    // The error_code overloads report problems through ec instead of throwing.
    auto status = fs::status(full, ec);
    if (ec || !fs::exists(status))
        return fail("file not found");
    if (!fs::is_regular_file(status))
        return fail("not a file");
    auto size = fs::file_size(full, ec);
    // When the size cannot be read the check is skipped; Decode_GSDML_Bytes repeats it on the
    // bytes actually read.
    if (!ec && size > kGsdmlMaxFileSize)
        return fail("file is larger than 64 MiB (" + std::to_string(size) + " bytes)");
    std::string bytes;
    try {
        bytes = files::readFile(full);
    } catch (const files::FileError &e) {
        return fail(e.reason());
    }
    return Decode_GSDML_Bytes(bytes, GSDML_FileName);
}

bool TGSDML::Decode_GSDML_Bytes(std::string_view bytes, const std::string &fileName) {
    // Every part of the model is reset first, so a failed decode leaves an empty model holding
    // only its error. The model is cleared before the arena because its texts view the arena's
    // document.
    FGSDML_FileName = fileName;
    ProfileHeader = {};
    ProfileBody = {};
    ArrValueList.clear();
    m_error.clear();
    m_warnings.clear();
    m_texts.clear();
    m_arena.clear();
    // Checked after the reset so an oversized input also clears the previous model.
    if (bytes.size() > kGsdmlMaxFileSize)
        return fail("file is larger than 64 MiB (" + std::to_string(bytes.size()) + " bytes)");

    // The default parse leaves a DOCTYPE out and never expands entities it
    // declares or loads anything it names.
    pugi::xml_document doc;
    try {
        doc = xml::loadString(bytes, files::u8path(fileName));
    } catch (const xml::ParseError &e) {
        return fail("not well-formed XML at " + e.reason());
    }
    // The model views the document's texts, so it lives as long as the model.
    m_arena.hold(std::move(doc));
    xml_node root = m_arena.document().child("ISO15745Profile");
    if (!root)
        return fail("not a GSDML file: the root element is not ISO15745Profile");
    // One context for the whole read: its first error and all its warnings come back here.
    GsdmlReadContext ctx(m_arena);
    xml_node header = root.child("ProfileHeader");
    if (!header)
        return fail("missing ProfileHeader");
    if (!ProfileHeader.Read_ProfileHeader(header, ctx))
        return fail(ctx.error);
    xml_node body = root.child("ProfileBody");
    if (!body)
        return fail("missing ProfileBody");
    bool ok = ProfileBody.Read_ProfileBody(body, ctx);
    // Warnings are kept even when the body fails, so a failed decode still reports what was
    // noticed before the failure.
    m_warnings = std::move(ctx.warnings);
    if (!ok)
        return fail(ctx.error.empty() ? "ProfileBody did not read" : ctx.error);
    // Built only after a successful read; after a failure the index stays cleared and no text
    // resolves.
    buildTextIndex();
    return true;
}

// Open addressing with linear probing. The table size is a power of two, at least 16 and at least
// twice the text count, so at most half the slots are used. A slot holds the text's index plus 1,
// which lets 0 mark an empty slot. Example: 10 texts give 32 slots, and 5 texts give 16.
void TGSDML::buildTextIndex() {
    const auto &texts = ProfileBody.ApplicationProcess.ExternalTextList;
    if (!texts)
        return;
    const auto &list = texts->PrimaryLanguage.TextList;
    std::size_t size = 16;
    while (size < list.size() * 2)
        size *= 2;
    m_texts.assign(size, 0);
    for (std::uint32_t n = 0; n < list.size(); ++n) {
        std::size_t i = std::hash<std::string_view>{}(list[n].FTextId) & (size - 1);
        // Probes past slots held by other IDs; it stops at an empty slot or at one already holding
        // this ID.
        while (m_texts[i] && list[m_texts[i] - 1].FTextId != list[n].FTextId)
            i = (i + 1) & (size - 1);
        // A later text with an ID already indexed lands on the first one's slot and is not stored.
        if (!m_texts[i]) // the first text of an identifier wins
            m_texts[i] = n + 1;
    }
}

// Only primary-language texts are searched, and an empty index finds nothing. The probe ends at
// the first empty slot, which always exists because at most half the table is filled.
const TTextItem *TGSDML::findText(std::string_view textId) const {
    if (!m_texts.empty()) {
        const auto &list = ProfileBody.ApplicationProcess.ExternalTextList->PrimaryLanguage.TextList;
        std::size_t mask = m_texts.size() - 1;
        // Masking with size - 1 wraps the probe because the size is a power of two.
        for (std::size_t i = std::hash<std::string_view>{}(textId)&mask; m_texts[i]; i = (i + 1) & mask)
            if (list[m_texts[i] - 1].FTextId == textId)
                return &list[m_texts[i] - 1];
    }
    return nullptr;
}

std::string TGSDML::GetString_ExternalTextList(std::string_view textId) const {
    const TTextItem *t = findText(textId);
    // An unknown ID is returned unchanged, so the caller shows the ID itself.
    return t ? std::string(t->FValue) : std::string(textId);
}

bool TGSDML::HasExternalText(std::string_view textId) const {
    return findText(textId) != nullptr;
}

std::string TGSDML::GetString_Category(std::string_view categoryRef) const {
    // A reference names a category item, whose TextId names the text; files
    // whose category IDs double as text identifiers resolve either way.
    if (const auto &cats = ProfileBody.ApplicationProcess.CategoryList)
        if (const TCategoryItem *c = cats->Get_CategoryItem(categoryRef))
            return GetString_ExternalTextList(c->FTextId);
    return GetString_ExternalTextList(categoryRef);
}

// Replaces ArrValueList with the blank-separated numbers from 0 to the int maximum, in order.
// Ranges, negatives and words are dropped: "1 0x10 -2 a 3..4 5" gives 1, 16 and 5. It always
// returns true.
bool TGSDML::GetValuesFromValueList(std::string_view values) {
    ArrValueList.clear();
    for (const std::string &piece : text::split(values, ' ')) {
        long long v = 0;
        std::string t = text::trim(piece);
        if (!t.empty() && gsdmlToInt(t, v) && v >= 0 && v <= std::numeric_limits<int>::max())
            ArrValueList.push_back(static_cast<int>(v));
    }
    return true;
}

// The static empty list keeps the returned reference valid when the description has no
// access-point list.
const std::vector<TDeviceAccessPointItem> &TGSDML::AccessPoints() const {
    static const std::vector<TDeviceAccessPointItem> none;
    const auto &list = ProfileBody.ApplicationProcess.DeviceAccessPointList;
    return list ? list->DevAccPointItemList : none;
}

} // namespace velmoran::profinet
