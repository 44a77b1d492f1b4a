#include "core/bacnet/slave.hpp"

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
    const char *name; ///< as the warning names the table
    /// Length rule of each data type that has one: {min, max, message}.
    std::map<std::string, std::array<int, 3>, std::less<>> lengths;
    std::vector<std::string> binaryTypes;
};

const TableTexts &textsOf(bool write) {
    static const TableTexts kRead{2633,
                                  2634,
                                  2645,
                                  2646,
                                  "BACnet in Read",
                                  {{"Analog Input", {1, 4, 2635}},
                                   {"Positive Integer Value", {1, 4, 2636}},
                                   {"Large Analog Value", {1, 8, 2637}},
                                   {"Analog Value", {1, 4, 2638}},
                                   {"Multi State Input", {1, 4, 2639}},
                                   {"Multi State Value", {1, 4, 2640}},
                                   {"Life Safety Point", {1, 2, 2641}},
                                   {"Life Safety Zone", {1, 2, 2642}},
                                   {"Access Door", {1, 1, 2643}},
                                   {"Accumulator", {1, 4, 2644}}},
                                  {"Binary Input", "Binary Value"}};
    static const TableTexts kWrite{2647,
                                   2648,
                                   2657,
                                   2658,
                                   "BACnet in Write",
                                   {{"Analog Out", {1, 4, 2649}},
                                    {"Analog Value", {1, 4, 2650}},
                                    {"Positive Integer Value", {1, 4, 2651}},
                                    {"Large Analog Value", {1, 8, 2652}},
                                    {"Integer Value", {1, 4, 2653}},
                                    {"Multi State Output", {1, 4, 2654}},
                                    {"Multi State Value", {1, 4, 2655}},
                                    {"Access Door", {1, 1, 2656}}},
                                   {"Binary Out", "Binary Value"}};
    return write ? kWrite : kRead;
}

/// The data type as the table offers it, matched trimmed and ignoring case;
/// the trimmed cell when it names none.
std::string dataTypeOf(const grid::Grid &g, int row, bool write) {
    std::string cell = text::trim(g.cell(row, kDataType));
    for (const std::string &t : write ? writeDataTypes() : readDataTypes())
        if (text::equalsIgnoreCase(cell, t))
            return t;
    return cell;
}

bool isBinary(const TableTexts &t, const std::string &type) {
    return std::find(t.binaryTypes.begin(), t.binaryTypes.end(), type) != t.binaryTypes.end();
}

std::vector<grid::RowRule> tableRules(bool write) {
    const TableTexts &t = textsOf(write);
    return {
        // The device image stores only the types the table offers; another would be left out unseen.
        [&t, write](const grid::Grid &g, int row) -> CheckResult {
            const auto &types = write ? writeDataTypes() : readDataTypes();
            std::string type = dataTypeOf(g, row, write);
            if (std::find(types.begin(), types.end(), type) != types.end())
                return std::nullopt;
            return Message::lit(std::string("!! [") + t.name + "] Data Type \"" + type +
                                "\" is not one of the table's types");
        },
        grid::rangeRule(kEngUnit, 0, 65535, t.engUnit),
        grid::rangeRule(kPosition, 0, kBufferSize - 1, t.position, std::to_string(kBufferSize - 1)),
        [&t, write](const grid::Grid &g, int row) -> CheckResult {
            std::string type = dataTypeOf(g, row, write);
            long long position = json::wholeNumber(g.cell(row, kPosition));
            long long length = 1;
            if (isBinary(t, type)) {
                // A binary object takes one bit of the byte at Position.
                long long bit = json::wholeNumber(g.cell(row, kStartBit));
                if (bit < 0 || bit > 7)
                    return Message::text(t.bit);
            } else {
                length = std::max(json::wholeNumber(g.cell(row, kLength)), 0LL);
                if (auto rule = t.lengths.find(type); rule != t.lengths.end()) {
                    const auto &[lo, hi, message] = rule->second;
                    if (length < lo || length > hi)
                        return Message::text(message);
                }
            }
            if (position + std::max(length, 1LL) - 1 >= kBufferSize)
                return Message::text(t.bytes);
            return std::nullopt;
        },
    };
}

const std::vector<grid::RowAttribute> &attributes() {
    static const std::vector<grid::RowAttribute> a = {
        {"Data_Type", kDataType, nullptr}, {"Eng_Unit", kEngUnit, nullptr},  {"Position", kPosition, nullptr},
        {"Bit", kStartBit, nullptr},       {"Length", kLength, nullptr},     {"Swap", kSwap, "N"},
        {"SwapWord", kSwapWord, "N"},      {"Mnemonic", kMnemonic, nullptr},
    };
    return a;
}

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
    std::u32string cps = text::toCodePoints(name);
    for (std::size_t i = 0; i < cps.size() && i < kept; ++i)
        if (cps[i] > 0xFF)
            return text::fromCodePoints(std::u32string(1, cps[i]));
    return std::nullopt;
}

} // namespace

const std::vector<std::string> &readDataTypes() {
    static const std::vector<std::string> t = {
        "Analog Input",      "Analog Value",           "Binary Input",
        "Binary Value",      "Positive Integer Value", "Large Analog Value",
        "Integer Value",     "Multi State Input",      "Multi State Value",
        "Life Safety Point", "Life Safety Zone",       "Access Door",
        "Accumulator"};
    return t;
}

const std::vector<std::string> &writeDataTypes() {
    static const std::vector<std::string> t = {
        "Analog Out",    "Analog Value",           "Binary Out",
        "Binary Value",  "Positive Integer Value", "Large Analog Value",
        "Integer Value", "Multi State Output",     "Multi State Value",
        "Access Door"};
    return t;
}

std::string lengthOfWriteType(const std::string &dataType) {
    if (dataType == "Large Analog Value")
        return "8";
    if (dataType == "Binary Out" || dataType == "Binary Value" || dataType == "Access Door")
        return "1";
    for (const std::string &t : writeDataTypes())
        if (t == dataType)
            return "4";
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

int objectInstance(bool write, int row, int readRows) {
    return write ? readRows + row : row;
}

void setLongNames(SlaveTables &t, bool longNames) {
    t.longNames = longNames;
    t.read.setRows(t.rows());
    t.write.setRows(t.rows());
}

void loadSlaveTables(const fs::path &file, SlaveTables &t) {
    grid::loadTableFile(
        file,
        [&t] {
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
    if (auto e = grid::checkRows(t.read, readRows, 2632, tableRules(false)))
        return e;
    if (auto e = grid::checkRows(t.write, writeRows, 2632, tableRules(true)))
        return e;
    if (readRows + writeRows > t.rows()) {
        Message m = Message::text(2659);
        m.suffix = std::to_string(t.rows());
        return m;
    }
    return std::nullopt;
}

CheckResult objectNameWarning(const SlaveTables &t) {
    const std::size_t nameChars = t.longNames ? 32 : 16;
    for (bool write : {false, true}) {
        const grid::Grid &g = write ? t.write : t.read;
        for (int r = 1, n = grid::rowsBeforeBlank(g, kDataType); r <= n; ++r) {
            const std::string &name = g.cell(r, kMnemonic);
            std::optional<Message> m;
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
