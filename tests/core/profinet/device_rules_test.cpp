// What a saved device may hold so that the device accepts it: update-time
// pairs the device lists, parameters found again by record and offset, text
// and value-list parameters within their rules, modules placed where the
// description uses them, PROFIsafe F-parameters, broken references named, and
// bounds on what one description can make.

#include "core/common/files.hpp"
#include "core/profinet/catalog.hpp"
#include "core/profinet/device.hpp"
#include "core/profinet/device_json.hpp"
#include "core/profinet/network.hpp"
#include "gsdml_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmoran::profinet {
namespace {

namespace fs = std::filesystem;
using test::GsdmlDoc;
using testing::Contains;
using testing::HasSubstr;

// Replaces each device index i with "#i", so the messages below read "Device #0".
std::string render(const Message &m) {
    return m.render([](int i) { return "#" + std::to_string(i); });
}

/// A project holding one description file and a network of its first access point.
struct Project {
    // Copies the source into the project's GSDML folder. On failure gsdml stays empty and reason
    // says why.
    explicit Project(const fs::path &source) {
        std::string reason;
        gsdml = copyIntoProject(source, dir.path / kProjectGsdmlFolder, reason);
        EXPECT_TRUE(gsdml) << reason;
    }
    fs::path file() const { return dir.path / "PROFINET_Master_Network.xml"; }
    // Reads the saved network file and resolves its descriptions from the project's own GSDML
    // folder, not from the source.
    PROFINET_Network load() const { return loadNetwork(file(), dir.path / kProjectGsdmlFolder); }
    // Adds one device for each access point whose FID equals dap, expects exactly one such device,
    // and gives it a fixed IP address.
    PROFINET_Network withDevice(const std::string &dap) const {
        PROFINET_Network net;
        net.gsdmlFolder = dir.path / kProjectGsdmlFolder;
        for (const auto &ap : gsdml->AccessPoints())
            if (ap.FID == dap)
                net.devices.push_back(newDevice(gsdml, ap));
        EXPECT_EQ(net.devices.size(), 1u);
        net.devices.front()->FIPAddress = "10.1.2.3";
        return net;
    }
    test::TempDir dir;
    std::shared_ptr<TGSDML> gsdml;
};

fs::path writeDoc(const test::TempDir &dir, const GsdmlDoc &doc, const std::string &name = "GSDML-T.xml") {
    test::writeFile(dir.path / name, doc.str());
    return dir.path / name;
}

/// A module of one virtual submodule holding one record with the given references.
GsdmlDoc recordDoc(const std::string &refs, const std::string &valueList = "", int length = 8) {
    // The DAP is fixed in slot 0, and module M is used in slot 1. This puts the record's
    // parameters at SlotList[1].SubSlotList[0].ParametersList[0]. The record has index 7 and is
    // length bytes long (8 by default). refs goes inside the record, and valueList is appended
    // after the ModuleList.
    GsdmlDoc doc;
    doc.daps = R"(<DeviceAccessPointItem ID="DAP 1" ModuleIdentNumber="0x1" PhysicalSlots="0..1"
        MinDeviceInterval="32" FixedInSlots="0">
      <ModuleInfo><Name TextId="T_Dap"/><InfoText TextId="T_Info"/></ModuleInfo>
      <IOConfigData MaxInputLength="8" MaxOutputLength="8"/>
      <UseableModules><ModuleItemRef ModuleItemTarget="M" UsedInSlots="1"/></UseableModules>
    </DeviceAccessPointItem>)";
    doc.process = R"(<ModuleList><ModuleItem ID="M" ModuleIdentNumber="0x2">
        <ModuleInfo><Name TextId="T_M"/><InfoText TextId="T_Info"/></ModuleInfo>
        <VirtualSubmoduleList><VirtualSubmoduleItem ID="S" SubmoduleIdentNumber="0x3"><IOData/>
          <RecordDataList><ParameterRecordDataItem Index="7" Length=")" +
                  std::to_string(length) + R"("><Name TextId="T_R"/>)" + refs +
                  R"(</ParameterRecordDataItem></RecordDataList>
        </VirtualSubmoduleItem></VirtualSubmoduleList></ModuleItem></ModuleList>)" +
                  valueList;
    // Appends to the default texts. T_A, T_B and T_C give the parameter names A, B and C used in
    // the expected messages.
    doc.texts += R"(<Text TextId="T_M" Value="Module"/><Text TextId="T_R" Value="Settings"/>
        <Text TextId="T_A" Value="A"/><Text TextId="T_B" Value="B"/><Text TextId="T_C" Value="C"/>)";
    return doc;
}

