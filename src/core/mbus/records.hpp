#pragma once
// Decoded M-Bus objects shared by wired and wireless telegrams: one data
// record (TVariable_MBus) and one wired slave (TSlave_MBus). Plain values; a
// slave owns its records. Built by the decoder on any thread, then handed over.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::mbus {

/// One decoded data record.
struct TVariable_MBus {
    uint32_t dato_A = 0;        ///< data bytes 1-4, little-endian
    uint32_t dato_B = 0;        ///< data bytes 5-8, little-endian
    uint8_t dimension = 0;      ///< data field code (DIF bits 0-3)
    uint16_t function_fild = 0; ///< DIF bits 4-5
    int64_t storage_number = 0;
    uint32_t tarif = 0;          ///< wider than the 16 bits of old: ten DIFEs carry 20 tariff bits
    uint16_t device = 0;         ///< subunit
    uint16_t type_data = 0xFFFF; ///< variable type code, 65535 when the VIF names no quantity
    uint16_t scale = 0;
    bool errata = false;
    std::string sterror;
    uint32_t nbyte = 0;
    std::string descdim;
    uint32_t numdife = 0;
    uint32_t numvife = 0;
    int32_t vifvalue = -1;
    int32_t PrinVIFE = -1; ///< first VIFE byte, -1 when the record has none
    uint8_t casovif = 0;
    uint32_t numdato = 0;
    uint8_t VIF = 0;
    std::string VIFE;
    std::string DIF;
    std::string DIFE;
    std::string totdati;
    std::string VIF_ASCII;
    std::string Description;
    std::string datagiorno;
    std::string tempo;
    std::string icon;
    uint32_t Type_Data_Vife = 0;
    std::string Desc_Type_Data;
    std::string ValueStr;
    std::string FunctionFieldStr;
    std::string DataFieldStr;
    bool Enable = true;
    bool Real_Wireless_Var = true;
    bool Is_BCD = false;
    /// The scaled value behind ValueStr, so that no caller parses text; empty
    /// when ValueStr is not a number (dates, texts, invalid BCD, errored records).
    std::optional<long double> NumValue;
};

/// One wired slave and its records.
struct TSlave_MBus {
    uint16_t Primary_Addresss = 0;
    std::string Secondary_Addresss;
    uint32_t Manufacture = 0;
    uint32_t Version = 0;
    uint32_t Medium = 0;
    uint32_t Status = 0;
    std::string descManufacture;
    std::string descmedium;
    std::string description;
    std::vector<TVariable_MBus> List_Var;
    /// Set when the last frame ended with DIF 0x1F: the meter has more records.
    bool MoreRecordsFollow = false;
    /// Frames read before a later frame was garbled or did not come (0: the
    /// reading ended normally); the records of the frames not read are missing.
    int Read_Stopped_After = 0;
    /// Why the next frame was not read: "no answer" or the frame check's reason.
    std::string Read_Stop_Reason;
};

/// What the record walk needs beyond the bytes: whether the payload is
/// wireless (the 0x2F filler is listed there), the decoding time texts and
/// the decimal separator of ValueStr.
struct DecodeOptions {
    bool wireless = false;
    std::string datagiorno; ///< short local date of decoding
    std::string tempo;      ///< local time of decoding
    char decimalPoint = '.';

    /// Options for the host: now in the locale's short date and time forms,
    /// the locale's decimal separator.
    static DecodeOptions host(bool wireless = false);
};

/// End of a record walk.
struct WalkResult {
    bool moreRecordsFollow = false; ///< DIF 0x1F met
    /// Why the walk stopped before the payload's end on a record that is not
    /// listed (manufacturer data, special DIF codes, selection for readout, any VIF); empty otherwise.
    std::string stopReason;
    std::size_t manufacturerDataBytes = 0; ///< bytes after DIF 0x0F/0x1F/0x7F
    /// 1, or 0 when more records follow in a further telegram.
    int result() const { return moreRecordsFollow ? 0 : 1; }
};

} // namespace velmoran::mbus
