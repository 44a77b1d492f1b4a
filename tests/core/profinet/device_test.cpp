// A network device built from its GSDML: where modules and submodules go
// (fixed, allowed, used), what the access point's slot holds, parameter
// groups with value lists and constant data, the update-time list and the
// timing and name checks.

#include "core/profinet/device.hpp"
#include "core/profinet/device_json.hpp"
#include "core/profinet/network.hpp"
#include "gsdml_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace velmoran::profinet {
namespace {

namespace fs = std::filesystem;
using test::GsdmlDoc;

const fs::path kFixtures = fs::path(VELMORAN_FIXTURES) / "profinet_network";
constexpr const char *kPlacement = "GSDML-V2.4-Trevik-Placement-20240101.xml";

std::shared_ptr<TGSDML> decodeFixture() {
    auto g = std::make_shared<TGSDML>();
    EXPECT_TRUE(g->Decode_GSDML(kFixtures, kPlacement)) << g->Error();
    return g;
}

std::unique_ptr<TPROFINET_Device> placementDevice() {
    return newDevice(decodeFixture(), "DAP 1", "T_Dap", "Head P1", "Heads");
}

std::vector<int> slotNumbers(const TPROFINET_Device &d) {
    std::vector<int> out;
    for (const auto &s : d.SlotList)
        out.push_back(s.FSlotNum);
    return out;
}

std::vector<std::string> moduleIds(const TPROFINET_Slot &s) {
    std::vector<std::string> out;
    for (const auto *m : s.ModulesList)
        out.push_back(m->FID);
    return out;
}

std::vector<std::string> submoduleIds(const TPROFINET_Subslot &s) {
    std::vector<std::string> out;
    for (const auto *m : s.SubmodulesList)
        out.push_back(m->FID);
    return out;
}

bool distinct(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return std::adjacent_find(texts.begin(), texts.end()) == texts.end();
}

const TPROFINET_Slot &slot(const TPROFINET_Device &d, int number) {
    for (const auto &s : d.SlotList)
        if (s.FSlotNum == number)
            return s;
    throw std::runtime_error("no slot " + std::to_string(number));
}

TEST(ProfinetDevice, ModulesArePlacedByFixedAllowedAndUsedSlots) {
    auto d = placementDevice();
    // Access point first, then PhysicalSlots, then slots the references add (6 from Fixed, 5 from Allowed).
    EXPECT_EQ(slotNumbers(*d), (std::vector<int>{0, 1, 2, 3, 4, 6, 5}));

    struct Case {
        int slot;
        std::vector<std::string> allowed;
        std::vector<std::string> names;
        std::string chosen;
        bool fixed = false;
    };
    const Case cases[] = {
        // Fixed in an existing slot: only that module, chosen for good, choice names left as they were.
        {1, {"M_FIX"}, {}, "M_FIX", true},
        // Fixed in a missing slot: a new slot with the module as only choice.
        {6, {"M_FIX"}, {"Power supply (ZR-F)"}, "M_FIX", true},
        // Allowed and used.
        {2, {"M_A"}, {"Mixed I/O (ZR-A)"}, "M_A"},
        // Allowed in two references: both offered, nothing chosen.
        {3, {"M_A", "M_B"}, {"Mixed I/O (ZR-A)", "Blank (ZR-B)"}, ""},
        // Allowed in a missing slot; a reference to an unknown module adds nothing.
        {5, {"M_B"}, {"Blank (ZR-B)"}, ""},
        {4, {}, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slot);
        const auto &s = slot(*d, c.slot);
        EXPECT_EQ(s.FFixed, c.fixed);
        EXPECT_EQ(moduleIds(s), c.allowed);
        EXPECT_EQ(s.ModNameList, c.names);
        EXPECT_EQ(s.Selected_Module ? s.Selected_Module->FID : "", c.chosen);
        EXPECT_EQ(s.SubSlotList.size(), s.Selected_Module ? s.Selected_Module->SubslotsList.size() : 0u);
    }
    EXPECT_EQ(slot(*d, 3).GetIndexModule("Blank (ZR-B)"), 1);
    EXPECT_EQ(slot(*d, 3).GetIndexModule("Blank"), -1);
}

TEST(ProfinetDevice, SubmodulesArePlacedByFixedAllowedAndUsedSubslots) {
    auto d = placementDevice();
    const auto &subs = slot(*d, 2).SubSlotList;
    ASSERT_EQ(subs.size(), 4u);
    struct Case {
        int number;
        std::string name;
        std::vector<std::string> allowed;
        std::string chosen;
        std::size_t groups;
    };
    const Case cases[] = {
        {1, "Inputs", {"SM_1"}, "SM_1", 0},  // fixed in an existing subslot
        {2, "Channel", {"SM_2"}, "SM_2", 1}, // allowed and used: its parameters copied
        {3, "", {"SM_2", "SM_3"}, "", 0},    // allowed twice, unknown target ignored
        {4, "Extra", {"SM_3"}, "", 0},       // allowed in a missing subslot, named from the module's list
    };
    for (std::size_t i = 0; i < subs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(subs[i].FSubslotNum, cases[i].number);
        EXPECT_EQ(subs[i].FSubSlotName, cases[i].name);
        EXPECT_EQ(submoduleIds(subs[i]), cases[i].allowed);
        EXPECT_EQ(subs[i].Selected_SubModule ? subs[i].Selected_SubModule->FID : "", cases[i].chosen);
        EXPECT_EQ(subs[i].ParametersList.size(), cases[i].groups);
        EXPECT_EQ(subs[i].SubModNameList.size(), cases[i].allowed.size());
    }
    EXPECT_FALSE(subs[1].FFixed);
    EXPECT_EQ(subs[2].GetIndexSubmodule("4 bytes out"), 1);
    // The module's virtual submodule is a fixed subslot of its own.
    const auto &fixed = slot(*d, 1).SubSlotList;
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_TRUE(fixed[0].FFixed);
    EXPECT_EQ(fixed[0].Selected_SubModule->FDataLenIn, 1);
}

TEST(ProfinetDevice, AccessPointSlotHoldsItsOwnSubmodules) {
    auto d = placementDevice();
    const auto &first = d->SlotList.front();
    EXPECT_TRUE(first.FFixed);
    EXPECT_EQ(first.FSlotNum, 0);
    EXPECT_TRUE(first.ModNameList.empty());
    ASSERT_NE(first.Selected_Module, nullptr);
    EXPECT_EQ(first.Selected_Module->FID, "DAP 1");
    EXPECT_EQ(first.Selected_Module->FModuleIdentNumber, 0x10u);
    EXPECT_EQ(first.Selected_Module->choiceName(), "Head P1 (ZR-P1)");
    ASSERT_EQ(first.SubSlotList.size(), 3u);
    struct Case {
        int number;
        std::string subslotName, submodule, id;
        std::uint32_t api;
        bool disallowed;
    };
    const Case cases[] = {
        {1, "Device", "Head P1", "VS_DAP", 0x3A00, false},
        {32768, "Interface", "X1", "IF", 0x3A00, true}, // API of the last virtual submodule
        {32769, "Port 1", "X1 P1", "PORT 1", 0x3A00, false},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto &s = first.SubSlotList[i];
        SCOPED_TRACE(cases[i].number);
        EXPECT_TRUE(s.FFixed);
        EXPECT_EQ(s.FSubslotNum, cases[i].number);
        EXPECT_EQ(s.FSubSlotName, cases[i].subslotName);
        ASSERT_NE(s.Selected_SubModule, nullptr);
        EXPECT_EQ(s.Selected_SubModule->FName, cases[i].submodule);
        EXPECT_EQ(s.Selected_SubModule->FID, cases[i].id);
        EXPECT_EQ(s.Selected_SubModule->FAPI, cases[i].api);
        EXPECT_EQ(s.Selected_SubModule->FParameterizationDisallowed, cases[i].disallowed);
        EXPECT_EQ(s.SubModNameList, std::vector<std::string>{cases[i].submodule});
    }
    EXPECT_EQ(d->FFixedInSlots, 0);
    EXPECT_EQ(d->FMinDevInterval, 16);
    // No DNS_CompatibleName: a valid name made from the device name, not the ImplementationType.
    EXPECT_EQ(d->FNameOfStation, "head-p1");
}

TEST(ProfinetDevice, ParameterGroupsCarryValueListsAndConstData) {
    auto d = placementDevice();
    const auto &grp = slot(*d, 2).SubSlotList[1].ParametersList.at(0);
    EXPECT_EQ(grp.FGroupName, "Channel settings");
    EXPECT_EQ(grp.FInd, 128);
    EXPECT_EQ(grp.FLength, 4);
    EXPECT_EQ(grp.FDataConst, "0x00,0x01,0x02,0x03"); // the fourth value falls beyond the record
    ASSERT_EQ(grp.Parameters_List.size(), 2u);
    const TParam &mode = grp.Parameters_List[0];
    EXPECT_EQ(mode.FName, "Mode");
    EXPECT_EQ(mode.FDefaultValue, "1");
    EXPECT_EQ(mode.FAllowedValues, "0..2");
    EXPECT_EQ(mode.FBitLength, 8);
    EXPECT_EQ(mode.DiscreteSL, (std::vector<std::string>{"Off", "Slow", "Fast"}));
    EXPECT_EQ(mode.GetValueByDiscrete("Fast"), 2);
    EXPECT_EQ(mode.GetValueByDiscrete("fast"), -1);
    EXPECT_EQ(mode.GetDiscreteByValue(1), "Slow");
    EXPECT_EQ(mode.GetDiscreteByValue(9), "");
    // A new device starts at the default, shown as its text.
    EXPECT_EQ(mode.FValue, "1");
    EXPECT_EQ(mode.shownValue(), "Slow");
    EXPECT_EQ(mode.shownDefault(), "Slow");
    const TParam &limit = grp.Parameters_List[1];
    EXPECT_TRUE(limit.DiscreteList.empty());
    EXPECT_EQ(limit.FByteOffset, 2);
    EXPECT_EQ(limit.FDataType, "Unsigned16");

    // Choosing a module again brings back its defaults, not the values typed before.
    auto &s2 = d->SlotList[2];
    s2.SubSlotList[1].ParametersList[0].Parameters_List[0].FValue = "2";
    s2.SubSlotList[1].FMnemonic = "typed";
    s2.chooseModule(nullptr);
    EXPECT_TRUE(s2.SubSlotList.empty());
    s2.chooseModule(s2.ModulesList[0]);
    EXPECT_EQ(s2.SubSlotList[1].ParametersList[0].Parameters_List[0].FValue, "1");
    EXPECT_EQ(s2.SubSlotList[1].FMnemonic, "");
}

TEST(ProfinetDevice, ValueListsKeepEntriesBeyondInt) {
    // Unsigned32 entries at and above 2^31, and an entry that is no number (0, with a warning).
    auto g = std::make_shared<TGSDML>();
    ASSERT_TRUE(g->Decode_GSDML(kFixtures, "GSDML-V2.4-Trevik-WideValues-20240101.xml")) << g->Error();
    auto d = newDevice(g, g->AccessPoints().front());
    const TParam &mask = d->SlotList.at(0).SubSlotList.at(0).ParametersList.at(0).Parameters_List.at(0);
    std::vector<std::int64_t> values;
    for (const auto &item : mask.DiscreteList)
        values.push_back(item.FValue);
    EXPECT_EQ(values, (std::vector<std::int64_t>{0, 2147483648, 4294967295, 0}));
    EXPECT_EQ(mask.FValue, "4294967295");
    EXPECT_EQ(mask.shownDefault(), "All channels");
    EXPECT_EQ(mask.shownValue(), "All channels");
    // What the dialog stores when an entry is picked.
    EXPECT_EQ(std::to_string(mask.GetValueByDiscrete("Top channel")), "2147483648");

    const std::string json = deviceJson("DAP 1", *d);
    EXPECT_NE(json.find(R"({"value":4294967295,"text":"All channels"})"), std::string::npos) << json;
    EXPECT_NE(
        json.find(
            R"("warnings":["ValueItem \"V_Mask\": Assign Content=\"abc\" is not a number; 0 is used"])"),
        std::string::npos)
        << json;
}

