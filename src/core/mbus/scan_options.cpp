/*
 * Turns the scan window's typed options and the engine's wired notifications into checked values
 * and display strings, with no window involved. Each option check writes its parsed value through
 * an out parameter and returns an empty CheckResult on success or a Message on failure.
 * ScanProgress is fed one engine callback at a time through onWired; text, done and percent then
 * read the fields gathered so far. scanKind picks the primary or secondary layout, so those
 * readers only show a run's progress after its start notification. The remaining functions format
 * the gateway address, the progress lines, the help text shown when no gateway answers, and the
 * wireless grid rows.
 */
#include "core/mbus/scan_options.hpp"

#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/mbus/network.hpp"
#include "core/mbus/scan.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace velmoran::mbus {

namespace {

// Uppercase hexadecimal zero-padded to at least digits characters, never cut: hex(0x1A, 2) gives
// "1A", hex(0x1A, 4) gives "001A", hex(0x1FA, 2) gives "1FA".
std::string hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

// Shows a value both ways, e.g. 26 gives "26 (1A)".
std::string decimalAndHex(unsigned v) {
    return std::to_string(v) + " (" + hex(v, 2) + ")";
}

} // namespace

// The device code picks the element prefix, with "IP_" for any code not listed, and the four
// elements prefix1 to prefix4 are read from the root and trimmed. One missing element gives
// nullopt, so a partial address is never returned.
std::optional<std::array<std::string, 4>> gatewayAddressFromParGen(const std::filesystem::path &parGen,
                                                                   int deviceCode) {
    std::error_code ec;
    // Both a missing file and a failure while checking (reported in ec) give nullopt rather than
    // throwing.
    if (!std::filesystem::exists(parGen, ec))
        return std::nullopt;
    std::string prefix = "IP_";
    if (deviceCode == 15)
        prefix = "Modbus_TCP_Slave_IP";
    else if (deviceCode == 11 || deviceCode == 17 || deviceCode == 20 || deviceCode == 22)
        prefix = "PROFINET_IP";
    else if (deviceCode == 6)
        prefix = "BACnet_IP";
    else if (deviceCode == 10 || deviceCode == 16 || deviceCode == 19)
        prefix = "Eth_IP";
    else if (deviceCode == 18)
        prefix = "Ethernet_IP";
    // Any std::exception raised while loading or reading the XML becomes nullopt below.
    try {
        const auto doc = xml::loadFile(parGen);
        const auto root = xml::root(doc);
        std::array<std::string, 4> ip;
        for (int i = 0; i < 4; ++i) {
            // Names are numbered from 1, e.g. "PROFINET_IP1" to "PROFINET_IP4", or "IP_1" to
            // "IP_4" with the default prefix.
            const std::string name = prefix + std::to_string(i + 1);
            if (!root.child(name.c_str()))
                return std::nullopt;
            ip[std::size_t(i)] = text::trim(xml::childText(root, name.c_str()));
        }
        return ip;
    } catch (const std::exception &) {
        return std::nullopt; // an unreadable file leaves the address as it is
    }
}

// byte is set to -1 first, so every return without a parsed value leaves "no byte". An unchecked
// box or blank text passes. Otherwise the text must be an integer from 0 to 255, e.g. "300" or "x"
// both give the error and leave -1.
CheckResult checkResetByte(bool resetChecked, const std::string &byteText, int &byte) {
    byte = -1;
    const std::string t = text::trim(byteText);
    if (!resetChecked || t.empty())
        return std::nullopt;
    // Text that is not a number maps to -1, so it falls into the range error below.
    const int v = text::isInteger(t) ? text::toIntDef(t, -1) : -1;
    if (v < 0 || v > 255)
        return Message::text(3643);
    byte = v;
    return std::nullopt;
}

// Blank or non-integer text counts as 3 and passes. frames is written even when the check fails,
// clamped first so the int conversion cannot overflow: "-5" gives frames -1 with the error, and a
// huge number gives kMaxCutAfterFrames + 1000.
CheckResult checkCutAfter(const std::string &framesText, int &frames) {
    const std::string t = text::trim(framesText);
    const long long n = text::isInteger(t) ? text::toInt64Def(t, 3) : 3;
    frames = int(std::clamp<long long>(n, -1, kMaxCutAfterFrames + 1000));
    if (n < 1 || n > kMaxCutAfterFrames)
        return Message::lit("Error!! Cut After must be between 1 and " + std::to_string(kMaxCutAfterFrames));
    return std::nullopt;
}