TEST(ProfinetDeviceRules, ASavedUpdateTimeIsAPairTheDeviceLists) {
    VELMORAN_REQUIRE_CORPUS(corpus);
    Project p(corpus / "gsdml" / "axopen" / "GSDML-V2.2-DESOUTTER-PRT-20100408.xml");
    PROFINET_Network net = p.withDevice("DAP V2.0");
    saveNetwork(net, p.file(), "1.000");
    ASSERT_FALSE(p.load().validate());

    // What older files hold: send clock 32, ratio 2, which this device does not offer.
    std::string bytes = files::readFile(p.file());
    // Everything from SendClock=" up to AnswerTime is replaced by the older attributes, and the
    // rest of the file is left as it was.
    auto at = bytes.find("SendClock=\"");
    bytes.replace(at, bytes.find("AnswerTime") - at, "SendClock=\"32\" ReductionRadio=\"2\" ");
    files::writeFileAtomic(p.file(), bytes);
    PROFINET_Network loaded = p.load();
    const TPROFINET_Device &d = *loaded.devices.front();
    EXPECT_EQ(d.FUpdateTime, -1); // no entry stands for a pair the device does not list
    EXPECT_EQ(d.FSendClock, 32);  // kept as saved, so that check refuses what the device would get
    // A send clock of 32 is 32 × 31.25 µs = 1 ms; with ratio 2 this gives an update time of 2 ms.
    EXPECT_EQ(generalFormat(d.updateTimeMs()), "2");
    ASSERT_TRUE(loaded.validate());
    EXPECT_THAT(
        render(*loaded.validate()),
        HasSubstr("Device #0 (\"RT\"): the send clock 32 and reduction ratio 2 (Update Time 2 ms) are not a "
                  "pair the device offers (send clocks 64 128;"));
    // A pair the device lists is selected, and saved as it is.
    TPROFINET_Device &dev = *net.devices.front();
    // A send clock of 128 is 4 ms; with ratio 2 the update time is 8 ms, which is the selected
    // entry of UpdateTimeVal.
    dev.selectUpdateTime(128, 2);
    ASSERT_GE(dev.FUpdateTime, 0);
    EXPECT_EQ(dev.UpdateTimeVal[static_cast<std::size_t>(dev.FUpdateTime)], "8");
    EXPECT_EQ(dev.FSendClock, 128);
}

TEST(ProfinetDeviceRules, SavedParametersFindTheirRecordAndOffsetAgain) {
    test::TempDir src;
    const std::string a = R"(<Ref ByteOffset="0" DataType="Unsigned8" DefaultValue="1" TextId="T_A"/>)";
    const std::string b = R"(<Ref ByteOffset="1" DataType="Unsigned8" DefaultValue="2" TextId="T_B"/>)";
    Project p(writeDoc(src, recordDoc(a + b)));
    PROFINET_Network net = p.withDevice("DAP 1");
    auto &params = net.devices.front()->SlotList[1].SubSlotList[0].ParametersList[0].Parameters_List;
    params[0].FValue = "11";
    params[1].FValue = "22";
    saveNetwork(net, p.file(), "1.000");

    // The project's copy changes: the two references swapped, one renamed.
    const std::string c = R"(<Ref ByteOffset="0" DataType="Unsigned8" DefaultValue="1" TextId="T_C"/>)";
    // Overwrites the project's copy under GSDML/, not the source, because load() reads the project
    // folder.
    writeDoc(p.dir, GsdmlDoc(recordDoc(b + c)), "GSDML/GSDML-T.xml");
    PROFINET_Network loaded = p.load();
    const auto &now = loaded.devices.front()->SlotList[1].SubSlotList[0].ParametersList[0].Parameters_List;
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].FName, "B");
    // C now sits at byte 0, where A was, yet gets its own default of 1 instead of A's 11. Matching
    // is therefore not by offset alone.
    EXPECT_EQ(now[0].FValue, "22"); // followed its parameter, not its position
    EXPECT_EQ(now[1].FValue, "1");  // "C" took no value of "A"
    EXPECT_THAT(
        loaded.notApplied,
        Contains("Device #0 (\"Gateway DAP\"): slot 1 subslot 1: the saved parameter \"A\" (record 7, "
                 "byte 0, bit 0) is no longer in the description; its value \"11\" was not applied"));
}

