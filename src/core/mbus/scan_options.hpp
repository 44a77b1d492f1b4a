#pragma once
// The rules of the scan window that do not need a window: where the gateway's
// address comes from, the checks of the start options and of a wireless key,
// and the texts of the progress list and of the wireless grid. Pure
// functions; any thread.

#include "core/common/message.hpp"
#include "core/mbus/crypto.hpp"
#include "core/mbus/wireless.hpp"

#include <array>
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

/// Columns of the wireless grid: N, Date Time, Message Type, the link-layer and
/// application-layer addresses, RSSI, Cripted.
std::vector<std::string> wirelessRowTexts(int index, const TSlave_wMBus &slave);

/// Whether "Save Node Add. Conf." is offered for the device code.
bool offersNodeStartAddresses(int deviceCode);

} // namespace velmoran::mbus