TEST(ProfinetDevice, UpdateTimesListOnlyUsableTimesOnceAscending) {
    auto d = placementDevice();
    // Send clocks 8, 16, 32 with ratios 1 and 2 and a minimum of 16 (0.5 ms): 8 x 1 is below the
    // minimum, equal times are offered once (the first clock and ratio listed).
    EXPECT_EQ(d->UpdateTimeVal, (std::vector<std::string>{"0.5", "1", "2"}));
    // A new device selects, shows and saves the first entry.
    EXPECT_EQ(d->FUpdateTime, 0);
    EXPECT_EQ(d->FSendClock, 8);
    EXPECT_EQ(d->FReductionRadio, 2);
    EXPECT_TRUE(d->CheckUpdateTime(1));
    EXPECT_EQ(d->FSendClock, 16);
    EXPECT_EQ(d->FReductionRadio, 2);
    EXPECT_FALSE(d->CheckUpdateTime(3));
    EXPECT_FALSE(d->CheckUpdateTime(-1));
    EXPECT_EQ(updateTimeRefusal(*d).render([](int) { return std::string("min "); }), "min 0.5");

    // Unsorted, repeated clocks; times whose answer time exceeds the limit even at multiplier 3 are left out.
    TPROFINET_Device t;
    t.FMinDevInterval = 64;
    t.Values_SendClock = {128, 32, 32, 8};
    t.Values_ReductionRadio = {512, 1, 2, 4, 8};
    t.buildUpdateTimes();
    EXPECT_EQ(t.UpdateTimeVal, (std::vector<std::string>{"2", "4", "8", "16", "32", "128", "512"}));
    EXPECT_EQ(t.FSendClock, 32);
    EXPECT_EQ(t.FReductionRadio, 2);
    // A saved clock and ratio select their entry, or one of the same time; else none.
    t.selectUpdateTime(8, 8);
    EXPECT_EQ(t.FUpdateTime, 0);
    t.selectUpdateTime(32, 8);
    EXPECT_EQ(t.FUpdateTime, 2);
    t.selectUpdateTime(8, 1);
    EXPECT_EQ(t.FUpdateTime, -1);
}