// The record is 7 bytes long. The string takes bytes 0..3 and the octets take 4..5. The Unsigned16
// at byte 6 would need bytes 6..7, so it is dropped and two parameters remain.
TEST(ProfinetDeviceRules, TextParametersKeepTheirLengthAndCharacters) {
    test::TempDir src;
    GsdmlDoc doc = recordDoc(
        R"(<Ref ByteOffset="0" DataType="VisibleString" Length="4" DefaultValue="Line 1 text" TextId="T_A"/>
           <Ref ByteOffset="4" DataType="OctetString" Length="2" DefaultValue="0x01,0x02" TextId="T_B"/>
           <Ref ByteOffset="6" DataType="Unsigned16" DefaultValue="3" TextId="T_C"/>)",
        "", 7);
    Project p(writeDoc(src, doc));
    PROFINET_Network net = p.withDevice("DAP 1");
    const TPROFINET_Device &d = *net.devices.front();
    // The default too long for its string, and the reference past the record, are named.
    EXPECT_THAT(d.Warnings,
                Contains("record \"Settings\" (index 7), parameter \"A\": its default \"Line 1 text\" is "
                         "11 bytes long; VisibleString \"A\" holds 4"));
    EXPECT_THAT(d.Warnings,
                Contains("record \"Settings\" (index 7), parameter \"C\": byte offset 6 lies outside "
                         "the record's 7 bytes; the parameter is left out"));
    auto &params = net.devices.front()->SlotList[1].SubSlotList[0].ParametersList[0].Parameters_List;
    ASSERT_EQ(params.size(), 2u);
    // refusal() returns an empty string when a value is accepted, and otherwise the reason. The
    // third value is 4 bytes, so it fits the length, but it holds bytes above 0x7F.
    const std::pair<std::string, std::string> cases[] = {
        {"abcd", ""},
        {"abcde", "\"abcde\" is 5 bytes long; VisibleString \"A\" holds 4"},
        {"ab\xC3\xA9", "\"ab\xC3\xA9\" holds a character that VisibleString does not (printable ASCII only)"},
    };
    for (const auto &[value, why] : cases)
        EXPECT_EQ(params[0].refusal(value), why) << value;
    EXPECT_EQ(params[1].refusal("0x0A,0xFF"), "");
    EXPECT_EQ(params[1].refusal("0x0A,0x100"),
              "\"0x0A,0x100\" is not a list of octets (0x00..0xFF separated by commas)");
    // Three decimal octets are one more than the 2 the OctetString holds.
    EXPECT_EQ(params[1].refusal("1,2,3"), "\"1,2,3\" is 3 bytes long; OctetString \"B\" holds 2");
    // check names device, slot, subslot and parameter.
    params[0].FValue = std::string(52, 'x');
    ASSERT_TRUE(net.validate());
    EXPECT_EQ(render(*net.validate()),
              "Device #0 (\"Gateway DAP\"): slot 1, subslot 1, parameter \"A\" (Settings): \"" +
                  std::string(52, 'x') + "\" is 52 bytes long; VisibleString \"A\" holds 4");
}

