#include "core/profinet/device.hpp"

#include "core/common/checks.hpp"
#include "core/common/text.hpp"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace velmoran::profinet {

// ---- parameters, subslots, slots -------------------------------------------------

std::string TParam::GetDiscreteByValue(int value) const {
    for (const auto &d : DiscreteList)
        if (d.FValue == value)
            return d.FText;
    return {};
}

int TParam::GetValueByDiscrete(std::string_view text) const {
    for (const auto &d : DiscreteList)
        if (d.FText == text)
            return d.FValue;
    return -1;
}

std::string TParam::shownValue() const {
    if (DiscreteList.empty())
        return FValue;
    return GetDiscreteByValue(text::toIntDef(FValue, 0));
}

int TPROFINET_Subslot::GetIndexSubmodule(std::string_view name) const {
    for (std::size_t i = 0; i < SubmodulesList.size(); ++i)
        if (SubmodulesList[i]->FName == name)
            return static_cast<int>(i);
    return -1;
}

void TPROFINET_Subslot::chooseSubmodule(const TPROFINET_Submodule *submodule) {
    Selected_SubModule = submodule;
    ParametersList = submodule ? submodule->ParametersList : std::vector<TParametersGroup>{};
}

std::string TPROFINET_Module::choiceName() const {
    return FName + " (" + FOrderNumber + ")";
}

int TPROFINET_Slot::GetIndexModule(std::string_view name) const {
    for (std::size_t i = 0; i < ModulesList.size(); ++i)
        if (ModulesList[i]->choiceName() == name)
            return static_cast<int>(i);
    return -1;
}

void TPROFINET_Slot::chooseModule(const TPROFINET_Module *module) {
    Selected_Module = module;
    SubSlotList = module ? module->SubslotsList : std::vector<TPROFINET_Subslot>{};
}

// ---- number lists and formats ------------------------------------------------------

namespace {

constexpr long long kMaxSlotNumber = 0xFFFF; // slot and subslot numbers are 16-bit

bool plainNumber(std::string_view t, long long &out) {
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = text::toInt64Def(t, -1);
    return out >= 0 && out <= kMaxSlotNumber;
}

} // namespace

std::vector<int> gsdmlNumberList(std::string_view textIn) {
    std::vector<int> out;
    std::string t = text::trim(textIn);
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ')
            ++i;
        std::size_t start = i;
        while (i < t.size() && static_cast<unsigned char>(t[i]) > ' ')
            ++i;
        std::string_view token(t.data() + start, i - start);
        if (token.empty())
            continue;
        long long a = 0, b = 0;
        if (auto dots = token.find(".."); dots != std::string_view::npos) {
            if (plainNumber(token.substr(0, dots), a) && plainNumber(token.substr(dots + 2), b) && b >= a)
                for (long long n = a; n <= b; ++n)
                    out.push_back(static_cast<int>(n));
        } else if (plainNumber(token, a)) {
            out.push_back(static_cast<int>(a));
        }
    }
    return out;
}

std::string generalFormat(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", value);
    return buf;
}

// ---- building the device from its GSDML ------------------------------------------

namespace {

/// The entry of a slot or subslot list with that number; null when none.
template <class T> T *byNumber(std::vector<T> &list, int n, int T::*number) {
    for (auto &e : list)
        if (e.*number == n)
            return &e;
    return nullptr;
}

/// The rules of ReadInfoFromGSDML over one device and its description.
class DeviceBuilder {
public:
    DeviceBuilder(TPROFINET_Device &device, const TGSDML &gsdml,
                  std::vector<std::unique_ptr<TPROFINET_Submodule>> &built)
        : d(device)
        , g(gsdml)
        , m_built(built) {}

    std::string resolve(std::string_view id) const { return g.GetString_ExternalTextList(id); }

