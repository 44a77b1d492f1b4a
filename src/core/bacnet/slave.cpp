/*
 * Holds the BACnet slave tables: the read and write grids, their load and save through one shared
 * attribute list, and their checks. The data type lists and write lengths all derive from
 * kObjectTypes, so the drop-downs, the checks and the export agree. Controllo_dati runs each
 * table's row rules and then a gap check and a total row limit. objectNameWarning returns the
 * first Mnemonic problem it meets. objectInstance numbers write objects after the read ones, which
 * the EDE export relies on.
 */
#include "core/bacnet/slave.hpp"

#include "core/bacnet/object_types.hpp"

#include "core/common/grid_binding.hpp"
#include "core/common/xml.hpp"
#include "core/settings/pargen.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace velmoran::bacnet {

namespace fs = std::filesystem;
using grid::Column;
using grid::Kind;

namespace {

/// Message indexes of one table's checks.
struct TableTexts {
    int engUnit, position, bit, bytes;
    const char *name; ///< as the messages name the table
};

// The texts are function statics, so the references handed out here stay valid after any caller
// returns.
const TableTexts &textsOf(bool write) {
    static const TableTexts kRead{2633, 2634, 2645, 2646, "BACnet in Read"};
    static const TableTexts kWrite{2647, 2648, 2657, 2658, "BACnet in Write"};
    return write ? kWrite : kRead;
}

/// Length as the image stores it: one byte; an empty cell is 0.
constexpr long long kMaxLength = 255;

// A blank or whitespace-only cell counts as 0. Otherwise the cell must be a whole number from 0 to
// 255, or the result is nullopt.
std::optional<long long> lengthOf(const grid::Grid &g, int row) {
    if (text::trim(g.cell(row, kLength)).empty())
        return 0;
    return grid::integerCell(g, row, kLength, 0, kMaxLength);
}

// The second lambda dereferences offeredType and the Position cell without checking. It therefore
// needs the type rule and the Position range rule ahead of it to have accepted the row.
std::vector<grid::RowRule> tableRules(bool write) {
    const TableTexts &t = textsOf(write);
    return {
        // The device image stores only the types the table offers; another would be left out unseen.
        [&t, write](const grid::Grid &g, int row) -> CheckResult {
            if (offeredType(g.cell(row, kDataType), write))
                return std::nullopt;
            return Message::lit(std::string("!! [") + t.name + "] Data Type \"" +
                                text::trim(g.cell(row, kDataType)) + "\" is not one of the table's types");
        },
        grid::rangeRule(kEngUnit, 0, 65535, t.engUnit),
        grid::rangeRule(kPosition, 0, kBufferSize - 1, t.position, std::to_string(kBufferSize - 1)),
        [&t, write](const grid::Grid &g, int row) -> CheckResult {
            const ObjectType &type = *offeredType(g.cell(row, kDataType), write);
            long long position = *grid::integerCell(g, row, kPosition, 0, kBufferSize - 1);
            // The image keeps Length in one byte whatever the type: 260 would arrive as 4.
            std::optional<long long> length = lengthOf(g, row);
            if (!length)
                return Message::lit(std::string("!! [") + t.name + "] Length \"" + g.cell(row, kLength) +
                                    "\" must be empty or a whole number between 0 and " +
                                    std::to_string(kMaxLength));
            // Binary objects keep this single byte for the overrun test below.
            long long bytes = 1;
            // The image keeps Start Bit for every object; a binary one takes that bit of the byte at
            // Position.
            const bool noBit = text::trim(g.cell(row, kStartBit)).empty();
            // Start Bit must be 0 to 7 for binary types; for other types it is checked only when
            // filled.
            if ((type.binary || !noBit) && !grid::integerCell(g, row, kStartBit, 0, 7))
                return Message::text(t.bit);
            if (!type.binary) {
                const LengthRule &rule = write ? type.writeLength : type.readLength;
                // A message of -1 means the table sets no bounds for the type. An empty Length
                // counts as 0, so it fails any rule with min 1; Large Analog Value with Length 9
                // fails its 1 to 8 rule.
                if (rule.message >= 0 && (*length < rule.min || *length > rule.max))
                    return Message::text(rule.message);
                // A Length of 0 still occupies one byte in the overrun test.
                bytes = std::max(*length, 1LL);
            }
            // The object's last byte is at Position plus bytes minus 1. Length 4 at Position
            // kBufferSize - 2 overruns.
            if (position + bytes - 1 >= kBufferSize)
                return Message::text(t.bytes);
            return std::nullopt;
        },
    };
}

const std::vector<grid::RowAttribute> &attributes() {
    // One list serves load, save and storedAttributes, so the XML names map to the same columns
    // both ways.
    static const std::vector<grid::RowAttribute> a = {
        {"Data_Type", kDataType, nullptr}, {"Eng_Unit", kEngUnit, nullptr},  {"Position", kPosition, nullptr},
        {"Bit", kStartBit, nullptr},       {"Length", kLength, nullptr},     {"Swap", kSwap, "N"},
        {"SwapWord", kSwapWord, "N"},      {"Mnemonic", kMnemonic, nullptr},
    };
    return a;
}

// Drop-down items "0" up to count - 1, as text.
std::vector<std::string> numbers(int count) {
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::to_string(i));
    return items;
}