// The list has 13 entries, with 4, 5 and 9 absent. This is why the messages give ranges such as
// 0..3, 6..8, 10..15.
TEST(ProfinetDeviceRules, ValueListParametersReadOneWayAndKeepToTheList) {
    test::TempDir src;
    std::string assigns;
    for (int v : {0, 1, 2, 3, 6, 7, 8, 10, 11, 12, 13, 14, 15})
        assigns += "<Assign Content=\"" + std::to_string(v) + "\" TextId=\"T_A\"/>";
    // Gives entry 15 its own text, so that 15 shows as "C". The 17 is the length of "15"
    // TextId="T_A" including its quotes.
    assigns.replace(assigns.find("\"15\" TextId=\"T_A\""), 17, "\"15\" TextId=\"T_C\"");
    GsdmlDoc doc = recordDoc(
        R"(<Ref ValueItemTarget="V" ByteOffset="0" BitOffset="0" BitLength="6" DataType="BitArea" DefaultValue="0x0F"
                TextId="T_B"/>)",
        "<ValueList><ValueItem ID=\"V\"><Assignments>" + assigns + "</Assignments></ValueItem></ValueList>");
    Project p(writeDoc(src, doc));
    PROFINET_Network net = p.withDevice("DAP 1");
    TParam &code = net.devices.front()->SlotList[1].SubSlotList[0].ParametersList[0].Parameters_List[0];
    // The default 0x0F is stored as 15.
    EXPECT_EQ(code.FValue, "15"); // the description's hex default is stored in decimal
    EXPECT_EQ(code.shownValue(), "C");
    // An empty result from validate() means nothing is refused.
    EXPECT_FALSE(net.validate());
    // One reading for the cell and the check: what the check refuses, the cell shows as stored.
    const std::pair<const char *, const char *> cases[] = {
        {"40", "\"40\" is not among the values of its list (0..3, 6..8, 10..15)"},
        {"0x0F", "\"0x0F\" is not a decimal whole number"},
        {"$0F", "\"$0F\" is not a decimal whole number"},
        {" 15 ", "\" 15 \" is not a decimal whole number"},
        {"5", "\"5\" is not among the values of its list (0..3, 6..8, 10..15)"},
    };
    // Each refused value is shown raw in the cell, and validate() reports why. For example, "40"
    // fits the 6-bit field (0..63) but is not in the list.
    for (const auto &[value, why] : cases) {
        SCOPED_TRACE(value);
        code.FValue = value;
        EXPECT_EQ(code.shownValue(), value);
        ASSERT_TRUE(net.validate());
        EXPECT_EQ(
            render(*net.validate()),
            std::string("Device #0 (\"Gateway DAP\"): slot 1, subslot 1, parameter \"B\" (Settings): ") +
                why);
    }
}

TEST(ProfinetDeviceRules, BrokenReferencesAreNamedAndBitsDefaultToOneBit) {
    test::TempDir src;
    GsdmlDoc doc = recordDoc(
        R"(<Ref ValueItemTarget="Nowhere" ByteOffset="0" DataType="Bit" DefaultValue="1" TextId="T_Missing"/>
           <Ref ValueItemTarget="V" ByteOffset="1" DataType="Unsigned64" DefaultValue="1" TextId="T_A"/>)",
        R"(<ValueList><ValueItem ID="V"><Assignments><Assign Content="1" TextId="T_A"/>
           <Assign Content="0x1FFFFFFFFFFFFFFFF" TextId="T_B"/></Assignments></ValueItem></ValueList>)",
        9);
    // Inserts a reference to a module that does not exist, just before the closing tag.
    doc.daps.replace(doc.daps.find("</UseableModules>"), 0,
                     R"(<ModuleItemRef ModuleItemTarget="Gone" AllowedInSlots="1"/>)");
    // The record is 9 bytes long, so the Unsigned64 at byte 1 fills bytes 1..8 exactly.
    Project p(writeDoc(src, doc));
    PROFINET_Network net = p.withDevice("DAP 1");
    std::vector<std::string> warnings = deviceWarnings(*net.devices.front());
    for (const char *w : {"ModuleItemTarget \"Gone\" names no module",
                          "TextId \"T_Missing\" names no text; the identifier is shown",
                          "record \"Settings\" (index 7), parameter \"T_Missing\": ValueItemTarget "
                          "\"Nowhere\" names no value item"})
        EXPECT_THAT(warnings, Contains(w));
    EXPECT_THAT(
        warnings,
        Contains(HasSubstr("Assign Content=\"0x1FFFFFFFFFFFFFFFF\" is past 64 bits; the entry is left out")));
    const auto &params = net.devices.front()->SlotList[1].SubSlotList[0].ParametersList[0].Parameters_List;
    // A Bit reference without a BitLength gets 1.
    EXPECT_EQ(params[0].FBitLength, 1);
    EXPECT_EQ(params[1].DiscreteList.size(), 1u);
    // Every warning reaches the device's JSON.
    std::string json = deviceJson("DAP 1", *net.devices.front());
    // The JSON escapes quotes, hence \\\" in the C++ literal.
    EXPECT_THAT(json, HasSubstr("ModuleItemTarget \\\"Gone\\\" names no module"));
}

