#pragma once
// Wireless M-Bus telegrams: the link-layer and application-layer addresses,
// the extended link layer, the authentication and fragmentation layer, the
// transport header, decryption (security modes 5 and 7, extended-link-layer
// AES-CTR) with a status that says why a payload could not be read, and the
// record walk of the wired decoder. Pure functions over a byte span plus the
// slave list of a scan (one writer at a time, the scan engine's thread).

#include "core/mbus/crypto.hpp"
#include "core/mbus/records.hpp"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmoran::mbus {

/// What happened to the last telegram's payload.
enum class DecryptionStatus {
    NotEncrypted,
    Decrypted,
    AlreadyDecrypted, ///< the radio module or a gateway delivered the plaintext behind an encrypting header
    NoKey,
    No2F2F,
    MacMismatch,
    PayloadCrcMismatch,
    ModeNotSupported,
    TooShort,
};

/// The authentication code of the authentication and fragmentation layer.
enum class MacCheck { None, Ok, Mismatch };

/// Display text of a status ("security mode N not supported" names the mode).
std::string decryptionText(DecryptionStatus status, int mode);
/// "ok", "mismatch" or "none".
const char *macText(MacCheck mac);

/// One wireless meter as seen by a scan. Owns its records.
struct TSlave_wMBus {
    uint8_t Message_Type = 0; ///< C field
    uint16_t LLA_Manufacturer = 0;
    std::string LLA_Manu_str;
    uint32_t LLA_Address = 0;
    uint8_t LLA_Version = 0;
    uint8_t LLA_DeviceType = 0;
    uint16_t ALA_Manufacturer = 0;
    std::string ALA_Manu_str;
    uint32_t ALA_Address = 0;
    uint8_t ALA_Version = 0;
    uint8_t ALA_DeviceType = 0;
    int8_t RSSI = 0;
    std::chrono::system_clock::time_point DateTime{};
    bool Cripted = false;
    bool Enable = true;
    bool Enable_Key = false;
    crypto::Key Key{};
    int32_t RadioCrafts_Ind_Tab_Decript = -1;
    bool Key_Refused = false; ///< the radio module answered the last key sent for this meter with an error
    std::vector<TVariable_MBus> List_Var;

    // What the last telegram said about itself, beside the fields above.
    uint8_t CI = 0;       ///< CI field after the link layer
    uint8_t Status = 0;   ///< status byte of the transport header, 0 without one
    bool HasRssi = false; ///< the radio module appended an RSSI byte
    int SecurityMode = 0; ///< from the configuration word (or the extended link layer)
    DecryptionStatus Decryption = DecryptionStatus::NotEncrypted;
    MacCheck Mac = MacCheck::None;
    bool MoreRecordsFollow = false;
};

/// Radio module types: the number of bytes a module appends to a telegram
/// (the last is the RSSI).
constexpr int kNoModule = -1;
std::size_t moduleTrailingBytes(int moduleType);

/// Outcome of decoding one telegram: ok is false only when the bytes cannot
/// be a telegram (shorter than the link-layer header).
struct WirelessDecode {
    bool ok = false;
    std::string error;
    bool recordsDecoded = false;
    WalkResult walk;
};

/// Decodes one telegram (L field first, no data-link CRCs, followed by the
/// radio module's trailing bytes) into slave, decrypting with key when one is
/// given. The slave's records are replaced unless a mode 7 payload decrypts
/// without the 0x2F 0x2F check bytes (then the previous records stay).
WirelessDecode decodeWirelessTelegram(std::span<const uint8_t> telegram, int moduleType,
                                      const crypto::Key *key, TSlave_wMBus &slave,
                                      const DecodeOptions &options);

/// Index of the slave with this application-layer address, or -1.
int Find_Wireless_Slave(const std::vector<TSlave_wMBus> &slaves, uint16_t manufacturer, uint32_t address,
                        uint8_t version, uint8_t deviceType);

/// One telegram received during a scan: finds or creates the meter's slave
/// (a new slave has no key, so its first telegram is not decrypted), decodes
/// it and returns the slave's index, or -1 when the bytes are no telegram.
int Decode_Wireless_Frame(std::vector<TSlave_wMBus> &slaves, std::span<const uint8_t> telegram,
                          int moduleType, const DecodeOptions &options);

} // namespace velmoran::mbus