    std::vector<TParametersGroup> groups(const TRecordDataList *records) const {
        std::vector<TParametersGroup> out;
        if (!records)
            return out;
        const TValueList *values = g.Process().ValueList.get();
        for (const auto &rec : records->ParameterRecordDataItemList) {
            TParametersGroup grp;
            grp.FGroupName = resolve(rec.FName);
            grp.FInd = rec.FIndex_;
            grp.FDataConst = rec.GetConstData();
            grp.FLength = rec.FLen;
            for (const auto &ref : rec.RecordDataReferenceList) {
                TParam p;
                p.FByteOffset = static_cast<int>(std::min<std::uint32_t>(ref.FByteOffset, 0x7FFFFFFF));
                p.FBitOffset = ref.FBitOffset;
                p.FBitLength = ref.FBitLength;
                p.FName = resolve(ref.FTextId);
                p.FLength = ref.FLength;
                p.FDataType = std::string(ref.FDataType);
                p.FDefaultValue = std::string(ref.FDefaultValue);
                p.FAllowedValues = std::string(ref.FAllowedValues);
                if (!ref.FValueItemTarget.empty() && values)
                    if (const TValueItem *item = values->Get_ValueItem(ref.FValueItemTarget))
                        for (const auto &a : item->AssignmentsList) {
                            long long v = 0;
                            TDiscreteItem di;
                            di.FValue =
                                gsdmlToInt(text::trim(a.FContent), v) && v >= INT32_MIN && v <= INT32_MAX
                                    ? static_cast<int>(v)
                                    : 0;
                            di.FText = resolve(a.FTextId);
                            p.DiscreteSL.push_back(di.FText);
                            p.DiscreteList.push_back(std::move(di));
                        }
                grp.Parameters_List.push_back(std::move(p));
            }
            out.push_back(std::move(grp));
        }
        return out;
    }

    std::unique_ptr<TPROFINET_Submodule> fromItem(const TSubmoduleItemBase &item) const {
        auto s = std::make_unique<TPROFINET_Submodule>();
        s->FID = std::string(item.FID);
        if (item.ModuleInfo) {
            s->FName = resolve(item.ModuleInfo->FName);
            s->FInfo = resolve(item.ModuleInfo->FInfoText);
        }
        s->FIdentNumber = item.FSubmoduleIdentNumber;
        s->FAPI = item.FAPI;
        s->FDataLenIn = item.IOData.Get_Input();
        s->FDataLenOut = item.IOData.Get_Output();
        s->ParametersList = groups(item.RecordDataList.get());
        return s;
    }

    /// The interface or a port: named by its TextId, no I/O data.
    template <class Item>
    std::unique_ptr<TPROFINET_Submodule> fromSystemItem(const Item &item, std::uint32_t api,
                                                        const TRecordDataList *records) const {
        auto s = std::make_unique<TPROFINET_Submodule>();
        s->FID = std::string(item.FID);
        s->FName = resolve(item.FTextId);
        s->FIdentNumber = item.FSubmoduleIdentNumber;
        s->FAPI = api;
        s->FParameterizationDisallowed = item.FParameterizationDisallowed;
        s->ParametersList = groups(records);
        return s;
    }

    const TPROFINET_Submodule *keep(std::unique_ptr<TPROFINET_Submodule> s) {
        m_built.push_back(std::move(s));
        return m_built.back().get();
    }

    static TPROFINET_Subslot fixedSubslot(int number, std::string name, const TPROFINET_Submodule *s) {
        TPROFINET_Subslot sub;
        sub.FFixed = true;
        sub.FSubslotNum = number;
        sub.FSubSlotName = std::move(name);
        sub.SubmodulesList = {s};
        sub.SubModNameList = {s->FName};
        sub.chooseSubmodule(s);
        return sub;
    }

    std::string subslotName(const TSubslotList *names, int number) const {
        if (names)
            for (const auto &item : names->SubslotItemList)
                if (item.FSubslotNumber == number)
                    return resolve(item.FTextId);
        return {};
    }

    void virtualSubslots(TPROFINET_Module &m, const TVirtualSubmoduleList *list, const TSubslotList *names) {
        if (!list)
            return;
        for (const auto &v : list->VirtualSubmoduleItelList) {
            int number = text::toIntDef(text::trim(v.FFixedInSubslots), 1);
            m.SubslotsList.push_back(fixedSubslot(number, subslotName(names, number), keep(fromItem(v))));
        }
    }

    static void createSubslots(TPROFINET_Module &m, std::string_view list, const DeviceBuilder &b,
                               const TSubslotList *names) {
        for (int n : gsdmlNumberList(list)) {
            if (byNumber(m.SubslotsList, n, &TPROFINET_Subslot::FSubslotNum))
                continue;
            TPROFINET_Subslot s;
            s.FSubslotNum = n;
            s.FSubSlotName = b.subslotName(names, n);
            m.SubslotsList.push_back(std::move(s));
        }
    }

