// velmoran-cli decode-mbus / decode-wmbus: one wired frame or one wireless
// telegram from hex text, decoded as the scan window shows it.

#include "cli/cli.hpp"
#include "cli/mbus_json.hpp"
#include "core/common/files.hpp"
#include "core/mbus/decoder.hpp"
#include "core/mbus/hex.hpp"
#include "core/mbus/tree_text.hpp"
#include "core/mbus/wireless.hpp"

#include <charconv>
#include <iterator>

namespace velmoran::cli {

namespace {

using namespace velmoran::mbus;

// FILE, "-" or nothing (standard input).
std::string readInput(const Context &ctx) {
    // No argument or "-" reads standard input; otherwise the single argument is a file path. Both
    // callers refuse more than one argument before this is called.
    if (ctx.args.empty() || ctx.args[0] == "-")
        return readStandardInput();
    return files::readFile(files::u8path(ctx.args[0]));
}

// Null when the record has no numeric value; otherwise to_chars writes the long double's shortest
// text, which json::Value::number takes as the number's digits.
json::Value numberOrNull(const std::optional<long double> &v) {
    if (!v)
        return json::Value::null();
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, *v);
    return json::Value::number(std::string(buf, r.ptr));
}

// Two upper-case hex digits of the low byte only; higher bits are dropped, e.g. 0x1A5 gives "A5".
std::string hex2(unsigned b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(b >> 4) & 0x0F], digits[b & 0x0F]};
}

// One JSON object per decoded variable, in the decoder's order; placeholder entries
// (Real_Wireless_Var false) are kept but flagged by "placeholder" and given an empty "vif".
json::Value recordsJson(const std::vector<TVariable_MBus> &vars) {
    json::Value records = json::Value::array();
    for (const TVariable_MBus &v : vars) {
        json::Value r = json::Value::object();
        r.add("dif", v.DIF);
        r.add("dife", v.DIFE);
        // Real records show the VIF as "$" and two hex digits, e.g. 0x13 gives "$13".
        r.add("vif", v.Real_Wireless_Var ? "$" + hex2(v.VIF) : std::string());
        r.add("vife", v.VIFE);
        r.add("data", v.totdati);
        r.add("data_field", v.DataFieldStr);
        r.add("function", v.FunctionFieldStr);
        r.add("storage", static_cast<long long>(v.storage_number));
        r.add("tariff", static_cast<unsigned>(v.tarif));
        r.add("subunit", static_cast<unsigned>(v.device));
        r.add("type_data", static_cast<unsigned>(v.type_data));
        r.add("vife_type", static_cast<unsigned>(v.Type_Data_Vife));
        r.add("description", v.Desc_Type_Data);
        r.add("value", numberOrNull(v.NumValue));
        r.add("value_text", v.ValueStr);
        r.add("error", v.sterror);
        // "placeholder" is the inverse of Real_Wireless_Var, the same flag printRecords uses to
        // skip rows.
        r.add("placeholder", !v.Real_Wireless_Var);
        records.push(std::move(r));
    }
    return records;
}

// Members both commands share, in the documented order.
json::Value slaveJson(json::Value primary, const std::string &secondary, const std::string &letters,
                      uint32_t code, uint32_t version, uint32_t medium, uint32_t status, bool more) {
    // primary is a number for wired slaves and null for wireless ones; medium_text is derived from
    // the numeric medium, so both always agree.
    json::Value o = json::Value::object();
    o.add("primary_address", std::move(primary));
    o.add("secondary_address", secondary);
    o.add("manufacturer", letters);
    o.add("manufacturer_code", static_cast<unsigned>(code));
    o.add("version", static_cast<unsigned>(version));
    o.add("medium", static_cast<unsigned>(medium));
    o.add("medium_text", Medium_Text(medium));
    o.add("status", static_cast<unsigned>(status));
    o.add("more_records_follow", more);
    return o;
}

