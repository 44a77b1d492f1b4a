// The network file: a round trip of two configured devices byte for byte
// against a golden file, damaged files reported with the device and the
// attribute, saved levels that no longer fit ignored, and devices whose GSDML
// is gone left out by name.

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/profinet/network.hpp"
#include "gsdml_test_support.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace velmoran::profinet {
namespace {

namespace fs = std::filesystem;

// Holds the placement GSDML and the golden network file that the tests compare against.
const fs::path kFixtures = fs::path(VELMORAN_FIXTURES) / "profinet_network";
constexpr const char *kPlacement = "GSDML-V2.4-Trevik-Placement-20240101.xml";
// Passed to every save, so saved bytes can be compared with the golden file byte for byte.
constexpr const char *kVersion = "2.310";

// A temporary project whose GSDML folder holds a copy of the placement description; members are
// destroyed in reverse order, so gsdml is released before the folder is removed.
struct Project {
    Project() {
        std::string reason;
        // EXPECT instead of ASSERT because a constructor cannot return through ASSERT; a failed
        // copy leaves gsdml null and the test fails at its first use.
        gsdml = copyIntoProject(kFixtures / kPlacement, gsdmlFolder(), reason);
        EXPECT_TRUE(gsdml) << reason;
    }
    fs::path gsdmlFolder() const { return dir.path / kProjectGsdmlFolder; }
    fs::path file() const { return dir.path / "PROFINET_Master_Network.xml"; }
    PROFINET_Network load() const { return loadNetwork(file(), gsdmlFolder()); }
    // Replaces the network file atomically, so a later load never sees half-written contents.
    void write(const std::string &bytes) const { files::writeFileAtomic(file(), bytes); }
    test::TempDir dir;
    std::shared_ptr<TGSDML> gsdml;
};

// Read afresh on each call, so a test can edit its copy freely.
std::string golden() {
    return files::readFile(kFixtures / "PROFINET_Master_Network.golden.xml");
}

/// Two devices with the choices a user makes in the editor and the modules dialog.
PROFINET_Network configured(const Project &p) {
    PROFINET_Network net;
    auto a = newDevice(p.gsdml, "DAP 1", "T_Dap", "Head P1", "Heads");
    a->FIPAddress = "10.1.2.3";
    a->FNameOfStation = "head-1.a";
    a->FNewSessionSPI = true;
    a->FUpdateTime = 1;
    // The golden file, which this setup must reproduce exactly, holds send clock 16 and reduction
    // ratio 2 for this device.
    a->CheckUpdateTime(1);
    a->FAnswerTime = 7;
    // Indices are positions, not numbers: SlotList[2].SubSlotList[1] is what the error texts below
    // call "slot 2, subslot 2".
    auto &s2 = a->SlotList[2];
    s2.SubSlotList[1].FMnemonic = "axis <1>&\"a\""; // written escaped
    s2.SubSlotList[1].FStatus = true;
    // Parameter 0 stores the list value "2", which reads back as the text "Fast".
    s2.SubSlotList[1].ParametersList[0].Parameters_List[0].FValue = "2";
    s2.SubSlotList[1].ParametersList[0].Parameters_List[1].FValue = "250";
    s2.SubSlotList[1].ParametersList[0].Parameters_List[1].FMnemonic = "limit";
    auto &s3 = a->SlotList[3];
    // Slot 3 gets the first module on offer, and its subslot at position 2 gets the second
    // submodule, which loads back as M_A and SM_3.
    s3.chooseModule(s3.ModulesList[0]);
    s3.SubSlotList[2].chooseSubmodule(s3.SubSlotList[2].SubmodulesList[1]);
    s3.SubSlotList[2].FWord_Pos = true;
    s3.SubSlotList[2].FMnemonic = "outputs";
    net.devices.push_back(std::move(a));
    // The second device has empty strings for the other arguments and no station name; once
    // loaded, its station name reads back as head-p0, made from "Head P0".
    auto b = newDevice(p.gsdml, "", "", "Head P0", "");
    b->FIPAddress = "10.1.2.4";
    b->FResetDataOnFail = true;
    net.devices.push_back(std::move(b));
    return net;
}

// Save, then load and save again: both saves must equal the golden file, so reading and writing
// undo each other for this data.
TEST(ProfinetNetwork, TwoConfiguredDevicesRoundTripAgainstTheGoldenFile) {
    Project p;
    saveNetwork(configured(p), p.file(), kVersion);
    EXPECT_EQ(files::readFile(p.file()), golden());

    // The golden file itself is written back, so loading is tested on the expected bytes and not
    // just on whatever the save above produced.
    p.write(golden());
    PROFINET_Network net = p.load();
    EXPECT_TRUE(net.dropped.empty());
    ASSERT_EQ(net.devices.size(), 2u);
    const auto &a = *net.devices[0];
    EXPECT_EQ(a.FNameOfStation, "head-1.a");
    EXPECT_EQ(a.FUpdateTime, 1);
    EXPECT_TRUE(a.FNewSessionSPI);
    EXPECT_EQ(a.FSendClock, 16);
    EXPECT_EQ(a.FReductionRadio, 2);
    EXPECT_EQ(a.SlotList[3].Selected_Module->FID, "M_A");
    EXPECT_EQ(a.SlotList[3].SubSlotList[2].Selected_SubModule->FID, "SM_3");
    EXPECT_EQ(a.SlotList[2].SubSlotList[1].ParametersList[0].Parameters_List[1].FMnemonic, "limit");
    EXPECT_EQ(a.SlotList[2].SubSlotList[1].ParametersList[0].Parameters_List[0].shownValue(), "Fast");
    EXPECT_EQ(net.devices[1]->FNameOfStation, "head-p0"); // made from the device name
    // A false result from validate means no problem was found.
    EXPECT_FALSE(net.validate());

    saveNetwork(net, p.file(), kVersion);
    EXPECT_EQ(files::readFile(p.file()), golden());
}

TEST(ProfinetNetwork, ASubslotWithoutSubmoduleSavesNoOptionsOrMnemonic) {
    Project p;
    PROFINET_Network net = configured(p);
    auto &sub = net.devices[0]->SlotList[3].SubSlotList[2];
    sub.FStatus = true;
    // Removing the submodule clears status, word position and mnemonic; the checks below show that
    // values set afterwards are not saved either.
    sub.chooseSubmodule(nullptr); // typed while SM_2 was chosen, then removed
    EXPECT_FALSE(sub.FStatus);
    EXPECT_FALSE(sub.FWord_Pos);
    EXPECT_EQ(sub.FMnemonic, "");
    // Left on a subslot without a submodule: not written, so the file reads back as saved.
    sub.FWord_Pos = true;
    sub.FMnemonic = "stale";
    const std::string bytes = networkXml(net, kVersion);
    EXPECT_EQ(bytes.find("stale"), std::string::npos);
    p.write(bytes);
    // The saved bytes must reload and save again to the very same bytes.
    EXPECT_EQ(networkXml(p.load(), kVersion), bytes);
}

// The access points differ only in ID; the device built from the second one must keep its three
// slots through a save and a load.
TEST(ProfinetNetwork, AccessPointsSharingANameAreKeptApartByTheirId) {
    test::TempDir dir;
    test::GsdmlDoc doc;
    // Two access points with the same name: one slot and three slots.
    doc.daps = R"(<DeviceAccessPointItem ID="DAP 1" ModuleIdentNumber="1" PhysicalSlots="0" FixedInSlots="0">
      <ModuleInfo><Name TextId="T_Dap"/><InfoText TextId="T_Info"/></ModuleInfo>
      <IOConfigData/></DeviceAccessPointItem>
    <DeviceAccessPointItem ID="DAP 2" ModuleIdentNumber="2" PhysicalSlots="0..2" FixedInSlots="0">
      <ModuleInfo><Name TextId="T_Dap"/><InfoText TextId="T_Info"/></ModuleInfo>
      <IOConfigData/></DeviceAccessPointItem>)";
    // Unlike copyIntoProject, decodeProjectGsdml reads a file that is already in the project's
    // GSDML folder.
    const fs::path gsdmlFolder = dir.path / kProjectGsdmlFolder;
    fs::create_directories(gsdmlFolder);
    test::writeFile(gsdmlFolder / "GSDML-V2.4-Trevik-Twins-20240101.xml", doc.str());
    std::string reason;
    auto g = decodeProjectGsdml(gsdmlFolder, "GSDML-V2.4-Trevik-Twins-20240101.xml", reason);
    ASSERT_TRUE(g) << reason;

