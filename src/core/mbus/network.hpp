#pragma once
// The M-Bus network of a project (M_Bus.xml): the meters (nodes) the gateway
// reads and the records (variables) it places in its output buffer, the
// checks of the network editor, the output-buffer budget, the file's reader
// and its three writers (the editor's, and the two of the scan window), the
// scan result export and the CSV address map. One writer per format: the
// editor, the scan window and the command line all call these. Plain values
// and pure functions; any thread, one writer of a list at a time.

#include "core/common/message.hpp"
#include "core/mbus/records.hpp"
#include "core/mbus/wireless.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::mbus {

/// A number attribute of M_Bus.xml that is not a whole number (the one number
/// rule of core/common/field.hpp): the field holds `value` in its place, the
/// text is kept so that checkNetwork refuses it naming the attribute and a
/// save writes it back unchanged while the field still holds `value`.
struct Unreadable {
    std::string attribute;
    std::string text;
    int64_t value = 0;
    bool operator==(const Unreadable &) const = default;
};

/// One variable of a node: which record it takes and how it is delivered.
/// Numbers are kept wide so that a value typed or read out of range reaches
/// the checks instead of being cut to the field's width.
struct TVariabile {
    bool Enable = true;
    std::string Description;
    int64_t Type_Of_Data = 0;   ///< variable type code (0-25), index of typeOfDataNames()
    int64_t Function_Field = 0; ///< 0 instantaneous, 1 minimum, 2 maximum, 3 error state
    int64_t Dimension = 0;      ///< index of dimensionNames(); other values have no size
    int64_t Unita = 0;          ///< subunit 0-10
    bool Scale = false;
    int64_t Storage_Number = 0; ///< 0-0xFFFFFFFF
    int64_t Tariff = 0;         ///< 0-0xFFFFF
    int64_t VIFE = 0;           ///< VIFE type code, index of vifeNames() (0: not selected)
    bool BCDtoINT = false;
    bool SWAP = false;
    int64_t Length = 0; ///< byte length for "Variable Length", 0-191
    std::string VIF_ASCII;
    bool TP_Mod_Regs = false; ///< six bytes for a time point
    int64_t Position = 1;     ///< 1-100, when the node lists its variables by position
    bool ForceInteger32 = false;
    int64_t Post_Operation = 0; ///< index of postOperationNames()
    bool Conv_Float = false;
    std::vector<Unreadable> unreadable; ///< as the file held them
    bool operator==(const TVariabile &) const = default;
};

/// One node (meter) of the network; owns its variables.
struct TNodo {
    bool Enable = true;
    std::string Description;
    int64_t Node_ID_Primary = 0;   ///< 0-255
    int64_t Node_ID_Secondary = 0; ///< 0-99999999, the BCD digits of the secondary address read as decimal
    int64_t Node_ID_Type = 0;      ///< 0 primary, 1 secondary addressing
    bool Send_SNK = false;         ///< send SND_NKE before reading
    bool Reset_App = false;        ///< send an application reset before reading
    std::string Reset_App_Code;    ///< the reset's byte; empty = none
    std::vector<TVariabile> Var_List;
    bool Node_State = false;   ///< node state byte in the output
    bool Ident_Num = false;    ///< 4-byte identification number in the output
    bool BCDtoINT_IN = false;  ///< identification number from BCD to integer
    int64_t Swap_Ident = 0;    ///< 0 "None", 1 "Type 1"
    int64_t Var_List_Type = 0; ///< 0 by type, 1 by position
    int64_t Cut_After = 0;     ///< frames read from the meter minus one (0-249)
    bool Enable_MS = false;    ///< manufacturer-specific data in the output
    int64_t MSD_Length = 0;    ///< 1-241
    int64_t MSD_Offset = 0;    ///< 0-240, length + offset at most 241
    int64_t MBus_Type = 1;     ///< 1 wired, 0 wireless
    std::string wMBus_ManID;
    std::string wMBus_Add; ///< hexadecimal identification number
    std::string wMBus_Ver;
    std::string wMBus_DevType;
    bool wMBus_En_Key = false;
    std::array<int64_t, 16> wMBus_Key{}; ///< AES key bytes, 0-255 each
    bool RSSI = false;                   ///< received signal strength (2 bytes) in the output
    bool Enable_AN = false;              ///< access number in the output
    std::vector<Unreadable> unreadable;  ///< as the file held them

