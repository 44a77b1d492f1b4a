/*
 * Reads and writes the XML file of a meter network (nodes with their variables), builds the choice
 * lists the editor shows, parses numbers typed into its panels and checks nodes and variables
 * before they reach the device image. Reading never fails on a bad number attribute: the default
 * stands in and the text is kept in the record's unreadable list, which the checks report and
 * NumberWriter writes back unchanged. checkNetwork runs, per node and then per variable, the
 * file-range checks, the panel checks and the device-image fits, and ends with the byte budget
 * that Calcola_Byte_Usati counts. Saving goes through an atomic write that is owner-only when a
 * wireless file has a radio node with its key enabled.
 */
#include "core/mbus/network.hpp"

#include "core/common/field.hpp"
#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/mbus/vif_tables.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <limits>

namespace velmoran::mbus {

namespace fs = std::filesystem;

namespace {

// Ceiling of the four-byte fields, 4294967295, used by the file-range checks and to clamp a
// variable length.
constexpr int64_t kMax32 = std::numeric_limits<uint32_t>::max();

std::vector<std::string> names(std::initializer_list<const char *> list) {
    return {list.begin(), list.end()};
}

// The VIFE list names each code by the first text the decoder's tables give it.
std::vector<std::string> buildVifeNames() {
    // The index is the VIFE code, so codes run from 0 to 151; slot 0 is the no-choice entry and
    // any code no table names stays an empty string.
    std::vector<std::string> n(152);
    n[0] = "Not Selected";
    // Only the first text offered for a code is kept, so the FD table wins over FB and both over
    // the combinable suffixes; codes outside 1..151 are ignored.
    auto take = [&](int code, std::string_view text) {
        if (code > 0 && code < int(n.size()) && n[std::size_t(code)].empty())
            n[std::size_t(code)] = std::string(text);
    };
    for (const auto *table : {&tables::extensionFD(), &tables::extensionFB()})
        for (const auto &e : *table)
            take(e.code, e.text);
    for (const auto &c : tables::combinable()) {
        std::string_view s = c.suffix;
        // Combinable suffixes are made to follow another name, as " - text"; dropping the
        // separator lets the list show the bare text.
        if (s.starts_with(" - "))
            s.remove_prefix(3);
        take(c.code, s);
    }
    return n;
}

// The ID as the node tree shows it: the wireless address text as stored, or the decimal number of
// the ID the addressing kind selects (1 secondary, any other value primary).
std::string idText(const TNodo &n) {
    if (!n.wired())
        return n.wMBus_Add;
    return std::to_string(n.Node_ID_Type == 1 ? n.Node_ID_Secondary : n.Node_ID_Primary);
}

bool inRange(int64_t v, int64_t lo, int64_t hi) {
    return v >= lo && v <= hi;
}

/// An ID already taken by another wired node of the same addressing kind.
bool idInUse(int64_t id, int64_t kind, const NodeList &nodes, int self) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TNodo &o = nodes[i];
        // self is skipped so a node checked in place does not clash with itself; -1 compares
        // against every node. Radio nodes never clash here.
        if (int(i) == self || !o.wired() || o.Node_ID_Type != kind)
            continue;
        if ((kind == 1 ? o.Node_ID_Secondary : o.Node_ID_Primary) == id)
            return true;
    }
    return false;
}

// ---- reading -------------------------------------------------------------

/// A number attribute: def when missing; a text the one number rule refuses
/// gives def too, and is kept in bad for the check and the next save.
int64_t num(pugi::xml_node n, const char *name, int64_t def, std::vector<Unreadable> &bad) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        return def;
    // field::parseInteger decides what counts as a number; for example Dim="abc" returns 0 and
    // records {Dim, "abc", 0} for the checks and NumberWriter.
    if (std::optional<long long> v = field::parseInteger(a.value()))
        return *v;
    bad.push_back({name, a.value(), def});
    return def;
}

/// A 0/1 attribute of a node: any number other than 0 sets it.
bool flag(pugi::xml_node n, const char *name, std::vector<Unreadable> &bad) {
    return num(n, name, 0, bad) != 0;
}

/// The "1"-means-set attributes of a variable.
bool one(pugi::xml_node n, const char *name) {
    return xml::attr(n, name) == "1";
}

