// velmoran-cli read-gsdml FILE: the essentials of another maker's PROFINET
// device description as the configurator reads it: identity, access points
// with their timing and module placement, modules, submodules with their I/O
// lengths, and parameter records with their initial bytes and value lists.
// Exit 1 with the reason when the file does not decode.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/profinet/gsdml.hpp"

namespace velmoran::cli {

namespace {

using namespace velmoran::profinet;
using json::Value;

// Builds the JSON object for one record data reference. The name comes from its text id through
// the external text list, and the position, type, default, allowed values and flags are passed
// through as they are. "values" holds the value and text of each assignment in the referenced
// value item. That array stays empty when the process has no value list, when the reference names
// no target, or when the lookup gives no item.
Value refJson(const TGSDML &g, const TRecordDataReference &r) {
    Value values = Value::array();
    // The if-initializer binds the value list once, and the lookup runs only when both the list
    // and a target name are present. The same guard appears again in printSubmodule, so the JSON
    // and text outputs list the same assignments.
    if (const auto &list = g.Process().ValueList; list && !r.FValueItemTarget.empty())
        if (const TValueItem *item = list->Get_ValueItem(r.FValueItemTarget))
            for (const auto &a : item->AssignmentsList)
                values.push(Value(
                    Value::Object{{"value", a.FValue}, {"text", g.GetString_ExternalTextList(a.FTextId)}}));
    // Each assignment's text and the reference's own name are resolved through
    // GetString_ExternalTextList, so the output holds display text, not text ids.
    return Value(Value::Object{{"name", g.GetString_ExternalTextList(r.FTextId)},
                               {"byte_offset", r.FByteOffset},
                               {"bit_offset", r.FBitOffset},
                               {"bit_length", r.FBitLength},
                               {"data_type", r.FDataType},
                               {"default_value", r.FDefaultValue},
                               {"allowed_values", r.FAllowedValues},
                               {"changeable", r.FChangeable},
                               {"visible", r.FVisible},
                               {"values", std::move(values)}});
}

// Serialises one submodule. It takes the base type, so the virtual submodules of access points and
// modules and the free TSubmoduleItem entries all share this code. Each parameter record gives its
// index, length, resolved name, the initial bytes from GetConstData and one refJson object per
// reference. A submodule with no record list gets an empty "records" array rather than a missing
// key.
Value submoduleJson(const TGSDML &g, const TSubmoduleItemBase &s) {
    Value records = Value::array();
    if (s.RecordDataList)
        for (const auto &rec : s.RecordDataList->ParameterRecordDataItemList) {
            Value refs = Value::array();
            for (const auto &r : rec.RecordDataReferenceList)
                refs.push(refJson(g, r));
            // "index" reads FIndex_, and "name" resolves FName through the text list like the
            // other names do.
            records.push(Value(Value::Object{{"index", rec.FIndex_},
                                             {"length", rec.FLen},
                                             {"name", g.GetString_ExternalTextList(rec.FName)},
                                             {"const_data", rec.GetConstData()},
                                             {"refs", std::move(refs)}}));
        }
    // Input and output lengths come from the IOData accessors, not from stored fields.
    return Value(Value::Object{{"id", s.FID},
                               {"ident_number", s.FSubmoduleIdentNumber},
                               {"input_length", s.IOData.Get_Input()},
                               {"output_length", s.IOData.Get_Output()},
                               {"records", std::move(records)}});
}

// Accepts a null list, which gives an empty array. Callers can then pass
// VirtualSubmoduleList.get() from an access point or module that has no such list.
Value virtualSubmodules(const TGSDML &g, const TVirtualSubmoduleList *list) {
    Value out = Value::array();
    if (list)
        for (const auto &s : list->VirtualSubmoduleItelList)
            out.push(submoduleJson(g, s));
    return out;
}

// Assembles the whole decoded description in the order the text form also uses. The parts are the
// profile header and identity, then each access point with its useable module references and
// virtual submodules, then the module list, then the free submodules, then the decoder's warnings.
// Each list that the description lacks becomes an empty array, so every key is always present.
Value modelJson(const TGSDML &g) {
    const auto &id = g.Identity();
    const auto &h = g.ProfileHeader;
    Value aps = Value::array();
    for (const auto &ap : g.AccessPoints()) {
        const auto &info = ap.ModuleInfo;
        Value useable = Value::array();
        // Without UseableModules the access point still gets a "useable_modules" key holding an
        // empty array.
        if (ap.UseableModules)
            for (const auto &m : ap.UseableModules->ModuleItemRefList)
                useable.push(Value(Value::Object{{"target", m.FModuleItemTarget},
                                                 {"allowed_in_slots", m.FAllowedInSlots},
                                                 {"used_in_slots", m.FUsedInSlots},
                                                 {"fixed_in_slots", m.FFixedInSlots}}));
        // Timing() is read once here and its send clock and reduction ratio are both taken from
        // that reference.
        const auto &timing = ap.Timing();
        // Both the raw text id ("name_id") and its resolved text ("name") are kept for each access
        // point.
        aps.push(Value(Value::Object{
            {"id", ap.FID},
            {"name", g.GetString_ExternalTextList(info.FName)},
            {"name_id", info.FName},
            {"category", info.FCategoryRef.empty() ? std::string() : g.GetString_Category(info.FCategoryRef)},
            {"subcategory",
             info.FSubCategory1Ref.empty() ? std::string() : g.GetString_Category(info.FSubCategory1Ref)},
            {"module_ident_number", ap.FModuleIdentNumber},
            {"fixed_in_slots", ap.FFixedInSlots},
            {"physical_slots", ap.FPhysicalSlots},
            {"min_device_interval", ap.FMinDeviceInterval},
            {"send_clock", timing.FSendClock},
            {"reduction_ratio", timing.FReductionRatio},
            {"useable_modules", std::move(useable)},
            {"submodules", virtualSubmodules(g, ap.VirtualSubmoduleList.get())}}));
    }
    // Modules come from the process's module list; when that list is absent, "modules" is an empty
    // array.
    Value modules = Value::array();
    if (const auto &list = g.Process().ModuleList)
        for (const auto &m : list->ModuleItemList)
            modules.push(
                Value(Value::Object{{"id", m.FID},
                                    {"ident_number", m.FModuleIdentNumber},
                                    {"name", g.GetString_ExternalTextList(m.ModuleInfo.FName)},
                                    {"order_number", m.ModuleInfo.FOrderNumber},
                                    {"submodules", virtualSubmodules(g, m.VirtualSubmoduleList.get())}}));
    // The submodule list holds variants, and only the TSubmoduleItem alternatives are written
    // here. Entries holding any other alternative are skipped without a trace.
    Value submodules = Value::array();
    if (const auto &list = g.Process().SubmoduleList)
        for (const auto &e : list->SubmoduleList)
            if (const auto *s = std::get_if<TSubmoduleItem>(&e))
                submodules.push(submoduleJson(g, *s));
    // Warnings are copied one by one into a JSON array, so an empty warning list gives [].
    Value warnings = Value::array();
    for (const auto &w : g.Warnings())
        warnings.push(w);
    return Value(Value::Object{
        {"file", g.FGSDML_FileName},
        {"profile", Value(Value::Object{{"identification", h.FProfileIdentification},
                                        {"revision", h.FProfileRevision},
                                        {"name", h.FProfileName},
                                        {"source", h.FProfileSource},
                                        {"class_id", h.FProfileClassID},
                                        {"technology", h.ISO15745Reference.FISO15745Technology}})},
        {"vendor_id", id.FVendorID},
        {"device_id", id.FDeviceID},
        {"vendor_name", id.FVendorName},
        {"main_family", g.Family().FMainFamily},
        {"product_family", g.Family().FProductFamily},
        {"access_points", std::move(aps)},
        {"modules", std::move(modules)},
        {"submodules", std::move(submodules)},
        {"warnings", std::move(warnings)}});
}

// ---- text ------------------------------------------------------------------------

std::string hex(unsigned v, int digits) {
    // Formats v as exactly `digits` upper-case hex digits after "0x", filling from the right. For
    // example, hex(0x2A, 4) sets position 3 to 'A' and position 2 to '2', leaves positions 1 and 0
    // at their initial '0', and gives "0x002A". Digits above the width are dropped, so
    // hex(0x12345, 4) gives "0x2345".
    static constexpr char d[] = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(digits), '0');
    // Each step moves one digit left and shifts v by four bits, so the lowest remaining nibble
    // always picks the next character.
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = d[v & 15];
    return "0x" + s;
}

// The text counterpart of submoduleJson. It prints one line for the submodule, then per record a
// line indented two more spaces, per reference four more, and per value-list assignment six more,
// all after the caller's indent.
void printSubmodule(const TGSDML &g, const TSubmoduleItemBase &s, const std::string &indent) {
    std::cout << indent << "Submodule " << s.FID << "  ident " << hex(s.FSubmoduleIdentNumber, 8) << "  in "
              << s.IOData.Get_Input() << " bytes, out " << s.IOData.Get_Output() << " bytes\n";
    // A submodule without a record list prints only its header line.
    if (!s.RecordDataList)
        return;
    for (const auto &rec : s.RecordDataList->ParameterRecordDataItemList) {
        std::cout << indent << "  Record " << rec.FIndex_ << " \"" << g.GetString_ExternalTextList(rec.FName)
                  << "\"  length " << rec.FLen << "  data " << rec.GetConstData() << "\n";
        for (const auto &r : rec.RecordDataReferenceList) {
            std::cout << indent << "    " << g.GetString_ExternalTextList(r.FTextId) << ": byte "
                      << r.FByteOffset << " bit " << r.FBitOffset << " (" << r.FDataType << ") default "
                      << r.FDefaultValue;
            // The allowed values are printed only when that string is non-empty, so the line stays
            // short for free-form parameters.
            if (!r.FAllowedValues.empty())
                std::cout << " allowed " << r.FAllowedValues;
            std::cout << "\n";
            if (const auto &list = g.Process().ValueList; list && !r.FValueItemTarget.empty())
                if (const TValueItem *item = list->Get_ValueItem(r.FValueItemTarget))
                    for (const auto &a : item->AssignmentsList)
                        std::cout << indent << "      " << a.FValue << " = "
                                  << g.GetString_ExternalTextList(a.FTextId) << "\n";
        }
    }
}

// Like virtualSubmodules, a null list prints nothing.
void printVirtual(const TGSDML &g, const TVirtualSubmoduleList *list, const std::string &indent) {
    if (list)
        for (const auto &s : list->VirtualSubmoduleItelList)
            printSubmodule(g, s, indent);
}

// Prints the same content as modelJson in the same order. That is the header block, then access
// points and their submodules indented by two, then modules, then free submodules with no indent,
// then one "Warning:" line per decoder warning.
void printModel(const TGSDML &g) {
    const auto &id = g.Identity();
    std::cout << "File:           " << g.FGSDML_FileName << "\n"
              << "Profile:        " << g.ProfileHeader.FProfileIdentification << " "
              << g.ProfileHeader.FProfileRevision << " ("
              << g.ProfileHeader.ISO15745Reference.FISO15745Technology << ")\n"
              << "Vendor:         " << id.FVendorName << " (" << hex(id.FVendorID, 4) << "), device "
              << hex(id.FDeviceID, 4) << "\n"
              << "Family:         " << g.Family().FMainFamily << " / " << g.Family().FProductFamily << "\n";
    for (const auto &ap : g.AccessPoints()) {
        const auto &info = ap.ModuleInfo;
        std::cout << "Access point " << ap.FID << ": \"" << g.GetString_ExternalTextList(info.FName) << "\"";
        // The category and subcategory are printed separately, each only when its reference is
        // non-empty, so a subcategory can appear without a category.
        if (!info.FCategoryRef.empty())
            std::cout << "  category \"" << g.GetString_Category(info.FCategoryRef) << "\"";
        if (!info.FSubCategory1Ref.empty())
            std::cout << " / \"" << g.GetString_Category(info.FSubCategory1Ref) << "\"";
        // Ident numbers are shown as eight hex digits, while the vendor and device ids above use
        // four.
        std::cout << "\n  ident " << hex(ap.FModuleIdentNumber, 8) << "  fixed in slots " << ap.FFixedInSlots
                  << "  physical slots " << ap.FPhysicalSlots << "  min device interval "
                  << ap.FMinDeviceInterval << "\n  send clock " << ap.Timing().FSendClock
                  << "  reduction ratio " << ap.Timing().FReductionRatio << "\n";
        if (ap.UseableModules)
            for (const auto &m : ap.UseableModules->ModuleItemRefList)
                std::cout << "  Module " << m.FModuleItemTarget << ": allowed " << m.FAllowedInSlots
                          << " used " << m.FUsedInSlots << " fixed " << m.FFixedInSlots << "\n";
        printVirtual(g, ap.VirtualSubmoduleList.get(), "  ");
    }
    // A description without a module list prints no module lines.
    if (const auto &list = g.Process().ModuleList)
        for (const auto &m : list->ModuleItemList) {
            std::cout << "Module " << m.FID << ": \"" << g.GetString_ExternalTextList(m.ModuleInfo.FName)
                      << "\"  ident " << hex(m.FModuleIdentNumber, 8) << "  order number "
                      << m.ModuleInfo.FOrderNumber << "\n";
            printVirtual(g, m.VirtualSubmoduleList.get(), "  ");
        }
    // As in modelJson, only the TSubmoduleItem alternatives of the submodule list are printed.
    if (const auto &list = g.Process().SubmoduleList)
        for (const auto &e : list->SubmoduleList)
            if (const auto *s = std::get_if<TSubmoduleItem>(&e))
                printSubmodule(g, *s, "");
    for (const auto &w : g.Warnings())
        std::cout << "Warning: " << w << "\n";
}

} // namespace

// Takes exactly one argument, the GSDML file. The decoder gets the folder and the file name
// separately. When decoding fails the command returns dataError with the file name and g.Error(),
// and nothing else is printed. On success it prints JSON or text depending on --json and returns
// kOk.
int cmdReadGsdml(Context &ctx) {
    if (ctx.args.size() != 1)
        return usage("read-gsdml needs one GSDML FILE");
    // u8path reads the argument as UTF-8, so non-ASCII file names reach the file system intact.
    std::filesystem::path file = files::u8path(ctx.args[0]);
    TGSDML g;
    // The file name is converted back to UTF-8 with toUtf8, because Decode_GSDML takes it as a
    // string next to the parent folder path.
    if (!g.Decode_GSDML(file.parent_path(), files::toUtf8(file.filename())))
        return dataError(ctx, ctx.args[0] + ": " + g.Error());
    if (ctx.json)
        printJson(modelJson(g));
    else
        printModel(g);
    return kOk;
}

} // namespace velmoran::cli
