#pragma once
// One PROFINET IO device of the controller's network: what its GSDML allows
// (module and submodule templates, built once by ReadInfoFromGSDML) and what
// the user chose (slots with their module, subslots with their submodule,
// options, mnemonics and parameter values), plus its cyclic timing.
//
// Ownership: a TPROFINET_Device owns its templates and its slots. Slots and
// subslots point at the device's templates (allowed and chosen modules and
// submodules); templates never change after ReadInfoFromGSDML, so a copy of
// the slot list (the modules dialog's working copy) may share them with the
// device. User-interface thread (or one thread at a time).

#include "core/common/message.hpp"
#include "core/profinet/gsdml.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::profinet {

/// One entry of a parameter's value list.
struct TDiscreteItem {
    int FValue = -1;
    std::string FText; ///< resolved
};

/// One parameter of a record; FValue and FMnemonic hold the user's input.
struct TParam {
    int FByteOffset = 0, FBitOffset = 0, FBitLength = 0;
    std::string FName; ///< resolved
    int FLength = 0;
    std::string FDataType, FDefaultValue, FAllowedValues; ///< as the GSDML writes them
    std::string FValue;                                   ///< the user's value; empty at creation
    std::string FMnemonic;
    std::vector<TDiscreteItem> DiscreteList;
    std::vector<std::string> DiscreteSL; ///< the items' texts, same order

    /// Text of the first value-list entry with that value; empty when none.
    std::string GetDiscreteByValue(int value) const;
    /// Value of the first entry with exactly that text; -1 when none.
    int GetValueByDiscrete(std::string_view text) const;
    /// What the value cell shows: the value-list text of the stored value (a
    /// value that is not a number counts as 0) or, without a list, the value.
    std::string shownValue() const;
};

/// One parameter record of a submodule. Copying copies every parameter.
struct TParametersGroup {
    std::string FGroupName; ///< resolved record name
    int FInd = 0;           ///< record index
    std::string FDataConst; ///< initial bytes, "0x00,0x01,..."
    int FDataByteOffset = 0;
    int FLength = 0;
    std::vector<TParam> Parameters_List;
};

/// Submodule template, built from the GSDML; never changed afterwards.
struct TPROFINET_Submodule {
    std::string FID, FName, FInfo;
    std::uint32_t FIdentNumber = 0, FAPI = 0;
    bool FParameterizationDisallowed = false;
    int FDataLenIn = 0, FDataLenOut = 0;
    std::vector<TParametersGroup> ParametersList;
};

/// A subslot: a module template's subslot template, or a slot's current
/// subslot holding the user's values. Copying copies the values and the
/// parameter groups; allowed and chosen submodules stay shared templates.
struct TPROFINET_Subslot {
    bool FFixed = false;
    int FSubslotNum = 1;
    std::string FSubSlotName;
    int FStartAddIn = 0, FQuantityIn = 0, FStartAddOut = 0, FQuantityOut = 0;
    bool FStatus = false;   ///< "Map Only Data"
    bool FWord_Pos = false; ///< "Different Word"
    std::string FMnemonic;
    const TPROFINET_Submodule *Selected_SubModule = nullptr;
    std::vector<const TPROFINET_Submodule *> SubmodulesList;
    std::vector<std::string> SubModNameList;
    std::vector<TParametersGroup> ParametersList;

    /// Position of the first allowed submodule named exactly name; -1 when none.
    int GetIndexSubmodule(std::string_view name) const;
    /// Chooses an allowed submodule (null: none) and takes a fresh copy of its
    /// parameter groups (none without a submodule).
    void chooseSubmodule(const TPROFINET_Submodule *submodule);
};

/// Module template, built from the GSDML; never changed afterwards.
struct TPROFINET_Module {
    std::string FID, FName, FInfo;
    std::uint32_t FModuleIdentNumber = 0;
    std::string FOrderNumber;
    std::vector<TPROFINET_Subslot> SubslotsList;
    /// The name offered in the slot's list: name, " (", order number, ")".
    std::string choiceName() const;
};

struct TPROFINET_Slot {
    bool FFixed = false;
    int FSlotNum = 0;
    const TPROFINET_Module *Selected_Module = nullptr;
    std::vector<const TPROFINET_Module *> ModulesList;
    std::vector<std::string> ModNameList;
    std::vector<TPROFINET_Subslot> SubSlotList;

