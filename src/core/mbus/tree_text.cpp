/*
 * Builds the single-line rows and the detail lines for decoded wired and wireless slaves and their
 * records. Both slave kinds go through one shared row layout, so their lines read alike. Every
 * function only formats fields the decoders already filled in; nothing is parsed or kept here.
 */
#include "core/mbus/tree_text.hpp"

#include "core/mbus/decoder.hpp"

namespace velmoran::mbus {

namespace {

// Two uppercase hex digits of the low byte only; higher bits are dropped, e.g. 0x1FA gives "FA".
std::string hexByte(unsigned b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(b >> 4) & 0x0F], digits[b & 0x0F]};
}

// Shared layout for both slave kinds; the manufacturer code follows its letters in decimal.
std::string slaveRow(const std::string &primary, const std::string &secondary, const std::string &letters,
                     uint32_t code, uint32_t version, const std::string &medium) {
    return "Primary Address = " + primary + " - Secondary Address = " + secondary +
           " - Manufacturer = " + letters + "(" + std::to_string(code) +
           ") - Version = " + std::to_string(version) + " - Type = " + medium;
}

} // namespace

std::string slaveRowText(const TSlave_MBus &s) {
    return slaveRow(std::to_string(s.Primary_Addresss), s.Secondary_Addresss, s.descManufacture,
                    s.Manufacture, s.Version, s.descmedium);
}

// Zero or less means the reading was not cut and gives an empty string. Otherwise the next frame
// number names the one that failed: 2 gives "after frame 2 (frame 3: …)".
std::string readingCutText(const TSlave_MBus &s) {
    if (s.Read_Stopped_After <= 0)
        return {};
    return "Reading stopped after frame " + std::to_string(s.Read_Stopped_After) + " (frame " +
           std::to_string(s.Read_Stopped_After + 1) + ": " + s.Read_Stop_Reason +
           ") - records may be missing";
}

// A wireless slave has no primary address, shown as "-". Address, manufacturer, version and medium
// come from the application layer, not the link layer.
std::string slaveRowText(const TSlave_wMBus &s) {
    return slaveRow("-", secondaryAddressText(s.ALA_Address), s.ALA_Manu_str, s.ALA_Manufacturer,
                    s.ALA_Version, Medium_Text(s.ALA_DeviceType));
}

std::string decryptionRowText(const TSlave_wMBus &s) {
    return "Decryption = " + decryptionText(s.Decryption, s.SecurityMode) + " - MAC = " + macText(s.Mac) +
           (s.Key_Refused ? " - key refused by the radio module" : "");
}

// Unit, storage and tariff are packed as U, S, T: unit 0, storage 1, tariff 2 gives "(U0S1T2)". An
// errored record appends sterror.
std::string recordRowText(const TVariable_MBus &v) {
    std::string row = "Value = " + v.ValueStr + " - Type = " + v.Desc_Type_Data + " (U" +
                      std::to_string(v.device) + "S" + std::to_string(v.storage_number) + "T" +
                      std::to_string(v.tarif) + ")";
    if (v.errata)
        row += " - " + v.sterror;
    return row;
}

// Only VIF is formatted here, as a hex byte. DIF, DIFE, VIFE and the data are shown as the text
// the record already holds.
std::vector<std::string> recordDetailTexts(const TVariable_MBus &v) {
    return {"Storage Number = " + std::to_string(v.storage_number),
            "Tariff = " + std::to_string(v.tarif),
            "Unit = " + std::to_string(v.device),
            "Data Field = " + v.DataFieldStr,
            "Function Field = " + v.FunctionFieldStr,
            "Type = " + v.Desc_Type_Data,
            "Value = " + v.ValueStr,
            "DIF = " + v.DIF,
            "VIF = $" + hexByte(v.VIF),
            "DIFE = " + v.DIFE,
            "VIFE = " + v.VIFE,
            "DATA = $" + v.totdati};
}

} // namespace velmoran::mbus