// Missing attributes leave 0 for numbers, false for flags, empty text, and Position 1, the lowest
// position Controllo_Dati_New_Var accepts.
TVariabile readVariable(pugi::xml_node x) {
    TVariabile v;
    std::vector<Unreadable> &bad = v.unreadable;
    // Flags read through one() count only the exact text "1", so "2" or "true" reads as unset and
    // is not reported, unlike the node flags read through num.
    v.Enable = one(x, "Enable");
    v.Description = xml::attr(x, "Desc");
    v.Type_Of_Data = num(x, "Type", 0, bad);
    v.Function_Field = num(x, "Fun_Field", 0, bad);
    v.Dimension = num(x, "Dim", 0, bad);
    v.Unita = num(x, "Unit", 0, bad);
    v.Scale = one(x, "Scale");
    v.Storage_Number = num(x, "StoNumber", 0, bad);
    v.Tariff = num(x, "Tariff", 0, bad);
    v.VIFE = num(x, "VIFE", 0, bad);
    v.BCDtoINT = one(x, "BCDtoINT");
    // SWAP goes through num instead, so any nonzero number sets it and a non-number is reported
    // like the other numbers.
    v.SWAP = num(x, "SWAP", 0, bad) != 0;
    v.VIF_ASCII = xml::attr(x, "VIF_ASCII");
    v.Length = num(x, "Length", 0, bad);
    v.TP_Mod_Regs = one(x, "TP_Mod_Regs");
    v.Position = num(x, "Position", 1, bad);
    v.ForceInteger32 = one(x, "ForceInteger32");
    v.Post_Operation = num(x, "Post_Operation", 0, bad);
    v.Conv_Float = one(x, "Conv_Float");
    return v;
}

TNodo readNode(pugi::xml_node x, bool wireless) {
    TNodo n;
    std::vector<Unreadable> &bad = n.unreadable;
    // A node is enabled unless the attribute is exactly "0"; a missing attribute enables it.
    n.Enable = xml::attr(x, "Enable_Node") != "0";
    n.Description = xml::attr(x, "Descrizione");
    // Node_ID_Type is read first because the single-ID layout needs it to decide which ID the
    // number is.
    n.Node_ID_Type = num(x, "Node_ID_Type", 0, bad);
    if (x.attribute("ID")) {
        // Files of old versions hold one number; the other kind's number is 1.
        int64_t id = num(x, "ID", 0, bad);
        // For example Node_ID_Type 1 with ID 12345 gives Primary 1 and Secondary 12345; any other
        // type gives Primary 12345 and Secondary 1.
        n.Node_ID_Primary = n.Node_ID_Type == 1 ? 1 : id;
        n.Node_ID_Secondary = n.Node_ID_Type == 1 ? id : 1;
    } else {
        n.Node_ID_Primary = num(x, "ID_Primary", 1, bad);
        n.Node_ID_Secondary = num(x, "ID_Secondary", 1, bad);
    }
    n.Send_SNK = flag(x, "Send_SND_NKE", bad);
    n.Reset_App = flag(x, "Reset_App", bad);
    n.Node_State = flag(x, "Node_State", bad);
    n.Ident_Num = flag(x, "Ident_Num", bad);
    n.BCDtoINT_IN = flag(x, "BCDtoINT_IN", bad);
    n.Swap_Ident = num(x, "Swap_IN", 0, bad);
    n.Var_List_Type = num(x, "Var_List_Type", 0, bad);
    // Files from before the attribute existed read as many frames as the device allows.
    n.Cut_After = num(x, "Cut_After", kMaxCutAfterFrames - 1, bad);
    n.Enable_MS = flag(x, "Enable_Manufacturer_Specific_Data", bad);
    n.MSD_Length = num(x, "MSD_Length", 0, bad);
    n.MSD_Offset = num(x, "MSD_Offset", 0, bad);
    n.Enable_AN = flag(x, "Enable_Access_Number", bad);
    n.Reset_App_Code = xml::attr(x, "Reset_App_Code");
    // Kept whatever the product, so that a radio meter in a wired-only
    // product is refused by the checks instead of read as a wired one.
    n.MBus_Type = num(x, "MBus_Type", 1, bad);
    // Radio fields are read only when the product is wireless or the node is not wired; otherwise
    // they keep their defaults.
    if (wireless || !n.wired()) {
        n.wMBus_ManID = xml::attr(x, "wMBus_ManID");
        n.wMBus_Add = xml::attr(x, "wMBus_Add");
        n.wMBus_Ver = xml::attr(x, "wMBus_Ver");
        n.wMBus_DevType = xml::attr(x, "wMBus_DevType");
        n.wMBus_En_Key = flag(x, "wMBus_En_Key", bad);
        // One attribute per key byte, numbered from 1: wMBus_Key_1 fills wMBus_Key[0].
        for (std::size_t k = 0; k < n.wMBus_Key.size(); ++k)
            n.wMBus_Key[k] = num(x, ("wMBus_Key_" + std::to_string(k + 1)).c_str(), 0, bad);
        n.RSSI = flag(x, "RSSI", bad);
    }
    // Every child element becomes a variable whatever its tag name; text and comment children are
    // skipped.
    for (pugi::xml_node v : x.children())
        if (v.type() == pugi::node_element)
            n.Var_List.push_back(readVariable(v));
    return n;
}

