/*
 * Produces the gateway's own PROFINET device description as one string and chooses the file name
 * it is saved under. A small line writer tracks the nesting depth, and free functions emit the
 * sections in the order the format fixes: profile header, device identity, access point, modules,
 * value and category lists, and the text list. Element IDs and text IDs refer to each other across
 * these functions, so renaming one means renaming every use. Only the station name and the two
 * data lengths come from the settings; everything else is fixed text or comes from the product
 * table.
 */
#include "core/profinet/gsdml_export.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/profile.hpp"

#include <array>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace velmoran::profinet {

namespace {

// One entry per PROFINET-device product type. gsdmlProduct searches this table in order, so the
// first entry is also the fallback for any unknown type.
constexpr std::array<GsdmlProduct, 4> kProducts{{
    {23, "GSDML-V2.31-Trevik-ZR48C23", "0x4823", "ZR48C23", "MQTTBrokerDevice",
     "Profinet MQTT Broker Adapter", "MQTT Broker"},
    {122, "GSDML-V2.31-Trevik-ZR48G51", "0x4851", "ZR48G51", "HTTPRESTServerDevice",
     "Profinet HTTP/REST Server Adapter", "HTTP/REST Server"},
    {222, "GSDML-V2.31-Trevik-ZR48G50", "0x4850", "ZR48G50", "HTTPRESTClientDevice",
     "Profinet HTTP/REST Client Adapter", "HTTP/REST Client"},
    {300, "GSDML-V2.31-Trevik-ZR48H98", "0x4898", "ZR48H98", "SandBox",
     "Programmable unit with PROFINET Slave Interface", "Programmable unit with PROFINET Slave Interface"},
}};

// The two namespaces and the schema path are combined only in the root element's attributes; the
// schema location is the profile namespace, one blank, then the relative schema path.
constexpr std::string_view kDeviceProfileNs = "http://www.profibus.com/GSDML/2003/11/DeviceProfile";
constexpr std::string_view kSchemaInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kSchemaFile = "..\\xsd\\GSDML-DeviceProfile-v2.31.xsd";

using Attrs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

/// Builds the document one line at a time: two blanks of indent per level,
/// CR LF after every line, every value escaped.
class GsdmlWriter {
public:
    // Starts with the UTF-8 byte order mark, so it comes before the XML declaration that
    // formatGsdml writes first.
    std::string out{"\xEF\xBB\xBF"};