// The address is written most significant byte first as eight hex digits, e.g. 0x12345678 gives
// "12345678".
json::Value addressJson(const std::string &letters, uint32_t address, uint8_t version, uint8_t type) {
    std::string hex;
    for (int shift = 24; shift >= 0; shift -= 8)
        hex += hex2((address >> shift) & 0xFF);
    json::Value a = json::Value::object();
    a.add("manufacturer", letters);
    a.add("address", hex);
    a.add("version", static_cast<unsigned>(version));
    a.add("device_type", static_cast<unsigned>(type));
    return a;
}

// Both members are added even when stopReason is empty, so JSON readers always find them.
void addWalkEnd(json::Value &o, const WalkResult &w) {
    o.add("stop_reason", w.stopReason);
    o.add("manufacturer_data_bytes", static_cast<unsigned>(w.manufacturerDataBytes));
}

// Text form lists only real records, then the walk-end note when a stop reason exists, then the
// more-records line.
void printRecords(const std::vector<TVariable_MBus> &vars, const WalkResult &w) {
    for (const TVariable_MBus &v : vars)
        if (v.Real_Wireless_Var)
            std::cout << "  " << recordRowText(v) << "\n";
    if (!w.stopReason.empty())
        std::cout << "  (walk ended: " << w.stopReason << ", " << w.manufacturerDataBytes
                  << " bytes of manufacturer data)\n";
    if (w.moreRecordsFollow)
        std::cout << "  More records follow in a further telegram\n";
}

// parseHex returns no value and fills error when the text is not hex; errors from reading the file
// are not caught here.
std::optional<std::vector<uint8_t>> inputBytes(const Context &ctx, std::string &error) {
    return parseHex(readInput(ctx), &error);
}

} // namespace

// Read-stop members appear only when Read_Stopped_After is above zero, i.e. the reading was cut
// after that frame.
json::Value wiredSlaveJson(const TSlave_MBus &s) {
    json::Value o =
        slaveJson(static_cast<unsigned>(s.Primary_Addresss), s.Secondary_Addresss, s.descManufacture,
                  s.Manufacture, s.Version, s.Medium, s.Status, s.MoreRecordsFollow);
    o.add("records", recordsJson(s.List_Var));
    if (s.Read_Stopped_After > 0) {
        o.add("read_stopped_after_frame", s.Read_Stopped_After);
        o.add("read_stop_reason", s.Read_Stop_Reason);
    }
    return o;
}

// The ALA header supplies the shared members (secondary address, manufacturer, version, device
// type in the medium slot); LLA and ALA are then listed in full as well.
json::Value wirelessSlaveJson(const TSlave_wMBus &s) {
    json::Value o =
        slaveJson(json::Value::null(), secondaryAddressText(s.ALA_Address), s.ALA_Manu_str,
                  s.ALA_Manufacturer, s.ALA_Version, s.ALA_DeviceType, s.Status, s.MoreRecordsFollow);
    o.add("records", recordsJson(s.List_Var));
    o.add("c_field", static_cast<unsigned>(s.Message_Type));
    o.add("ci", static_cast<unsigned>(s.CI));
    o.add("lla", addressJson(s.LLA_Manu_str, s.LLA_Address, s.LLA_Version, s.LLA_DeviceType));
    o.add("ala", addressJson(s.ALA_Manu_str, s.ALA_Address, s.ALA_Version, s.ALA_DeviceType));
    // rssi is null when the telegram carried none (HasRssi false).
    o.add("rssi", s.HasRssi ? json::Value(static_cast<int>(s.RSSI)) : json::Value::null());
    o.add("encrypted", s.Cripted);
    o.add("decryption", decryptionText(s.Decryption, s.SecurityMode));
    o.add("mac", macText(s.Mac));
    return o;
}

void printWiredSlave(const TSlave_MBus &s, const WalkResult &walk) {
    std::cout << slaveRowText(s) << "\n";
    if (const std::string cut = readingCutText(s); !cut.empty())
        std::cout << "  " << cut << "\n";
    printRecords(s.List_Var, walk);
}