// ---- writing -------------------------------------------------------------

void put(pugi::xml_node n, const char *name, std::string_view value) {
    n.append_attribute(name).set_value(std::string(value).c_str());
}
// Flags are written as "1" or "0", which one(), flag() and num() all read back.
void put(pugi::xml_node n, const char *name, bool value) {
    put(n, name, std::string_view(value ? "1" : "0"));
}

/// Writes a record's number attributes: a text the file held that was not a
/// number goes back as it was while the field still holds what stood in for it.
class NumberWriter {
public:
    NumberWriter(pugi::xml_node x, const std::vector<Unreadable> &kept)
        : m_x(x)
        , m_kept(kept) {}
    void operator()(const char *name, int64_t value) const {
        // A kept text is written back only while the field still holds the default that replaced
        // it; once another value is set, the number is written. For example Dim="abc" read as 0
        // saves as "abc" until Dim changes.
        for (const Unreadable &u : m_kept)
            if (u.attribute == name && u.value == value)
                return put(m_x, name, std::string_view(u.text));
        put(m_x, name, std::string_view(std::to_string(value)));
    }
    void operator()(const char *name, bool value) const {
        // Flags compare by truth value, so a kept text returns while the flag stays false.
        for (const Unreadable &u : m_kept)
            if (u.attribute == name && (u.value != 0) == value)
                return put(m_x, name, std::string_view(u.text));
        put(m_x, name, value);
    }
    // Text attributes never hold an unreadable number, so they are written straight.
    void operator()(const char *name, const std::string &value) const { put(m_x, name, value); }

private:
    pugi::xml_node m_x;
    // A reference to the record's own list, so a writer must not outlive the record it was built
    // for.
    const std::vector<Unreadable> &m_kept;
};

void writeVariable(pugi::xml_node parent, const TVariabile &v) {
    pugi::xml_node x = parent.append_child("Variabile");
    // This local put shadows the free put functions, so every attribute below passes through the
    // kept-text check.
    NumberWriter put(x, v.unreadable);
    put("Enable", v.Enable);
    put("Desc", v.Description);
    put("Type", v.Type_Of_Data);
    put("Fun_Field", v.Function_Field);
    put("Dim", v.Dimension);
    put("Unit", v.Unita);
    put("Scale", v.Scale);
    put("StoNumber", v.Storage_Number);
    put("Tariff", v.Tariff);
    put("VIFE", v.VIFE);
    put("BCDtoINT", v.BCDtoINT);
    put("SWAP", v.SWAP);
    put("VIF_ASCII", v.VIF_ASCII);
    put("Length", v.Length);
    put("TP_Mod_Regs", v.TP_Mod_Regs);
    put("ForceInteger32", v.ForceInteger32);
    put("Post_Operation", v.Post_Operation);
    put("Conv_Float", v.Conv_Float);
    put("Position", v.Position);
}

void writeNode(pugi::xml_node root, const TNodo &n, bool wireless) {
    pugi::xml_node x = root.append_child("Nodo");
    NumberWriter put(x, n.unreadable);
    put("Enable_Node", n.Enable);
    // Both IDs are written on every save in place of the single ID attribute, which readNode still
    // accepts.
    put("ID_Primary", n.Node_ID_Primary);
    put("ID_Secondary", n.Node_ID_Secondary);
    put("Descrizione", n.Description);
    put("Send_SND_NKE", n.Send_SNK);
    put("Reset_App", n.Reset_App);
    put("Node_State", n.Node_State);
    put("Ident_Num", n.Ident_Num);
    put("BCDtoINT_IN", n.BCDtoINT_IN);
    put("Swap_IN", n.Swap_Ident);
    put("Node_ID_Type", n.Node_ID_Type);
    put("Var_List_Type", n.Var_List_Type);
    put("Cut_After", n.Cut_After);
    put("Enable_Manufacturer_Specific_Data", n.Enable_MS);
    put("MSD_Length", n.MSD_Length);
    put("MSD_Offset", n.MSD_Offset);
    put("Enable_Access_Number", n.Enable_AN);
    put("Reset_App_Code", n.Reset_App_Code);
    // MBus_Type is written only for a wireless product or a radio node; a wired-only file leaves
    // it out and readNode then defaults it to 1.
    if (wireless || !n.wired()) {
        put("MBus_Type", n.MBus_Type);
        // The radio fields are written only for a radio node, even in a wireless product, so a
        // wired node carries no address or keys.
        if (!n.wired()) {
            put("wMBus_ManID", n.wMBus_ManID);
            put("wMBus_Add", n.wMBus_Add);
            put("wMBus_Ver", n.wMBus_Ver);
            put("wMBus_DevType", n.wMBus_DevType);
            put("wMBus_En_Key", n.wMBus_En_Key);
            for (std::size_t k = 0; k < n.wMBus_Key.size(); ++k)
                put(("wMBus_Key_" + std::to_string(k + 1)).c_str(), n.wMBus_Key[k]);
            put("RSSI", n.RSSI);
        }
    }
    for (const auto &v : n.Var_List)
        writeVariable(x, v);
}

