#pragma once
// The cryptography of wireless M-Bus telegrams over OpenSSL: AES-128 in CBC and
// CTR mode, AES-CMAC, and the EN 13757 CRC that guards an extended link layer's
// payload. Stateless and thread-safe.

#include <array>
#include <cstdint>
#include <span>

namespace velmoran::mbus::crypto {

using Block = std::array<uint8_t, 16>;
using Key = Block;

/// Decrypts whole 16-byte blocks in place; false when the length is not a
/// multiple of 16 or OpenSSL fails.
bool aes128CbcDecrypt(const Key &key, const Block &iv, std::span<uint8_t> data);
/// AES-128 in counter mode, in place (encryption and decryption are the same).
bool aes128Ctr(const Key &key, const Block &iv, std::span<uint8_t> data);
/// AES-CMAC (NIST SP 800-38B) of a message.
bool aesCmac(const Key &key, std::span<const uint8_t> message, Block &mac);
/// CRC-16 of EN 13757-4: polynomial 0x3D65, start 0, result inverted.
uint16_t crc13757(std::span<const uint8_t> data);

} // namespace velmoran::mbus::crypto