    // Indents by the current depth, so it must only be called while every earlier open has a
    // matching close pending or done.
    void line(std::string_view s) {
        out.append(std::size_t(m_depth) * 2, ' ');
        out += s;
        out += "\r\n";
    }
    // The start tag is written at the parent's depth and the depth is raised afterwards, so the
    // children come out one level deeper.
    void open(std::string_view name, Attrs attrs = {}) {
        line(tag(name, attrs, ">"));
        ++m_depth;
    }
    // The depth is lowered before writing, so the end tag lines up with its start tag. Each open
    // needs exactly one close with the same name, in reverse order.
    void close(std::string_view name) {
        --m_depth;
        line("</" + std::string(name) + ">");
    }
    // Self-closing element whose attributes come out in the order they are listed, which is part
    // of the byte-exact format.
    void empty(std::string_view name, Attrs attrs) { line(tag(name, attrs, "/>")); }
    // Only the value is escaped; element names are fixed text of this file.
    void text(std::string_view name, std::string_view value) {
        line("<" + std::string(name) + ">" + xml::escape(value) + "</" + std::string(name) + ">");
    }
    /// The body is fixed text of this file; it never holds "--".
    void comment(std::string_view body) { line("<!--" + std::string(body) + "-->"); }

private:
    // Builds the start tag with each attribute as key="escaped value", in list order. The end
    // text, ">" or "/>", decides whether the element stays open.
    static std::string tag(std::string_view name, Attrs attrs, std::string_view end) {
        std::string t = "<" + std::string(name);
        for (const auto &[key, value] : attrs)
            t += " " + std::string(key) + "=\"" + xml::escape(value) + "\"";
        return t + std::string(end);
    }
    // Nesting level that open and close change, two blanks per level.
    int m_depth = 0;
};

// Fixed header identifying the document as a PROFINET device profile in GSDML technology; nothing
// in it depends on the product.
void profileHeader(GsdmlWriter &w) {
    w.open("ProfileHeader");
    w.text("ProfileIdentification", "PROFINET Device Profile");
    w.text("ProfileRevision", "1.00");
    w.text("ProfileName", "Device Profile for PROFINET Devices");
    w.text("ProfileSource", "PROFIBUS Nutzerorganisation e. V. (PNO)");
    w.text("ProfileClassID", "Device");
    w.open("ISO15745Reference");
    w.text("ISO15745Part", "4");
    w.text("ISO15745Edition", "1");
    w.text("ProfileTechnology", "GSDML");
    w.close("ISO15745Reference");
    w.close("ProfileHeader");
}

// Every Name and InfoText here refers to its text by ID, and externalTexts must define each ID
// used.
void nameAndInfo(GsdmlWriter &w, std::string_view nameId, std::string_view infoId) {
    w.empty("Name", {{"TextId", nameId}});
    w.empty("InfoText", {{"TextId", infoId}});
}

// Writes the one access point. The station name fills both ImplementationType and
// DNS_CompatibleName, and the product family doubles as the order number. The module ID IDM_1
// named under UseableModules must match the ModuleItem that moduleList writes.
void deviceAccessPoint(GsdmlWriter &w, const GsdmlProduct &p, const std::string &station) {
    w.open("DeviceAccessPointList");
    w.open("DeviceAccessPointItem", {{"PNIO_Version", "V2.3"},
                                     {"RequiredSchemaVersion", "V2.25"},
                                     {"ID", "IDD_1"},
                                     {"PhysicalSlots", "0..4"},
                                     {"ModuleIdentNumber", "0x00000001"},
                                     {"MinDeviceInterval", "64"},
                                     {"ImplementationType", station},
                                     {"DNS_CompatibleName", station},
                                     {"FixedInSlots", "0"},
                                     {"ObjectUUID_LocalIndex", "1"},
                                     {"MultipleWriteSupported", "true"},
                                     {"MaxSupportedRecordSize", "8192"},
                                     {"ParameterizationSpeedupSupported", "true"},
                                     {"PowerOnToCommReady", "350"},
                                     {"DeviceAccessSupported", "true"},
                                     {"SharedDeviceSupported", "true"},
                                     {"CheckDeviceID_Allowed", "false"},
                                     {"NameOfStationNotTransferable", "true"}});
    w.open("ModuleInfo");
    nameAndInfo(w, "IDT_NAME_DAP1", "IDT_INFO_DAP1");
    w.empty("VendorName", {{"Value", shell::kMakerDomain}});
    w.empty("OrderNumber", {{"Value", p.productFamily}});
    w.close("ModuleInfo");

    // The subslot numbers listed here must match those of the interface and port submodules below:
    // 32768 for the interface, 32769 and 32770 for the two ports.
    w.open("SubslotList");
    for (const auto &[number, id] : {std::pair{"0", "IDT_SUBSLOT_1"},
                                     {"32768", "IDT_SUBSLOT_Interface"},
                                     {"32769", "IDT_SUBSLOT_Port1"},
                                     {"32770", "IDT_SUBSLOT_Port2"}})
        w.empty("SubslotItem", {{"SubslotNumber", number}, {"TextId", id}});
    w.close("SubslotList");
    // The controller reserves the device's maximum, whatever the settings say.
    w.empty("IOConfigData",
            {{"MaxInputLength", "1440"}, {"MaxOutputLength", "1440"}, {"MaxDataLength", "2880"}});
    // The only usable module, fixed in slot 1, referenced by the ID that moduleList gives its
    // ModuleItem.
    w.open("UseableModules");
    w.empty("ModuleItemRef", {{"ModuleItemTarget", "IDM_1"}, {"FixedInSlots", "1"}});
    w.close("UseableModules");

    // Submodule of the access point itself, with one byte each of producer and consumer status and
    // no data items.
    w.open("VirtualSubmoduleList");
    w.open("VirtualSubmoduleItem", {{"ID", "IDS_V1"}, {"SubmoduleIdentNumber", "0x00000000"}});
    w.empty("IOData", {{"IOPS_Length", "1"}, {"IOCS_Length", "1"}});
    w.open("ModuleInfo");
    nameAndInfo(w, "IDT_NAME_VS1", "IDT_INFO_VS1");
    w.close("ModuleInfo");
    w.close("VirtualSubmoduleItem");
    w.close("VirtualSubmoduleList");

    // Interface and port submodules, RT class 1 only. The TimingProperties list the send clock and
    // every reduction ratio the device offers.
    w.open("SystemDefinedSubmoduleList");
    w.open("InterfaceSubmoduleItem", {{"ID", "IDS_I"},
                                      {"SubmoduleIdentNumber", "0x00000001"},
                                      {"SubslotNumber", "32768"},
                                      {"TextId", "IDT_NAME_IS"},
                                      {"SupportedRT_Classes", "RT_CLASS_1"},
                                      {"SupportedProtocols", "SNMP;LLDP"},
                                      {"SupportedMibs", "MIB2"}});
    w.open("ApplicationRelations");
    w.empty("TimingProperties", {{"SendClock", "32"}, {"ReductionRatio", "1 2 4 8 16 32 64 128 256 512"}});
    w.close("ApplicationRelations");
    w.close("InterfaceSubmoduleItem");
    // The two ports differ only in ID, subslot number and text ID; both get the same ident number
    // and delays.
    for (const auto &[id, ident, slot, text] : {std::tuple{"IDS_P1", "0x00000002", "32769", "IDT_NAME_PS1"},
                                                {"IDS_P2", "0x00000002", "32770", "IDT_NAME_PS2"}})
        w.empty("PortSubmoduleItem", {{"ID", id},
                                      {"SubmoduleIdentNumber", ident},
                                      {"SubslotNumber", slot},
                                      {"TextId", text},
                                      {"MaxPortRxDelay", "350"},
                                      {"MaxPortTxDelay", "160"}});
    w.close("SystemDefinedSubmoduleList");
    // Both comments are fixed text written into the document as they stand, so the output stays
    // byte-identical.
    w.comment(" This element tells the engineering tool that the DAP supports fieldbus integration "
              "(slot clusters). ");
    w.comment(" <FieldbusIntegrationSlots MaxSupported=\"127\" Range=\"100..9999\"/");
    w.close("DeviceAccessPointItem");
    w.close("DeviceAccessPointList");
}

// One two-byte parameter record at index 128. Its Const zeroes both bytes, and its Ref places a
// two-bit value at bit 0 of byte 0.
void parameterRecord(GsdmlWriter &w) {
    w.open("RecordDataList");
    w.open("ParameterRecordDataItem", {{"Index", "128"}, {"Length", "2"}});
    w.empty("Name", {{"TextId", "IDT_NAME_M1_IDT_REF_channel"}});
    w.empty("Const", {{"ByteOffset", "0"}, {"Data", "0x00,0x00"}});
    // The default 2 lies inside AllowedValues 0..2, and ValueItemTarget names the ValueItem that
    // valueAndCategoryLists writes with the three assignments 0, 1 and 2. The Ref's ID is the
    // target of the ParameterRef in the menu below.
    w.empty("Ref", {{"TextId", "IDT_REF_reaction_to_cpu_stop"},
                    {"Visible", "true"},
                    {"DataType", "BitArea"},
                    {"ByteOffset", "0"},
                    {"BitOffset", "0"},
                    {"BitLength", "2"},
                    {"DefaultValue", "2"},
                    {"AllowedValues", "0..2"},
                    {"ValueItemTarget", "IDV_reaction_to_cpu_stop"},
                    {"ID", "IDT_REF_reaction_to_cpu_stop"}});
    // A two-level menu: the first item only points to the second, and the second lists the
    // parameter.
    w.open("MenuList");
    w.open("MenuItem", {{"ID", "IDT_NAME_M1_IDT_REF_channel"}});
    w.empty("Name", {{"TextId", "IDT_NAME_M1_IDT_REF_channel"}});
    w.empty("MenuRef", {{"MenuTarget", "IDT_NAME_M1_Base_Parameters"}});
    w.close("MenuItem");
    w.open("MenuItem", {{"ID", "IDT_NAME_M1_Base_Parameters"}});
    w.empty("Name", {{"TextId", "IDT_NAME_M1_Base_Parameters"}});
    w.empty("ParameterRef", {{"ParameterTarget", "IDT_REF_reaction_to_cpu_stop"}});
    w.close("MenuItem");
    w.close("MenuList");
    w.close("ParameterRecordDataItem");
    w.close("RecordDataList");
}

// The single module. Its data lengths come from the settings, crossed over because the description
// takes the controller's side.
void moduleList(GsdmlWriter &w, const GsdmlInputs &in) {
    w.open("ModuleList");
    w.comment(" The \"normal\" module carrying the FAP. ");
    w.open("ModuleItem", {{"ID", "IDM_1"}, {"ModuleIdentNumber", "0x00000001"}});
    w.open("ModuleInfo");
    nameAndInfo(w, "IDT_NAME_M1", "IDT_INFO_M1");
    w.empty("OrderNumber", {{"Value", "12345-0040-M"}});
    w.close("ModuleInfo");
    w.open("VirtualSubmoduleList");
    w.open("VirtualSubmoduleItem", {{"ID", "IDM_1"}, {"SubmoduleIdentNumber", "0x00000001"}});
    // The controller's view: what the gateway outputs is the controller's input.
    w.open("IOData", {{"IOPS_Length", "1"}, {"IOCS_Length", "1"}});
    // Worked example: PROFINET_NB_IN 100 and PROFINET_NB_OUT 200 give an Input item of 200 bytes
    // and an Output item of 100 bytes.
    w.open("Input");
    w.empty(
        "DataItem",
        {{"DataType", "OctetString"}, {"Length", std::to_string(in.outputBytes)}, {"TextId", "IDT_Input_1"}});
    w.close("Input");
    w.open("Output");
    w.empty(
        "DataItem",
        {{"DataType", "OctetString"}, {"Length", std::to_string(in.inputBytes)}, {"TextId", "IDT_Output_1"}});
    w.close("Output");
    w.close("IOData");
    // The parameter record sits inside the module's submodule, after its IOData and before its
    // ModuleInfo.
    parameterRecord(w);
    w.open("ModuleInfo");
    nameAndInfo(w, "IDT_NAME_M1", "IDT_INFO_M1");
    w.close("ModuleInfo");
    w.close("VirtualSubmoduleItem");
    w.close("VirtualSubmoduleList");
    w.close("ModuleItem");
    w.close("ModuleList");
}

// The Assign contents 0 to 2 are the values the parameter record's Ref allows. Their text IDs are
// defined in externalTexts with the Value attribute first.
void valueAndCategoryLists(GsdmlWriter &w) {
    w.open("ValueList");
    w.open("ValueItem", {{"ID", "IDV_reaction_to_cpu_stop"}});
    w.open("Assignments");
    for (const auto &[id, content] : {std::pair{"IDT_ASSIGN_do_set_substitude_values", "0"},
                                      {"IDT_ASSIGN_do_values_will_hold", "1"},
                                      {"IDT_ASSIGN_do_continue_counting", "2"}})
        w.empty("Assign", {{"TextId", id}, {"Content", content}});
    w.close("Assignments");
    w.close("ValueItem");
    w.close("ValueList");

    w.open("CategoryList");
    // Two categories, each an open CategoryItem holding one InfoText.
    for (const auto &[id, text, info] : {std::tuple{"IDC_DI", "IDT_CATEGORY_DI", "IDT_INFO_DI"},
                                         {"IDC_DO", "IDT_CATEGORY_DO", "IDT_INFO_DO"}}) {
        w.open("CategoryItem", {{"ID", id}, {"TextId", text}});
        w.empty("InfoText", {{"TextId", info}});
        w.close("CategoryItem");
    }
    w.close("CategoryList");
}

// Every text ID used in the document gets its text here. Product-specific texts come from the
// table entry; for example, subject "MQTT Broker" gives IDT_INFO_M1 "device MQTT Broker".
void externalTexts(GsdmlWriter &w, const GsdmlProduct &p) {
    const std::string s(p.subject);
    // The values are owned strings because several are built by concatenating with the subject.
    const std::pair<std::string_view, std::string> texts[] = {
        {"IDT_INFO_Device", "Trevik Gateways"},
        {"IDT_NAME_DAP1", std::string(p.dapName)},
        {"IDT_INFO_DAP1", std::string(p.dapInfo)},
        {"IDT_SUBSLOT_1", "Subslot 1"},
        {"IDT_SUBSLOT_Interface", "Interface"},
        {"IDT_SUBSLOT_Port1", "Port 1"},
        {"IDT_SUBSLOT_Port2", "Port 2"},
        {"IDT_RECORD_NAME_Head", "Parameters of head module"},
        {"IDT_REF_Power", "Percent power"},
        {"IDT_NAME_VS1", "Submodule V1"},
        {"IDT_INFO_VS1", "Description of submodule V1"},
        {"IDT_NAME_IS", "I"},
        {"IDT_NAME_PS1", "P1"},
        {"IDT_NAME_PS2", "P2"},
        {"IDT_NAME_M1", "Module"},
        {"IDT_INFO_M1", "device " + s},
        {"IDT_NAME_FAP", "FAP for " + s},
        {"IDT_INFO_FAP", "Description of FAP for " + s},
        {"IDT_RECORD_NAME_SlotCluster", "Parameters of the FAP"},
        {"IDT_REF_SlotClusterBegin", "Beginning of slot cluster"},
        {"IDT_NAME_M_PB1", s + " Device "},
        {"IDT_INFO_M_PB1", "Description of " + s},
        {"IDT_NAME_S_PB1", "Module of a " + s},
        {"IDT_INFO_S_PB1", "Description of module of a " + s},
        {"IDT_PB_Input", "Digital input " + s},
        {"IDT_PB_InputBit0", "Digital input bit " + s},
        {"IDT_NAME_S1", "Submodule 1"},
        {"IDT_INFO_S1", "Description of submodule 1"},
        {"IDT_Input_1", "Input byte"},
        {"IDT_Output_1", "Output word"},
        {"IDT_CATEGORY_DI", "Digital Input"},
        {"IDT_INFO_DI", "Description of digital input"},
        {"IDT_CATEGORY_DO", "Digital output"},
        {"IDT_INFO_DO", "Description of digital output"},
        {"IDT_NAME_M1_IDT_REF_channel", "Canale x"},
        {"IDT_REF_reaction_to_cpu_stop", "Reaction to CPU STOP"},
        {"IDT_NAME_M1_Base_Parameters", "Base Parameters"},
    };
    // Kept apart because these entries are written with Value before TextId, and the attribute
    // order is part of the format.
    const std::pair<std::string_view, std::string_view> valueFirst[] = {
        {"IDT_ASSIGN_do_set_substitude_values", "Output substitute value"},
        {"IDT_ASSIGN_do_values_will_hold", "Keep last value"},
        {"IDT_ASSIGN_do_continue_counting", "Continue operation"},
    };
    w.open("ExternalTextList");
    w.open("PrimaryLanguage");
    for (const auto &[id, value] : texts)
        w.empty("Text", {{"TextId", id}, {"Value", value}});
    // Same Text element as above, with the two attributes in the other order.
    for (const auto &[id, value] : valueFirst)
        w.empty("Text", {{"Value", value}, {"TextId", id}});
    w.close("PrimaryLanguage");
    w.close("ExternalTextList");
}

} // namespace