    PROFINET_Network net;
    // Index 1 is DAP 2, whose PhysicalSlots 0..2 gives three slots.
    net.devices.push_back(newDevice(g, g->AccessPoints()[1]));
    EXPECT_EQ(net.devices[0]->SlotList.size(), 3u);
    const fs::path file = dir.path / "PROFINET_Master_Network.xml";
    saveNetwork(net, file, kVersion);
    std::string bytes = files::readFile(file);
    EXPECT_NE(bytes.find("DeviceAccessPointID=\"DAP 2\""), std::string::npos);
    PROFINET_Network loaded = loadNetwork(file, gsdmlFolder);
    ASSERT_EQ(loaded.devices.size(), 1u);
    EXPECT_EQ(loaded.devices[0]->accessPoint()->FID, "DAP 2");
    EXPECT_EQ(loaded.devices[0]->SlotList.size(), 3u);

    // A file written before the ID was kept finds the access point by its name.
    files::writeFileAtomic(file, text::replaceAll(bytes, " DeviceAccessPointID=\"DAP 2\"", ""));
    loaded = loadNetwork(file, gsdmlFolder);
    ASSERT_EQ(loaded.devices.size(), 1u);
    EXPECT_EQ(loaded.devices[0]->accessPoint()->FID, "DAP 1");
}

