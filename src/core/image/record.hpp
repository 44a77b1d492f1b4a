#pragma once
// The 2048-byte parameter record at the start of bank 1: field-side network
// and protocol parameters of the device, little-endian, with a byte-sum
// checksum in its last four bytes.

#include "core/settings/pargen.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace velmoran::image {

class ParameterRecord {
public:
    static constexpr std::size_t kSize = 2048;
    static constexpr std::size_t kChecksumOffset = 2044;
    /// Capacity of bank 2 that the device is told about.
    static constexpr std::uint32_t kBank2Capacity = 0x80000;

    ParameterRecord() { reset(); }

    /// The initial values; every other byte zero.
    void reset();
    void put8(std::size_t offset, std::uint8_t v) { m_bytes.at(offset) = v; }
    void put16(std::size_t offset, std::uint16_t v);
    void put32(std::size_t offset, std::uint32_t v);
    void putBytes(std::size_t offset, std::array<std::uint8_t, 4> v);
    /// The low byte of each character, zero-filled to width; at most maxChars characters.
    void putText(std::size_t offset, std::size_t width, std::string_view utf8, std::size_t maxChars);
    std::uint32_t get32(std::size_t offset) const;

    /// Sum of bytes 0..2043, stored little-endian at 2044.
    std::uint32_t computeChecksum() const;
    void storeChecksum() { put32(kChecksumOffset, computeChecksum()); }

    const std::array<std::uint8_t, kSize> &bytes() const { return m_bytes; }
    std::array<std::uint8_t, kSize> &bytes() { return m_bytes; }

private:
    std::array<std::uint8_t, kSize> m_bytes{};
};

/// Fills the record from the settings' typed values for a product type (after
/// reset()). Settings not read from a file leave the initial values; missing
/// elements hold their declared defaults. A number that does not fit its place
/// (the check refuses it first) throws std::out_of_range. Does not store the checksum.
void fillRecord(ParameterRecord &record, const settings::ParGen &parGen, int productType);

} // namespace velmoran::image
