/*
 * Builds the bank-2 binary tables of the Modbus access lists, the BACnet objects and the M-Bus
 * nodes. Each builder returns the table bytes plus record counts, offset and value pairs that the
 * compile puts into the parameter record. Multi-byte fields are little-endian through put16 and
 * put32. Every number goes through checked or byteOf, which throw UncheckedValue when a value is
 * outside what the editor's check allows, so an unchecked table stops the compile instead of
 * storing another number.
 */
#include "core/image/field_tables.hpp"

#include "core/bacnet/object_types.hpp"

#include "core/common/grid_binding.hpp"
#include "core/common/text.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

namespace velmoran::image {

namespace {

// Only the low 16 bits are stored, low byte first: 0x12345 gives 45 23.
void put16(std::uint8_t *p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// 0x11223344 gives the bytes 44 33 22 11.
void put32(std::uint8_t *p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

constexpr long long kMax16 = 0xFFFF;
constexpr long long kMax32 = 0xFFFFFFFF;

/// A number cell as the table's check read it (the one number rule), within
/// what the image's field holds; an empty cell gives `empty`. Anything else
/// means the table reached the compile without its check: the compile stops
/// instead of storing another number.
std::uint32_t checked(const grid::Grid &g, int row, int column, long long max, long long empty = 0) {
    // A negative column means the table has no such column; it gives `empty` as a blank cell does,
    // e.g. a blank port cell gives 502.
    if (column < 0 || text::trim(g.cell(row, column)).empty())
        return std::uint32_t(empty);
    if (std::optional<long long> v = grid::integerCell(g, row, column, 0, max))
        return std::uint32_t(*v);
    throw UncheckedValue("row " + std::to_string(row) + " holds \"" + g.cell(row, column) +
                         "\", which the table's check refuses");
}

// Only an exact "Y" counts; the cell is neither trimmed nor case-folded.
bool flag(const grid::Grid &g, int row, int column) {
    return column >= 0 && g.cell(row, column) == "Y";
}

// Without a function type the code is 0. A write of exactly one point takes the single-write code;
// 0 or 2 and more points take the multiple-write code.
std::uint8_t functionCode(const modbus::FunctionType *type, bool write, std::uint32_t points) {
    if (!type)
        return 0;
    if (write)
        return std::uint8_t(points == 1 ? type->writeOne : type->writeMany);
    return std::uint8_t(type->readCode);
}

/// Conversion flags of a serial master's entry (byte 28).
std::uint8_t conversionFlags(const grid::Grid &g, int row, const modbus::AccessColumns &c) {
    // Bits: 1 little endian (any case), 2 float conversion, 4 signed value.
    std::uint8_t f = 0;
    if (text::upper(g.cell(row, c.endian)) == "LITTLE")
        f |= 1;
    if (flag(g, row, c.floatConv))
        f |= 2;
    if (flag(g, row, c.signedValue))
        f |= 4;
    return f;
}

/// Scaling code of a serial master's entry (byte 29): 1.. in the order of the
/// operations, 0 for none; only a converted value is scaled.
std::uint8_t scalingCode(const grid::Grid &g, int row, const modbus::AccessColumns &c) {
    return flag(g, row, c.floatConv) ? std::uint8_t(modbus::scalingCode(g.cell(row, c.scaling))) : 0;
}

// Fills one entry in a zeroed buffer; bytes not written here, such as 22 and 23 or 28 and 29 of a
// non-serial master, stay 0.
void modbusEntry(std::uint8_t *e, const grid::Grid &g, int row, const modbus::AccessColumns &c, bool write,
                 modbus::Master master) {
    // The point count is read first because the function code and the read length depend on it.
    std::uint32_t points = checked(g, row, c.nPoint, kMax16);
    const modbus::FunctionType *type = modbus::functionTypeOf(g.cell(row, c.type), write);
    std::uint8_t fc = functionCode(type, write, points);
    put16(e + 0, checked(g, row, c.position, kMax16));
    put16(e + 2, checked(g, row, c.bit, kMax16));
    put32(e + 4, checked(g, row, c.pollTime, kMax32));
    e[8] = std::uint8_t(checked(g, row, c.slaveId, 255));
    e[9] = fc;
    put16(e + 10, checked(g, row, c.address, kMax16));
    put16(e + 12, points);
    // Port and IP exist only for column sets that have a port column; a blank IP leaves bytes 16
    // onward at zero.
    if (c.port >= 0) {
        put16(e + 14, checked(g, row, c.port, kMax16, 502));
        if (auto ip = modbus::ipAddressOf(g.cell(row, c.ip)))
            std::copy(ip->begin(), ip->end(), e + 16);
        else if (!text::trim(g.cell(row, c.ip)).empty()) // empty: 0.0.0.0, as any empty number cell
            throw UncheckedValue("row " + std::to_string(row) + " holds the IP address \"" +
                                 g.cell(row, c.ip) + "\", which the table's check refuses");
    }
    put16(e + 20, checked(g, row, c.indexTopic, kMax16)); // empty: topic 0
    put32(e + 24, checked(g, row, c.maxError, kMax32));
    if (master == modbus::Master::Serial) {
        e[28] = conversionFlags(g, row, c);
        e[29] = scalingCode(g, row, c);
    }
    // Byte 30 is the read's data length: bit types take one byte per 8 points, e.g. 10 coils give
    // 2, and registers two bytes each, e.g. 10 give 20.
    if (!write)
        e[30] = std::uint8_t(type && type->bits ? (points + 7) / 8 : points * 2);
    // Bits: 4 swap, 8 swap word; writes add 1 on change and 16 on command.
    std::uint8_t last = 0;
    if (flag(g, row, c.swap))
        last |= 4;
    if (flag(g, row, c.swapWord))
        last |= 8;
    if (write && flag(g, row, c.onChange))
        last |= 1;
    if (write && flag(g, row, c.onCmd))
        last |= 16;
    e[31] = last;
}

} // namespace

// Reads are stored first, then writes, in one zeroed buffer of kModbusEntries slots; once it is
// full the remaining rows are dropped. Each list is read up to its first blank slave id, and only
// rows whose enable cell is "Y" take a slot. With 3 enabled reads and 2 enabled writes, entries 0
// to 2 are reads, 3 and 4 writes, and the count 5 goes to kModbusCountOffset.
Bank2Table modbusAccessTable(const modbus::AccessTables &t) {
    Bank2Table out;
    out.bytes.assign(kModbusEntries * kModbusEntrySize, 0);
    std::size_t filled = 0;
    auto walk = [&](const grid::Grid &g, const modbus::AccessColumns &c, bool write) {
        int rows = grid::rowsBeforeBlank(g, c.slaveId);
        for (int r = 1; r <= rows && filled < kModbusEntries; ++r)
            if (g.cell(r, c.enable) == "Y")
                modbusEntry(out.bytes.data() + kModbusEntrySize * filled++, g, r, c, write, t.master);
    };
    walk(t.read, modbus::readColumns(t.master), false);
    walk(t.write, modbus::writeColumns(t.master), true);
    out.counts.push_back({kModbusCountOffset, std::uint32_t(filled)});
    return out;
}

// Long names allow fewer entries of 32 characters, short names more of 16. namesAt is the bank
// address where the name area starts, just after the entry table.
Bank2Table bacnetObjectTable(const bacnet::SlaveTables &t) {
    const std::size_t entries = t.longNames ? kBacnetLongEntries : kBacnetShortEntries;
    const std::size_t nameChars = t.longNames ? 32 : 16;
    const std::uint32_t namesAt = kBank2Device + std::uint32_t(entries * kBacnetEntrySize);
    std::vector<std::uint8_t> table(entries * kBacnetEntrySize, 0);
    std::vector<std::uint8_t> names(kBacnetNameArea, 0);
    // The buffer is zeroed, so offset 0 reads as an empty name and each copied name ends with a
    // zero byte.
    std::size_t nameEnd = 1; // offset 0 is the empty name
    std::size_t filled = 0;

    const int readRows = grid::rowsBeforeBlank(t.read, bacnet::kDataType);
    const int writeRows = grid::rowsBeforeBlank(t.write, bacnet::kDataType);
    Bank2Table out;
    std::vector<const bacnet::ObjectType *> passes;
    for (const bacnet::ObjectType &type : bacnet::kObjectTypes)
        passes.push_back(&type);
    // Object types are walked in image-pass order; within one type, matching read rows come before
    // write rows, so each type's entries are contiguous and its count goes to its own counter
    // offset.
    std::sort(passes.begin(), passes.end(), [](auto *a, auto *b) { return a->imagePass < b->imagePass; });
    for (const bacnet::ObjectType *type : passes) {
        std::uint32_t count = 0;
        auto walk = [&](const grid::Grid &g, int rows, bool write) {
            for (int r = 1; r <= rows; ++r) {
                // Matched as the editor's check and the EDE export match it.
                if (bacnet::offeredType(g.cell(r, bacnet::kDataType), write) != type)
                    continue;
                // Once the table is full, rows are still walked but neither stored nor counted.
                if (filled >= entries)
                    continue; // the editor's check keeps within the layout; never count what is not stored
                ++count;
                std::uint8_t *e = table.data() + kBacnetEntrySize * filled++;
                put32(e + 0, checked(g, r, bacnet::kPosition, kMax32));
                put16(e + 4, checked(g, r, bacnet::kEngUnit, kMax16));
                e[6] = std::uint8_t(checked(g, r, bacnet::kLength, 255));
                e[7] = std::uint8_t((write ? 1 : 0) | (g.cell(r, bacnet::kSwap) == "Y" ? 2 : 0) |
                                    (g.cell(r, bacnet::kSwapWord) == "Y" ? 4 : 0));
                std::uint32_t nameOffset = 0;
                // A name that is empty or does not fit in the remaining area points at offset 0.
                // Example: "AI1" with nameEnd 1 is stored at offset 1, byte 8 holds namesAt + 1,
                // and nameEnd becomes 5.
                std::string name = text::lowBytes(g.cell(r, bacnet::kMnemonic)).substr(0, nameChars);
                if (!name.empty() && nameEnd + name.size() + 1 <= names.size()) {
                    nameOffset = std::uint32_t(nameEnd);
                    std::copy(name.begin(), name.end(), names.begin() + std::ptrdiff_t(nameEnd));
                    nameEnd += name.size() + 1;
                }
                put32(e + 8, namesAt + nameOffset);
                put16(e + 12, std::uint32_t(bacnet::objectInstance(write, r, readRows)));
                e[14] = std::uint8_t(checked(g, r, bacnet::kStartBit, 255));
            }
        };
        walk(t.read, readRows, false);
        walk(t.write, writeRows, true);
        out.counts.push_back({type->counterOffset, count});
    }
    // The bank is the entry table, then the name area, resized to kBacnetBankSize with zero
    // padding.
    out.bytes = std::move(table);
    out.bytes.insert(out.bytes.end(), names.begin(), names.end());
    out.bytes.resize(kBacnetBankSize, 0);
    return out;
}

namespace {

/// A number checkNetwork has kept within a byte; another means the network
/// reached the compile without its check.
std::uint8_t byteOf(std::int64_t v) {
    if (v < 0 || v > 255)
        throw UncheckedValue(std::to_string(v) + " does not fit its byte: the network's check refuses it");
    return std::uint8_t(v);
}

// The first flag is bit 0, the next bit 1, and so on: {true, false, true} gives 5.
std::uint8_t bits(std::initializer_list<bool> flags) {
    std::uint8_t b = 0, bit = 1;
    for (bool f : flags) {
        if (f)
            b |= bit;
        bit = std::uint8_t(bit << 1);
    }
    return b;
}

// Unit texts are cut to this many characters; the rest of the field stays zero.
constexpr std::size_t kVifAsciiChars = 11;

} // namespace

// Wired nodes come first, then wireless ones, each enabled node taking one entry. Enabled
// variables are collected in a second buffer placed after all node entries. Only the node count is
// put into the record.
Bank2Table mbusNodeTable(const mbus::NodeList &nodes) {
    std::vector<std::uint8_t> nodeBytes, varBytes;
    std::uint32_t nodeCount = 0, varCount = 0;
    // Each node first reserves its own data bytes, then each variable its size plus one byte when
    // scaled. A wired node with Node_State and Ident_Num reserves 1 + 4 = 5 bytes, so its first
    // variable starts 5 bytes later.
    std::int64_t out = 0; // byte position in the output buffer, as the address map counts it
    for (bool wiredPass : {true, false}) {
        for (const mbus::TNodo &n : nodes) {
            if (!n.Enable || n.wired() != wiredPass)
                continue;
            std::uint8_t e[kMBusNodeEntrySize] = {};
            // A wireless node stores primary 0 and, as secondary, its wireless address, or 0 when
            // that cannot be read.
            put32(e + 0, std::uint32_t(n.wired() ? n.Node_ID_Primary : 0));
            put32(e + 4, n.wired() ? std::uint32_t(n.Node_ID_Secondary)
                                   : mbus::wirelessAddress(n.wMBus_Add).value_or(0));
            e[8] = byteOf(n.Node_ID_Type);
            e[9] = bits({n.Send_SNK, n.Reset_App, n.Node_State, n.Ident_Num, n.BCDtoINT_IN, n.Enable_MS,
                         n.Enable_AN, !n.wired() && n.RSSI});
            // 255: no reset code (an empty cell, or a text the check lets pass while Reset_App is off).
            e[10] = std::uint8_t(mbus::resetAppCode(n.Reset_App_Code).value_or(255));
            e[11] = byteOf(n.Swap_Ident);
            e[12] = byteOf(n.Var_List_Type);
            // Stored one higher than the setting: -1 gives 0; a result outside 0 to 255 throws.
            e[13] = byteOf(n.Cut_After + 1);
            e[14] = n.Enable_MS ? byteOf(n.MSD_Length) : 0;
            e[15] = n.Enable_MS ? byteOf(n.MSD_Offset) : 0;
            // Byte 16 is the index of the node's first variable among all stored variables, byte
            // 18 (filled after the loop) its number of variables, byte 20 where its data starts in
            // the output buffer.
            put16(e + 16, varCount);
            put16(e + 20, std::uint32_t(out));
            e[22] = n.wired() ? 1 : 0;
            out += (n.Node_State ? 1 : 0) + (n.Ident_Num ? 4 : 0) + (n.Enable_MS ? n.MSD_Length : 0) +
                   (n.Enable_AN ? 1 : 0) + (!n.wired() && n.RSSI ? 2 : 0);
            std::uint32_t vars = 0;
            for (const mbus::TVariabile &v : n.Var_List) {
                if (!v.Enable)
                    continue;
                std::uint8_t ve[kMBusVariableEntrySize] = {};
                ve[0] = byteOf(v.Type_Of_Data);
                ve[1] = byteOf(v.Function_Field);
                ve[2] = byteOf(v.Dimension);
                ve[3] = byteOf(v.Unita);
                put32(ve + 4, std::uint32_t(v.Storage_Number));
                put32(ve + 8, std::uint32_t(v.Tariff));
                ve[12] = byteOf(v.VIFE);
                ve[13] = bits({v.Scale, v.BCDtoINT, v.SWAP, v.TP_Mod_Regs, v.ForceInteger32, v.Conv_Float});
                ve[14] = byteOf(v.Length);
                ve[15] = byteOf(v.Position);
                ve[16] = byteOf(v.Post_Operation);
                int size = mbus::variableSize(n, v);
                // Byte 18 is where this variable's data starts in the output buffer, byte 17 its
                // size as variableSize computes it for the node.
                put16(ve + 18, std::uint32_t(out));
                ve[17] = byteOf(size);
                std::string unit = text::lowBytes(v.VIF_ASCII).substr(0, kVifAsciiChars);
                std::copy(unit.begin(), unit.end(), ve + 20);
                varBytes.insert(varBytes.end(), ve, ve + kMBusVariableEntrySize);
                out += size + (v.Scale ? 1 : 0);
                ++vars;
                ++varCount;
            }
            put16(e + 18, vars);
            nodeBytes.insert(nodeBytes.end(), e, e + kMBusNodeEntrySize);
            ++nodeCount;
        }
    }
    Bank2Table t;
    t.bytes = std::move(nodeBytes);
    t.bytes.insert(t.bytes.end(), varBytes.begin(), varBytes.end());
    // The third value of the count is given here as 2; the Modbus and BACnet counts leave it out.
    t.counts.push_back({kMBusNodeCountOffset, nodeCount, 2});
    return t;
}

} // namespace velmoran::image
