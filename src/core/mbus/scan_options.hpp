#pragma once
// The rules of the scan window that do not need a window: where the gateway's
// address comes from, the checks of the start options and of a wireless key,
// and the texts of the progress list and of the wireless grid. Pure
// functions; any thread.

#include "core/common/message.hpp"
#include "core/mbus/crypto.hpp"
#include "core/mbus/wireless.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::mbus {

/// The four fields of the gateway's IP address in ParGen.xml for a device
/// code, or nullopt when the file or the elements are missing.
std::optional<std::array<std::string, 4>> gatewayAddressFromParGen(const std::filesystem::path &parGen,
                                                                   int deviceCode);

/// The application-reset byte: blank (no byte) or 0-255; error 3643 otherwise.
CheckResult checkResetByte(bool resetChecked, const std::string &byteText, int &byte);

/// "Cut After": the most frames read from one meter, 1-250 (3 when blank or no
/// number, the window's default); refused outside that range.
CheckResult checkCutAfter(const std::string &framesText, int &frames);

/// A wireless key typed as 32 hexadecimal characters; error 3304 for a wrong
/// length, 3303 for a character that is not 0-9 or A-F.
CheckResult checkWirelessKey(const std::string &text, crypto::Key &key);

/// Radio mode code of the mode list's index (S, T, N1, N2, C).
int wirelessModeCode(int index);

/// The device list's line for a wired progress notification; nullopt when it adds none.
std::optional<Message> progressLine(int kind, uint32_t value, int found, int scanKind);

/// Where a wired run stands, gathered from the engine's progress notifications
/// (and, for a secondary search, the engine's current mask), for the window's
/// progress line and bar.
struct ScanProgress {
    int firstAddress = 0, lastAddress = 250; ///< primary addresses of the run
    int scanKind = 0;                        ///< 0 until the run's start notification, 1 primary, 2 secondary
    int lastDone = -1;                       ///< primary: the last address finished, -1 for none
    int found = 0;                           ///< meters found so far
    std::string mask;                        ///< secondary: the mask being tried ("12FFFFFF")

    /// Takes one notification of the engine's wired callback.
    void onWired(int kind, uint32_t value, int foundFlag, int notifiedKind);
    /// "Address 5 (6 of 251) - found 2 - elapsed 0:01:23 - left 0:40:10" (the time left once an
    /// address is done); secondary: "Mask 12FFFFFF - found 2 - ..."; before the start:
    /// "Connecting to the gateway - elapsed ...".
    std::string text(std::chrono::seconds elapsed) const;
    /// Share of the run done, 0 to 1: addresses done, or the share of the identification numbers
    /// the search has settled (every number below the mask being tried).
    double done() const;
    /// done() in whole percent.
    int percent() const;
};

/// What follows "Error! Device Analyzer not found" when the gateway did not answer: where the
/// program looked and what to check there.
std::string analyzerNotFoundDetail(const std::string &target, bool serial, uint16_t udpPort);

/// The progress line of a wireless listening run: "Listening - 3 meters heard - elapsed 0:00:12",
/// with " - left 0:00:48" for a run of a set length.
std::string listeningText(int meters, std::chrono::seconds elapsed,
                          std::optional<std::chrono::seconds> left = std::nullopt);

/// Columns of the wireless grid: N, Date Time, Message Type, the link-layer and
/// application-layer addresses, RSSI, Cripted.
std::vector<std::string> wirelessRowTexts(int index, const TSlave_wMBus &slave);

/// Whether "Save Node Add. Conf." is offered for the device code.
bool offersNodeStartAddresses(int deviceCode);

} // namespace velmoran::mbus