    const TPROFINET_Submodule *submoduleTemplate(std::string_view id) const {
        for (const auto &s : d.SubmoduleList)
            if (s->FID == id)
                return s.get();
        return nullptr;
    }

    const TPROFINET_Module *moduleTemplate(std::string_view id) const {
        for (const auto &m : d.ModulesList)
            if (m->FID == id)
                return m.get();
        return nullptr;
    }

    /// Import_Submodule over every reference of a module's useable submodules.
    void placeSubmodules(TPROFINET_Module &m, const TUseableSubmodules *useable, const TSubslotList *names) {
        if (!useable)
            return;
        for (const auto &ref : useable->SubmoduleItemRefList) {
            const TPROFINET_Submodule *s = submoduleTemplate(ref.FSubmoduleItemTarget);
            if (!s)
                continue;
            auto find = [&m](int n) { return byNumber(m.SubslotsList, n, &TPROFINET_Subslot::FSubslotNum); };
            auto append = [&](int n) -> TPROFINET_Subslot & {
                TPROFINET_Subslot sub;
                sub.FSubslotNum = n;
                sub.FSubSlotName = subslotName(names, n);
                m.SubslotsList.push_back(std::move(sub));
                return m.SubslotsList.back();
            };
            if (!ref.FFixedInSubslots.empty()) {
                for (int n : gsdmlNumberList(ref.FFixedInSubslots)) {
                    TPROFINET_Subslot *sub = find(n);
                    TPROFINET_Subslot &t = sub ? *sub : append(n);
                    t.SubmodulesList = {s};
                    t.SubModNameList = {s->FName};
                    t.chooseSubmodule(s);
                }
            } else if (!ref.FAllowedInSubslots.empty()) {
                for (int n : gsdmlNumberList(ref.FAllowedInSubslots)) {
                    TPROFINET_Subslot *sub = find(n);
                    TPROFINET_Subslot &t = sub ? *sub : append(n);
                    t.SubmodulesList.push_back(s);
                    t.SubModNameList.push_back(s->FName);
                }
                for (int n : gsdmlNumberList(ref.FUsedInSubslots))
                    if (TPROFINET_Subslot *sub = find(n))
                        sub->chooseSubmodule(s);
            }
        }
    }

    /// Import_Module over every reference of the access point's useable modules.
    void placeModules(const TUseableModules *useable) {
        if (!useable)
            return;
        for (const auto &ref : useable->ModuleItemRefList) {
            const TPROFINET_Module *m = moduleTemplate(ref.FModuleItemTarget);
            if (!m)
                continue;
            auto find = [this](int n) { return byNumber(d.SlotList, n, &TPROFINET_Slot::FSlotNum); };
            auto append = [this, m](int n) -> TPROFINET_Slot & {
                TPROFINET_Slot s;
                s.FSlotNum = n;
                s.ModulesList = {m};
                s.ModNameList = {m->choiceName()};
                d.SlotList.push_back(std::move(s));
                return d.SlotList.back();
            };
            if (!ref.FFixedInSlots.empty()) {
                for (int n : gsdmlNumberList(ref.FFixedInSlots)) {
                    TPROFINET_Slot *s = find(n);
                    TPROFINET_Slot &t = s ? *s : append(n);
                    t.ModulesList = {m};
                    t.chooseModule(m);
                }
            } else if (!ref.FAllowedInSlots.empty()) {
                for (int n : gsdmlNumberList(ref.FAllowedInSlots)) {
                    if (TPROFINET_Slot *s = find(n)) {
                        s->ModulesList.push_back(m);
                        s->ModNameList.push_back(m->choiceName());
                    } else {
                        append(n);
                    }
                }
                for (int n : gsdmlNumberList(ref.FUsedInSlots))
                    if (TPROFINET_Slot *s = find(n))
                        s->chooseModule(m);
            }
        }
    }

    void moduleInfo(TPROFINET_Module &m, const TModuleInfo &info) const {
        m.FName = resolve(info.FName);
        m.FInfo = resolve(info.FInfoText);
        m.FOrderNumber = std::string(info.FOrderNumber);
    }