// Each case edits one spot of the golden file, and the load must throw a FileError that names the
// network file and gives a reason containing the expected text.
TEST(ProfinetNetwork, DamagedFilesNameTheDeviceAndTheAttribute) {
    struct Case {
        std::string from, to, expected;
    };
    const Case cases[] = {
        {"Network>\n    <Device", "Netz>\n    <Device", "element Network is missing"},
        {"PROFINET_Master_Network>", "Other>", "root element PROFINET_Master_Network is missing"},
        {" UpdateTime=\"1\"", "", "Device #0 (\"Head P1\"): attribute UpdateTime is missing"},
        {"SendClock=\"16\"", "SendClock=\"fast\"",
         "Device #0 (\"Head P1\"): attribute SendClock is not a number"},
        {"GSDML_FileName=\"GSDML-V2.4-Trevik-Placement-20240101.xml\" NameOfStation=\"head-p0\"",
         "NameOfStation=\"head-p0\"", "Device #1 (\"Head P0\"): attribute GSDML_FileName is missing"},
        {"Module_ID=\"M_FIX\"", "", "slot 1: attribute Module_ID is missing"},
        {"StartAddIn=\"0\" QuantityIn=\"0\" StartAddOut=\"0\" QuantityOut=\"0\" Status=\"Y\"",
         "StartAddIn=\"0\" QuantityIn=\"x\" StartAddOut=\"0\" QuantityOut=\"0\" Status=\"Y\"",
         "slot 2, subslot 2: attribute QuantityIn is not a number"},
        {"<Param Value=\"250\"", "<Param",
         "slot 2, subslot 2, parameter group 1, parameter 2: attribute Value is missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        Project p;
        std::string bytes = golden();
        ASSERT_NE(bytes.find(c.from), std::string::npos);
        // Element names change in their start and end tags alike.
        std::string closing = "</" + c.from.substr(0, c.from.find('\n')) + "\n";
        if (c.from.find('\n') != std::string::npos && bytes.find(closing) != std::string::npos)
            bytes = text::replaceAll(bytes, closing, "</" + c.to.substr(0, c.to.find('\n')) + "\n");
        // Any exception other than files::FileError escapes and fails the test, and a load that
        // succeeds is reported as a failure.
        p.write(text::replaceAll(bytes, c.from, c.to));
        try {
            p.load();
            ADD_FAILURE() << "loaded";
        } catch (const files::FileError &e) {
            EXPECT_NE(e.reason().find(c.expected), std::string::npos) << e.reason();
            // The error must point at the network file itself, not at the GSDML file.
            EXPECT_EQ(e.file(), p.file());
        }
    }
}

// Saved slots are matched by their SlotNumber, not by their position in the file.
TEST(ProfinetNetwork, SavedSlotsAreMatchedByNumberAndWhatNoLongerFitsIsNamed) {
    Project p;
    std::string bytes = golden();
    // Saved before the description gained slot 4: every other slot keeps its choices.
    auto slot = bytes.find("<Slot Module_ID=\"\" ModuleIdentNumber=\"0\" SlotNumber=\"4\"");
    ASSERT_NE(slot, std::string::npos);
    // Erases slot 4's whole line, newline included: the count is the distance to the next '\n'
    // plus 1.
    bytes.erase(slot, bytes.find('\n', slot) - slot + 1);
    p.write(bytes);
    PROFINET_Network net = p.load();
    ASSERT_EQ(net.devices.size(), 2u);
    const auto &a = *net.devices[0];
    EXPECT_EQ(a.SlotList[3].Selected_Module->FID, "M_A");
    EXPECT_EQ(a.SlotList[2].SubSlotList[1].FMnemonic, "axis <1>&\"a\"");
    EXPECT_EQ(a.FIPAddress, "10.1.2.3");
    EXPECT_TRUE(net.notApplied.empty());
    EXPECT_FALSE(net.validate());

    // Saved slots and subslots the description no longer has, and a fixed module saved as removed.
    bytes = text::replaceAll(bytes, "SlotNumber=\"5\"", "SlotNumber=\"9\"");
    bytes = text::replaceAll(bytes, "<Slot Module_ID=\"M_FIX\"", "<Slot Module_ID=\"\"");
    std::string sub = "<Subslot SubslotNumber=\"3\" Submodule_ID=\"SM_3\"";
    ASSERT_NE(bytes.find(sub), std::string::npos);
    bytes = text::replaceAll(bytes, sub, "<Subslot SubslotNumber=\"7\" Submodule_ID=\"SM_3\"");
    // Gives the renumbered slot a module, so its report names "M_B".
    bytes = text::replaceAll(bytes, "Module_ID=\"\" ModuleIdentNumber=\"0\" SlotNumber=\"9\"",
                             "Module_ID=\"M_B\" ModuleIdentNumber=\"0\" SlotNumber=\"9\"");
    p.write(bytes);
    net = p.load();
    ASSERT_EQ(net.devices.size(), 2u);
    // The fixed module is kept even though the file saved none.
    EXPECT_EQ(net.devices[0]->SlotList[1].Selected_Module->FID, "M_FIX");
    // Each entry names the device, the place and what was dropped; the expected list runs in slot
    // order 1, 3, 6, 9.
    EXPECT_EQ(
        net.notApplied,
        (std::vector<std::string>{
            "Device #0 (\"Head P1\"): slot 1: the description fixes the module \"M_FIX\" there (saved: none)",
            "Device #0 (\"Head P1\"): slot 3 subslot 7 is no longer in the description; its submodule "
            "\"SM_3\" was not applied",
            "Device #0 (\"Head P1\"): slot 6: the description fixes the module \"M_FIX\" there (saved: none)",
            "Device #0 (\"Head P1\"): slot 9 is no longer in the description; its module \"M_B\" was not "
            "applied",
        }));
    ASSERT_TRUE(net.validate());
    // validate reports the first entry of notApplied.
    EXPECT_EQ(net.validate()->literal, net.notApplied.front());
}

TEST(ProfinetNetwork, ADeviceOfTensOfThousandsOfSlotsKeepsItsChoices) {
    // 65,536 slots, 65,535 subslots in slot 0: each saved one is found by its number.
    test::TempDir dir;
    const fs::path gsdmlFolder = dir.path / kProjectGsdmlFolder;
    std::string reason;
    auto g = copyIntoProject(fs::path(VELMORAN_FIXTURES) / "gsdml_hostile" /
                                 "GSDML-V2.4-Trevik-WideSlots-20240101.xml",
                             gsdmlFolder, reason);
    ASSERT_TRUE(g) << reason;
    PROFINET_Network net;
    net.devices.push_back(newDevice(g, g->AccessPoints().front()));
    // The last slot is slot 65535, so this checks that a choice at the top of the range survives a
    // save and a load.
    auto &last = net.devices[0]->SlotList.back();
    last.chooseModule(last.ModulesList.front());
    const fs::path file = dir.path / "PROFINET_Master_Network.xml";
    saveNetwork(net, file, kVersion);
    PROFINET_Network loaded = loadNetwork(file, gsdmlFolder);
    ASSERT_EQ(loaded.devices.size(), 1u);
    EXPECT_TRUE(loaded.notApplied.empty());
    const auto &slots = loaded.devices[0]->SlotList;
    ASSERT_EQ(slots.size(), 65536u);
    ASSERT_TRUE(slots.back().Selected_Module);
    EXPECT_EQ(slots.back().Selected_Module->FID, "M_A");
    // The neighbouring slot stays empty, so the choice is tied to its own slot number.
    EXPECT_FALSE(slots[65534].Selected_Module);
}

TEST(ProfinetNetwork, AnEmptySavedValueIsReadAsTheParameterDefault) {
    // Skips the test when the shared corpus cannot be found.
    VELMORAN_REQUIRE_CORPUS(corpus);
    test::TempDir dir;
    const fs::path gsdmlFolder = dir.path / kProjectGsdmlFolder;
    std::string reason;
    auto g = copyIntoProject(corpus / "gsdml" / "axopen" / "GSDML-V2.41-SIEMENS-RF18xC-20210415.xml",
                             gsdmlFolder, reason);
    ASSERT_TRUE(g) << reason;
    PROFINET_Network net;
    net.devices.push_back(newDevice(g, g->AccessPoints().front()));
    // Written before values started at their defaults: every Value empty.
    std::string bytes = networkXml(net, kVersion);
    const std::string diag = "Name=\"Diagnostic messages device\"";
    ASSERT_NE(bytes.find(diag), std::string::npos);
    // Matches every Param Value attribute, empty or not, so the file written below holds only
    // empty values.
    const std::regex value("Param Value=\"[^\"]*\"");
    const fs::path file = dir.path / "PROFINET_Master_Network.xml";
    files::writeFileAtomic(file, std::regex_replace(bytes, value, "Param Value=\"\""));

    PROFINET_Network loaded = loadNetwork(file, gsdmlFolder);
    ASSERT_EQ(loaded.devices.size(), 1u);
    const TParam *found = nullptr;
    for (const auto &slot : loaded.devices[0]->SlotList)
        for (const auto &sub : slot.SubSlotList)
            for (const auto &grp : sub.ParametersList)
                for (const auto &p : grp.Parameters_List)
                    if (p.FName == "Diagnostic messages device" && !found)
                        found = &p;
    ASSERT_TRUE(found);
    // The empty value is read as the default "On", not as list entry 0, "Off".
    EXPECT_EQ(found->shownValue(), "On"); // not list entry 0, "Off"
    EXPECT_EQ(found->shownValue(), found->shownDefault());
    // Shown, checked and saved alike: the file again holds the default values.
    EXPECT_EQ(networkXml(loaded, kVersion), bytes);
}

// When a device's GSDML file is missing, the device is dropped, with its name and reason recorded
// in order, and validate reports the first drop.
TEST(ProfinetNetwork, DevicesWithoutTheirGsdmlAreLeftOutByName) {
    Project p;
    p.write(golden());
    fs::remove(p.gsdmlFolder() / kPlacement);
    PROFINET_Network net = p.load();
    EXPECT_TRUE(net.devices.empty());
    ASSERT_EQ(net.dropped.size(), 2u);
    EXPECT_EQ(net.dropped[1].name, "Head P0");
    ASSERT_TRUE(net.validate());
    EXPECT_EQ(net.validate()->literal, "Device #0 (\"Head P1\") was left out: its GSDML file " +
                                           std::string(kPlacement) +
                                           " is missing from the project's GSDML folder");

    // A file name with a folder in it is not followed out of the GSDML folder.
    std::string bytes = golden();
    std::string name = std::string("GSDML_FileName=\"") + kPlacement + "\"";
    // Only the first occurrence is replaced, so device 0 gets the path; device 1 keeps its plain
    // name, but its file is still removed, so both are dropped again.
    bytes.replace(bytes.find(name), name.size(), "GSDML_FileName=\"../GSDML/x.xml\"");
    p.write(bytes);
    net = p.load();
    ASSERT_EQ(net.dropped.size(), 2u);
    EXPECT_NE(net.dropped[0].reason.find("not a plain file name"), std::string::npos);
}

TEST(ProfinetNetwork, ValidateReportsTheFirstDeviceProblem) {
    Project p;
    PROFINET_Network net = configured(p);
    // Each message number is rendered as "#" plus the number, so the expectations do not depend on
    // the text behind the number.
    auto render = [](const Message &m) { return m.render([](int i) { return "#" + std::to_string(i); }); };
    EXPECT_FALSE(net.validate());
    auto &a = *net.devices[0];
    auto &b = *net.devices[1];
    // An address with three fields is refused on device 1.
    b.FIPAddress = "10.1.2";
    ASSERT_TRUE(net.validate());
    EXPECT_EQ(render(*net.validate()), "Device #1 (\"Head P0\"): #2032");
    b.FIPAddress = "10.1.2.4";
    // The send clock is lowered and the reduction ratio is set to 1.
    a.FSendClock = 8; // 8 x 1 = 0.25 ms is below the device's 0.5 ms
    a.FReductionRadio = 1;
    ASSERT_TRUE(net.validate());
    EXPECT_EQ(render(*net.validate()), "Device #0 (\"Head P1\"): #20330.5");
    // Answer time multipliers: the editor offers 3..255, and the answer time may reach 1920 ms.
    const struct {
        int ratio; // of send clock 32: 32 ms or 1 ms
        int multiplier;
        const char *refusal;
    } answers[] = {
        {32, 61, "#2035"}, // 1952 ms
        // A file's multiplier 2: below what a device accepts, however short the time.
        {1, 2, "the answer time multiplier 2 is not between 3 and 255"},
        {1, 3, nullptr},
        {1, 255, nullptr},
        {1, 256, "the answer time multiplier 256 is not between 3 and 255"},
        {32, 3, nullptr},
        {32, 60, nullptr}, // 1920 ms
    };
    // With one send clock and one reduction ratio, buildUpdateTimes leaves a single update time
    // equal to the ratio in ms, so ratio 32 gives 32 ms and ratio 1 gives 1 ms.
    a.Values_SendClock = {32};
    for (const auto &c : answers) {
        SCOPED_TRACE("x" + std::to_string(c.multiplier) + " of " + std::to_string(c.ratio) + " ms");
        a.Values_ReductionRadio = {c.ratio};
        a.buildUpdateTimes();
        ASSERT_EQ(a.updateTimeMs(), c.ratio);
        // The multiplier is stored as an offset from 3: multiplier 61 is stored as 58, and 61 x 32
        // ms = 1952 ms is over 1920; multiplier 2 is stored as -1.
        a.FAnswerTime = c.multiplier - 3;
        if (!c.refusal) {
            EXPECT_FALSE(net.validate()) << render(*net.validate());
            continue;
        }
        ASSERT_TRUE(net.validate());
        EXPECT_EQ(render(*net.validate()), std::string("Device #0 (\"Head P1\"): ") + c.refusal);
    }

    // Parameter values the device refuses, named by slot, subslot and parameter.
    TParam &limit = a.SlotList[2].SubSlotList[1].ParametersList[0].Parameters_List[1];
    const std::pair<const char *, const char *> values[] = {
        {"5", "\"5\" is not among the allowed values 10..1000"},
        {"70000", "\"70000\" is outside the range of Unsigned16 (0..65535)"},
        {"ten", "\"ten\" is not a decimal whole number"},
        {"0x20", "\"0x20\" is not a decimal whole number"}, // the editor stores decimal only
        {" 20", "\" 20\" is not a decimal whole number"},
        {"", nullptr}, // no default in the description: the device keeps its own
        {"20", nullptr},
    };
    for (const auto &[value, why] : values) {
        SCOPED_TRACE(value);
        limit.FValue = value;
        if (!why) {
            EXPECT_FALSE(net.validate());
            continue;
        }
        ASSERT_TRUE(net.validate());
        EXPECT_EQ(
            render(*net.validate()),
            std::string(
                "Device #0 (\"Head P1\"): slot 2, subslot 2, parameter \"Limit\" (Channel settings): ") +
                why);
    }
    limit.FValue = "250";
    // A parameter that cannot be changed only passes at its default: 250 is refused, and 100
    // passes below.
    limit.FChangeable = false; // stays at its default of 100
    ASSERT_TRUE(net.validate());
    EXPECT_NE(
        render(*net.validate()).find("\"Limit\" (Channel settings): cannot be changed from its default 100"),
        std::string::npos);
    limit.FValue = "100";
    EXPECT_FALSE(net.validate());

    // Two devices with one address or one name cannot both be reached.
    // Blanks around a field are taken, so the address is what is compared, not the text.
    for (const char *same : {" 10.1.2.3", "10.1.2. 3", "10 . 1.2.3 "}) {
        SCOPED_TRACE(same);
        b.FIPAddress = same;
        ASSERT_TRUE(net.validate());
        EXPECT_EQ(render(*net.validate()),
                  "Device #0 (\"Head P1\") and Device #1 (\"Head P0\") have the same IP Address 10.1.2.3");
        // The check skips the device it is given, so device 1 is compared against device 0 and the
        // reverse.
        EXPECT_NE(sameAddressOrName(net, b, b.FIPAddress, ""), "");
        EXPECT_NE(sameAddressOrName(net, a, same, ""), "");
    }
    EXPECT_EQ(sameAddressOrName(net, a, "10.1.2.30", ""), "");
    EXPECT_EQ(sameAddressOrName(net, a, "", "head-p0"),
              "Device #1 (\"Head P0\") already has the Name of Station head-p0");
    // Device 1's own name is not a clash with itself, so the result is empty.
    EXPECT_EQ(sameAddressOrName(net, b, "", "head-p0"), "");
    b.FIPAddress = "10.1.2.4";
    // With the address conflict undone, a shared station name is reported next.
    b.FNameOfStation = "head-1.a";
    ASSERT_TRUE(net.validate());
    EXPECT_EQ(render(*net.validate()),
              "Device #0 (\"Head P1\") and Device #1 (\"Head P0\") have the same Name of Station head-1.a");
}

} // namespace
} // namespace velmoran::profinet