TEST(ProfinetDevice, WithoutTimingPropertiesTheOnlyUpdateTimeIsTwo) {
    test::TempDir dir;
    GsdmlDoc doc;
    test::writeFile(dir.path / "GSDML-T.xml", doc.str());
    auto g = std::make_shared<TGSDML>();
    ASSERT_TRUE(g->Decode_GSDML(dir.path, "GSDML-T.xml"));
    auto d = newDevice(g, "", "", "Gateway DAP", "");
    EXPECT_EQ(d->UpdateTimeVal, std::vector<std::string>{"2"});
    ASSERT_EQ(d->SlotList.size(), 2u); // access point in 0, PhysicalSlots 0..1
    // A name that matches no access point leaves the device empty.
    auto none = newDevice(g, "", "", "Other", "");
    EXPECT_TRUE(none->SlotList.empty());
    EXPECT_TRUE(none->UpdateTimeVal.empty());
}

TEST(ProfinetDevice, AnswerTimeMayReach1920Ms) {
    TPROFINET_Device d;
    d.Values_SendClock = {32};
    d.Values_ReductionRadio = {32};
    d.buildUpdateTimes();
    ASSERT_EQ(d.UpdateTimeVal, std::vector<std::string>{"32"});
    double ms = 0;
    EXPECT_TRUE(d.CheckAnswerTime(60 - 3, ms));
    EXPECT_DOUBLE_EQ(ms, 1920.0);
    EXPECT_FALSE(d.CheckAnswerTime(61 - 3, ms));
    EXPECT_DOUBLE_EQ(ms, 1952.0);
    EXPECT_TRUE(d.CheckAnswerTime(0, ms));
    EXPECT_DOUBLE_EQ(ms, 96.0);
}