// Linear search over the table, with the first match returned.
const GsdmlProduct &gsdmlProduct(int productType) {
    for (const GsdmlProduct &p : kProducts)
        if (p.productType == productType)
            return p;
    // Any product type not in the table gets the first entry's values.
    return kProducts.front();
}

// ---- file name ---------------------------------------------------------------

std::chrono::year_month_day localToday() {
    // Current time converted to a local calendar date.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Uses the reentrant POSIX form, which fills the caller's struct instead of a shared one.
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
    localtime_r(&now, &local);
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(unsigned(local.tm_mon + 1)),
                                       std::chrono::day(unsigned(local.tm_mday))};
}

// Zero-pads the year to four digits and the month and day to two each; the buffer holds far more
// than the 13 characters this yields.
std::string gsdmlDateSuffix(std::chrono::year_month_day date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "-%04d%02u%02u.xml", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()));
    return buf;
}

// Checks byte by byte. Bytes from 0x80 upward pass, so UTF-8 letters are accepted; an empty user
// part also passes.
CheckResult checkGsdmlUserPart(std::string_view userPart) {
    constexpr std::string_view kRefused = "\\/:*?\"<>|";
    // The cast to unsigned char keeps bytes above 0x7F from reading as negative, which would let
    // them match the control-character test.
    for (unsigned char c : userPart)
        if (c < 0x20 || c == 0x7F || kRefused.find(char(c)) != std::string_view::npos)
            return Message::lit("The User Part of the file name cannot hold \\ / : * ? \" < > | or control "
                                "characters: it must stay part of one file name.");
    return std::nullopt;
}

