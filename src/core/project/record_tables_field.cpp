// The field-bus networks' tables: the M-Bus nodes and their variables (with
// an ID Node column naming each variable's node), and the PROFINET devices.

#include "core/common/text.hpp"
#include "core/mbus/network.hpp"
#include "core/profinet/network.hpp"
#include "core/project/record_rows.hpp"
#include "core/project/record_tables.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>

namespace velmoran::project {

namespace {

using grid::Kind;
using shell::Document;
using namespace records;

// Fields as cells ------------------------------------------------------------

/// One field of a record as one cell: its text, and the text stored back
/// (the reason when the text is not of the field's type).
template <class R> struct Field {
    // The column this field fills; a field's index in its list plus 1 is its grid column, as
    // showRow and storeRow assume.
    Cell cell;
    std::function<std::string(const R &)> show;
    // Writes the cell text into the record and returns nullopt, or returns the reason the text is
    // refused; the record may already be changed when it refuses.
    std::function<std::optional<std::string>(const std::string &, R &)> store;
};

std::string notANumber(const std::string &text) {
    return "\"" + text + "\" is not a whole number";
}

// A check box, shown as grid::kChecked or grid::kUnchecked; reading never refuses, and any text
// other than exactly kChecked clears the flag.
template <class R> Field<R> flag(int caption, const char *attribute, bool R::*m) {
    return {{grid::Column(Kind::CheckBox), caption, attribute},
            [m](const R &r) { return std::string(r.*m ? grid::kChecked : grid::kUnchecked); },
            [m](const std::string &t, R &r) -> std::optional<std::string> {
                r.*m = t == grid::kChecked;
                return std::nullopt;
            }};
}

// Plain text, shown and stored as it stands, blanks included; reading never refuses.
template <class R> Field<R> text(int caption, const char *attribute, std::string R::*m) {
    return {{grid::Column(Kind::Text), caption, attribute},
            [m](const R &r) { return r.*m; },
            [m](const std::string &t, R &r) -> std::optional<std::string> {
                r.*m = t;
                return std::nullopt;
            }};
}

/// A number, shown as value + offset (out-of-range values are kept for the check to refuse).
template <class R> Field<R> number(int caption, const char *attribute, int64_t R::*m, int64_t offset = 0) {
    return {{grid::Column(Kind::Text), caption, attribute},
            [m, offset](const R &r) {
                // The largest values would overflow: their text then reads back as no number.
                int64_t v = r.*m;
                // Only a positive offset can overflow here. With offset 1 and v at the int64
                // maximum, the sum is taken in uint64, giving a text one past that maximum.
                return v > std::numeric_limits<int64_t>::max() - offset
                           ? std::to_string(uint64_t(v) + uint64_t(offset))
                           : std::to_string(v + offset);
            },
            [m, offset](const std::string &t, R &r) -> std::optional<std::string> {
                // Example with offset 1: the cell "3" stores 2, and 2 shows as "3". Texts below
                // the int64 minimum plus the offset are refused, so the subtraction cannot
                // overflow.
                std::optional<int64_t> v = mbus::panelNumberOf(t);
                if (!v || *v < std::numeric_limits<int64_t>::min() + offset)
                    return notANumber(t);
                r.*m = *v - offset;
                return std::nullopt;
            }};
}

/// A code of a fixed list shown by its item (names[code]); a code outside the
/// list as its number, "#" in front when the number is also an item's text
/// (the sizes "8", "16", ...). Either is read back, and the code's number too.
template <class R>
Field<R> choice(int caption, const char *attribute, int64_t R::*m, std::vector<std::string> names) {
    // The item texts are trimmed once, here, so showing and reading both work on trimmed items.
    for (std::string &n : names)
        n = text::trim(n);
    auto isName = [names](const std::string &t) {
        return std::find(names.begin(), names.end(), t) != names.end();
    };
    return {{grid::Column(Kind::Text), caption, attribute},
            [m, names, isName](const R &r) {
                int64_t v = r.*m;
                if (v >= 0 && v < int64_t(names.size()))
                    return names[std::size_t(v)];
                std::string n = std::to_string(v);
                // Example with items {"8", "16"}: code 0 shows "8", while code 8 shows "#8", since
                // a bare "8" would read back as code 0.
                return isName(n) ? "#" + n : n;
            },
            [m, names](const std::string &cell, R &r) -> std::optional<std::string> {
                std::string t = text::trim(cell);
                // Items are matched first, ignoring case, so a text that is both an item and a
                // number reads as the item's index.
                for (std::size_t i = 0; i < names.size(); ++i)
                    if (text::upper(names[i]) == text::upper(t)) {
                        r.*m = int64_t(i);
                        return std::nullopt;
                    }
                // One leading '#' is dropped before the number is read; any number is stored,
                // whether or not it is in the list's range.
                std::optional<int64_t> v = mbus::panelNumberOf(t.starts_with('#') ? t.substr(1) : t);
                if (!v)
                    return "\"" + t + "\" is neither an item of the list nor its number";
                r.*m = *v;
                return std::nullopt;
            }};
}

// The fields' cells in field order, for layoutOf and gridOf.
template <class R> std::vector<Cell> cellsOf(const std::vector<Field<R>> &fields) {
    std::vector<Cell> c;
    for (const Field<R> &f : fields)
        c.push_back(f.cell);
    return c;
}

/// The record into row (cells 1..), the row number in column 0.
template <class R> void showRow(const std::vector<Field<R>> &fields, const R &r, grid::Grid &g, int row) {
    // Column 0 is gridOf's read-only first column, and it gets the row number.
    g.setCell(row, 0, std::to_string(row));
    for (std::size_t i = 0; i < fields.size(); ++i)
        g.setCell(row, int(i) + 1, fields[i].show(r));
}

template <class R>
std::optional<RowFault> storeRow(const std::vector<Field<R>> &fields, const grid::Grid &g, int row, R &r) {
    // Fields are stored in column order; the first refusal stops the row and points at that
    // field's column.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (auto why = fields[i].store(g.cell(row, int(i) + 1), r))
            return fault(row, int(i) + 1, Message::lit(*why));
    return std::nullopt;
}

/// Blank rows show a record as the editor adds it, the key cell empty.
template <class R> grid::Grid blankGrid(const std::vector<Field<R>> &fields, int rows, int key) {
    // Each blank row shows the texts of a default-built record; only the key cell, which
    // rowsBeforeBlank reads, is emptied.
    return gridOf(cellsOf(fields), rows, [&](grid::Grid &g, int r) {
        showRow(fields, R{}, g, r);
        g.setCell(r, key, {});
    });
}

// M-Bus nodes and variables --------------------------------------------------

/// Rows an import can hold; the editor sets no limit, the output buffer does.
constexpr int kMBusRows = 4096;

// The column of ID_Primary, the fourth entry of nodeFields(); it is the nodes table's key column,
// so that list must keep its order.
enum NodeCell { kNPrimary = 4 };
// The column of the ID Node owner cell, which ownerField() makes the first entry of
// variableFields().
enum VariableCell { kVNode = 1 };

/// The key bytes, blank-separated; an all-zero key (that of every wired node) as an empty cell.
Field<mbus::TNodo> keyField() {
    return {{grid::Column(Kind::Text), -1, "wMBus_Key"},
            [](const mbus::TNodo &n) {
                std::string s;
                if (std::all_of(n.wMBus_Key.begin(), n.wMBus_Key.end(), [](int64_t b) { return b == 0; }))
                    return s;
                // The numbers are joined by single blanks, in key order.
                for (int64_t b : n.wMBus_Key)
                    s += (s.empty() ? "" : " ") + std::to_string(b);
                return s;
            },
            [](const std::string &t, mbus::TNodo &n) -> std::optional<std::string> {
                // Words are trimmed and empty ones are skipped, so a run of blanks counts as one
                // separator.
                std::vector<std::string> words;
                for (std::string &w : text::split(t, ' '))
                    if (!text::trim(w).empty())
                        words.push_back(text::trim(w));
                // The key is cleared before any check: an empty cell stores a cleared key, and a
                // refused word leaves the words before it already written.
                n.wMBus_Key.fill(0);
                if (words.empty())
                    return std::nullopt;
                // The word count must equal the key's size; each word is read by panelNumberOf
                // with no check on its range.
                if (words.size() != n.wMBus_Key.size())
                    return "a key is 16 numbers separated by blanks";
                for (std::size_t k = 0; k < words.size(); ++k) {
                    std::optional<int64_t> v = mbus::panelNumberOf(words[k]);
                    if (!v)
                        return notANumber(words[k]);
                    n.wMBus_Key[k] = *v;
                }
                return std::nullopt;
            }};
}

const std::vector<Field<mbus::TNodo>> &nodeFields() {
    using N = mbus::TNodo;
    // Built once on first use; each field's position fixes its column and its attribute in the
    // exchanged layout.
    static const std::vector<Field<N>> f = {
        flag(3812, "Enable_Node", &N::Enable),
        text(3813, "Descrizione", &N::Description),
        choice(3814, "Node_ID_Type", &N::Node_ID_Type, {"Primary Address", "Secondary Address"}),
        number(3815, "ID_Primary", &N::Node_ID_Primary),
        number(3816, "ID_Secondary", &N::Node_ID_Secondary),
        flag(3817, "Send_SND_NKE", &N::Send_SNK),
        flag(3818, "Reset_App", &N::Reset_App),
        text(-1, "Reset_App_Code", &N::Reset_App_Code),
        // Frames, as the editor's list shows them; the file keeps frames - 1.
        number(3819, "Cut_After", &N::Cut_After, 1),
        choice(3820, "Var_List_Type", &N::Var_List_Type, mbus::varListTypeNames()),
        flag(3821, "Node_State", &N::Node_State),
        flag(3822, "Enable_Access_Number", &N::Enable_AN),
        flag(3823, "Ident_Num", &N::Ident_Num),
        flag(3824, "BCDtoINT_IN", &N::BCDtoINT_IN),
        choice(3825, "Swap_IN", &N::Swap_Ident, mbus::swapIdentNames()),
        flag(3826, "Enable_Manufacturer_Specific_Data", &N::Enable_MS),
        number(3827, "MSD_Length", &N::MSD_Length),
        number(3828, "MSD_Offset", &N::MSD_Offset),
        choice(3830, "MBus_Type", &N::MBus_Type, {"Wireless", "Wired"}),
        text(3831, "wMBus_ManID", &N::wMBus_ManID),
        text(3832, "wMBus_Add", &N::wMBus_Add),
        text(3833, "wMBus_Ver", &N::wMBus_Ver),
        text(3834, "wMBus_DevType", &N::wMBus_DevType),
        flag(3835, "wMBus_En_Key", &N::wMBus_En_Key),
        keyField(),
        flag(3837, "RSSI", &N::RSSI),
    };
    return f;
}

/// The ID Node column: the variables' table fills and reads it itself.
Field<mbus::TVariabile> ownerField() {
    // Shows nothing and reads nothing back: kVariables writes the ID Node cell after showRow and
    // resolves it before storeRow.
    return {
        {grid::Column(Kind::Text), -1, "ID Node"},
        [](const mbus::TVariabile &) { return std::string(); },
        [](const std::string &, mbus::TVariabile &) -> std::optional<std::string> { return std::nullopt; }};
}

/// The variable's fields; cell 1 (ID Node) is the owner column, not a field.
const std::vector<Field<mbus::TVariabile>> &variableFields() {
    using V = mbus::TVariabile;
    // ownerField must stay first so that kVNode names its column.
    static const std::vector<Field<V>> f = {
        ownerField(),
        flag(3838, "Enable", &V::Enable),
        text(3813, "Desc", &V::Description),
        choice(3839, "Type", &V::Type_Of_Data, mbus::typeOfDataNames()),
        choice(3840, "Fun_Field", &V::Function_Field, mbus::functionFieldNames()),
        choice(3841, "Dim", &V::Dimension, mbus::dimensionNames()),
        number(3861, "Length", &V::Length),
        number(3862, "Unit", &V::Unita),
        number(3863, "StoNumber", &V::Storage_Number),
        number(3864, "Tariff", &V::Tariff),
        number(3865, "VIFE", &V::VIFE),
        text(3866, "VIF_ASCII", &V::VIF_ASCII),
        number(3867, "Position", &V::Position),
        choice(3868, "Post_Operation", &V::Post_Operation, mbus::postOperationNames()),
        flag(3869, "Scale", &V::Scale),
        flag(3870, "SWAP", &V::SWAP),
        flag(3824, "BCDtoINT", &V::BCDtoINT),
        flag(3871, "TP_Mod_Regs", &V::TP_Mod_Regs),
        flag(3872, "ForceInteger32", &V::ForceInteger32),
        flag(3873, "Conv_Float", &V::Conv_Float),
    };
    return f;
}

/// The ID the tree shows a node by: its primary or secondary number, or its radio address.
std::string idNode(const mbus::TNodo &n) {
    // A wireless node is named by its radio address, trimmed and upper-cased (" ab12 " gives
    // "AB12"). A wired node is named by its secondary number when Node_ID_Type is 1, and by its
    // primary number otherwise.
    if (!n.wired())
        return text::upper(text::trim(n.wMBus_Add));
    return std::to_string(n.Node_ID_Type == 1 ? n.Node_ID_Secondary : n.Node_ID_Primary);
}

/// Nodes the ID Node text names (compared as the tree shows them).
std::vector<std::size_t> nodesWithId(const mbus::NodeList &nodes, const std::string &id) {
    std::vector<std::size_t> out;
    // The given ID is upper-cased but not trimmed before the comparison.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (idNode(nodes[i]) == text::upper(id))
            out.push_back(i);
    return out;
}

/// The ID Node cell of node i: its ID, or "#" and its number in the list when
/// its ID is empty or another node's too (a primary and a secondary address
/// may be the same number).
std::string ownerName(const mbus::NodeList &nodes, std::size_t i) {
    std::string id = idNode(nodes[i]);
    // Example: wired node 1 with primary 7 and wired node 3 with secondary 7 both have the ID "7",
    // so their cells read "#1" and "#3". A node with an empty ID is also named by its number.
    if (!id.empty() && nodesWithId(nodes, id).size() == 1)
        return id;
    return "#" + std::to_string(i + 1);
}

/// Same ID kind and ID: the node an imported row stands for.
bool sameNode(const mbus::TNodo &a, const mbus::TNodo &b) {
    // Wired nodes must also share their ID type, so primary 7 and secondary 7 are different nodes
    // here; for wireless nodes the address alone decides.
    return a.wired() == b.wired() && (!a.wired() || a.Node_ID_Type == b.Node_ID_Type) &&
           idNode(a) == idNode(b);
}

// The nodes table is keyed by the ID_Primary cell. Storing rebuilds the node list from the rows
// and keeps the variables of each node whose ID is still on a row.
const RecordRows kNodes = {
    [](const DocumentModel &) { return blankGrid(nodeFields(), kMBusRows, kNPrimary); },
    [](const DocumentModel &model, grid::Grid &g) {
        const mbus::NodeList &nodes = valueOf<mbus::NodeList>(model);
        for (std::size_t i = 0; i < nodes.size(); ++i)
            showRow(nodeFields(), nodes[i], g, int(i) + 1);
    },
    [](const grid::Grid &g, DocumentModel &model) -> std::optional<RowFault> {
        mbus::NodeList &nodes = valueOf<mbus::NodeList>(model);
        // The old list is moved out so its variables can be moved on; clear() then leaves a known
        // empty list, since the state of a moved-from vector is unspecified.
        mbus::NodeList before = std::move(nodes);
        // Marks the old nodes whose variables a row has already taken, so two rows with the same
        // ID do not share one node's variables; the first unclaimed match wins.
        std::vector<bool> taken(before.size());
        nodes.clear();
        int rows = grid::rowsBeforeBlank(g, kNPrimary);
        for (int row = 1; row <= rows; ++row) {
            mbus::TNodo n;
            // A refused field ends the store at once with that row's fault.
            if (auto f = storeRow(nodeFields(), g, row, n))
                return f;
            // A node whose ID stays keeps its variables.
            for (std::size_t i = 0; i < before.size(); ++i)
                if (!taken[i] && sameNode(before[i], n)) {
                    taken[i] = true;
                    n.Var_List = std::move(before[i].Var_List);
                    break;
                }
            // Rows become nodes in row order; old nodes that no row stands for are dropped along
            // with their variables.
            nodes.push_back(std::move(n));
        }
        return std::nullopt;
    },
    copyValue<mbus::NodeList>,
};

// The variables table lists every node's variables in node order, and each row names its node in
// the ID Node column.
const RecordRows kVariables = {
    [](const DocumentModel &) { return blankGrid(variableFields(), kMBusRows, kVNode); },
    [](const DocumentModel &model, grid::Grid &g) {
        const mbus::NodeList &nodes = valueOf<mbus::NodeList>(model);
        int row = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // The owner text is worked out once per node, and only for nodes that have variables,
            // because ownerName scans the whole list.
            std::string owner = nodes[i].Var_List.empty() ? std::string() : ownerName(nodes, i);
            for (const mbus::TVariabile &v : nodes[i].Var_List) {
                // Row numbers run on across nodes; the owner cell is written after showRow because
                // ownerField shows nothing.
                showRow(variableFields(), v, g, ++row);
                g.setCell(row, kVNode, owner);
            }
        }
    },
    [](const grid::Grid &g, DocumentModel &model) -> std::optional<RowFault> {
        mbus::NodeList &nodes = valueOf<mbus::NodeList>(model);
        // Every node's variables are replaced by the rows, so a node that no row names ends with
        // none.
        for (mbus::TNodo &n : nodes)
            n.Var_List.clear();
        // Groups node indexes by ID, so a text shared by several nodes can be told apart from a
        // unique one.
        std::map<std::string, std::vector<std::size_t>> byId;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            byId[idNode(nodes[i])].push_back(i);
        int rows = grid::rowsBeforeBlank(g, kVNode);
        for (int row = 1; row <= rows; ++row) {
            std::string owner = text::trim(g.cell(row, kVNode));
            // Looked up upper-cased, the form in which idNode gives wireless addresses; the list
            // is copied because the "#" form may replace it.
            std::vector<std::size_t> named = byId[text::upper(owner)];
            // A "#n" text names node n of the list whatever the IDs are, so "#2" is nodes[1]; a
            // number outside 1..size, or no number at all, names no node.
            if (owner.starts_with('#')) {
                std::optional<int64_t> number = mbus::panelNumberOf(owner.substr(1));
                named.clear();
                if (number && *number >= 1 && *number <= int64_t(nodes.size()))
                    named.push_back(std::size_t(*number - 1));
            }
            // The owner is checked before the fields, so a row with both an unknown owner and a
            // bad field reports the owner.
            if (named.empty())
                return fault(row, kVNode, Message::lit("there is no node \"" + owner + "\""));
            if (named.size() > 1)
                return fault(
                    row, kVNode,
                    Message::lit("\"" + owner + "\" is the ID of more than one node: name node n by \"#n\""));
            mbus::TVariabile v;
            if (auto f = storeRow(variableFields(), g, row, v))
                return f;
            // Variables are appended in row order, so the rows of one node may be spread through
            // the table.
            nodes[named.front()].Var_List.push_back(std::move(v));
        }
        return std::nullopt;
    },
    copyValue<mbus::NodeList>,
};

// PROFINET devices -------------------------------------------------------------

// A row stands for the device of its Name of Station; a row whose name no
// device has takes the device at its position when that device's name is on
// no row and its description file is the row's (a device renamed in place);
// any other row is a new device, built as Add From Catalog builds one. A
// device keeps its modules and parameters; an empty cell keeps what the
// device has (a new device: what the catalog gives it).

enum DeviceCell {
    // Column numbers in the order of deviceCells(); kDFile, the description file, is the table's
    // key column.
    kDName = 1,
    kDStation,
    kDIp,
    kDFile,
    kDAccessPoint,
    kDUpdate,
    kDAnswer,
    kDSession,
    kDReset
};

const std::vector<Cell> &deviceCells() {
    static const std::vector<Cell> c = {{grid::Column(Kind::Text), 2005, "DeviceName"},
                                        {grid::Column(Kind::Text), 2015, "NameOfStation"},
                                        {grid::Column(Kind::Text), 2017, "IPAddress"},
                                        {grid::Column(Kind::Text), 2006, "GSDML_FileName"},
                                        {grid::Column(Kind::Text), -1, "DeviceAccessPointID"},
                                        {grid::Column(Kind::Text), 2020, "UpdateTime"},
                                        {grid::Column(Kind::Text), 2022, "AnswerTime"},
                                        {grid::Column(Kind::CheckBox), 2036, "NewSessionSPI"},
                                        {grid::Column(Kind::CheckBox), 2038, "ResetDataOnFail"}};
    return c;
}

using profinet::TPROFINET_Device;

std::string fileOf(const TPROFINET_Device &d) {
    // An empty text when the device has no description file.
    return d.GSDML() ? d.GSDML()->FGSDML_FileName : std::string();
}

/// The update time the device has, as its list shows it (its time in ms when the list lacks it).
std::string updateTimeText(const TPROFINET_Device &d) {
    // Example: with UpdateTimeVal {"1", "2", "4"} and FUpdateTime 1 the text is "2"; an index
    // outside the list shows the time in ms instead.
    if (d.FUpdateTime >= 0 && d.FUpdateTime < int(d.UpdateTimeVal.size()))
        return d.UpdateTimeVal[std::size_t(d.FUpdateTime)];
    return profinet::generalFormat(d.updateTimeMs());
}

std::optional<double> decimal(const std::string &text) {
    double v = 0;
    // The whole text must be a number, so an empty text or one with trailing characters gives
    // nullopt.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

/// The row's update time and answer multiplier into the device (empty cells change nothing).
std::optional<RowFault> storeTiming(const grid::Grid &g, int row, TPROFINET_Device &d) {
    std::string update = text::trim(g.cell(row, kDUpdate));
    // A text equal to the one shown leaves the time as it is, so a time the list lacks comes back
    // unchanged after a round trip.
    if (!update.empty() && update != updateTimeText(d)) {
        std::optional<double> ms = decimal(update);
        int index = -1;
        std::string offered;
        for (std::size_t i = 0; i < d.UpdateTimeVal.size(); ++i) {
            offered += (i ? ", " : "") + d.UpdateTimeVal[i];
            // Listed times are compared as numbers, so "2.0" finds "2". With no break the last
            // equal item wins, and the loop also collects every item for the refusal message.
            if (ms && decimal(d.UpdateTimeVal[i]) == ms)
                index = int(i);
        }
        if (index < 0)
            return fault(
                row, kDUpdate,
                Message::lit("\"" + update + "\" is not an Update Time of the device (" + offered + ")"));
        // A listed time can still be refused by the device's own check, whose reason is then
        // reported.
        if (!d.CheckUpdateTime(index))
            return fault(row, kDUpdate, profinet::updateTimeRefusal(d));
        d.FUpdateTime = index;
    }
    std::string answer = text::trim(g.cell(row, kDAnswer));
    if (!answer.empty()) {
        // A text that is not a whole number reads as -1, which is refused unless -1 lies within
        // the multiplier range.
        int64_t m = text::toInt64Def(answer, -1);
        if (m < profinet::kAnswerMultiplierFirst || m > profinet::kAnswerMultiplierLast)
            return fault(row, kDAnswer,
                         Message::lit("\"" + answer + "\" is not a multiplier from " +
                                      std::to_string(profinet::kAnswerMultiplierFirst) + " to " +
                                      std::to_string(profinet::kAnswerMultiplierLast)));
        // Stored as an offset from the first multiplier, which the show step adds back.
        d.FAnswerTime = int(m) - profinet::kAnswerMultiplierFirst;
    }
    return std::nullopt;
}

/// A new device of the row's description file (in the project's GSDML folder) and access point.
std::unique_ptr<TPROFINET_Device> newDevice(const grid::Grid &g, int row, profinet::PROFINET_Network &net,
                                            std::map<std::string, std::shared_ptr<profinet::TGSDML>> &decoded,
                                            std::optional<RowFault> &refused) {
    std::string file = text::trim(g.cell(row, kDFile)), ap = text::trim(g.cell(row, kDAccessPoint));
    if (ap.empty()) {
        refused = fault(row, kDAccessPoint, Message::lit("a new device needs the ID of its access point"));
        return nullptr;
    }
    // A reference into the cache, so a file decoded for one row is reused by later rows with the
    // same file; a failed decode leaves a null entry, which a later row tries again.
    std::shared_ptr<profinet::TGSDML> &gsdml = decoded[file];
    std::string reason;
    if (!gsdml)
        gsdml = profinet::decodeProjectGsdml(net.gsdmlFolder, file, reason);
    if (!gsdml) {
        refused = fault(row, kDFile, Message::lit("the device cannot be added: " + reason));
        return nullptr;
    }
    // The access point is matched by its exact ID.
    for (const profinet::TDeviceAccessPointItem &dap : gsdml->AccessPoints())
        if (std::string(dap.FID) == ap) {
            auto d = profinet::newDevice(gsdml, dap);
            // The name is made unique against net's devices, which at this point hold only the
            // devices of earlier rows; a non-empty Name of Station cell overwrites it later.
            profinet::makeNameOfStationUnique(net, *d);
            return d;
        }
    refused = fault(row, kDAccessPoint, Message::lit(file + " has no access point \"" + ap + "\""));
    return nullptr;
}

std::optional<RowFault> storeDevices(const grid::Grid &g, profinet::PROFINET_Network &net) {
    // The old devices are moved out. Each one a row claims is moved on into net.devices, and any
    // old device no row claims is destroyed when the function returns.
    std::vector<std::unique_ptr<TPROFINET_Device>> old = std::move(net.devices);
    net.devices.clear();
    std::map<std::string, std::shared_ptr<profinet::TGSDML>> decoded;
    // Seeds the cache with the decoded files the old devices share, so a new device of a file
    // already in use is not decoded again; emplace keeps the first device's entry for each file.
    for (const auto &d : old)
        decoded.emplace(fileOf(*d), d->sharedGSDML());
    // Rows run up to the first blank File cell.
    int rows = grid::rowsBeforeBlank(g, kDFile);
    // Collects every station name on any row, so the position rule below takes only a device whose
    // name no row keeps.
    std::set<std::string> named;
    for (int row = 1; row <= rows; ++row)
        if (std::string station = text::trim(g.cell(row, kDStation)); !station.empty())
            named.insert(station);
    for (int row = 1; row <= rows; ++row) {
        std::string station = text::trim(g.cell(row, kDStation)), file = text::trim(g.cell(row, kDFile));
        // A slot is unclaimed while it still holds its device; claiming moves the device out and
        // leaves null.
        auto unclaimed = [&](std::size_t i) { return i < old.size() && old[i]; };
        std::size_t found = old.size();
        // First choice: the unclaimed device with the row's Name of Station, compared trimmed; an
        // empty station cell matches no device.
        for (std::size_t i = 0; i < old.size() && !station.empty(); ++i)
            if (unclaimed(i) && text::trim(old[i]->FNameOfStation) == station) {
                found = i;
                break;
            }
        std::size_t here = std::size_t(row - 1);
        // Second choice: the device at the row's position, if no row names it and its file is the
        // row's. Example: old devices A and B of file x, rows "C" x and "B" x: row 1 renames A to
        // C, and row 2 takes B.
        if (found == old.size() && unclaimed(here) && !named.count(text::trim(old[here]->FNameOfStation)) &&
            fileOf(*old[here]) == file)
            found = here;
        std::unique_ptr<TPROFINET_Device> d;
        std::optional<RowFault> refused;
        if (found < old.size()) {
            d = std::move(old[found]);
            std::string ap = text::trim(g.cell(row, kDAccessPoint));
            // A kept device cannot change its file or its access point; an empty access-point cell
            // keeps the current one.
            if (fileOf(*d) != file)
                return fault(row, kDFile,
                             Message::lit("the device \"" + station + "\" is built from " + fileOf(*d) +
                                          ": to build it from another file, delete it and add it anew"));
            if (!ap.empty() && ap != d->FDeviceAccessPointID)
                return fault(row, kDAccessPoint,
                             Message::lit("the device \"" + station + "\" is built from the access point \"" +
                                          d->FDeviceAccessPointID +
                                          "\": to change it, delete the device and add it anew"));
        } else if (!(d = newDevice(g, row, net, decoded, refused))) {
            return refused;
        }
        // A blank cell keeps the field; a non-blank cell is stored untrimmed.
        auto set = [&](int column, std::string &field) {
            if (!text::trim(g.cell(row, column)).empty())
                field = g.cell(row, column);
        };
        set(kDName, d->FDeviceName);
        set(kDStation, d->FNameOfStation);
        set(kDIp, d->FIPAddress);
        // A check box changes only when its cell is not empty, so an empty cell keeps the device's
        // setting.
        if (!g.cell(row, kDSession).empty())
            d->FNewSessionSPI = g.checked(row, kDSession);
        if (!g.cell(row, kDReset).empty())
            d->FResetDataOnFail = g.checked(row, kDReset);
        // Timing is stored last, after the row's other fields; a refusal returns at once with that
        // row's fault.
        if (auto f = storeTiming(g, row, *d))
            return f;
        net.devices.push_back(std::move(d));
    }
    return std::nullopt;
}

const RecordRows kDevices = {
    [](const DocumentModel &) {
        // Leaves room for the largest number of devices a network holds; blank rows stay fully
        // empty, so an empty cell keeps what the device has.
        return gridOf(deviceCells(), int(profinet::kMaxNetworkDevices),
                      [](grid::Grid &g, int r) { g.blankRow(r); });
    },
    [](const DocumentModel &model, grid::Grid &g) {
        const auto &devices = valueOf<profinet::PROFINET_Network>(model).devices;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const TPROFINET_Device &d = *devices[i];
            int row = int(i) + 1;
            // The answer multiplier shows as FAnswerTime plus the first multiplier, the reverse of
            // storeTiming.
            for (auto [column, value] :
                 {std::pair{kDName, d.FDeviceName},
                  {kDStation, d.FNameOfStation},
                  {kDIp, d.FIPAddress},
                  {kDFile, fileOf(d)},
                  {kDAccessPoint, d.FDeviceAccessPointID},
                  {kDUpdate, updateTimeText(d)},
                  {kDAnswer, std::to_string(d.FAnswerTime + profinet::kAnswerMultiplierFirst)}})
                g.setCell(row, column, value);
            g.setChecked(row, kDSession, d.FNewSessionSPI);
            g.setChecked(row, kDReset, d.FResetDataOnFail);
        }
    },
    [](const grid::Grid &g, DocumentModel &model) {
        return storeDevices(g, valueOf<profinet::PROFINET_Network>(model));
    },
    [](const DocumentModel &from, DocumentModel &to) {
        // The devices are owned through unique_ptr, so the network is copied by copyNetwork
        // instead of by copyValue's assignment.
        valueOf<profinet::PROFINET_Network>(to) =
            profinet::copyNetwork(valueOf<profinet::PROFINET_Network>(from));
    },
};

} // namespace

// Nodes come before variables; each table names its key column: ID_Primary, ID Node and the
// description file.
std::vector<ExchangeTable> fieldTables() {
    return {
        {"mbus-nodes", Document::MBus, layoutOf(cellsOf(nodeFields()), kNPrimary), nullptr, &kNodes, true},
        {"mbus-variables", Document::MBus, layoutOf(cellsOf(variableFields()), kVNode), nullptr, &kVariables},
        {"profinet-devices", Document::ProfinetMasterNetwork, layoutOf(deviceCells(), kDFile), nullptr,
         &kDevices},
    };
}

} // namespace velmoran::project