TEST(ProfinetDevice, NameOfStationAndIpAddressRules) {
    EXPECT_FALSE(checkNameOfStation(std::string(31, 'a')));
    ASSERT_TRUE(checkNameOfStation(std::string(32, 'a')));
    EXPECT_EQ(checkNameOfStation(std::string(32, 'a'))->index, 2031);
    EXPECT_EQ(checkNameOfStation("\xc3\xa4" + std::string(30, 'a'))->index, 2031); // bytes, not characters
    const std::pair<const char *, bool> names[] = {
        {"io-1.line-2", true},     {"port-1", true},   {"port-12a", true},
        {"a.b.c.d", true},         {"", false},        {"IO-1", false},
        {"io_1", false},           {"-io", false},     {"io-", false},
        {"io..x", false},          {".io", false},     {"port-001", false},
        {"port-001-00012", false}, {"1.2.3.4", false}, {"1.2.3.4444", true},
        {"io 1", false},
    };
    for (const auto &[name, ok] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(!checkNameOfStation(name), ok);
    }
    const std::string longName(40, 'X');
    const std::pair<const char *, const char *> made[] = {
        {"Head P1", "head-p1"},     {"  CPX/AP-I (2)  ", "cpx-ap-i-2"},
        {"\xc3\x9cnit.1", "nit-1"}, {"---", "device"},
        {"1.2.3.4", "1-2-3-4"},     {longName.c_str(), ""},
    };
    for (const auto &[from, to] : made) {
        SCOPED_TRACE(from);
        std::string name = nameOfStationFrom(from);
        EXPECT_FALSE(checkNameOfStation(name)) << name;
        if (*to) {
            EXPECT_EQ(name, to);
        }
    }
    const std::pair<const char *, bool> ips[] = {
        {"10.0.0.1", true},   {" 10 . 0 .0. 254 ", true}, {"10.0.0.256", false}, {"10.0.0", false},
        {"", false},          {"10.0.0.1.5", false},      {"a.b.c.d", false},    {"10.0.-1.1", false},
        {"1.2.3.+4", false},  {"01.02.03.004", false},    {"0.0.0.0", false},    {"255.255.255.255", false},
        {"224.0.0.1", false}, {"127.0.0.1", false},       {"192.168.0.0", true}, {"10.0.0.", false},
    };
    for (const auto &[ip, ok] : ips) {
        SCOPED_TRACE(ip);
        EXPECT_EQ(!checkIPAddress(ip), ok);
    }
    EXPECT_EQ(checkIPAddress("1.2.3")->index, 2032);
}