TEST(ProfinetDeviceRules, ModulesUsedInASlotArePlacedThere) {
    VELMORAN_REQUIRE_CORPUS(corpus);
    Project p(corpus / "gsdml" / "axopen" / "GSDML-V2.33-KUKA-KRC4-ProfiNet_5.0-20181102.xml");
    PROFINET_Network net = p.withDevice("DIM 1");
    const auto &slots = net.devices.front()->SlotList;
    ASSERT_GE(slots.size(), 3u);
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        const TPROFINET_Slot &s = slots[static_cast<std::size_t>(n)];
        EXPECT_EQ(s.FSlotNum, n);
        ASSERT_NE(s.Selected_Module, nullptr);
        EXPECT_FALSE(s.ModulesList.empty());
        EXPECT_FALSE(s.SubSlotList.empty());
    }
    // The modules placed in slots 1 and 2 are the ones with IDs "1" and "11".
    EXPECT_EQ(slots[1].Selected_Module->FID, "1");
    EXPECT_EQ(slots[2].Selected_Module->FID, "11");
}

TEST(ProfinetDeviceRules, ProfisafeParametersAreReadAndTheirFateIsSaid) {
    VELMORAN_REQUIRE_CORPUS(corpus);
    Project p(corpus / "gsdml" / "axopen" / "GSDML-V2.42-UR-PROFIsafe-20220517.xml");
    PROFINET_Network net = p.withDevice("DAP 1");
    TPROFINET_Device &d = *net.devices.front();
    // Choose an F-submodule wherever one is offered.
    const TPROFINET_Submodule *f = nullptr;
    // Takes the first PROFIsafe submodule found in a slot that is not fixed. The module is chosen
    // first, then the submodule in the subslot that lists it. The !f test keeps later matches from
    // choosing again.
    for (auto &slot : d.SlotList) {
        for (const TPROFINET_Module *m : slot.ModulesList)
            for (const auto &sub : m->SubslotsList)
                for (const TPROFINET_Submodule *s : sub.SubmodulesList)
                    if (!f && s->profisafe() && !slot.FFixed) {
                        slot.chooseModule(m);
                        for (auto &here : slot.SubSlotList)
                            if (std::find(here.SubmodulesList.begin(), here.SubmodulesList.end(), s) !=
                                here.SubmodulesList.end())
                                here.chooseSubmodule(s), f = s;
                    }
    }
    ASSERT_NE(f, nullptr);
    std::vector<std::string> names;
    for (const auto &fp : f->FParameters)
        names.push_back(fp.FName);
    EXPECT_THAT(names, testing::IsSupersetOf({"F_SIL", "F_Dest_Add", "F_WD_Time", "F_Par_CRC"}));
    std::string json = deviceJson("DAP 1", d);
    EXPECT_THAT(json, HasSubstr("\"f_parameters\":[{\"name\":\"F_Check_iPar\""));
    EXPECT_THAT(json,
                HasSubstr("\"profisafe\":\"PROFIsafe submodule: this controller is not a PROFIsafe F-Host."));
    // check passes, and says what happens to them.
    EXPECT_FALSE(net.validate());
    ASSERT_TRUE(net.warning());
    EXPECT_THAT(render(*net.warning()),
                HasSubstr("submodule \"" + f->FName +
                          "\": PROFIsafe submodule: this controller "
                          "is not a PROFIsafe F-Host. It does not send the F-parameter record"));
}