// Example: prefix P, suffix S. User part "lab" gives "P_labS", "_lab" gives "P_labS", "   " gives
// "PS", and " a " gives "P_ a S" because the untrimmed text is appended.
std::string composeGsdmlFileName(std::string_view prefix, std::string_view userPart,
                                 std::string_view suffix) {
    std::string name(prefix);
    // Blankness is tested on the trimmed text, but the untrimmed text is what gets appended.
    if (!text::trim(userPart).empty()) {
        if (!userPart.starts_with('_'))
            name += '_';
        name += userPart;
    }
    return name + std::string(suffix);
}

// Joins the table prefix of the product type, the user part and the date suffix through
// composeGsdmlFileName.
std::string gsdmlFileName(int productType, std::string_view userPart, std::chrono::year_month_day date) {
    return composeGsdmlFileName(gsdmlProduct(productType).fileNamePrefix, userPart, gsdmlDateSuffix(date));
}

// ---- document ----------------------------------------------------------------

GsdmlInputs gsdmlInputs(const settings::ParGen &parGen) {
    // Starts from the struct's defaults: 1438 bytes each way and the station name "SERIAL".
    GsdmlInputs in;
    // A length is taken only when the setting is stored and readable; otherwise it is 1438, the
    // same value as the struct default.
    auto length = [&](const char *name) {
        // The typed value; an unreadable one (the check refuses it) keeps the full area.
        return parGen.stored(name) && parGen.readable(name) ? int(parGen.number(name)) : 1438;
    };
    // The names follow the gateway's side: NB_IN is what the gateway receives, which moduleList
    // writes as the controller's Output.
    in.inputBytes = length("PROFINET_NB_IN");
    in.outputBytes = length("PROFINET_NB_OUT");
    // The editor's own default name is not used here: a file without a name
    // describes a device that still has its factory name.
    if (parGen.stored("PROFINET_NAME_STA") && !text::trim(parGen.text("PROFINET_NAME_STA")).empty())
        in.stationName = parGen.text("PROFINET_NAME_STA");
    return in;
}

