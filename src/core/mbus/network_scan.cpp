// The writers of the scan window: M_Bus.xml from the wired or wireless slaves
// a scan found (with the device code's attributes and running Modbus register
// numbers), and the wired scan result for other programs.

#include "core/common/files.hpp"
#include "core/common/xml.hpp"
#include "core/mbus/decoder.hpp"
#include "core/mbus/network.hpp"
#include "core/mbus/tree_text.hpp"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace velmoran::mbus {

namespace fs = std::filesystem;

namespace {

// True when code is one of the listed device codes. An empty list never matches.
bool codeIn(int code, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The attribute is always appended, never replaced. Calling put twice with one name leaves two
// attributes of that name on the node.
void put(pugi::xml_node n, const char *name, const std::string &value) {
    n.append_attribute(name).set_value(value.c_str());
}
void put(pugi::xml_node n, const char *name, int64_t value) {
    put(n, name, std::to_string(value));
}
// Booleans are written as the texts "1" and "0".
void put(pugi::xml_node n, const char *name, bool value) {
    put(n, name, std::string(value ? "1" : "0"));
}

// Writes upper-case hex, padded with zeros to digits places: hex(0x2C2D, 4) gives "2C2D" and
// hex(7, 2) gives "07". A value wider than digits keeps all of its digits.
std::string hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

// For example, device 0, storage 1 and tariff 2 give "(U0S1T2)".
std::string ust(const TVariable_MBus &v) {
    return "(U" + std::to_string(v.device) + "S" + std::to_string(v.storage_number) + "T" +
           std::to_string(v.tarif) + ")";
}

/// The editor's size index of a data field and the registers the value takes.
struct DimRegs {
    int dim;
    int regs;
};
// Codes 9 to 12 and 14 share the pair of their code minus 8. Code 13 takes one register per two
// bytes, rounded up, so nbyte 5 gives {7, 3}. Any other code gives index 255 and no registers.
DimRegs dimOf(const TVariable_MBus &v) {
    switch (v.dimension) {
    case 1:
    case 9:
        return {0, 1};
    case 2:
    case 10:
        return {1, 1};
    case 3:
    case 11:
        return {4, 2};
    case 4:
    case 12:
        return {2, 2};
    case 5:
        return {6, 2};
    case 6:
    case 14:
        return {5, 3};
    case 7:
        return {3, 4};
    case 13:
        return {7, int((v.nbyte + 1) / 2)};
    default:
        return {255, 0};
    }
}

/// M-Bus function field (1 maximum, 2 minimum) to the editor's index (1 minimum, 2 maximum).
int funField(uint16_t f) {
    // Only 1 and 2 swap: 1 gives 2 and 2 gives 1. Every other value passes unchanged, so 0 stays 0
    // and 3 stays 3.
    return f == 1 ? 2 : f == 2 ? 1 : f;
}

/// A meter whose reading was cut keeps that said in its node; the readers
/// pass over the attribute, and a complete reading has none.
void putReadingCut(pugi::xml_node node, const TSlave_MBus &s) {
    // readingCutText is empty for a complete reading, so only a cut reading gets the attribute.
    if (const std::string cut = readingCutText(s); !cut.empty())
        put(node, "Read_Incomplete", cut);
}

/// Whether the device can take the record as a variable, as the network's
/// check judges it. A manufacturer-specific record has no type code: it is
/// saved unticked, so the file keeps it and the check accepts the file.
bool storable(const TVariable_MBus &v, int dim) {
    // The fields are set from the record exactly as variable() writes Type, Fun_Field, Dim, Unit,
    // VIFE and Length. The check therefore judges what the file will hold.
    TVariabile as;
    as.Type_Of_Data = v.type_data;
    as.Function_Field = funField(v.function_fild);
    as.Dimension = dim;
    as.Unita = v.device;
    as.VIFE = v.Type_Data_Vife;
    as.Length = v.dimension == 13 ? v.nbyte : 0;
    return !variableFits(as);
}

/// The "SW_VERSION = ..." comment of a network file's text, or this version's.
std::string versionComment(std::string_view text) {
    constexpr std::string_view open = "<!--SW_VERSION", close = "-->";
    const auto from = text.find(open);
    // If the opening mark is missing, to stays npos without a second search. A missing closing
    // mark also leaves npos, and both cases give this version's text.
    const auto to = from == std::string_view::npos ? from : text.find(close, from);
    if (to == std::string_view::npos)
        return "SW_VERSION = " + std::string(kNetworkVersion);
    // from + 4 skips "<!--". So "<!--SW_VERSION = x-->" gives "SW_VERSION = x".
    return std::string(text.substr(from + 4, to - from - 4));
}

/// One scan save: the document (loaded when appending), the element the
/// nodes go into, and the running register number.
class ScanWriter {
public:
    // m_reg starts at Mod_Start. Unless start addresses are per node, it runs on across every node
    // and variable of the save.
    explicit ScanWriter(const TSaveConfXML &conf)
        : m_conf(conf)
        , m_reg(conf.Mod_Start) {
        std::error_code ec;
        // Only an existing file is appended to. A failed existence check reads as absent, and a
        // new document is begun below.
        if (conf.Append && fs::exists(conf.File_Name, ec)) {
            const std::string text = files::readFile(conf.File_Name);
            m_doc = xml::loadString(text, conf.File_Name);
            // The reader drops comments; the file's version comment is written back as it was.
            if (xml::root(m_doc).type() == pugi::node_element)
                m_doc.append_child(pugi::node_comment).set_value(versionComment(text).c_str());
        }
        pugi::xml_node root = xml::root(m_doc);
        // A new root is begun when nothing was loaded, or when the loaded text has no root
        // element.
        if (root.type() != pugi::node_element)
            root = xml::beginDocument(m_doc, kNetworkRoot, kNetworkVersion);
        m_parent = root;
        // Device codes 4 and 7 put their nodes into a single Group element. An existing Group is
        // reused, and its Baudrate and Parity are left as they were.
        if (codeIn(conf.XML_Code_Dev, {4, 7})) {
            m_parent = root.child("Group");
            if (!m_parent) {
                m_parent = root.append_child("Group");
                put(m_parent, "Baudrate", int64_t(conf.Index_Baud));
                put(m_parent, "Parity", int64_t(conf.Index_Par));
            }
        }
    }

    bool perNode() const { return m_conf.StartModnode == 1; }

    /// The attributes every scan node starts with.
    pugi::xml_node beginNode(std::size_t index, bool enabled, int64_t primary, const std::string &secondary,
                             const std::string &description) {
        // With per-node start addresses, each node restarts the count at its own entry. If
        // SMN_Array is too short, it falls back to Mod_Start: index 3 with a two-entry array
        // starts at Mod_Start.
        if (perNode())
            m_reg = index < m_conf.SMN_Array.size() ? m_conf.SMN_Array[index] : m_conf.Mod_Start;
        pugi::xml_node x = m_parent.append_child("Nodo");
        int code = m_conf.XML_Code_Dev;
        put(x, "Enable_Node", enabled);
        // ID repeats the primary address for codes 2, 4, 5, 7 and 8. Codes 4 and 7 also repeat the
        // secondary address.
        if (codeIn(code, {2, 4, 5, 7, 8}))
            put(x, "ID", primary);
        if (codeIn(code, {4, 7}))
            put(x, "Secondary_address", secondary);
        put(x, "ID_Primary", primary);
        put(x, "ID_Secondary", secondary);
        put(x, "Node_ID_Type", int64_t(m_conf.Node_ID_Type));
        put(x, "Descrizione", description);
        put(x, "Send_SND_NKE", m_conf.SND_NKE);
        put(x, "Reset_App", m_conf.Reset_App);
        // Cut_After is written one lower and never below zero: 1 gives 0, and 5 gives 4.
        put(x, "Cut_After", int64_t(std::max(m_conf.Cut_After - 1, 0)));
        return x;
    }

    /// Node_State and Ident_Num as register numbers where the device code takes them.
    void nodeRegisters(pugi::xml_node x) {
        // Node_State takes one register and Ident_Num two. For example, m_reg 100 with both
        // enabled writes 100 and 101, and the first variable goes to 103. Otherwise the attribute
        // is 0 and no register is used.
        bool regs = perNode() && codeIn(m_conf.XML_Code_Dev, {0, 1, 5, 9, 13, 14});
        put(x, "Node_State", regs && m_conf.En_NodeState ? int64_t(m_reg) : int64_t(0));
        if (regs && m_conf.En_NodeState)
            m_reg += 1;
        put(x, "Ident_Num", regs && m_conf.En_IdeNum ? int64_t(m_reg) : int64_t(0));
        if (regs && m_conf.En_IdeNum)
            m_reg += 2;
    }

    void variable(pugi::xml_node node, int position, const TVariable_MBus &v) {
        int code = m_conf.XML_Code_Dev;
        DimRegs d = dimOf(v);
        // A record is ticked only when the scan left it enabled and the device can store it.
        const bool enabled = v.Enable && storable(v, d.dim);
        pugi::xml_node x = node.append_child("Variabile");
        put(x, "Enable", enabled);
        put(x, "Position", int64_t(position));
        put(x, "Desc", v.Desc_Type_Data + " " + ust(v));
        put(x, "Type", int64_t(v.type_data));
        // Only records of the ASCII type code keep their VIF text. Others get an empty attribute.
        put(x, "VIF_ASCII", v.type_data == kTypeAscii ? v.VIF_ASCII : std::string());
        put(x, "Fun_Field", int64_t(funField(v.function_fild)));
        put(x, "Length", int64_t(v.dimension == 13 ? v.nbyte : 0));
        // Device code 12 gets no ModReg. It gets the three BACnet attributes below, where the
        // other codes get ModScale.
        if (code != 12)
            put(x, "ModReg", int64_t(m_reg));
        put(x, "Dim", int64_t(d.dim));
        put(x, "Unit", int64_t(v.device));
        put(x, "StoNumber", int64_t(v.storage_number));
        put(x, "Tariff", int64_t(v.tarif));
        put(x, "VIFE", int64_t(v.Type_Data_Vife));
        if (code == 12) {
            put(x, "BACnet_EngUnits", std::string("95"));
            put(x, "BACnet_DataType", std::string("0"));
            put(x, "Post_Operation", std::string("0"));
        } else {
            put(x, "ModScale", std::string("0"));
        }
        put(x, "BCDtoINT", v.Is_BCD && m_conf.Check_BCD);
        put(x, "SWAP", std::string("0"));
        // With per-node start addresses an unticked record takes no registers.
        if (!(perNode() && !enabled))
            m_reg += d.regs;
    }

    void save(bool keys) const {
        // The file is saved owner-only when it holds meter keys, and readable by everyone
        // otherwise.
        xml::saveAtomic(m_doc, m_conf.File_Name, false,
                        keys ? files::Readers::OwnerOnly : files::Readers::Everyone);
    }

private:
    // The settings are held by reference, not copied. The writer lives only within one save
    // function's call, so they outlive it.
    const TSaveConfXML &m_conf;
    pugi::xml_document m_doc;
    pugi::xml_node m_parent;
    int64_t m_reg;
};

} // namespace

bool Save_XML_Conf_Wired(const std::vector<TSlave_MBus> &slaves, const TSaveConfXML &conf,
                         const std::vector<bool> &checked) {
    // An empty scan writes nothing and leaves any existing file untouched.
    if (slaves.empty())
        return false;
    ScanWriter w(conf);
    for (std::size_t i = 0; i < slaves.size(); ++i) {
        const TSlave_MBus &s = slaves[i];
        // A slave beyond the end of checked is saved enabled.
        bool enabled = i >= checked.size() || checked[i];
        pugi::xml_node x =
            w.beginNode(i, enabled, s.Primary_Addresss, s.Secondary_Addresss, s.descManufacture);
        int code = conf.XML_Code_Dev;
        // Code 12 nodes get fixed zero texts where the other codes get register attributes.
        if (code == 12) {
            put(x, "MBus_Type", std::string("1"));
            for (const char *name : {"Node_State", "Ident_Num", "BCDtoINT_IN", "Swap_IN", "Var_List_Type",
                                     "NS_VarType", "IN_VarType"})
                put(x, name, std::string("0"));
        }
        if (codeIn(code, {13, 14}))
            put(x, "MBus_Type", std::string("1"));
        // nodeRegisters is called only where it writes register numbers, so other wired nodes get
        // no Node_State or Ident_Num from it.
        if (w.perNode() && codeIn(code, {0, 1, 5, 9, 13, 14}))
            w.nodeRegisters(x);
        putReadingCut(x, s);
        // Positions count from 1 in list order.
        int position = 0;
        for (const auto &v : s.List_Var)
            w.variable(x, ++position, v);
    }
    // Wired nodes carry no keys, so the file is readable by everyone.
    w.save(false);
    return true;
}

bool Save_XML_Conf_Wireless(const std::vector<TSlave_wMBus> &slaves, const TSaveConfXML &conf) {
    if (slaves.empty())
        return false;
    ScanWriter w(conf);
    // Set as soon as any saved meter has its key enabled. The whole file is then saved owner-only.
    bool keys = false;
    for (std::size_t i = 0; i < slaves.size(); ++i) {
        const TSlave_wMBus &s = slaves[i];
        // A radio meter has no primary address.
        pugi::xml_node x = w.beginNode(i, s.Enable, 0, secondaryAddressText(s.ALA_Address), s.ALA_Manu_str);
        // Called for every node here. nodeRegisters itself writes 0 when the device code or the
        // per-node setting gives no registers.
        w.nodeRegisters(x);
        for (const char *name : {"BCDtoINT_IN", "Swap_IN", "Var_List_Type", "NS_VarType", "IN_VarType"})
            put(x, name, std::string("0"));
        put(x, "MBus_Type", std::string("0"));
        // Header fields are written as fixed-width hex: manufacturer with 4 digits, address with
        // 8, version and device type with 2.
        put(x, "wMBus_ManID", hex(s.ALA_Manufacturer, 4));
        put(x, "wMBus_Add", hex(s.ALA_Address, 8));
        put(x, "wMBus_Ver", hex(s.ALA_Version, 2));
        put(x, "wMBus_DevType", hex(s.ALA_DeviceType, 2));
        put(x, "wMBus_En_Key", s.Enable_Key);
        for (std::size_t k = 0; k < s.Key.size(); ++k)
            put(x, ("wMBus_Key_" + std::to_string(k + 1)).c_str(), int64_t(s.Enable_Key ? s.Key[k] : 0));
        keys = keys || s.Enable_Key;
        // Only real records advance the position and the registers, so the filler leaves no gap.
        int position = 0;
        for (const auto &v : s.List_Var)
            if (v.Real_Wireless_Var) // the 0x2F filler is no record of the meter
                w.variable(x, ++position, v);
    }
    w.save(keys);
    return true;
}

// Every slave and record is written, with no ticking and no register numbers. Value and Type
// appear twice: once as attributes and once as child texts.
void Save_XML_File_DLL(const std::vector<TSlave_MBus> &slaves, const fs::path &file) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("SCAN_M-Bus_Wired");
    for (const auto &s : slaves) {
        pugi::xml_node n = root.append_child("Node");
        put(n, "Primary_Address", int64_t(s.Primary_Addresss));
        put(n, "Secondary_Address", s.Secondary_Addresss);
        put(n, "Manufacturer", s.descManufacture + " (" + std::to_string(s.Manufacture) + ")");
        put(n, "Version", int64_t(s.Version));
        put(n, "Type", s.descmedium);
        putReadingCut(n, s);
        for (const auto &v : s.List_Var) {
            pugi::xml_node x = n.append_child("Variable");
            put(x, "Value", v.ValueStr);
            put(x, "Type", v.Desc_Type_Data);
            put(x, "UST", ust(v));
            xml::addText(x, "Storage_Number", std::to_string(v.storage_number));
            xml::addText(x, "Tariff", std::to_string(v.tarif));
            xml::addText(x, "Unit", std::to_string(v.device));
            xml::addText(x, "Data_Field", v.DataFieldStr);
            xml::addText(x, "Function_Field", v.FunctionFieldStr);
            xml::addText(x, "Type", v.Desc_Type_Data);
            xml::addText(x, "Value", v.ValueStr);
            xml::addText(x, "DIF", v.DIF);
            // The VIF is written as "$" and two hex digits: 0x13 gives "$13".
            xml::addText(x, "VIF", "$" + hex(v.VIF, 2));
            xml::addText(x, "DIFE", v.DIFE);
            xml::addText(x, "VIFE", v.VIFE);
            xml::addText(x, "DATA", "$" + v.totdati);
        }
    }
    xml::saveAtomic(doc, file);
}

} // namespace velmoran::mbus