TEST(ProfinetDevice, NumberListsTakeRangesAndSkipJunk) {
    EXPECT_EQ(gsdmlNumberList(" 1..3  7 x 9..8 -2 5..5 "), (std::vector<int>{1, 2, 3, 7, 5}));
    EXPECT_EQ(gsdmlNumberList("\t2\n4"), (std::vector<int>{2, 4}));
    // A range beyond 16-bit numbers is not a slot list; it must not exhaust memory.
    EXPECT_TRUE(gsdmlNumberList("0..4294967295").empty());
    EXPECT_TRUE(gsdmlNumberList("").empty());
}

TEST(ProfinetDevice, ChoicesReadApartAndValuesKeepToWhatTheDeviceTakes) {
    test::TempDir dir;
    GsdmlDoc doc;
    doc.daps =
        R"(<DeviceAccessPointItem ID="DAP 1" ModuleIdentNumber="1" PhysicalSlots="0..1" FixedInSlots="0">
      <ModuleInfo><Name TextId="T_Dap"/><InfoText TextId="T_Info"/></ModuleInfo>
      <IOConfigData/>
      <UseableModules>
        <ModuleItemRef ModuleItemTarget="M 1" AllowedInSlots="1"/>
        <ModuleItemRef ModuleItemTarget="M 2" AllowedInSlots="1"/>
        <ModuleItemRef ModuleItemTarget="M 3" AllowedInSlots="1" UsedInSlots="1"/>
      </UseableModules>
    </DeviceAccessPointItem>)";
    // Two modules of one name and order number, and a module whose parameters limit what they take.
    doc.process = R"(<ModuleList>
      <ModuleItem ID="M 1" ModuleIdentNumber="2"><ModuleInfo><Name TextId="T_M"/><InfoText TextId="T_Info"/>
        <OrderNumber Value="ZR-9"/></ModuleInfo></ModuleItem>
      <ModuleItem ID="M 2" ModuleIdentNumber="3"><ModuleInfo><Name TextId="T_M"/><InfoText TextId="T_Info"/>
        <OrderNumber Value="ZR-9"/></ModuleInfo></ModuleItem>
      <ModuleItem ID="M 3" ModuleIdentNumber="4"><ModuleInfo><Name TextId="T_P"/><InfoText TextId="T_Info"/></ModuleInfo>
        <VirtualSubmoduleList><VirtualSubmoduleItem ID="S 3" SubmoduleIdentNumber="5"><IOData/>
          <RecordDataList><ParameterRecordDataItem Index="1" Length="4"><Name TextId="T_P"/>
            <Ref ValueItemTarget="V" ByteOffset="0" DataType="Unsigned8" DefaultValue="2" AllowedValues="1..2"
                 TextId="T_Mode"/>
            <Ref ByteOffset="1" DataType="Integer8" DefaultValue="-3" TextId="T_Offset"/>
            <Ref ByteOffset="2" DataType="Unsigned8" DefaultValue="7" Changeable="false" Visible="false"
                 TextId="T_Fixed"/>
          </ParameterRecordDataItem></RecordDataList>
        </VirtualSubmoduleItem></VirtualSubmoduleList></ModuleItem>
    </ModuleList>
    <ValueList><ValueItem ID="V"><Assignments><Assign Content="0" TextId="T_Off"/><Assign Content="1" TextId="T_Low"/>
      <Assign Content="2" TextId="T_High"/></Assignments></ValueItem></ValueList>)";
    doc.texts +=
        R"(<Text TextId="T_M" Value="Valve"/><Text TextId="T_P" Value="Drive"/><Text TextId="T_Mode" Value="Mode"/>
      <Text TextId="T_Offset" Value="Offset"/><Text TextId="T_Fixed" Value="Fixed"/><Text TextId="T_Off" Value="Off"/>
      <Text TextId="T_Low" Value="Low"/><Text TextId="T_High" Value="High"/>)";
    test::writeFile(dir.path / "GSDML-T.xml", doc.str());
    auto g = std::make_shared<TGSDML>();
    ASSERT_TRUE(g->Decode_GSDML(dir.path, "GSDML-T.xml")) << g->Error();
    auto d = newDevice(g, g->AccessPoints().front());
    const auto &s1 = slot(*d, 1);
    EXPECT_EQ(s1.choiceTexts(),
              (std::vector<std::string>{"Valve (ZR-9) [M 1]", "Valve (ZR-9) [M 2]", "Drive"}));
    EXPECT_EQ(s1.choiceText(s1.ModulesList[1]), "Valve (ZR-9) [M 2]");
    EXPECT_EQ(s1.choiceText(s1.Selected_Module), "Drive");

    const auto &params = s1.SubSlotList.at(0).ParametersList.at(0).Parameters_List;
    ASSERT_EQ(params.size(), 3u);
    const TParam &mode = params[0], &offset = params[1], &fixed = params[2];
    // The value list offers only what AllowedValues takes; the value starts at the default.
    EXPECT_EQ(mode.offeredTexts(), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(mode.FValue, "2");
    EXPECT_EQ(mode.refusal("0"), "\"0\" is not among the allowed values 1..2");
    const std::pair<const char *, bool> offsets[] = {{"-128", true},  {"127", true},   {"128", false},
                                                     {"-129", false}, {"0x7F", false}, {"1.5", false}};
    for (const auto &[value, ok] : offsets)
        EXPECT_EQ(offset.refusal(value).empty(), ok) << value;
    EXPECT_FALSE(fixed.FChangeable);
    EXPECT_FALSE(fixed.FVisible);
    EXPECT_EQ(fixed.refusal("7"), "");
    EXPECT_EQ(fixed.refusal("8"), "cannot be changed from its default 7");
}