// True when any radio node has its key enabled; decides whether the saved file is readable by its
// owner alone.
bool holdsKey(const NodeList &nodes) {
    return std::any_of(nodes.begin(), nodes.end(),
                       [](const TNodo &n) { return !n.wired() && n.wMBus_En_Key; });
}

} // namespace

// ---- lists -----------------------------------------------------------------

const std::vector<std::string> &typeOfDataNames() {
    static const auto n = names({"Energy (Wh)",
                                 "Energy (J)",
                                 "Volume (m³)",
                                 "Mass (Kg)",
                                 "On Time",
                                 "Operating Time",
                                 "Power (W)",
                                 "Power (J/h)",
                                 "Volume Flow (m³/h)",
                                 "Volume Flow Ext. (m³/min)",
                                 "Volume Flow Ext. (m³/s)",
                                 "Mass Flow (Kg/h)",
                                 "Flow Temperature (°C)",
                                 "Return Temperature (°C)",
                                 "Temperature Difference (K)",
                                 "External Temperature (°C)",
                                 "Pressure (bar)",
                                 "Averaging Duration",
                                 "Actuality Duration",
                                 "Type of Data in VIFE (VIF 0xFB/0xFD)",
                                 "Time Point",
                                 "VIF is in ASCII",
                                 "Unit for H.C.A.",
                                 "Fabrication No",
                                 "(Enhanced) Identification",
                                 "Bus Address"});
    return n;
}

const std::vector<std::string> &vifeNames() {
    // Built once, on first use, from the decoder's tables; variableFits accepts VIFE codes up to
    // its last index, 151.
    static const auto n = buildVifeNames();
    return n;
}

const std::vector<std::string> &functionFieldNames() {
    // The position in this list is the Fun_Field code, and variableFits refuses codes past its
    // last entry, 3.
    static const auto n =
        names({"Instantaneous Value", "Minimun Value", "Maximum Value", "Value During Error State"});
    return n;
}

const std::vector<std::string> &dimensionNames() {
    // Sizes in bits; the order matches the byte counts in variableSize, so "24" at position 4
    // takes 3 bytes, and the last entry is variable length.
    static const auto n = names({"8", "16", "32", "64", "24", "48", "32 Real", "Variable Length"});
    return n;
}

const std::vector<std::string> &postOperationNames() {
    static const auto n = names({"None", " : 10", " : 100", " : 1000", " : 10000", " : 100000", " : 1000000",
                                 " * 10", " * 100", " * 1000", " * 10000", " * 100000", " * 1000000"});
    return n;
}

const std::vector<std::string> &swapIdentNames() {
    // The position is the Swap_IN code; nodeFits accepts only 0 or 1 for an enabled node.
    static const auto n = names({"None", "Type 1"});
    return n;
}

const std::vector<std::string> &varListTypeNames() {
    static const auto n = names({"By Type", "By Position"});
    return n;
}

// Accepts surrounding whitespace, one optional sign, then decimal digits or hex digits after 0x or
// $; a second sign, no digits, a stray character or a value past int64 gives no number. For
// example " -$1F " gives -31, while "0x" and "+-5" give none.
std::optional<int64_t> panelNumberOf(std::string_view text) {
    std::string t = text::trim(text);
    std::string_view s = t;
    const bool negative = s.starts_with('-');
    if (negative || s.starts_with('+'))
        s.remove_prefix(1);
    // from_chars takes a leading '-' on its own, so without this refusal "--5" would read as 5.
    if (s.starts_with('-') || s.starts_with('+'))
        return std::nullopt;
    int base = 10;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        s.remove_prefix(2);
        base = 16;
    } else if (s.starts_with("$")) {
        s.remove_prefix(1);
        base = 16;
    }
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return negative ? -v : v;
}

