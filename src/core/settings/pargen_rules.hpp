#pragma once
// The rules that tie one communication setting to others: which rows of the
// editor apply, which boxes are locked, and the values a choice forces. The
// editor shows them, the check on OK and `velmoran-cli check` validate by
// them, so a row the editor hides is never the reason a file is refused.

#include "core/settings/pargen.hpp"
#include "core/settings/product_codes.hpp"

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace velmoran::settings {

/// The rules for one set of settings as they stand. Value type; any thread.
struct EditorRules {
    ProductOptions options;
    bool singleInterfaceForced = false; ///< a SIM in use on a G43 model: one Ethernet interface
    bool singleInterface = false;       ///< after forcing
    std::array<bool, 2> dhcp{};         ///< interface n takes its address by DHCP
    bool httpUser = false;              ///< HTTP/REST server: username and password in force
    bool httpTls = false;               ///< HTTP/REST server: own TLS certificate and key
    bool bacnetIp = false;              ///< BACnet/IP rather than MS/TP
    bool cableDhcp = false;             ///< field-side addresses come by DHCP on the cable
    /// Rows whose presence a rule decides (row keys: element names, or the
    /// prefix of an address row such as "Ethernet_Interfaces_Eth0_IP").
    std::map<std::string, bool, std::less<>> rows;
    /// Boxes a rule locks.
    std::map<std::string, bool, std::less<>> locked;

    /// Rows no rule names apply.
    bool rowApplies(std::string_view row) const;
    bool editable(std::string_view control) const;
};

EditorRules editorRules(const ParGen &s);

/// The values the rules force (a single interface while a SIM is used on a G43 model).
void applyForcedValues(ParGen &s);

/// One SIM at a time: switching one of GSM_GPRS_ENABLE_PHYSICAL_SIM and
/// GSM_GPRS_ENABLE_E_SIM on switches the other off.
void chooseSim(ParGen &s, std::string_view simElement, bool on);

} // namespace velmoran::settings
