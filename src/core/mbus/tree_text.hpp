#pragma once
// The texts of the scan window's result tree for decoded slaves and records,
// shared by the window and the command line so both show the same lines.

#include "core/mbus/records.hpp"
#include "core/mbus/wireless.hpp"

#include <string>
#include <vector>

namespace velmoran::mbus {

/// "Primary Address = 5 - Secondary Address = 12345678 - Manufacturer = KAM(11309) - Version = 1 - Type =
/// Water"
std::string slaveRowText(const TSlave_MBus &slave);
/// "Reading stopped after frame 2 (frame 3: no answer) - records may be missing", or empty
/// when the meter's reading ended normally.
std::string readingCutText(const TSlave_MBus &slave);
/// The same row for a wireless slave (application-layer address, no primary address).
std::string slaveRowText(const TSlave_wMBus &slave);
/// "Decryption = no key - MAC = none": why a wireless slave's payload could or could not be read.
std::string decryptionRowText(const TSlave_wMBus &slave);
/// "Value = 10 - Type = Volume m3 (U0S0T0)"; an errored record adds its reason.
std::string recordRowText(const TVariable_MBus &v);
/// Detail lines under a record row: storage, tariff, unit, data and function
/// fields, type, value, DIF, VIF, DIFE, VIFE and the data bytes.
std::vector<std::string> recordDetailTexts(const TVariable_MBus &v);

} // namespace velmoran::mbus