int64_t panelNumber(std::string_view text) {
    return panelNumberOf(text).value_or(-1);
}

// Up to eight hex digits, with an optional 0x, fill the four-byte identification number; nine
// digits are refused even when leading zeros would fit. For example "0x1234abcd" gives 0x1234ABCD.
std::optional<uint32_t> wirelessAddress(std::string_view text) {
    std::string t = text::trim(text);
    std::string_view s = t;
    if (s.starts_with("0x") || s.starts_with("0X"))
        s.remove_prefix(2);
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    uint32_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// One byte, 0 to 255, under the integer rule of field::parseInteger; anything else gives no code.
std::optional<int> resetAppCode(std::string_view text) {
    std::optional<long long> v = field::parseInteger(text, 0, 255);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// ---- budget ----------------------------------------------------------------

int variableSize(const TNodo &node, const TVariabile &v) {
    // Bytes a variable takes in the device image. In By Position lists (Var_List_Type 1)
    // TP_Mod_Regs alone makes a 6-byte time point; in By Type lists the time point type must also
    // be chosen.
    bool timePoint =
        node.Var_List_Type == 1 ? v.TP_Mod_Regs : v.Type_Of_Data == kTypeTimePoint && v.TP_Mod_Regs;
    if (timePoint)
        return 6;
    // Forced 32-bit integers and float conversions take 4 bytes whatever the dimension.
    if (v.ForceInteger32 || v.Conv_Float)
        return 4;
    static constexpr int kSizes[] = {1, 2, 4, 8, 3, 6, 4};
    // Fixed dimensions index kSizes, so Dimension 4 (24 bits) gives 3; variable length takes
    // Length, clamped at 0 below, and an unknown dimension takes nothing.
    if (v.Dimension >= 0 && v.Dimension < kDimensionVariableLength)
        return kSizes[v.Dimension];
    if (v.Dimension == kDimensionVariableLength)
        return int(std::clamp<int64_t>(v.Length, 0, kMax32 / 2));
    return 0;
}

int Calcola_Byte_Usati(const NodeList &nodes) {
    // Sums in 64 bits over enabled nodes: 1 for node state, 4 for the identification number, 1 for
    // the access number, the MSD length when enabled, and each enabled variable's size plus 1 for
    // a scale. For example Ident_Num on with two enabled 32-bit variables, one scaled, gives
    // 4+4+4+1 = 13.
    int64_t total = 0;
    for (const auto &n : nodes) {
        if (!n.Enable)
            continue;
        total += (n.Node_State ? 1 : 0) + (n.Ident_Num ? 4 : 0) + (n.Enable_AN ? 1 : 0);
        if (n.Enable_MS)
            total += std::max<int64_t>(n.MSD_Length, 0);
        for (const auto &v : n.Var_List)
            if (v.Enable)
                total += variableSize(n, v) + (v.Scale ? 1 : 0);
    }
    // Every term is at least 0, so an empty or all-disabled network counts as 1, never 0; sums
    // past int are capped at its maximum.
    return total == 0 ? 1 : int(std::min<int64_t>(total, std::numeric_limits<int>::max()));
}

std::string nodeTreeText(const TNodo &node) {
    return "ID " + idText(node) + " - " + node.Description;
}

std::string variableTreeText(const TVariabile &v) {
    return "VAR - " + v.Description;
}

// ---- checks ----------------------------------------------------------------

CheckResult Controllo_Dati_New_Nodo(const TNodo &n, const NodeList &nodes, int self, bool msdShown) {
    // Returns the first failing message in this order: ID range, ID in use, reset code,
    // manufacturer-specific data, key bytes. self is the node's own index in nodes, skipped by the
    // duplicate test.
    if (n.wired()) {
        bool secondary = n.Node_ID_Type == 1;
        int64_t id = secondary ? n.Node_ID_Secondary : n.Node_ID_Primary;
        if (secondary && !inRange(id, 0, kMaxSecondaryId))
            return Message::text(3847);
        if (!secondary && !inRange(id, 0, kMaxPrimaryId))
            return Message::text(3846);
        if (idInUse(id, n.Node_ID_Type, nodes, self))
            return Message::text(3909);
    }
    // A blank reset code passes; only a non-blank code must parse as 0..255.
    if (n.Reset_App && !text::trim(n.Reset_App_Code).empty() && !resetAppCode(n.Reset_App_Code))
        return Message::text(3918);
    if (msdShown && n.Enable_MS) {
        // Length 1..241, offset 0..240, and together at most 241; for example offset 200 with
        // length 50 fails the sum though each passes alone.
        if (!inRange(n.MSD_Length, 1, 241))
            return Message::text(3915);
        if (!inRange(n.MSD_Offset, 0, 240))
            return Message::text(3916);
        if (n.MSD_Length + n.MSD_Offset > 241)
            return Message::text(3917);
    }
    if (!n.wired())
        for (std::size_t k = 0; k < n.wMBus_Key.size(); ++k)
            if (!inRange(n.wMBus_Key[k], 0, 255))
                return Message::text(3893 + int(k));
    return std::nullopt;
}

CheckResult Controllo_Dati_New_Var(const TVariabile &v) {
    // First failure wins; Length is bounded only when the dimension is variable length.
    if (!inRange(v.Storage_Number, 0, kMax32))
        return Message::text(3842);
    if (!inRange(v.Tariff, 0, 0xFFFFF))
        return Message::text(3843);
    if (v.Dimension == kDimensionVariableLength && !inRange(v.Length, 0, kMaxVariableLength))
        return Message::text(3844);
    if (!inRange(v.Position, 1, 100))
        return Message::text(3845);
    return std::nullopt;
}

CheckResult checkBudget(const NodeList &nodes) {
    // The message is marked as a warning and names the budget in its suffix.
    if (Calcola_Byte_Usati(nodes) <= kByteBudget)
        return std::nullopt;
    Message m = Message::text(3860);
    m.suffix = " (" + std::to_string(kByteBudget) + ")";
    m.icon = Message::Icon::Warning;
    return m;
}

namespace {

/// The first of the named numbers the device image keeps in one byte that a byte cannot hold.
CheckResult bytesFit(std::initializer_list<std::pair<const char *, int64_t>> fields) {
    for (const auto &[name, value] : fields)
        if (!inRange(value, 0, 255))
            return Message::lit(std::string(name) + " " + std::to_string(value) +
                                " does not fit the device image (0 to 255)");
    return std::nullopt;
}

struct Range {
    const char *name;
    int64_t value, lo, hi;
};

/// The first value outside the range the file format gives it (values the
/// editor's panels cannot produce, so only a hand-edited or foreign file holds them).
CheckResult outOfRange(std::initializer_list<Range> ranges) {
    for (const Range &r : ranges)
        if (!inRange(r.value, r.lo, r.hi))
            return Message::lit(std::string(r.name) + " " + std::to_string(r.value) + " is not between " +
                                std::to_string(r.lo) + " and " + std::to_string(r.hi));
    return std::nullopt;
}

/// The last entry of a choice list: the device takes only codes the editor's panels offer.
int64_t lastOf(const std::vector<std::string> &list) {
    // An empty list gives -1, so every value is out of its range.
    return int64_t(list.size()) - 1;
}

} // namespace

CheckResult variableFits(const TVariabile &v) {
    // The function field is two bits of the record and a VIFE code names an
    // entry of the list; other numbers would reach the device as codes it does
    // not have. Codes beyond the other lists are kept (the tables write them as "#n").
    if (CheckResult e = outOfRange({{"Fun_Field", v.Function_Field, 0, lastOf(functionFieldNames())},
                                    {"VIFE", v.VIFE, 0, lastOf(vifeNames())}}))
        return e;
    // Length is held to one byte here though the file range allows four; for example Length 300
    // reads fine and fails only for an enabled variable of an enabled node.
    return bytesFit({{"Type_Of_Data", v.Type_Of_Data},
                     {"Dimension", v.Dimension},
                     {"Unita", v.Unita},
                     {"Length", v.Length},
                     {"Post_Operation", v.Post_Operation}});
}

namespace {

/// The first number attribute the file held as something else than a whole number.
CheckResult unreadableValue(const std::vector<Unreadable> &bad) {
    if (bad.empty())
        return std::nullopt;
    // Only the first unreadable attribute is named.
    return Message::lit(bad.front().attribute + " \"" + bad.front().text + "\" is not a whole number");
}

/// What the node table stores of an enabled node in one byte, beyond the editor's entry checks.
CheckResult nodeFits(const TNodo &n) {
    if (!n.wired() && !wirelessAddress(n.wMBus_Add))
        return Message::text(3710); // the identification number is stored in four bytes
    // The file range admits any four-byte Swap_IN; an enabled node must hold 0 or 1.
    return outOfRange({{"Swap_IN", n.Swap_Ident, 0, lastOf(swapIdentNames())}});
}

CheckResult nodeFileValues(const TNodo &n) {
    // Ranges the file format allows, run by checkNetwork before the panel checks; Node_ID_Type,
    // Var_List_Type and MBus_Type are each 0 or 1.
    return outOfRange({{"ID_Primary", n.Node_ID_Primary, 0, kMax32},
                       {"ID_Secondary", n.Node_ID_Secondary, 0, kMax32},
                       {"Node_ID_Type", n.Node_ID_Type, 0, 1},
                       {"Swap_IN", n.Swap_Ident, 0, kMax32},
                       {"Var_List_Type", n.Var_List_Type, 0, 1},
                       {"Cut_After", n.Cut_After, 0, kMaxCutAfterFrames - 1},
                       {"MSD_Length", n.MSD_Length, 0, 255},
                       {"MSD_Offset", n.MSD_Offset, 0, 255},
                       {"MBus_Type", n.MBus_Type, 0, 1}});
}

CheckResult variableFileValues(const TVariabile &v) {
    return outOfRange({{"Type", v.Type_Of_Data, 0, kMax32},
                       {"Fun_Field", v.Function_Field, 0, kMax32},
                       {"Dim", v.Dimension, 0, kMax32},
                       {"Unit", v.Unita, 0, kMax32},
                       {"VIFE", v.VIFE, 0, 255},
                       {"Length", v.Length, 0, kMax32},
                       {"Post_Operation", v.Post_Operation, 0, 255}});
}

/// "Node 3 (ID 7 - Meter)": a node as the messages of a whole-network check name it.
std::string nodeName(const NodeList &nodes, std::size_t i) {
    return "Node " + std::to_string(i + 1) + " (" + nodeTreeText(nodes[i]) + ")";
}

/// The first other wired node of the same addressing kind with node's ID.
std::optional<std::size_t> otherWithId(const NodeList &nodes, std::size_t self) {
    // Compares idText, so the match uses the ID the addressing kind selects; a radio node gets
    // none.
    const TNodo &n = nodes[self];
    if (!n.wired())
        return std::nullopt;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (i != self && nodes[i].wired() && nodes[i].Node_ID_Type == n.Node_ID_Type &&
            idText(nodes[i]) == idText(n))
            return i;
    return std::nullopt;
}

} // namespace

CheckResult checkNetwork(const NodeList &nodes, bool wireless) {
    // Returns the first problem in node order, each node's checks before its variables', and
    // reaches the budget only when everything else passes. Per node: unreadable numbers, file
    // ranges, radio node in a wired-only product, panel checks, then device fits for an enabled
    // node.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TNodo &n = nodes[i];
        const std::string where = nodeName(nodes, i);
        CheckResult e = unreadableValue(n.unreadable);
        if (!e)
            e = nodeFileValues(n);
        if (!e && !wireless && !n.wired())
            e = Message::lit("a wireless node, and this product has no wireless M-Bus");
        if (!e)
            e = Controllo_Dati_New_Nodo(n, nodes, int(i));
        // Only enabled nodes and variables reach the device image.
        if (!e && n.Enable)
            e = nodeFits(n);
        if (e) {
            // The node's name goes before the message's own prefix; for message 3909, the
            // duplicate ID from Controllo_Dati_New_Nodo, the clashing node is named in the suffix.
            e->prefix = where + ": " + e->prefix;
            if (e->index == 3909)
                if (auto other = otherWithId(nodes, i))
                    e->suffix += " by " + nodeName(nodes, *other);
            return e;
        }
        for (std::size_t k = 0; k < n.Var_List.size(); ++k) {
            const TVariabile &v = n.Var_List[k];
            e = unreadableValue(v.unreadable);
            if (!e)
                e = variableFileValues(v);
            if (!e)
                e = Controllo_Dati_New_Var(v);
            // Device fits need both the variable and its node enabled; file and panel checks apply
            // either way.
            if (!e && n.Enable && v.Enable)
                e = variableFits(v);
            if (e) {
                e->prefix = where + ", variable " + std::to_string(k + 1) + " (" + variableTreeText(v) +
                            "): " + e->prefix;
                return e;
            }
        }
    }
    return checkBudget(nodes);
}

CheckResult checkNumbersRead(const NodeList &nodes) {
    // Reports only unreadable number attributes, the node's before its variables', named as
    // checkNetwork names them; no ranges are checked.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        CheckResult e = unreadableValue(nodes[i].unreadable);
        std::string where = nodeName(nodes, i);
        // The loop stops at the first variable with a bad text, and only that variable is added to
        // where.
        for (std::size_t k = 0; !e && k < nodes[i].Var_List.size(); ++k)
            if ((e = unreadableValue(nodes[i].Var_List[k].unreadable)))
                where += ", variable " + std::to_string(k + 1) + " (" +
                         variableTreeText(nodes[i].Var_List[k]) + ")";
        if (e) {
            e->prefix = where + ": " + e->prefix;
            return e;
        }
    }
    return std::nullopt;
}