    void submoduleTemplates() {
        const auto &list = g.Process().SubmoduleList;
        if (!list)
            return;
        for (const auto &entry : list->SubmoduleList) {
            // Ports may be listed here too; they are placed like any submodule.
            std::visit(
                [this](const auto &item) {
                    using T = std::decay_t<decltype(item)>;
                    if constexpr (std::is_same_v<T, TSubmoduleItem>)
                        d.SubmoduleList.push_back(fromItem(item));
                    else
                        d.SubmoduleList.push_back(fromSystemItem(item, 0, &item.RecordDataList));
                },
                entry);
        }
    }

    void moduleTemplates() {
        const auto &list = g.Process().ModuleList;
        if (!list)
            return;
        for (const auto &item : list->ModuleItemList) {
            auto m = std::make_unique<TPROFINET_Module>();
            m->FID = std::string(item.FID);
            m->FModuleIdentNumber = item.FModuleIdentNumber;
            moduleInfo(*m, item.ModuleInfo);
            // A module's subslots are named from its own subslot list.
            const TSubslotList *names = item.SubslotList.get();
            virtualSubslots(*m, item.VirtualSubmoduleList.get(), names);
            createSubslots(*m, item.FPhysicalSubslots, *this, names);
            placeSubmodules(*m, item.UseableSubmodules.get(), names);
            d.ModulesList.push_back(std::move(m));
        }
    }

    std::unique_ptr<TPROFINET_Module> accessPointModule(const TDeviceAccessPointItem &dap) {
        auto m = std::make_unique<TPROFINET_Module>();
        m->FID = std::string(dap.FID);
        m->FModuleIdentNumber = dap.FModuleIdentNumber;
        moduleInfo(*m, dap.ModuleInfo);
        const TSubslotList *names = dap.SubslotList.get();
        virtualSubslots(*m, dap.VirtualSubmoduleList.get(), names);
        std::uint32_t api = 0;
        if (dap.VirtualSubmoduleList && !dap.VirtualSubmoduleList->VirtualSubmoduleItelList.empty())
            api = dap.VirtualSubmoduleList->VirtualSubmoduleItelList.back().FAPI;
        if (const auto &sys = dap.SystemDefinedSubmoduleList) {
            const auto &itf = sys->InterfaceSubmoduleItem;
            m->SubslotsList.push_back(fixedSubslot(itf.FSubslotNumber, subslotName(names, itf.FSubslotNumber),
                                                   keep(fromSystemItem(itf, api, itf.RecordDataList.get()))));
            for (const auto &port : sys->PortSubmoduleItemList)
                m->SubslotsList.push_back(
                    fixedSubslot(port.FSubslotNumber, subslotName(names, port.FSubslotNumber),
                                 keep(fromSystemItem(port, api, &port.RecordDataList))));
        }
        createSubslots(*m, dap.FPhysicalSubslots, *this, names);
        placeSubmodules(*m, dap.UseableSubmodules.get(), names);
        return m;
    }

private:
    TPROFINET_Device &d;
    const TGSDML &g;
    std::vector<std::unique_ptr<TPROFINET_Submodule>> &m_built;
};

/// The numbers of a SendClock / ReductionRatio text; the fallback when none is usable.
std::vector<int> timingValues(TGSDML &g, std::string_view textIn, std::vector<int> fallback) {
    g.GetValuesFromValueList(textIn);
    // A text without any usable number keeps the default, so the device
    // still offers an update time.
    return g.ArrValueList.empty() ? fallback : g.ArrValueList;
}

} // namespace

void TPROFINET_Device::setGSDML(std::shared_ptr<TGSDML> gsdml) {
    m_gsdml = std::move(gsdml);
    if (!m_gsdml)
        return;
    for (const auto &dap : m_gsdml->AccessPoints())
        if (m_gsdml->GetString_ExternalTextList(dap.ModuleInfo.FName) == FDeviceName)
            FNameOfStation = std::string(dap.FImplementationType);
}

const TDeviceAccessPointItem *TPROFINET_Device::accessPoint() const {
    if (!m_gsdml || !m_gsdml->Process().DeviceAccessPointList)
        return nullptr;
    const auto &list = *m_gsdml->Process().DeviceAccessPointList;
    return FDeviceNameID.empty()
               ? list.Get_DeviceAccessPointItem(FDeviceName, FDeviceCategoryRef, *m_gsdml)
               : list.Get_DeviceAccessPointItemByID(FDeviceNameID, FDeviceCategoryRef, *m_gsdml);
}

