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

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmoran::profinet {

/// One entry of a parameter's value list.
struct TDiscreteItem {
    std::int64_t FValue = -1; ///< Unsigned32 and wider entries go past int
    std::string FText;        ///< resolved
};

/// One parameter of a record; FValue and FMnemonic hold the user's input.
struct TParam {
    int FByteOffset = 0, FBitOffset = 0, FBitLength = 0;
    std::string FName; ///< resolved
    int FLength = 0;
    std::string FDataType, FDefaultValue, FAllowedValues; ///< as the GSDML writes them
    bool FChangeable = true;                              ///< false: the value stays at the default
    bool FVisible = true;                                 ///< false: not shown to the user
    std::string FValue; ///< the user's value; a new device starts at the default
    std::string FMnemonic;
    std::vector<TDiscreteItem> DiscreteList;
    std::vector<std::string> DiscreteSL; ///< the items' texts, same order

    /// Text of the first value-list entry with that value; empty when none.
    std::string GetDiscreteByValue(std::int64_t value) const;
    /// Value of the first entry with exactly that text; -1 when none.
    std::int64_t GetValueByDiscrete(std::string_view text) const;
    /// What the value cell shows: the value-list text of the stored value (a
    /// value that is not a number counts as 0) or, without a list, the value.
    std::string shownValue() const;
    /// The default as the value cell would show it.
    std::string shownDefault() const;
    /// The value a new device starts with: the default (a value-list default in decimal).
    std::string defaultValue() const;
    /// The value-list texts the device accepts (entries outside AllowedValues
    /// or the data type's range are left out).
    std::vector<std::string> offeredTexts() const;
    /// Why the device would refuse value (empty: it accepts it): not a
    /// number, outside the data type's range or AllowedValues, not an entry
    /// of the value list, a text longer than the parameter or with characters
    /// its type does not hold, or a change of a parameter that is not changeable.
    std::string refusal(std::string_view value) const;
    /// Bytes the parameter takes in its record from FByteOffset (0 when its
    /// type gives no size); bit parameters count the bytes their bits touch.
    int sizeInRecord() const;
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

/// One F-parameter of a PROFIsafe submodule, as its description gives it.
struct TFParam {
    std::string FName;          ///< the element's name ("F_SIL")
    std::string FValue;         ///< the description's default: what the device is to get
    std::string FAllowedValues; ///< as the description writes them
    bool FChangeable = false;   ///< whether the description lets the user change it
    bool FVisible = false;
};

/// What this controller does with a PROFIsafe submodule, in words.
std::string profisafeNote(int recordIndex);

/// Submodule template, built from the GSDML; never changed afterwards.
struct TPROFINET_Submodule {
    std::string FID, FName, FInfo;
    std::uint32_t FIdentNumber = 0, FAPI = 0;
    bool FParameterizationDisallowed = false;
    int FDataLenIn = 0, FDataLenOut = 0;
    std::vector<TParametersGroup> ParametersList;
    /// The PROFIsafe F-parameters (empty for a standard submodule) and their record index.
    std::vector<TFParam> FParameters;
    int FParamIndex = 0;
    bool profisafe() const { return !FParameters.empty(); }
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
    /// parameter groups; none clears the options and the mnemonic as well.
    void chooseSubmodule(const TPROFINET_Submodule *submodule);
    /// What the list offers for each allowed submodule, in order: its name,
    /// with its ID added where two would read the same.
    std::vector<std::string> choiceTexts() const;
    /// The offered text of one allowed submodule; empty for none.
    std::string choiceText(const TPROFINET_Submodule *submodule) const;
};

/// Module template, built from the GSDML; never changed afterwards.
struct TPROFINET_Module {
    std::string FID, FName, FInfo;
    std::uint32_t FModuleIdentNumber = 0;
    std::string FOrderNumber;
    std::vector<TPROFINET_Subslot> SubslotsList;
    /// The name offered in the slot's list: name, " (", order number, ")";
    /// the name alone when the module has no order number.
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
    /// What the list offers for each allowed module, in order: its choice
    /// name, with its ID added where two would read the same.
    std::vector<std::string> choiceTexts() const;
    /// The offered text of one module (the chosen one); empty for none.
    std::string choiceText(const TPROFINET_Module *module) const;
};

/// A slot or subslot list looked up by number: descriptions may list tens of
/// thousands of numbers, so a lookup must not walk the list. The list only
/// grows through append while this is in use.
template <class T> class Numbered {
public:
    Numbered(std::vector<T> &list, int T::*number)
        : m_list(list)
        , m_number(number) {
        for (std::size_t i = 0; i < list.size(); ++i)
            m_at.emplace(list[i].*number, i);
    }
    /// The first entry with that number; null when none.
    T *find(int n) const {
        auto it = m_at.find(n);
        return it == m_at.end() ? nullptr : &m_list[it->second];
    }
    T &append(T entry) {
        m_at.emplace(entry.*m_number, m_list.size());
        m_list.push_back(std::move(entry));
        return m_list.back();
    }

private:
    std::vector<T> &m_list;
    int T::*m_number;
    std::unordered_map<int, std::size_t> m_at;
};

/// Longest name of station the device takes.
inline constexpr std::size_t kNameOfStationMax = 31;
/// Longest answer time, in milliseconds.
inline constexpr double kAnswerTimeMaxMs = 1920.0;
/// Answer multipliers offered: 3 to 255 (index 0 is multiplier 3).
inline constexpr int kAnswerMultiplierFirst = 3;
inline constexpr int kAnswerMultiplierLast = 255;

/// One entry of the update-time list: the send clock and reduction ratio it stands for.
struct UpdateTimeEntry {
    int sendClock = 0;
    int ratio = 0;
};

/// Send clocks and reduction ratios taken from a description at most; real
/// devices list a dozen.
inline constexpr std::size_t kMaxTimingValues = 512;
/// What one description may make at most; real devices stay far below. A
/// module's subslots, the subslots of all slots of one device, and the
/// parameters of one record: beyond them the rest is left out with a warning.
inline constexpr std::size_t kMaxSubslotsPerModule = 1024;
inline constexpr std::size_t kMaxSubslotsPerDevice = 8192;
inline constexpr std::size_t kMaxParametersPerRecord = 1024;

/// Parameters and value-list entries of one device at most, over all its
/// subslots: each chosen module copies its parameters, so a description whose
/// lists are long and used in many slots would otherwise multiply them.
inline constexpr std::size_t kMaxParameterEntriesPerDevice = 200000;

/// Subslots of a slot list, counted over all slots.
std::size_t subslotCount(const std::vector<TPROFINET_Slot> &slots);
/// Parameters and their value-list entries in subslots, counted over all.
std::size_t parameterEntries(const std::vector<TPROFINET_Subslot> &subslots);
std::size_t parameterEntries(const std::vector<TPROFINET_Slot> &slots);
/// Why choosing module m in slot slotIndex of slots would pass what a device
/// may hold (subslots, parameter entries); empty when it may be chosen.
std::string moduleRoomRefusal(const std::vector<TPROFINET_Slot> &slots, std::size_t slotIndex,
                              const TPROFINET_Module &m);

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
    /// ID of the access point chosen in the catalog; empty for devices saved
    /// before it was kept (those are found by their name).
    std::string FDeviceAccessPointID;
    int FMinDevInterval = 0; ///< units of 31.25 µs
    int FSendClock = 32;
    int FReductionRadio = 2;
    std::vector<int> Values_SendClock;
    std::vector<int> Values_ReductionRadio;
    std::vector<TPROFINET_Slot> SlotList;
    std::vector<std::unique_ptr<TPROFINET_Module>> ModulesList;
    std::vector<std::unique_ptr<TPROFINET_Submodule>> SubmoduleList;
    std::vector<std::string> UpdateTimeVal;
    std::vector<UpdateTimeEntry> UpdateTimeEntries; ///< what each UpdateTimeVal entry stands for
    /// Parts of the description that were cut short, refused or name nothing.
    std::vector<std::string> Warnings;

    /// The decoded description; null before setGSDML.
    const TGSDML *GSDML() const { return m_gsdml.get(); }
    const std::shared_ptr<TGSDML> &sharedGSDML() const { return m_gsdml; }
    /// Keeps the description.
    void setGSDML(std::shared_ptr<TGSDML> gsdml);

    /// The access point the device was built from: the one with ID
    /// FDeviceAccessPointID, else (files without it) the first one with the
    /// saved name and category; null when none matches.
    const TDeviceAccessPointItem *accessPoint() const;
    /// Builds templates, slots and timing lists from the description.
    void ReadInfoFromGSDML();
    /// The update-time list from Values_SendClock and Values_ReductionRadio:
    /// the usable times only (not below the minimum device interval, and
    /// within the answer limit at the smallest multiplier), ascending, each
    /// time once; selects the first entry.
    void buildUpdateTimes();
    /// Keeps a saved send clock and ratio and selects their entry; when the
    /// pair is one the device lists but the list shows it under another pair
    /// of the same time, that entry. -1 when the device does not list the
    /// pair (then `check` refuses it, and the window shows its time as not offered).
    void selectUpdateTime(int sendClock, int ratio);
    /// Whether send clock and ratio are a pair the device lists (each among
    /// Values_SendClock and Values_ReductionRadio, the defaults' pair when the
    /// description lists none).
    bool offersPair(int sendClock, int ratio) const;
    /// The default name of station: the access point's DNS_CompatibleName
    /// in lower case when it makes a valid name, else one made from the
    /// device name.
    std::string defaultNameOfStation() const;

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

/// "PROFINET Name of Station must have 31 characters or less" for 32 bytes
/// or more; a name the network does not take (letters a-z, digits, '-' and
/// '.'; labels of 1 to 63 characters that neither start nor end with '-';
/// not empty, not of the form "port-xyz" or "port-xyz-abcde", not an IP
/// address) is refused too.
CheckResult checkNameOfStation(std::string_view name);
/// A valid name of station made from any text (lower case, other characters as '-').
std::string nameOfStationFrom(std::string_view text);
/// "IP Address must be Valid (Ex. 192.168.1.112)" unless four dotted decimal
/// fields 0..255 without sign or leading zero (blanks around a field are
/// taken) that address a single host: not 0.x.x.x, loopback, multicast or
/// broadcast.
CheckResult checkIPAddress(std::string_view ip);
/// The four numbers of an address in the form checkIPAddress takes (any
/// address of that form, host or not); none for other text.
std::optional<std::array<int, 4>> parseIPAddress(std::string_view ip);
/// The refusal of an update time: text 2033 followed by the minimum in ms.
Message updateTimeRefusal(const TPROFINET_Device &device);

} // namespace velmoran::profinet