    bool wired() const { return MBus_Type != 0; }
    bool operator==(const TNodo &) const = default;
};

/// The editor's node list (Nodi_List).
using NodeList = std::vector<TNodo>;

inline constexpr int kByteBudget = 1438; ///< output buffer of the gateway
inline constexpr int kMaxPrimaryId = 255;
inline constexpr int64_t kMaxSecondaryId = 99999999;
inline constexpr int kMaxVariableLength = 191;
inline constexpr int kMaxCutAfterFrames = 250;
inline constexpr int kDimensionVariableLength = 7; ///< "Variable Length"
inline constexpr int kTypeTimePoint = 20;
inline constexpr int kTypeAscii = 21; ///< "VIF is in ASCII"

// The choice lists of the editor's panels, by index.
const std::vector<std::string> &typeOfDataNames(); ///< 0-25, the variable type codes
const std::vector<std::string> &vifeNames();       ///< 0-151, the VIFE type codes (0 "Not Selected")
const std::vector<std::string> &functionFieldNames();
const std::vector<std::string> &dimensionNames();
const std::vector<std::string> &postOperationNames();
const std::vector<std::string> &swapIdentNames();
const std::vector<std::string> &varListTypeNames();

/// A number as typed in the editor's panels: decimal, or hexadecimal after
/// "0x" or "$", with an optional sign; blanks around it are ignored.
/// nullopt when the text is no number.
std::optional<int64_t> panelNumberOf(std::string_view text);
/// panelNumberOf, -1 when the text is no number.
int64_t panelNumber(std::string_view text);

/// The wireless identification number: at most eight hexadecimal digits,
/// "0x" allowed in front, blanks around it dropped; nullopt for other text.
std::optional<uint32_t> wirelessAddress(std::string_view text);
/// The byte of an application reset (Reset_App_Code): a whole number 0..255;
/// nullopt when empty or any other text.
std::optional<int> resetAppCode(std::string_view text);

/// Bytes one variable takes in the output buffer (its scale byte not included).
int variableSize(const TNodo &node, const TVariabile &v);
/// Calcola_Byte_Usati: bytes of the output buffer the enabled nodes use; at least 1.
int Calcola_Byte_Usati(const NodeList &nodes);

/// The tree's texts: "ID 5 - Meter" and "VAR - Volume".
std::string nodeTreeText(const TNodo &node);
std::string variableTreeText(const TVariabile &v);

/// Controllo_Dati_New_Nodo: the checks of a node being added (self = -1) or
/// modified (self = its index), in the editor's order; the first failure.
/// msdShown: the manufacturer-specific data fields are on the panel.
CheckResult Controllo_Dati_New_Nodo(const TNodo &node, const NodeList &nodes, int self, bool msdShown = true);
/// Controllo_Dati_New_Var: the checks of a variable; the first failure.
CheckResult Controllo_Dati_New_Var(const TVariabile &v);
/// What the device image takes of an enabled variable: Fun_Field and VIFE as
/// codes of their lists, the other codes and Length within a byte; the first
/// failure, naming the attribute. checkNetwork runs it; the scan window's
/// writer ticks only records that pass it.
CheckResult variableFits(const TVariabile &v);
/// OK's budget check: 3860 with " (1438)" when the bytes used exceed the budget.
CheckResult checkBudget(const NodeList &nodes);
/// A whole network as the command line checks it: every node and variable as
/// the editor checks them on entry, values the file format does not allow,
/// wireless nodes in a product without wireless M-Bus, and the numbers the
/// device image keeps in one byte, each message led by the node and variable as
/// the tree shows them ("Node 2 (ID 5 - Pump), variable 1 (VAR - Energy): "); then the budget.
CheckResult checkNetwork(const NodeList &nodes, bool wireless = true);

/// The first number attribute, in node order, that the file held as no whole
/// number (checkNetwork's first refusal for such a file), with the node and
/// variable as checkNetwork names them; nullopt when every number was read.
CheckResult checkNumbersRead(const NodeList &nodes);

/// What the new-node-ID dialog (TFNewIDNode) asks for.
enum class NewIdKind { Primary, Secondary, Wireless };
/// The kind for pasting a copy of node.
NewIdKind newIdKindOf(const TNodo &node);
/// Checks the dialog's ID text against the nodes of the same addressing kind.
CheckResult checkNewNodeId(NewIdKind kind, std::string_view text, const NodeList &nodes);
/// The copy of node that Paste Node adds, with the ID the dialog accepted.
TNodo withNewId(TNodo node, NewIdKind kind, std::string_view text);