bool breaksEdeColumns(const std::string &name) {
    return name.find_first_of(";\r\n") != std::string::npos;
}

/// The first character, among those the device keeps, that has no one-byte
/// form: the image stores the low byte of each (U+0100 would end the name).
std::optional<std::string> withoutOneByteForm(const std::string &name, std::size_t kept) {
    // Only the characters the device keeps are examined. Later ones are cut anyway, and the length
    // warning covers them.
    std::u32string cps = text::toCodePoints(name);
    for (std::size_t i = 0; i < cps.size() && i < kept; ++i)
        if (cps[i] > 0xFF)
            return text::fromCodePoints(std::u32string(1, cps[i]));
    return std::nullopt;
}

} // namespace

namespace {

// Keeps kObjectTypes order, so the drop-downs match it. The three types neither table offers are
// left out.
std::vector<std::string> offeredTypes(bool write) {
    std::vector<std::string> names;
    for (const ObjectType &t : kObjectTypes)
        if (write ? t.inWrite : t.inRead)
            names.emplace_back(t.name);
    return names;
}

} // namespace

const std::vector<std::string> &readDataTypes() {
    // Built once on the first call and shared by every grid made afterwards.
    static const std::vector<std::string> t = offeredTypes(false);
    return t;
}

const std::vector<std::string> &writeDataTypes() {
    static const std::vector<std::string> t = offeredTypes(true);
    return t;
}

// Matches exactly, letter case included, unlike objectTypeNamed. Binary types give "1" and others
// their write maximum: "Large Analog Value" gives "8", and a read-only type such as "Analog Input"
// gives an empty string.
std::string lengthOfWriteType(const std::string &dataType) {
    for (const ObjectType &t : kObjectTypes)
        if (t.inWrite && t.name == dataType)
            return std::to_string(t.binary ? 1 : t.writeLength.max);
    return {};
}

grid::Grid slaveGrid(bool write, int rows) {
    static const std::vector<std::string> kPositions = numbers(kBufferSize);
    static const std::vector<std::string> kBits = numbers(8);
    return grid::Grid({Column(Kind::ReadOnly, 40),
                       Column(Kind::List, 150).withItems(write ? writeDataTypes() : readDataTypes()),
                       Column(Kind::Text, 70), Column(Kind::List, 66).withItems(kPositions),
                       Column(Kind::List, 62).withItems(kBits), Column(Kind::Text, 56),
                       Column(Kind::CheckBox, 48), Column(Kind::CheckBox, 72),
                       Column(Kind::Text, 220).withCellHints()},
                      rows);
}

bool longObjectNames(const fs::path &parGenFile, int productType) {
    return settings::readParGenLenient(parGenFile, productType).flag("BACnet_Desc_Chars_Limit");
}

// Read row r is instance r, and write row r is readRows + r. For example, with 5 read rows, write
// row 2 is instance 7.
int objectInstance(bool write, int row, int readRows) {
    return write ? readRows + row : row;
}