// The text is trimmed and uppercased first, so lowercase hex passes. Length is tested before
// characters, so a short key with bad characters reports 3304. key is written only after both
// checks pass, each character pair becoming one byte in order: "0A1B…" gives key[0] = 0x0A, key[1]
// = 0x1B.
CheckResult checkWirelessKey(const std::string &textIn, crypto::Key &key) {
    const std::string t = text::upper(text::trim(textIn));
    if (t.size() != 32)
        return Message::text(3304);
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return Message::text(3303);
    // Every character is already known to be a hex digit here, so stoi always gets a valid
    // two-digit number.
    for (std::size_t i = 0; i < 16; ++i)
        key[i] = uint8_t(std::stoi(t.substr(2 * i, 2), nullptr, 16));
    return std::nullopt;
}

// Indexes 0 to 4 map to S, T, N1, N2, C; any other index, including -1 for no selection, falls
// back to kModeS.
int wirelessModeCode(int index) {
    static const int codes[] = {kModeS, kModeT, kModeN1, kModeN2, kModeC};
    return index >= 0 && index < 5 ? codes[index] : kModeS;
}

// Kinds 1 and 3 add a line only during a secondary scan (scanKind 2). Any other kind gives an ID
// line: in decimal with a found mark for a primary scan, otherwise as eight hex digits, e.g. 5
// gives "ID = 00000005".
std::optional<Message> progressLine(int kind, uint32_t value, int found, int scanKind) {
    if (kind == 1)
        return scanKind == 2 ? std::optional<Message>(Message::text(3627)) : std::nullopt;
    if (kind == 3)
        return scanKind == 2 ? std::optional<Message>(Message::text(3628)) : std::nullopt;
    // Found meters are marked as plainly as missing ones.
    if (scanKind == 1)
        return Message::lit("ID = " + std::to_string(value) + "\t" + (found ? "[FOUND]" : "[NOT FOUND]"));
    return Message::lit("ID = " + hex(value, 8));
}

// Kind 1 starts the run and only records scanKind. Kind 2 reports one ID: in a primary run its
// value becomes lastDone, and a non-zero foundFlag counts one more meter. Other kinds change
// nothing, and mask is never set here.
void ScanProgress::onWired(int kind, uint32_t value, int foundFlag, int notifiedKind) {
    if (kind == 1) {
        scanKind = notifiedKind;
    } else if (kind == 2) {
        scanKind = notifiedKind;
        if (notifiedKind == 1)
            lastDone = int(value);
        if (foundFlag)
            ++found;
    }
}

namespace {
// Hours do not wrap at 24, e.g. 90061 s gives "25:01:01"; a negative duration shows as "0:00:00".
std::string clockText(std::chrono::seconds time) {
    const long long secs = std::max<long long>(time.count(), 0);
    char clock[32];
    std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
    return clock;
}

std::string elapsedText(std::chrono::seconds elapsed) {
    return " - elapsed " + clockText(elapsed);
}
} // namespace

std::string listeningText(int meters, std::chrono::seconds elapsed,
                          std::optional<std::chrono::seconds> left) {
    return "Listening - " + std::to_string(meters) + (meters == 1 ? " meter" : " meters") + " heard" +
           elapsedText(elapsed) + (left ? " - left " + clockText(*left) : std::string());
}