NewIdKind newIdKindOf(const TNodo &node) {
    if (!node.wired())
        return NewIdKind::Wireless;
    return node.Node_ID_Type == 1 ? NewIdKind::Secondary : NewIdKind::Primary;
}

CheckResult checkNewNodeId(NewIdKind kind, std::string_view text, const NodeList &nodes) {
    if (kind == NewIdKind::Wireless)
        return wirelessAddress(text) ? CheckResult{} : Message::text(3710);
    bool secondary = kind == NewIdKind::Secondary;
    // Text that is not a whole number reads as -1 and fails the range; -1 as self means no
    // existing node is skipped.
    int64_t id = text::toInt64Def(text::trim(text), -1);
    if (!inRange(id, 0, secondary ? kMaxSecondaryId : kMaxPrimaryId))
        return Message::text(secondary ? 3709 : 3708);
    if (idInUse(id, secondary ? 1 : 0, nodes, -1))
        return Message::text(3848);
    return std::nullopt;
}

// Takes the node by value and returns the changed copy; an ID that does not parse becomes 0, and a
// wireless address is stored upper-cased, so "1a2b" becomes "1A2B".
TNodo withNewId(TNodo node, NewIdKind kind, std::string_view text) {
    switch (kind) {
    case NewIdKind::Primary:
        node.Node_ID_Primary = text::toInt64Def(text::trim(text), 0);
        break;
    case NewIdKind::Secondary:
        node.Node_ID_Secondary = text::toInt64Def(text::trim(text), 0);
        break;
    case NewIdKind::Wireless:
        node.wMBus_Add = text::upper(text::trim(text));
        break;
    }
    return node;
}

