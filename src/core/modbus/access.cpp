/*
 * Defines the column layouts, the validation and the XML load and save of the two Modbus access
 * tables, read and write, for a serial or a TCP master. readColumns and writeColumns number the
 * columns in order, and makeGrid, tableRules and attributesOf all take their layout from the
 * resulting AccessColumns; a non-negative onChange marks the write layout. Controllo_dati checks
 * the read table first, then the write table, and returns the first message found. Loading fills
 * both grids from the Modbus_Read and Modbus_Write elements and turns each read row's Index_Topic
 * into topic text; saving maps topic text back to indexes through the same topic list and writes
 * the file atomically.
 */
#include "core/modbus/access.hpp"

#include "core/common/field.hpp"
#include "core/common/grid_binding.hpp"
#include "core/common/xml.hpp"
#include "core/shell/capabilities.hpp"

#include <climits>
#include <functional>

namespace velmoran::modbus {

namespace fs = std::filesystem;
using grid::Column;
using grid::Kind;
using grid::RowAttribute;
using grid::RowRule;

namespace {

// Upper bound shared by the PollTime and MaxError range checks.
constexpr long long kMaxTime = 100000000;

/// Message indexes of one table's checks; -1 where the table has no such check.
struct TableTexts {
    // tableRules reads ip and port only when the table has an IP column (c.ip >= 0), and topic
    // only when the topic column is shown.
    int ip, port, slaveId, type, address, nPoint, pollTime, maxError, position, bit, bytes, topic;
};

struct FormTexts {
    int errorRow;
    TableTexts read, write;
};

// The first value is the form's errorRow text; the two lists follow the member order of
// TableTexts.
constexpr FormTexts kSerialTexts{
    4268,
    {-1, -1, 4269, 4270, 4271, 4272, 4273, 4274, 4275, 4276, 4277, 4278},
    {-1, -1, 4279, 4280, 4281, 4282, 4283, 4284, 4285, 4286, 4287, -1},
};
constexpr FormTexts kTcpTexts{
    2338,
    {2339, 2340, 2341, 2342, 2343, 2344, 2345, 2346, 2347, 2348, 2349, 2398},
    {2350, 2351, 2352, 2353, 2354, 2355, 2356, 2357, 2358, 2359, 2360, -1},
};

// Any master other than Tcp gets the serial texts.
const FormTexts &textsOf(Master m) {
    return m == Master::Tcp ? kTcpTexts : kSerialTexts;
}

/// Limits that differ between the read and the write table.
struct Limits {
    const std::vector<std::string> *types;
    long long statusPoints, registerPoints, minPollTime;
};

// Only writeColumns assigns onChange, so this is how every helper tells the two layouts apart.
bool isWriteTable(const AccessColumns &c) {
    return c.onChange >= 0;
}

// Write requests allow fewer points (1968 status points, 123 registers) and a poll time down to 0;
// the read table allows 2000 and 125 and needs a poll time of at least 1.
Limits limitsOf(const AccessColumns &c) {
    if (isWriteTable(c))
        return {&writeTypes(), 1968, 123, 0};
    return {&readTypes(), 2000, 125, 1};
}

/// The type name as the table offers it, matched trimmed and ignoring case; empty when none matches.
std::string typeOf(const grid::Grid &g, int row, const AccessColumns &c) {
    // In the write table functionTypeOf also refuses types whose writeOne is 0, so such a type
    // reads as empty here and fails the type rule.
    const FunctionType *t = functionTypeOf(g.cell(row, c.type), isWriteTable(c));
    return t ? std::string(t->name) : std::string();
}

bool isStatusType(const grid::Grid &g, int row, const AccessColumns &c) {
    const FunctionType *t = functionTypeOf(g.cell(row, c.type), isWriteTable(c));
    return t && t->bits;
}

// Captures the predicate and text index by value, so the rule can outlive the caller; it yields
// the text only when the predicate is true.
RowRule messageIf(std::function<bool(const grid::Grid &, int)> fails, int textIndex) {
    return [=](const grid::Grid &g, int row) -> CheckResult {
        if (fails(g, row))
            return Message::text(textIndex);
        return std::nullopt;
    };
}

/// The rules of one table, in the order the user sees their messages.
std::vector<RowRule> tableRules(const AccessColumns &c, const TableTexts &t) {
    using grid::rangeRule;
    Limits lim = limitsOf(c);
    std::vector<RowRule> rules;
    if (c.ip >= 0) {
        rules.push_back(
            messageIf([c](const grid::Grid &g, int row) { return !ipAddressOf(g.cell(row, c.ip)); }, t.ip));
        rules.push_back(rangeRule(c.port, 0, 65535, t.port));
    }
    rules.push_back(rangeRule(c.slaveId, 1, 247, t.slaveId));
    rules.push_back(
        messageIf([c](const grid::Grid &g, int row) { return typeOf(g, row, c).empty(); }, t.type));
    rules.push_back(rangeRule(c.address, 0, 65535, t.address));
    // The point limit depends on the row's type: in the read table a status type may have 1 to
    // 2000 points, a register type 1 to 125; max is also passed to the message.
    rules.push_back([c, t, lim](const grid::Grid &g, int row) {
        long long max = isStatusType(g, row, c) ? lim.statusPoints : lim.registerPoints;
        return rangeRule(c.nPoint, 1, max, t.nPoint, std::to_string(max))(g, row);
    });
    rules.push_back(rangeRule(c.pollTime, lim.minPollTime, kMaxTime, t.pollTime));
    rules.push_back(rangeRule(c.maxError, 0, kMaxTime, t.maxError));
    rules.push_back(rangeRule(c.position, 0, kBufferSize - 1, t.position, std::to_string(kBufferSize - 1)));
    rules.push_back([c, t](const grid::Grid &g, int row) -> CheckResult {
        // The rules before have read Position and NPoint.
        long long position = *grid::integerCell(g, row, c.position, 0, kBufferSize - 1);
        long long points = *grid::integerCell(g, row, c.nPoint, 1, LLONG_MAX);
        // Registers take two bytes per point: position 10 with 4 points ends at byte 17.
        long long last = position + 2 * points - 1;
        if (isStatusType(g, row, c)) {
            std::optional<long long> bit = grid::integerCell(g, row, c.bit, 0, 7);
            if (!bit)
                return Message::text(t.bit);
            // Status points are packed bits starting at Bit: position 10, 20 points, bit 5 gives
            // 10 + (20 + 5 - 1) / 8 = 13.
            last = position + (points + *bit - 1) / 8;
        } else if (!text::trim(g.cell(row, c.bit)).empty() && !grid::integerCell(g, row, c.bit, 0, 65535)) {
            // Not used by a register, but the image still keeps it in 16 bits.
            return Message::text(t.bit);
        }
        // The last byte must fall inside the kBufferSize-byte image, else the bytes message is
        // returned.
        if (last >= kBufferSize)
            return Message::text(t.bytes);
        return std::nullopt;
    });
    if (kTopicColumnShown && c.topic >= 0)
        rules.push_back(messageIf(
            [c](const grid::Grid &g, int row) { return text::trim(g.cell(row, c.topic)).empty(); }, t.topic));
    // Hidden cells only a file fills; the image has a 16-bit field for the
    // index and a code for the scaling, so other texts are refused, not cut.
    std::string table = isWriteTable(c) ? "!! [Modbus Write] " : "!! [Modbus Read] ";
    // Index_Topic is checked only where no shown topic column replaces it, that is in the write
    // table or when the topic column is hidden.
    if (!(kTopicColumnShown && c.topic >= 0))
        rules.push_back([c, table](const grid::Grid &g, int row) -> CheckResult {
            if (text::trim(g.cell(row, c.indexTopic)).empty() ||
                grid::integerCell(g, row, c.indexTopic, 0, 65535))
                return std::nullopt;
            return Message::lit(table + "Index_Topic must be between 0 and 65535");
        });
    rules.push_back([c, table](const grid::Grid &g, int row) -> CheckResult {
        // scalingCode is 1-based and returns 0 for no match, so any positive code is a known
        // operation.
        if (g.cell(row, c.scaling).empty() || scalingCode(g.cell(row, c.scaling)) > 0)
            return std::nullopt;
        std::string list;
        // Builds the quoted, comma-separated list of all operations for the message, e.g. "\":
        // 10\", \": 100\", ...".
        for (const std::string &op : scalingOperations())
            list += (list.empty() ? "\"" : ", \"") + op + "\"";
        return Message::lit(table + "Scaling must be empty or one of " + list);
    });
    // The image reads these as the flags below; any other text would pass as "off" or "big".
    const std::pair<int, const char *> flags[] = {{c.floatConv, "Float_Conv"}, {c.signedValue, "Signed"}};
    for (const auto &[column, name] : flags)
        rules.push_back([column, name, table](const grid::Grid &g, int row) -> CheckResult {
            const std::string &v = g.cell(row, column);
            if (column < 0 || v.empty() || v == "Y" || v == "N")
                return std::nullopt;
            return Message::lit(table + name + " must be empty, \"Y\" or \"N\"");
        });
    rules.push_back([c, table](const grid::Grid &g, int row) -> CheckResult {
        // Endian is compared uppercased, so "little" passes, whereas Float_Conv and Signed must be
        // exactly "Y" or "N".
        std::string v = text::upper(g.cell(row, c.endian));
        if (c.endian < 0 || v.empty() || v == "BIG" || v == "LITTLE")
            return std::nullopt;
        return Message::lit(table + "Endian must be empty, \"BIG\" or \"LITTLE\"");
    });
    return rules;
}

CheckResult checkTable(const grid::Grid &g, const AccessColumns &c, const TableTexts &t, int errorRow) {
    // Only rows before the first blank Slave ID cell are checked, with rows whose Enable is not
    // "Y" handed to checkRows by the last predicate; rowAfterGap then looks past that gap, naming
    // the table and the Slave ID column.
    if (auto e =
            grid::checkRows(g, grid::rowsBeforeBlank(g, c.slaveId), errorRow, tableRules(c, t),
                            [c](const grid::Grid &grid, int row) { return grid.cell(row, c.enable) != "Y"; }))
        return e;
    return grid::rowAfterGap(errorRow, g, c.slaveId, isWriteTable(c) ? "Modbus Write" : "Modbus Read",
                             "Slave ID");
}

/// The stored attributes of a table, in the file's order.
std::vector<RowAttribute> attributesOf(const AccessColumns &c) {
    // The order of this list is the order of the attributes in the file; the write table adds
    // OnChange and OnCMD right after PollTime.
    std::vector<RowAttribute> a{{"Enable", c.enable, "Y"}};
    if (c.ip >= 0) {
        a.push_back({"IP_Address", c.ip, nullptr});
        a.push_back({"Port", c.port, nullptr});
    }
    a.insert(a.end(), {{"Slave_ID", c.slaveId, nullptr},
                       {"Type", c.type, nullptr},
                       {"Address", c.address, nullptr},
                       {"NPoint", c.nPoint, nullptr},
                       {"PollTime", c.pollTime, nullptr}});
    if (isWriteTable(c)) {
        a.push_back({"OnChange", c.onChange, nullptr});
        a.push_back({"OnCMD", c.onCmd, "N"});
    }
    a.insert(a.end(), {{"MaxError", c.maxError, nullptr},
                       {"Position", c.position, nullptr},
                       {"Bit", c.bit, nullptr},
                       {"Swap", c.swap, "N"},
                       {"SwapWord", c.swapWord, "N"},
                       {"Float_Conv", c.floatConv, "", true},
                       {"Endian", c.endian, "", true},
                       {"Signed", c.signedValue, "", true},
                       {"Scaling", c.scaling, "", true}});
    // The topic is stored as its index in the topic list, not as the cell text;
    // the editor writes it for read rows only, a write row keeps what its file held.
    a.push_back({"Index_Topic", c.indexTopic, "", isWriteTable(c)});
    a.push_back({"Mnemonic", c.mnemonic, nullptr});
    return a;
}

const char *rootOf(Master m) {
    return m == Master::Tcp ? "PROFINET_Master_to_Modbus_TCP_Master" : "EtherNetIP_to_Modbus";
}

// Items "0" to kBufferSize - 1 for the Position drop-down list.
std::vector<std::string> positionItems() {
    std::vector<std::string> items;
    for (int i = 0; i < kBufferSize; ++i)
        items.push_back(std::to_string(i));
    return items;
}

grid::Grid makeGrid(const AccessColumns &c) {
    // Built once and shared by every grid.
    static const std::vector<std::string> kPositions = positionItems();
    // Every column starts as a 60-wide text column; set then overwrites the assigned ones and
    // ignores negative indexes, so columns a layout lacks are skipped.
    std::vector<Column> cols(std::size_t(c.count), Column(Kind::Text, 60));
    auto set = [&](int column, Column col) {
        if (column >= 0)
            cols[std::size_t(column)] = std::move(col);
    };
    set(0, Column(Kind::ReadOnly, 36));
    set(c.enable, Column(Kind::CheckBox, 50).withNewRowText("Y"));
    set(c.ip, Column(Kind::Text, 110));
    set(c.port, Column(Kind::Text, 50));
    set(c.slaveId, Column(Kind::Text, 58));
    set(c.type, Column(Kind::List, 118).withItems(*limitsOf(c).types));
    set(c.address, Column(Kind::Text, 60));
    set(c.nPoint, Column(Kind::Text, 55));
    set(c.pollTime, Column(Kind::Text, 66));
    set(c.onChange, Column(Kind::CheckBox, 76));
    set(c.onCmd, Column(Kind::CheckBox, 58));
    set(c.maxError, Column(Kind::Text, 66));
    set(c.position, Column(Kind::List, 62).withItems(kPositions));
    set(c.bit, Column(Kind::Text, 56));
    set(c.swap, Column(Kind::CheckBox, 44));
    set(c.swapWord, Column(Kind::CheckBox, 70));
    Column topic(Kind::List, 150);
    set(c.topic, kTopicColumnShown ? topic : topic.asHidden());
    set(c.mnemonic, Column(Kind::Text, 120).withCellHints());
    for (int stored : {c.indexTopic, c.floatConv, c.endian, c.signedValue, c.scaling})
        set(stored, Column(Kind::Text, 60).asHidden());
    grid::Grid g(std::move(cols), kAccessRows);
    // Rows are numbered from 1, and a new grid has every row enabled.
    for (int r = 1; r <= g.rows(); ++r)
        g.setCell(r, c.enable, "Y");
    return g;
}

// Clearing also empties Enable, so it is set to "Y" again on every row, as in a new grid.
void blankTable(grid::Grid &g, const AccessColumns &c) {
    g.clear();
    for (int r = 1; r <= g.rows(); ++r)
        g.setCell(r, c.enable, "Y");
}

} // namespace

namespace {

/// The columns both tables share, up to Poll Time; the rest follow from next on.
AccessColumns leadingColumns(Master m, int &next) {
    // The TCP master's slave address and port come right after Enable.
    AccessColumns c;
    // Columns 0 and 1 come before the shared ones, so numbering starts at 2: a serial master has
    // Slave ID at 2, a TCP master has IP at 2, port at 3 and Slave ID at 4.
    next = 2;
    if (m == Master::Tcp) {
        c.ip = next++;
        c.port = next++;
    }
    c.slaveId = next++;
    c.type = next++;
    c.address = next++;
    c.nPoint = next++;
    c.pollTime = next++;
    return c;
}

void storedConversion(AccessColumns &c, int &next) {
    c.floatConv = next++;
    c.endian = next++;
    c.signedValue = next++;
    c.scaling = next++;
}

} // namespace

// Serial example: MaxError 7, Position 8, Bit 9, Swap 10, SwapWord 11, topic 12, Mnemonic 13,
// Index_Topic 14, the four stored conversion cells 15 to 18, and count 19.
AccessColumns readColumns(Master m) {
    int next = 0;
    AccessColumns c = leadingColumns(m, next);
    c.maxError = next++;
    c.position = next++;
    c.bit = next++;
    c.swap = next++;
    c.swapWord = next++;
    c.topic = next++;
    c.mnemonic = next++;
    c.indexTopic = next++;
    storedConversion(c, next);
    c.count = next;
    return c;
}

// Unlike the read layout, OnChange and OnCMD follow PollTime and there is no topic column.
AccessColumns writeColumns(Master m) {
    int next = 0;
    AccessColumns c = leadingColumns(m, next);
    c.onChange = next++;
    c.onCmd = next++;
    c.maxError = next++;
    c.position = next++;
    c.bit = next++;
    c.swap = next++;
    c.swapWord = next++;
    c.mnemonic = next++;
    // Also keeps the two tables' shapes apart: a row copied in one is never pasted into the other.
    c.indexTopic = next++;
    storedConversion(c, next);
    c.count = next;
    return c;
}

const std::vector<std::string> &scalingOperations() {
    static const std::vector<std::string> ops = {": 10",   ": 100",  ": 1000",  ": 10000", "X 10",
                                                 "X 100",  "X 1000", "X 10000", ": 256",   "X 256",
                                                 ": 0.08", "X 0.08", ": 0.008", "X 0.008"};
    return ops;
}

// Whole-text, case-insensitive match: "x 10" gives code 5; empty or unknown text gives 0.
int scalingCode(const std::string &cell) {
    const auto &ops = scalingOperations();
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (text::upper(cell) == text::upper(ops[i]))
            return int(i) + 1;
    return 0;
}

const FunctionType *functionTypeOf(std::string_view cell, bool write) {
    // The cell is matched ignoring case; the write table further needs a nonzero writeOne.
    const FunctionType *t = field::matchEntry<FunctionType>(kFunctionTypes, cell, field::Match::IgnoreCase);
    return t && (!write || t->writeOne != 0) ? t : nullptr;
}

namespace {

std::vector<std::string> typeNames(bool write) {
    std::vector<std::string> names;
    for (const FunctionType &t : kFunctionTypes)
        if (!write || t.writeOne != 0)
            names.emplace_back(t.name);
    return names;
}

} // namespace

const std::vector<std::string> &readTypes() {
    static const std::vector<std::string> t = typeNames(false);
    return t;
}

const std::vector<std::string> &writeTypes() {
    static const std::vector<std::string> t = typeNames(true);
    return t;
}

// Needs exactly four dot-separated parts, each accepted by parseOctet, so "192.168.1" or
// "1.2.3.4.5" give no address.
std::optional<std::array<std::uint8_t, 4>> ipAddressOf(std::string_view cell) {
    auto parts = text::split(text::trim(cell), '.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<std::uint8_t, 4> ip{};
    for (std::size_t i = 0; i < ip.size(); ++i) {
        std::optional<int> octet = field::parseOctet(parts[i]);
        if (!octet)
            return std::nullopt;
        ip[i] = std::uint8_t(*octet);
    }
    return ip;
}

grid::Grid readGrid(Master m) {
    return makeGrid(readColumns(m));
}

grid::Grid writeGrid(Master m) {
    return makeGrid(writeColumns(m));
}

void blankAccessTables(AccessTables &t) {
    blankTable(t.read, readColumns(t.master));
    blankTable(t.write, writeColumns(t.master));
}

void loadAccessTables(const fs::path &file, AccessTables &t, const std::vector<std::string> &topics) {
    grid::loadTableFile(
        file, [&t] { blankAccessTables(t); },
        [&](pugi::xml_node root) {
            AccessColumns rc = readColumns(t.master);
            pugi::xml_node read = grid::tableElement(root, "Modbus_Read", file);
            grid::readRows(read, attributesOf(rc), t.read, file);
            // Counts element children only, so the n-th row element of Modbus_Read sets the topic
            // of row n.
            int row = 0;
            for (pugi::xml_node n : read.children())
                if (n.type() == pugi::node_element)
                    t.read.setCell(
                        ++row, rc.topic,
                        Get_Topic_From_Index(topics, text::toIntDef(n.attribute("Index_Topic").value(), -1)));
            // Write rows keep Index_Topic as stored text; no topic is looked up for them.
            grid::readRows(grid::tableElement(root, "Modbus_Write", file),
                           attributesOf(writeColumns(t.master)), t.write, file);
        });
}

std::string accessXml(const AccessTables &t, int productType, const std::vector<std::string> &topics) {
    const shell::FieldTablesLook &look = shell::capabilitiesOf(productType).fieldTables;
    pugi::xml_document doc;
    pugi::xml_node root =
        xml::beginDocument(doc, rootOf(t.master),
                           t.master == Master::Tcp ? look.modbusTcpMasterVersion : look.modbusMasterVersion);
    AccessColumns rc = readColumns(t.master);
    AccessColumns wc = writeColumns(t.master);
    pugi::xml_node read = grid::appendRows(root, "Modbus_Read", t.read,
                                           grid::rowsBeforeBlank(t.read, rc.slaveId), attributesOf(rc));
    // With the topic column shown, each read row's Index_Topic is recomputed from its topic cell;
    // otherwise the stored cell written by appendRows stays.
    if (kTopicColumnShown) {
        int row = 0;
        for (pugi::xml_node n : read.children()) {
            ++row;
            int stored = text::toIntDef(t.read.cell(row, rc.indexTopic), -1);
            // Passing the stored index lets a topic listed more than once keep the position it was
            // saved with.
            int index = Get_Index_From_Topic(topics, t.read.cell(row, rc.topic), stored);
            n.attribute("Index_Topic").set_value(std::to_string(index).c_str());
        }
    }
    grid::appendRows(root, "Modbus_Write", t.write, grid::rowsBeforeBlank(t.write, wc.slaveId),
                     attributesOf(wc));
    return xml::toString(doc);
}

void saveAccessTables(const fs::path &file, const AccessTables &t, int productType,
                      const std::vector<std::string> &topics) {
    files::writeFileAtomic(file, accessXml(t, productType, topics));
}

CheckResult Controllo_dati(const AccessTables &t) {
    const FormTexts &texts = textsOf(t.master);
    // The read table's message comes first; the write table is checked only when the read table
    // passes.
    if (auto e = checkTable(t.read, readColumns(t.master), texts.read, texts.errorRow))
        return e;
    return checkTable(t.write, writeColumns(t.master), texts.write, texts.errorRow);
}

int deleteQuestionText(Master) {
    return 4288;
}

// With topics {"a", "b", "a"} and topic "a": stored index 2 gives 2, stored index 5 gives 0, and a
// topic not in the list gives -1.
int Get_Index_From_Topic(const std::vector<std::string> &topics, const std::string &topic, int storedIndex) {
    if (storedIndex >= 0 && storedIndex < int(topics.size()) && topics[std::size_t(storedIndex)] == topic)
        return storedIndex;
    for (std::size_t i = 0; i < topics.size(); ++i)
        if (topics[i] == topic)
            return int(i);
    return -1;
}

// An index outside the list, including -1 from an empty or unreadable attribute, gives an empty
// topic.
std::string Get_Topic_From_Index(const std::vector<std::string> &topics, int index) {
    if (index < 0 || index >= int(topics.size()))
        return {};
    return topics[std::size_t(index)];
}

std::vector<grid::RowAttribute> storedAttributes(const AccessColumns &c) {
    return attributesOf(c);
}

} // namespace velmoran::modbus