inline constexpr const char *kNetworkRoot = "M-Bus_Network";
inline constexpr const char *kNetworkVersion = "1.000";

/// Reads M_Bus.xml: the root's children are the nodes, in order (a Group
/// element's children too). Missing attributes take their defaults, a
/// legacy ID attribute gives the node's number, every node is wired unless
/// wireless nodes are enabled (then MBus_Type and the wireless attributes
/// are read). A missing file is an empty network. Throws files::FileError
/// (xml::ParseError when the file is not well-formed).
NodeList readNetwork(const std::filesystem::path &file, bool wireless = false);
NodeList readNetworkXml(std::string_view xml, const std::filesystem::path &nameForErrors,
                        bool wireless = false);

/// The editor's M_Bus.xml; with wireless nodes enabled every node also
/// carries MBus_Type and a wireless node its radio fields.
std::string networkXml(const NodeList &nodes, bool wireless = false);
/// Writes networkXml atomically (readable by the owner only when a node holds
/// a key). Throws files::FileError.
void writeNetwork(const NodeList &nodes, const std::filesystem::path &file, bool wireless = false);

/// Why the file cannot be imported as an M-Bus network (not readable, not
/// well-formed, or its root is not M-Bus_Network); nullopt when it can.
std::optional<std::string> importProblem(const std::filesystem::path &file);
/// Replaces target with a copy of source, atomically. Throws files::FileError.
void replaceNetworkFile(const std::filesystem::path &source, const std::filesystem::path &target);

/// The address map: where each item of the enabled nodes lies in the output
/// buffer, wired nodes first; lines end in CR LF.
std::string addressMapCsv(const NodeList &nodes);
/// The name the map is saved under: ".csv" appended unless the name holds it.
std::string addressMapFileName(std::string name);
/// Writes the map atomically. Throws files::FileError.
void Export_Add_Map(const NodeList &nodes, const std::filesystem::path &file);
/// The map as the editor and the command line export it: nothing is written for a network
/// over the byte budget (checkBudget's warning is returned), else the map. Throws files::FileError.
CheckResult exportAddressMap(const NodeList &nodes, const std::filesystem::path &file);

/// The options of a save from the scan window (TSaveConfXML) and the
/// Check_BCD flag.
struct TSaveConfXML {
    bool Append = false;   ///< keep the existing file's nodes first
    int XML_Code_Dev = 22; ///< device code of the product
    int Mod_Start = 1;     ///< first Modbus register
    int Index_Baud = 0;    ///< list indexes of the scan window (Group element)
    int Index_Par = 0;
    int Node_ID_Type = 0; ///< 0 primary scan, 1 secondary scan
    bool SND_NKE = false;
    bool Reset_App = false;
    int Cut_After = 3;    ///< frames, as the scan window's "Cut After"
    int StartModnode = 0; ///< 1: each node starts at its own register (SMN_Array)
    std::vector<int> SMN_Array;
    bool En_NodeState = false;
    bool En_IdeNum = false;
    std::filesystem::path File_Name;
    bool Check_BCD = false; ///< BCD records are converted to integers
};

/// Save_XML_Conf_Wired: writes the wired slaves found by a scan as M_Bus.xml.
/// checked[i] tells whether slave i is ticked in the scan tree (missing = ticked);
/// a record's own tick is its Enable. Nothing is written for an empty list
/// (false). Throws files::FileError (also when an existing file to append
/// to cannot be read).
bool Save_XML_Conf_Wired(const std::vector<TSlave_MBus> &slaves, const TSaveConfXML &conf,
                         const std::vector<bool> &checked = {});
/// Save_XML_Conf_Wireless: the same for the wireless slaves of a listening run
/// (a slave's tick is its Enable; the filler records of wireless payloads are
/// no variables).
bool Save_XML_Conf_Wireless(const std::vector<TSlave_wMBus> &slaves, const TSaveConfXML &conf);
/// Save_XML_File_DLL: the wired scan result for other programs (root
/// SCAN_M-Bus_Wired). Throws files::FileError.
void Save_XML_File_DLL(const std::vector<TSlave_MBus> &slaves, const std::filesystem::path &file);

} // namespace velmoran::mbus
