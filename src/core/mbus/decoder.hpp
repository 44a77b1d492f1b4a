#pragma once
// The M-Bus telegram decoder: long-frame checks, the fixed header of a wired
// answer, the record walk shared with wireless telegrams, value conversion and
// the VIF/VIFE tables. Pure functions over a byte span: nothing is read beyond
// the span, every walk terminates, any thread may call them.

#include "core/mbus/records.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmoran::mbus {

/// Outcome of the long-frame checks; reason is empty when the frame is valid.
struct FrameCheck {
    bool ok = false;
    std::string reason;
};

/// The checks a wired answer must pass before it is decoded: start bytes, equal
/// L fields that match the length, stop byte, checksum, at least 22 bytes.
FrameCheck checkLongFrame(std::span<const uint8_t> frame);

/// One wired long frame decoded into a new slave.
struct WiredDecode {
    FrameCheck check;
    TSlave_MBus slave;
    WalkResult walk;
};

/// Checks and decodes one wired long frame (the whole frame, 0x68 to 0x16).
WiredDecode decodeWiredFrame(std::span<const uint8_t> frame, const DecodeOptions &options);

/// Result of Add_Wired_Slave: the slave's index (-1 when the frame was refused)
/// and the walk's end flag (0 when more records follow).
struct AddResult {
    int index = -1;
    int endFlag = 1;
    FrameCheck check;
};

/// Decodes one long frame into the slave list: a new slave when index is -1,
/// else further records for the slave at index (the same meter answering with
/// another frame).
AddResult Add_Wired_Slave(std::vector<TSlave_MBus> &slaves, int index, std::span<const uint8_t> frame,
                          const DecodeOptions &options);

/// Walks the data records of a payload (the bytes from the first DIF to the
/// last record byte) and appends one variable per listed record.
WalkResult Decode_Records(std::vector<TVariable_MBus> &list, std::span<const uint8_t> payload,
                          const DecodeOptions &options);

/// Sets type_data, Type_Data_Vife, Desc_Type_Data, ValueStr and NumValue of a
/// variable from its VIF, VIFEs and data bytes. lvar is the LVAR byte for data
/// field 13, else ignored.
void Decode_Value(uint8_t vif, std::span<const uint8_t> vifes, TVariable_MBus &v,
                  std::span<const uint8_t> data, int lvar, int dataField, char decimalPoint = '.');

/// Three-letter manufacturer code; letters outside A..Z print as "?".
std::string Trova_Man(uint32_t num);
/// Medium (device type) text.
std::string Medium_Text(uint32_t code);
/// The first n bytes as a BCD number, negative when the last byte's high nibble is 0xF.
int64_t BCD_To_Int64(std::span<const uint8_t> data, std::size_t n);
/// Decimal text of n, at least two digits.
std::string Two_Digits(int n);
/// Identification number as printed: hexadecimal, no leading zeros, at least two digits.
std::string secondaryAddressText(uint32_t id);

} // namespace velmoran::mbus