void TPROFINET_Device::ReadInfoFromGSDML() {
    Values_SendClock = {32};
    Values_ReductionRadio = {2};
    SlotList.clear();
    ModulesList.clear();
    SubmoduleList.clear();
    UpdateTimeVal.clear();
    m_builtSubmodules.clear();
    m_accessPointModule.reset();
    const TDeviceAccessPointItem *dap = accessPoint();
    if (!dap)
        return;

    const TTimingProperties *timing = nullptr;
    if (dap->SystemDefinedSubmoduleList) {
        const auto &ar = dap->SystemDefinedSubmoduleList->InterfaceSubmoduleItem.ApplicationRelations;
        if (ar && ar->TimingProperties)
            timing = ar->TimingProperties.get();
    }

    DeviceBuilder b(*this, *m_gsdml, m_builtSubmodules);
    b.submoduleTemplates();
    b.moduleTemplates();

    FMinDevInterval = dap->FMinDeviceInterval;
    FFixedInSlots = text::toIntDef(text::trim(dap->FFixedInSlots), 0);
    m_accessPointModule = b.accessPointModule(*dap);
    TPROFINET_Slot first;
    first.FFixed = true;
    first.FSlotNum = FFixedInSlots;
    first.ModulesList = {m_accessPointModule.get()};
    first.chooseModule(m_accessPointModule.get());
    SlotList.push_back(std::move(first));
    for (int n : gsdmlNumberList(dap->FPhysicalSlots))
        if (!byNumber(SlotList, n, &TPROFINET_Slot::FSlotNum)) {
            TPROFINET_Slot s;
            s.FSlotNum = n;
            SlotList.push_back(std::move(s));
        }
    b.placeModules(dap->UseableModules.get());

    if (timing) {
        Values_SendClock = timingValues(*m_gsdml, timing->FSendClock, Values_SendClock);
        Values_ReductionRadio = timingValues(*m_gsdml, timing->FReductionRatio, Values_ReductionRadio);
    }
    for (int c : Values_SendClock)
        for (int r : Values_ReductionRadio)
            UpdateTimeVal.push_back(generalFormat(static_cast<double>(c) * 0.03125 * r));
}

// ---- timing ------------------------------------------------------------------------

bool TPROFINET_Device::updateTimeAllowed(int index, int *sendClock, int *ratio) const {
    std::size_t n = Values_ReductionRadio.size();
    if (n == 0 || index < 0 || static_cast<std::size_t>(index) >= Values_SendClock.size() * n)
        return false;
    long long c = Values_SendClock[index / n];
    long long r = Values_ReductionRadio[index % n];
    if (c * r < FMinDevInterval)
        return false;
    if (sendClock)
        *sendClock = static_cast<int>(c);
    if (ratio)
        *ratio = static_cast<int>(r);
    return true;
}

bool TPROFINET_Device::CheckUpdateTime(int index) {
    return updateTimeAllowed(index, &FSendClock, &FReductionRadio);
}

double TPROFINET_Device::updateTimeMs() const {
    std::size_t n = Values_ReductionRadio.size();
    if (n > 0 && FUpdateTime >= 0 && static_cast<std::size_t>(FUpdateTime) < Values_SendClock.size() * n)
        return static_cast<double>(Values_SendClock[FUpdateTime / n]) *
               Values_ReductionRadio[FUpdateTime % n] * 0.03125;
    // An index the lists do not hold (a file from another description): the stored clock and ratio.
    return static_cast<double>(FSendClock) * FReductionRadio * 0.03125;
}

bool TPROFINET_Device::CheckAnswerTime(int k, double &answerMs) const {
    answerMs = updateTimeMs() * (k + kAnswerMultiplierFirst);
    return answerMs <= kAnswerTimeMaxMs;
}

// ---- user input rules ----------------------------------------------------------------

CheckResult checkNameOfStation(std::string_view name) {
    if (text::length(name) > kNameOfStationMax)
        return Message::text(2031);
    return std::nullopt;
}

CheckResult checkIPAddress(std::string_view ip) {
    if (!checks::isDottedIPv4(ip))
        return Message::text(2032);
    return std::nullopt;
}

Message updateTimeRefusal(const TPROFINET_Device &device) {
    Message m = Message::text(2033);
    m.suffix = generalFormat(device.FMinDevInterval * 0.03125);
    return m;
}

} // namespace velmoran::profinet