TEST(ProfinetDeviceRules, OneDescriptionMakesABoundedDevice) {
    const fs::path hostile = fs::path(VELMORAN_FIXTURES) / "gsdml_hostile";
    {
        // 65,535 subslots in a module used in 200 slots.
        Project p(hostile / "GSDML-V2.4-Trevik-ManySubslots-20240101.xml");
        PROFINET_Network net = p.withDevice("DAP 1");
        const TPROFINET_Device &d = *net.devices.front();
        // Although the description asks for far more, subslots stay within kMaxSubslotsPerDevice.
        EXPECT_LE(subslotCount(d.SlotList), kMaxSubslotsPerDevice);
        EXPECT_THAT(d.Warnings, Contains("module \"M_A\": only the first 1024 subslots are offered"));
        EXPECT_THAT(d.Warnings,
                    Contains(HasSubstr("module \"M_A\" is not placed in slot 8 and further slots")));
        // The modules dialog cannot pass the bound either.
        EXPECT_THAT(moduleRoomRefusal(d.SlotList, 9, *d.ModulesList.front()),
                    HasSubstr("more than the 8192 a device may have"));
        // Saving and reloading the bounded device must not produce a validation error.
        saveNetwork(net, p.file(), "1.000");
        EXPECT_FALSE(p.load().validate());
    }
    {
        // A value list of 3,000 entries named by 50 parameters of a module used in 200 slots.
        Project p(hostile / "GSDML-V2.4-Trevik-ManyAssigns-20240101.xml");
        // The cap is applied while the description is read, before any device is built.
        EXPECT_THAT(p.gsdml->Warnings(),
                    Contains("ValueItem \"V\": only the first 1024 of its 3000 Assign entries are read"));
        PROFINET_Network net = p.withDevice("DAP 1");
        EXPECT_LE(parameterEntries(net.devices.front()->SlotList), kMaxParameterEntriesPerDevice);
        saveNetwork(net, p.file(), "1.000");
        EXPECT_FALSE(p.load().validate());
    }
    {
        // More references in a record than any device has: the rest is left out, named.
        test::TempDir src;
        std::string refs;
        // Reference i goes to byte i/8 and bit i%8; for example, i = 9 gives byte 1, bit 1. The
        // 200-byte record has room for all of them, so only the count limit cuts, to 1024 of 1029.
        for (std::size_t i = 0; i < kMaxParametersPerRecord + 5; ++i)
            refs += "<Ref ByteOffset=\"" + std::to_string(i / 8) + "\" BitOffset=\"" + std::to_string(i % 8) +
                    "\" DataType=\"Bit\" DefaultValue=\"0\" TextId=\"T_A\"/>";
        Project p(writeDoc(src, recordDoc(refs, "", 200)));
        PROFINET_Network net = p.withDevice("DAP 1");
        EXPECT_EQ(net.devices.front()->SlotList[1].SubSlotList[0].ParametersList[0].Parameters_List.size(),
                  kMaxParametersPerRecord);
        EXPECT_THAT(
            net.devices.front()->Warnings,
            Contains(
                "record \"Settings\" (index 7): only the first 1024 of its 1029 parameters are offered"));
    }
}

TEST(ProfinetDeviceRules, ANetworkTheLoaderWouldRefuseIsNeverWritten) {
    test::TempDir src;
    Project p(writeDoc(
        src, recordDoc(R"(<Ref ByteOffset="0" DataType="Unsigned8" DefaultValue="1" TextId="T_A"/>)")));
    PROFINET_Network net = p.withDevice("DAP 1");
    saveNetwork(net, p.file(), "1.000");
    const std::string before = files::readFile(p.file());
    // Past what the loader takes (made small here): refused, the old file kept.
    const std::uintmax_t cap = before.size() + 100;
    net.devices.front()->SlotList[1].SubSlotList[0].FMnemonic = std::string(200, 'm');
    try {
        saveNetwork(net, p.file(), "1.000", cap);
        ADD_FAILURE() << "written";
    } catch (const files::FileError &e) {
        EXPECT_THAT(e.reason(), HasSubstr("bytes, more than the " + std::to_string(cap) +
                                          " a network file may hold; remove modules or devices"));
    }
    // The refused save leaves the earlier file byte for byte.
    EXPECT_EQ(files::readFile(p.file()), before);
}

TEST(ProfinetDeviceRules, TheCatalogTellsLookAlikesApart) {
    VELMORAN_REQUIRE_CORPUS(corpus);
    Project p(corpus / "gsdml" / "plc4x" / "GSDML-V2.43-SIEMENS-SIMOCODEproVPN-20220817.xml");
    DeviceDetails d = deviceDetails(*p.gsdml, p.gsdml->AccessPoints().front());
    EXPECT_FALSE(d.orderNumber.empty());
    // Version and date come from the file name: V2.43 and 20220817 give "V2.43" and "2022-08-17".
    EXPECT_EQ(d.fileVersion, "V2.43");
    EXPECT_EQ(d.fileDate, "2022-08-17");
    // A name that does not follow the form gives no version or date.
    test::TempDir src;
    Project plain(writeDoc(src, recordDoc(""), "device.xml"));
    EXPECT_EQ(deviceDetails(*plain.gsdml, plain.gsdml->AccessPoints().front()).fileDate, "");
}

} // namespace
} // namespace velmoran::profinet