void setLongNames(SlaveTables &t, bool longNames) {
    t.longNames = longNames;
    // Both grids are resized to t.rows() as read after the flag has changed.
    t.read.setRows(t.rows());
    t.write.setRows(t.rows());
}

void loadSlaveTables(const fs::path &file, SlaveTables &t) {
    grid::loadTableFile(
        file,
        [&t] {
            // Both grids are emptied before the file's rows are read.
            t.read.clear();
            t.write.clear();
        },
        [&](pugi::xml_node root) {
            grid::readRows(grid::tableElement(root, "BACnet_in_Read", file), attributes(), t.read, file);
            grid::readRows(grid::tableElement(root, "BACnet_in_Write", file), attributes(), t.write, file);
        });
}

std::string slaveXml(const SlaveTables &t) {
    pugi::xml_document doc;
    pugi::xml_node root = xml::beginDocument(doc, "BACnet_to_Modbus", "1.000");
    // Only the rows before the first blank Data Type are written, so rows after a gap are dropped
    // on save.
    grid::appendRows(root, "BACnet_in_Read", t.read, grid::rowsBeforeBlank(t.read, kDataType), attributes());
    grid::appendRows(root, "BACnet_in_Write", t.write, grid::rowsBeforeBlank(t.write, kDataType),
                     attributes());
    return xml::toString(doc);
}

void saveSlaveTables(const fs::path &file, const SlaveTables &t) {
    files::writeFileAtomic(file, slaveXml(t));
}

CheckResult Controllo_dati(const SlaveTables &t) {
    int readRows = grid::rowsBeforeBlank(t.read, kDataType);
    int writeRows = grid::rowsBeforeBlank(t.write, kDataType);
    // The read table is checked before the write table, and the first failing row's message is
    // returned.
    if (auto e = grid::checkRows(t.read, readRows, 2632, tableRules(false)))
        return e;
    if (auto e = grid::checkRows(t.write, writeRows, 2632, tableRules(true)))
        return e;
    // The gap check runs only after every filled row has passed its rules.
    for (bool write : {false, true})
        if (auto e = grid::rowAfterGap(2632, write ? t.write : t.read, kDataType, textsOf(write).name,
                                       "Data Type"))
            return e;
    // Both tables share one capacity. Their filled rows together must not exceed t.rows(), which
    // the message gives as its suffix.
    if (readRows + writeRows > t.rows()) {
        Message m = Message::text(2659);
        m.suffix = std::to_string(t.rows());
        return m;
    }
    return std::nullopt;
}

CheckResult objectNameWarning(const SlaveTables &t) {
    // The same 16 or 32 that the export cuts names to.
    const std::size_t nameChars = t.longNames ? 32 : 16;
    for (bool write : {false, true}) {
        const grid::Grid &g = write ? t.write : t.read;
        for (int r = 1, n = grid::rowsBeforeBlank(g, kDataType); r <= n; ++r) {
            const std::string &name = g.cell(r, kMnemonic);
            std::optional<Message> m;
            // One warning per row, tested in this order: a character with no one-byte form, then
            // the length, then a separator that would break the EDE columns. The read table is
            // scanned before the write table, and the first hit is returned.
            if (std::optional<std::string> c = withoutOneByteForm(name, nameChars))
                m = Message::lit("Warning! The Mnemonic in row " + std::to_string(r) + " of " +
                                 textsOf(write).name + " holds \"" + *c +
                                 "\", which the device cannot store as one byte: the device shows the name "
                                 "cut or changed there");
            else if (std::size_t chars = text::toCodePoints(name).size(); chars > nameChars)
                m = Message::lit("Warning! The Mnemonic in row " + std::to_string(r) + " of " +
                                 textsOf(write).name + " has " + std::to_string(chars) +
                                 " characters: the device keeps the first " + std::to_string(nameChars));
            else if (breaksEdeColumns(name))
                m = Message::text(2662, {std::to_string(r), textsOf(write).name});
            if (m) {
                // Every one of these results is marked as a warning, not a refusal.
                m->icon = Message::Icon::Warning;
                return m;
            }
        }
    }
    return std::nullopt;
}

const std::vector<grid::RowAttribute> &storedAttributes() {
    return attributes();
}

} // namespace velmoran::bacnet