TEST(ProfinetDevice, HostileDescriptionsBuildWithBoundedWork) {
    const fs::path dir = fs::path(VELMORAN_FIXTURES) / "gsdml_hostile";
    {
        // Every slot and subslot number repeated in wide ranges: each one once.
        auto g = std::make_shared<TGSDML>();
        ASSERT_TRUE(g->Decode_GSDML(dir, "GSDML-V2.4-Trevik-WideSlots-20240101.xml")) << g->Error();
        auto d = newDevice(g, g->AccessPoints().front());
        ASSERT_EQ(d->SlotList.size(), 65536u);
        EXPECT_EQ(d->SlotList.back().FSlotNum, 65535);
        EXPECT_EQ(d->SlotList[1].ModulesList.size(), 1u); // one module named twice is offered once
        // Subslots per module are bounded, with a warning naming the module.
        EXPECT_EQ(d->SlotList.front().SubSlotList.size(), kMaxSubslotsPerModule);
        EXPECT_EQ(d->ModulesList.front()->SubslotsList.size(), kMaxSubslotsPerModule);
        EXPECT_THAT(d->Warnings,
                    testing::Contains("module \"M_A\": only the first 1024 subslots are offered"));
    }
    {
        // Thousands of send clocks and ratios: capped, with a warning, before they are multiplied.
        auto g = std::make_shared<TGSDML>();
        ASSERT_TRUE(g->Decode_GSDML(dir, "GSDML-V2.4-Trevik-ManyClocks-20240101.xml")) << g->Error();
        auto d = newDevice(g, g->AccessPoints().front());
        EXPECT_EQ(d->Values_SendClock.size(), kMaxTimingValues);
        EXPECT_EQ(d->Values_ReductionRadio.size(), kMaxTimingValues);
        EXPECT_EQ(d->Warnings.size(), 2u);
        EXPECT_EQ(d->UpdateTimeVal.front(), "1"); // 32 units: the minimum device interval
        EXPECT_EQ(d->UpdateTimeVal.back(), "640");
    }
}