// Reads the settings file of the given product type and derives the inputs from it through
// gsdmlInputs.
GsdmlInputs readGsdmlInputs(const std::filesystem::path &parGenFile, int productType) {
    return gsdmlInputs(settings::readParGen(parGenFile, productType));
}

// Writes the declaration and the leading comment before the root element, then each section in
// fixed order, so the same inputs and product type always yield the same bytes.
std::string formatGsdml(const GsdmlInputs &inputs, int productType) {
    const GsdmlProduct &p = gsdmlProduct(productType);
    GsdmlWriter w;
    w.line(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    w.comment(" A fieldbus integration example. ");
    // The schema location is one attribute value: the profile namespace, a blank, and the relative
    // path of the schema.
    w.open("ISO15745Profile",
           {{"xmlns", kDeviceProfileNs},
            {"xmlns:xsi", kSchemaInstanceNs},
            {"xsi:schemaLocation", std::string(kDeviceProfileNs) + " " + std::string(kSchemaFile)}});
    profileHeader(w);
    w.open("ProfileBody");
    // VendorID is the same for every product; DeviceID comes from the product's table entry.
    w.open("DeviceIdentity", {{"VendorID", kGsdmlVendorId}, {"DeviceID", p.deviceId}});
    w.empty("InfoText", {{"TextId", "IDT_INFO_Device"}});
    w.empty("VendorName", {{"Value", shell::kMakerDomain}});
    w.close("DeviceIdentity");
    w.open("DeviceFunction");
    w.empty("Family", {{"MainFamily", "Gateway"}, {"ProductFamily", p.productFamily}});
    w.close("DeviceFunction");
    w.open("ApplicationProcess");
    // The sections must follow in this order. deviceAccessPoint refers to IDM_1 from moduleList,
    // and moduleList and deviceAccessPoint refer to texts that externalTexts defines.
    deviceAccessPoint(w, p, inputs.stationName);
    moduleList(w, inputs);
    valueAndCategoryLists(w);
    externalTexts(w, p);
    w.close("ApplicationProcess");
    w.close("ProfileBody");
    w.close("ISO15745Profile");
    // Every open has been closed at this point, so the depth is back at zero; the buffer is moved
    // out rather than copied.
    return std::move(w.out);
}

// The whole document is built in memory first, so a failure during formatting leaves any existing
// file untouched.
void writeGsdml(const std::filesystem::path &file, const GsdmlInputs &inputs, int productType) {
    files::writeFileAtomic(file, formatGsdml(inputs, productType), files::Readers::Everyone,
                           files::Links::Follow);
}

} // namespace velmoran::profinet