// ---- file ------------------------------------------------------------------

NodeList readNetworkXml(std::string_view xmlText, const fs::path &nameForErrors, bool wireless) {
    pugi::xml_document doc = xml::loadString(xmlText, nameForErrors);
    NodeList nodes;
    // Each element under the root is a node, except a Group element, whose child elements are read
    // as nodes; a Group inside a Group is read as a node itself.
    for (pugi::xml_node x : xml::root(doc).children()) {
        if (x.type() != pugi::node_element)
            continue;
        // Some devices' scan files hold their nodes in one Group element.
        if (std::string_view(x.name()) == "Group") {
            for (pugi::xml_node g : x.children())
                if (g.type() == pugi::node_element)
                    nodes.push_back(readNode(g, wireless));
        } else {
            nodes.push_back(readNode(x, wireless));
        }
    }
    return nodes;
}

NodeList readNetwork(const fs::path &file, bool wireless) {
    std::error_code ec;
    // A missing file, or one whose existence cannot be determined, reads as an empty network.
    if (!fs::exists(file, ec))
        return {};
    return readNetworkXml(files::readFile(file), file, wireless);
}

std::string networkXml(const NodeList &nodes, bool wireless) {
    pugi::xml_document doc;
    // Nodes are written in list order under a root that carries the format name and version.
    pugi::xml_node root = xml::beginDocument(doc, kNetworkRoot, kNetworkVersion);
    for (const auto &n : nodes)
        writeNode(root, n, wireless);
    return xml::toString(doc);
}

void writeNetwork(const NodeList &nodes, const fs::path &file, bool wireless) {
    // The device needs the keys as they are; at least nobody else reads them.
    files::writeFileAtomic(file, networkXml(nodes, wireless),
                           wireless && holdsKey(nodes) ? files::Readers::OwnerOnly
                                                       : files::Readers::Everyone);
}

std::optional<std::string> importProblem(const fs::path &file) {
    // Only file errors become a reason; other exceptions reach the caller. Nodes and values are
    // not checked.
    try {
        pugi::xml_document doc = xml::loadFile(file);
        std::string_view root = xml::root(doc).name();
        if (root != kNetworkRoot)
            return "its root element is <" + std::string(root) + ">, not <" + kNetworkRoot + ">";
    } catch (const files::FileError &e) {
        return e.reason();
    }
    return std::nullopt;
}

void replaceNetworkFile(const fs::path &source, const fs::path &target) {
    // Copies the source bytes unchanged over the target through the same atomic write that saving
    // uses.
    files::writeFileAtomic(target, files::readFile(source));
}

} // namespace velmoran::mbus