void printWirelessSlave(const TSlave_wMBus &s, const WalkResult &walk, bool recordsDecoded) {
    std::cout << slaveRowText(s) << "\n"
              << "  C Field = 0x" << hex2(s.Message_Type) << " - CI = 0x" << hex2(s.CI) << "\n"
              << "  LLA = " << s.LLA_Manu_str << " " << secondaryAddressText(s.LLA_Address) << " Version "
              << unsigned(s.LLA_Version) << " Device Type " << unsigned(s.LLA_DeviceType) << "\n"
              << "  RSSI = " << (s.HasRssi ? std::to_string(s.RSSI) + " dBm" : std::string("-")) << "\n"
              << "  " << decryptionRowText(s) << (s.Cripted ? " - Cripted" : "") << "\n";
    if (recordsDecoded)
        printRecords(s.List_Var, walk);
}

// Any --name value pair is refused, since --json reaches ctx.json and not the options list.
int cmdDecodeMbus(Context &ctx) {
    if (ctx.args.size() > 1 || !ctx.options.empty())
        return usage("decode-mbus takes one FILE (or - for standard input) and --json");
    std::string error;
    const auto bytes = inputBytes(ctx, error);
    if (!bytes)
        return dataError(ctx, "not hex text: " + error);
    // The bytes must pass the long-frame check; its reason is reported as a data error with exit
    // 1, and nothing is decoded further.
    const WiredDecode d = decodeWiredFrame(*bytes, DecodeOptions::host());
    if (!d.check.ok)
        return dataError(ctx, "not a valid long frame: " + d.check.reason);
    const TSlave_MBus &s = d.slave;
    if (ctx.json) {
        json::Value o = wiredSlaveJson(s);
        addWalkEnd(o, d.walk);
        printJson(o);
        return kOk;
    }
    printWiredSlave(s, d.walk);
    return kOk;
}

int cmdDecodeWmbus(Context &ctx) {
    if (ctx.args.size() > 1)
        return usage("decode-wmbus takes one FILE (or - for standard input)");
    // Without --key no key pointer is passed; without --module the module is kNoModule.
    std::optional<crypto::Key> key;
    int module = kNoModule;
    for (const auto &[name, value] : ctx.options) {
        if (name == "key") {
            const auto k = parseHex(value);
            // The length test demands exactly 32 characters, whatever other spellings parseHex
            // would accept, and the parse must yield 16 bytes.
            if (!k || k->size() != 16 || value.size() != 32)
                return usage("--key needs 32 hex digits (16 bytes)");
            key.emplace();
            std::copy(k->begin(), k->end(), key->begin());
        } else if (name == "module") {
            if (value != "0" && value != "1")
                return usage("--module is 0 or 1");
            // Only "0" or "1" reach here, so this gives 0 or 1.
            module = value[0] - '0';
        } else {
            // Options are checked in order, and the first unknown one ends the command with usage
            // even after a valid --key.
            return usage("unknown option --" + name);
        }
    }
    std::string error;
    const auto bytes = inputBytes(ctx, error);
    if (!bytes)
        return dataError(ctx, "not hex text: " + error);
    TSlave_wMBus s;
    // The decoder fills s; the key pointer is null when no --key was given.
    const WirelessDecode d =
        decodeWirelessTelegram(*bytes, module, key ? &*key : nullptr, s, DecodeOptions::host());
    if (!d.ok)
        return dataError(ctx, d.error);
    if (ctx.json) {
        json::Value o = wirelessSlaveJson(s);
        addWalkEnd(o, d.walk);
        printJson(o);
        return kOk;
    }
    // Text mode prints records only when the decoder says they were decoded, while JSON always
    // carries the records array, possibly empty.
    printWirelessSlave(s, d.walk, d.recordsDecoded);
    return kOk;
}

} // namespace velmoran::cli