    /// Position of the first allowed module whose choice name is exactly name; -1 when none.
    int GetIndexModule(std::string_view name) const;
    /// Chooses a module (null: none) and replaces the subslots by copies of
    /// its subslot templates (none without a module).
    void chooseModule(const TPROFINET_Module *module);
};

/// Longest name of station the device takes.
inline constexpr std::size_t kNameOfStationMax = 31;
/// Longest answer time, in milliseconds.
inline constexpr double kAnswerTimeMaxMs = 1920.0;
/// Answer multipliers offered: 3 to 255 (index 0 is multiplier 3).
inline constexpr int kAnswerMultiplierFirst = 3;
inline constexpr int kAnswerMultiplierLast = 255;

/// One device of the network. Movable, not copyable (slots point at its templates).
class TPROFINET_Device {
public:
    TPROFINET_Device() = default;
    TPROFINET_Device(const TPROFINET_Device &) = delete;
    TPROFINET_Device &operator=(const TPROFINET_Device &) = delete;
    TPROFINET_Device(TPROFINET_Device &&) = default;
    TPROFINET_Device &operator=(TPROFINET_Device &&) = default;

    std::string FNameOfStation;
    std::string FIPAddress;
    bool FNewSessionSPI = false;
    bool FResetDataOnFail = false;
    int FUpdateTime = 0; ///< index into UpdateTimeVal
    int FAnswerTime = 0; ///< answer multiplier - 3
    int FFixedInSlots = 0;
    std::string FDeviceNameID, FDeviceName, FDeviceCategoryRef;
    int FMinDevInterval = 0; ///< units of 31.25 µs
    int FSendClock = 32;
    int FReductionRadio = 2;
    std::vector<int> Values_SendClock;
    std::vector<int> Values_ReductionRadio;
    std::vector<TPROFINET_Slot> SlotList;
    std::vector<std::unique_ptr<TPROFINET_Module>> ModulesList;
    std::vector<std::unique_ptr<TPROFINET_Submodule>> SubmoduleList;
    std::vector<std::string> UpdateTimeVal;

    /// The decoded description; null before setGSDML.
    const TGSDML *GSDML() const { return m_gsdml.get(); }
    const std::shared_ptr<TGSDML> &sharedGSDML() const { return m_gsdml; }
    /// Keeps the description and takes the name of station from the
    /// ImplementationType of the access points named FDeviceName (the last wins).
    void setGSDML(std::shared_ptr<TGSDML> gsdml);

    /// The access point the device was built from; null when none matches.
    const TDeviceAccessPointItem *accessPoint() const;
    /// Builds templates, slots and timing lists from the description.
    void ReadInfoFromGSDML();

    /// Whether update-time entry index may be used (send clock x ratio at
    /// least the minimum device interval); an allowed entry sets FSendClock
    /// and FReductionRadio.
    bool CheckUpdateTime(int index);
    /// The same test without storing anything; the entry's clock and ratio when allowed.
    bool updateTimeAllowed(int index, int *sendClock = nullptr, int *ratio = nullptr) const;
    /// Answer time in ms of multiplier index k (k + 3) at the stored update
    /// time; allowed when at most 1920 ms.
    bool CheckAnswerTime(int k, double &answerMs) const;
    /// The update time of the stored entry, in ms (send clock x ratio x 31.25 µs).
    double updateTimeMs() const;

private:
    std::shared_ptr<TGSDML> m_gsdml;
    /// Submodules and the access point's module built for the access point
    /// and for virtual submodules (not in the GSDML's lists).
    std::vector<std::unique_ptr<TPROFINET_Submodule>> m_builtSubmodules;
    std::unique_ptr<TPROFINET_Module> m_accessPointModule;
};

/// Numbers of a slot or subslot list ("1..4 7"): numbers and inclusive
/// ranges separated by blanks; other tokens, negative numbers, reversed
/// ranges and numbers above 65535 are skipped.
std::vector<int> gsdmlNumberList(std::string_view text);
/// A number in general format with up to 12 significant digits ("0.25", "2").
std::string generalFormat(double value);

/// "PROFINET Name of Station must have 31 characters or less" for 32 characters or more.
CheckResult checkNameOfStation(std::string_view name);
/// "IP Address must be Valid (Ex. 192.168.1.112)" unless four dotted fields 0..255.
CheckResult checkIPAddress(std::string_view ip);
/// The refusal of an update time: text 2033 followed by the minimum in ms.
Message updateTimeRefusal(const TPROFINET_Device &device);

} // namespace velmoran::profinet