// ---- real descriptions -------------------------------------------------------------

TEST(ProfinetDeviceCorpus, EveryAccessPointBuildsADevice) {
    VELMORAN_REQUIRE_CORPUS(corpus);
    int devices = 0;
    for (const auto &e : fs::recursive_directory_iterator(corpus / "gsdml")) {
        if (e.path().extension() != ".xml")
            continue;
        auto g = std::make_shared<TGSDML>();
        if (!g->Decode_GSDML(e.path().parent_path(), e.path().filename().string()))
            continue; // the reader's own tests say which files it refuses and why
        for (const auto &dap : g->AccessPoints()) {
            SCOPED_TRACE(e.path().filename().string() + " / " + std::string(dap.FID));
            auto d = newDevice(g, dap);
            EXPECT_EQ(d->accessPoint(), &dap); // names repeat within files; the ID does not
            ASSERT_FALSE(d->SlotList.empty());
            EXPECT_TRUE(d->SlotList.front().FFixed);
            // A new device is one the network and the device take as it stands.
            EXPECT_FALSE(checkNameOfStation(d->FNameOfStation)) << d->FNameOfStation;
            ASSERT_FALSE(d->UpdateTimeVal.empty());
            EXPECT_EQ(d->FUpdateTime, 0);
            EXPECT_TRUE(d->updateTimeAllowed(0));
            double ms = 0;
            EXPECT_TRUE(d->CheckAnswerTime(d->FAnswerTime, ms));
            for (const auto &s : d->SlotList)
                for (const auto &sub : s.SubSlotList)
                    for (const auto &grp : sub.ParametersList)
                        for (const auto &p : grp.Parameters_List)
                            EXPECT_EQ(p.FValue, p.defaultValue()) << p.FName;
            for (const auto &s : d->SlotList) {
                EXPECT_EQ(s.SubSlotList.size(),
                          s.Selected_Module ? s.Selected_Module->SubslotsList.size() : 0u);
                // Every entry a list offers can be told apart from the others.
                EXPECT_TRUE(distinct(s.choiceTexts())) << "slot " << s.FSlotNum;
                for (const auto *m : s.ModulesList)
                    for (const auto &sub : m->SubslotsList)
                        EXPECT_TRUE(distinct(sub.choiceTexts())) << "slot " << s.FSlotNum;
            }
            // ... so the whole device passes the checks `check` makes.
            PROFINET_Network net;
            net.devices.push_back(std::move(d));
            net.devices.back()->FIPAddress = "10.0.0.1";
            EXPECT_FALSE(net.validate()) << (net.validate() ? net.validate()->literal : "");
            ++devices;
        }
    }
    EXPECT_GT(devices, 50);
}