// Primary runs show the address, secondary runs the mask (FFFFFFFF while it is still empty), and
// anything before the start notification shows the connecting line.
std::string ScanProgress::text(std::chrono::seconds elapsed) const {
    const std::string tail = elapsedText(elapsed);
    const std::string foundText = " - found " + std::to_string(found);
    if (scanKind == 1) {
        const int total = lastAddress - firstAddress + 1;
        // The address after lastDone, kept within firstAddress to lastAddress: with 0 to 250 and
        // lastDone 4 it shows "Address 5 (6 of 251)".
        const int current = std::min(std::max(lastDone + 1, firstAddress), lastAddress);
        // Time left is elapsed × remaining / done: 5 of 251 done in 60 s leaves 60 × 246 / 5 =
        // 2952 s, "0:49:12". It is left out before the first address and after the last.
        const int done = std::clamp(lastDone - firstAddress + 1, 0, total);
        std::string left;
        // Addresses take about the same time each: the pace so far gives the rest.
        if (done > 0 && done < total)
            left = " - left " + clockText(std::chrono::seconds(elapsed.count() * (total - done) / done));
        return "Address " + std::to_string(current) + " (" + std::to_string(current - firstAddress + 1) +
               " of " + std::to_string(total) + ")" + foundText + tail + left;
    }
    if (scanKind == 2)
        return "Mask " + (mask.empty() ? std::string("FFFFFFFF") : mask) + foundText + tail;
    return "Connecting to the gateway" + tail;
}

// Primary share is addresses done over the total, clamped to 0 to 1; a total of zero or less gives
// 0.
double ScanProgress::done() const {
    if (scanKind == 1) {
        const int total = lastAddress - firstAddress + 1;
        return total > 0 ? std::clamp(double(lastDone - firstAddress + 1) / total, 0.0, 1.0) : 0.0;
    }
    if (scanKind == 2) {
        // The search goes depth-first, digit by digit: with mask 12FFFFFF every number
        // from 00000000 to 11999999 is settled, that is the fixed digits read as a
        // decimal fraction. A level just past its last digit shows 10 (':'), which
        // carries into the level above.
        double fraction = 0, weight = 0.1;
        // Reading stops at the first character outside '0' to ':', e.g. the first F. "12FFFFFF"
        // gives 0.1×1 + 0.01×2 = 0.12, and "1:FFFFFF" gives 0.1 + 0.01×10 = 0.2.
        for (char c : mask) {
            if (c < '0' || c > '9' + 1)
                break;
            fraction += (c - '0') * weight;
            weight /= 10;
        }
        return std::clamp(fraction, 0.0, 1.0);
    }
    return 0;
}

// Truncates, so 0.999 shows 99 and only a finished run shows 100.
int ScanProgress::percent() const {
    return int(done() * 100);
}

// A serial target gets advice about the port. Any other target is named as the gateway's address,
// together with the UDP port to open.
std::string analyzerNotFoundDetail(const std::string &target, bool serial, uint16_t udpPort) {
    if (serial)
        return " (" + target +
               ")\nCheck that the gateway is switched on and connected to this serial port, and that no "
               "other program holds the port.";
    return " (" + target + ")\nCheck that the gateway is switched on, that " + target +
           " is its address, and that UDP port " + std::to_string(udpPort) +
           " is open between this computer and the gateway (firewall, router).";
}

// The time is shown in local time as day/month/year using POSIX localtime_r. The columns follow
// the grid's order, and the last column is empty for an unencrypted message.
std::vector<std::string> wirelessRowTexts(int index, const TSlave_wMBus &s) {
    const std::time_t t = std::chrono::system_clock::to_time_t(s.DateTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%d/%m/%Y %H:%M:%S", &tm);
    return {std::to_string(index + 1),
            when,
            "0x" + hex(s.Message_Type, 2),
            s.LLA_Manu_str + "(" + hex(s.LLA_Manufacturer, 4) + ")",
            hex(s.LLA_Address, 8),
            decimalAndHex(s.LLA_Version),
            decimalAndHex(s.LLA_DeviceType),
            s.ALA_Manu_str + "(" + hex(s.ALA_Manufacturer, 4) + ")",
            hex(s.ALA_Address, 8),
            decimalAndHex(s.ALA_Version),
            decimalAndHex(s.ALA_DeviceType),
            std::to_string(int(s.RSSI)),
            s.Cripted ? "Yes (" + decryptionText(s.Decryption, s.SecurityMode) + ")" : ""};
}

// Only the five listed device codes hide the option; every other code, including unknown ones,
// offers it.
bool offersNodeStartAddresses(int deviceCode) {
    return !(deviceCode == 6 || deviceCode == 11 || deviceCode == 15 || deviceCode == 20 || deviceCode == 22);
}

} // namespace velmoran::mbus