TEST(ProfinetDeviceCorpus, KnownDevicesBuildAsTheirDescriptionsSay) {
    VELMORAN_REQUIRE_CORPUS(corpus);
    {
        // p-net counter: send clocks 32 64 128 and no ReductionRatio (the default ten ratios).
        auto g = std::make_shared<TGSDML>();
        ASSERT_TRUE(g->Decode_GSDML(corpus / "gsdml" / "p-net",
                                    "GSDML-V2.33-Conf#inspire-pnet-counter-20230105.xml"));
        const auto &dap = g->AccessPoints().front();
        auto d = newDevice(g, dap);
        EXPECT_EQ(d->Values_SendClock, (std::vector<int>{32, 64, 128}));
        // 1 ms to 512 ms, each once; longer times leave no answer time within the limit.
        EXPECT_EQ(d->UpdateTimeVal.size(), 10u);
        EXPECT_EQ(d->UpdateTimeVal.front(), "1");
        EXPECT_EQ(d->UpdateTimeVal.back(), "512");
        // Fixed modules are chosen in their slots.
        int fixed = 0;
        for (const auto &s : d->SlotList)
            fixed += &s != &d->SlotList.front() && s.FFixed && s.Selected_Module && s.ModulesList.size() == 1;
        EXPECT_GE(fixed, 2);
    }
    {
        // p-net sample: modules allowed in slots 1..4, none chosen; records without value lists.
        auto g = std::make_shared<TGSDML>();
        ASSERT_TRUE(
            g->Decode_GSDML(corpus / "gsdml" / "p-net", "GSDML-V2.4-RT-Labs-P-Net-Sample-App-20220324.xml"));
        const auto &dap = g->AccessPoints().front();
        auto d = newDevice(g, dap);
        EXPECT_EQ(d->UpdateTimeVal.size(), 10u);
        for (int n = 1; n <= 4; ++n) {
            const auto &s = slot(*d, n);
            EXPECT_EQ(s.ModulesList.size(), 4u) << n;
            EXPECT_EQ(s.Selected_Module, nullptr);
        }
    }
}

} // namespace
} // namespace velmoran::profinet
