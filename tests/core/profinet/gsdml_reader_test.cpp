/*
 * Tests the GSDML reader TGSDML against three kinds of input: a corpus of real device files,
 * broken fixture files, and small documents built in memory with GsdmlDoc. Corpus tests compare
 * the decoded model with counts taken straight from the XML by XPath, so walkXml and walkModel
 * must count the same kinds of element in the same way. In-memory tests feed Decode_GSDML_Bytes,
 * then check Error() on refusal, Warnings() for parts read with loss, and lookups such as
 * GetString_ExternalTextList, GetString_Category and GetValuesFromValueList. One test also decodes
 * twice with the same instance, after a failure.
 */
#include "core/profinet/gsdml.hpp"

#include "core/common/text.hpp"

#include "gsdml_test_support.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace velmoran::profinet {
namespace {

using namespace velmoran::profinet::test;

// Hand-made broken files, kept apart from the corpus, which VELMORAN_REQUIRE_CORPUS supplies.
const fs::path kBroken = fs::path(VELMORAN_FIXTURES) / "gsdml_reader";

// Collects every .xml file at any depth under the corpus's gsdml folder. Sorting keeps the order
// of failures the same on every filesystem.
std::vector<fs::path> corpusFiles(const fs::path &corpus) {
    std::vector<fs::path> files;
    for (const auto &e : fs::recursive_directory_iterator(corpus / "gsdml"))
        if (e.is_regular_file() && e.path().extension() == ".xml")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The defaulted == compares all four totals, and operator<< lets gtest print both sides of a
// mismatch.
struct Counts {
    std::size_t accessPoints = 0, modules = 0, submodules = 0, records = 0;
    bool operator==(const Counts &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Counts &c) {
    return os << "{DAP " << c.accessPoints << ", modules " << c.modules << ", submodules " << c.submodules
              << ", records " << c.records << "}";
}

// Counted straight from the XML, without the reader.
Counts walkXml(const fs::path &file) {
    // Submodules are virtual items anywhere plus items directly in a SubmoduleList, the same split
    // walkModel uses. Records are every ParameterRecordDataItem, wherever it stands.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str()));
    auto count = [&](const char *xpath) { return doc.select_nodes(xpath).size(); };
    return {count("//DeviceAccessPointList/DeviceAccessPointItem"), count("//ModuleList/ModuleItem"),
            count("//VirtualSubmoduleItem") + count("//SubmoduleList/SubmoduleItem"),
            count("//ParameterRecordDataItem")};
}

// The primary language's texts straight from the XML (the first of an identifier wins).
std::map<std::string, std::string, std::less<>> primaryTexts(const fs::path &file) {
    // emplace leaves an existing key untouched, which is how the first text of an identifier is
    // kept.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str()));
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto &t : doc.select_nodes("//ExternalTextList/PrimaryLanguage/Text"))
        texts.emplace(t.node().attribute("TextId").value(), t.node().attribute("Value").value());
    return texts;
}

// An absent record list counts as zero records.
std::size_t records(const TRecordDataList *r) {
    return r ? r->ParameterRecordDataItemList.size() : 0;
}

// System-defined submodules add records but are not counted as submodules, matching walkXml.
// Interface records come through an optional pointer, port records through a member held by value.
void countSystemDefined(const TSystemDefinedSubmoduleList *s, Counts &c) {
    if (!s)
        return;
    c.records += records(s->InterfaceSubmoduleItem.RecordDataList.get());
    for (const auto &p : s->PortSubmoduleItemList)
        c.records += records(&p.RecordDataList);
}

void countVirtual(const TVirtualSubmoduleList *v, Counts &c) {
    if (!v)
        return;
    // Each virtual submodule counts once and adds the records of its optional list.
    c.submodules += v->VirtualSubmoduleItelList.size();
    for (const auto &s : v->VirtualSubmoduleItelList)
        c.records += records(s.RecordDataList.get());
}

Counts walkModel(const TGSDML &g) {
    // Counts access points and modules by list size, and gathers submodules and records from every
    // place they can stand: DAPs, modules and the process-level submodule list.
    Counts c;
    const auto &p = g.Process();
    c.accessPoints = g.AccessPoints().size();
    for (const auto &dap : g.AccessPoints()) {
        countVirtual(dap.VirtualSubmoduleList.get(), c);
        countSystemDefined(dap.SystemDefinedSubmoduleList.get(), c);
    }
    if (p.ModuleList) {
        c.modules = p.ModuleList->ModuleItemList.size();
        for (const auto &m : p.ModuleList->ModuleItemList) {
            countVirtual(m.VirtualSubmoduleList.get(), c);
            countSystemDefined(m.SystemDefinedSubmoduleList.get(), c);
        }
    }
    if (p.SubmoduleList)
        for (const auto &e : p.SubmoduleList->SubmoduleList) {
            // An entry is either a TSubmoduleItem or a TPortSubmoduleItem. Only the former counts
            // as a submodule, while both add their records, just as walkXml counts only
            // SubmoduleItem elements.
            if (const auto *s = std::get_if<TSubmoduleItem>(&e)) {
                ++c.submodules;
                c.records += records(s->RecordDataList.get());
            } else {
                c.records += records(&std::get<TPortSubmoduleItem>(e).RecordDataList);
            }
        }
    return c;
}

// Every real file decodes with all its parts, except the demo file whose
// access point lacks IOConfigData.
TEST(GsdmlReader, CorpusFilesDecodeWithAllTheirParts) {
    VELMORAN_REQUIRE_CORPUS(corpus);
    auto files = corpusFiles(corpus);
    // Requiring at least 20 files keeps an empty or partly present corpus folder from letting the
    // loop pass without checking anything.
    ASSERT_GE(files.size(), 20u);
    for (const auto &file : files) {
        SCOPED_TRACE(file.string());
        TGSDML g;
        // Folder and file name are passed separately; FGSDML_FileName is checked below to hold the
        // bare name.
        bool ok = g.Decode_GSDML(file.parent_path(), file.filename().string());
        if (file.filename() == "demo.gsdml.xml") {
            EXPECT_FALSE(ok);
            EXPECT_NE(g.Error().find("missing required IOConfigData in access point"), std::string::npos)
                << g.Error();
            continue;
        }
        ASSERT_TRUE(ok) << g.Error();
        // A file that decodes must also decode without warnings. front() is evaluated only for the
        // failure message, that is, only when the list is not empty.
        EXPECT_TRUE(g.Warnings().empty()) << g.Warnings().front();
        EXPECT_EQ(walkModel(g), walkXml(file));
        EXPECT_EQ(g.FGSDML_FileName, file.filename().string());
        EXPECT_FALSE(g.Identity().FVendorName.empty());
        auto texts = primaryTexts(file);
        // Each access point's Name TextId must resolve to the same primary-language text that
        // primaryTexts found.
        for (const auto &dap : g.AccessPoints()) {
            auto it = texts.find(dap.ModuleInfo.FName);
            ASSERT_NE(it, texts.end()) << dap.FID;
            EXPECT_EQ(g.GetString_ExternalTextList(dap.ModuleInfo.FName), it->second) << dap.FID;
        }
    }
}

// A few facts of real files, which the counts cannot show.
TEST(GsdmlReader, CorpusFactsOfSelectedFiles) {
    VELMORAN_REQUIRE_CORPUS(corpus);
    TGSDML counter;
    // Checks vendor and device IDs, the main family, and the first access point's ident number,
    // write support and send clock for one known file. The reduction ratio must equal the reader's
    // default constant.
    ASSERT_TRUE(counter.Decode_GSDML(corpus / "gsdml" / "p-net",
                                     "GSDML-V2.33-Conf#inspire-pnet-counter-20230105.xml"))
        << counter.Error();
    EXPECT_EQ(counter.Identity().FVendorID, 0x0120);
    EXPECT_EQ(counter.Identity().FDeviceID, 0x0021);
    EXPECT_EQ(counter.Family().FMainFamily, "I/O");
    const auto &dap = counter.AccessPoints().at(0);
    EXPECT_EQ(dap.FModuleIdentNumber, 2u);
    EXPECT_TRUE(dap.FMultipleWriteSupported);
    EXPECT_EQ(dap.Timing().FSendClock, "32 64 128");
    EXPECT_EQ(dap.Timing().FReductionRatio, TTimingProperties::kDefaultReductionRatio);

    // Latin-1 bytes arrive as UTF-8 text; categories resolve through their items.
    TGSDML rf;
    ASSERT_TRUE(rf.Decode_GSDML(corpus / "gsdml" / "axopen", "GSDML-V2.41-SIEMENS-RF18xC-20210415.xml"))
        << rf.Error();
    bool sawCategory = false;
    for (const auto &ap : rf.AccessPoints()) {
        if (ap.ModuleInfo.FCategoryRef.empty())
            continue;
        sawCategory = true;
        // A category ref that resolves comes back as text, not as its own ID, so inequality shows
        // the lookup found an entry.
        EXPECT_NE(rf.GetString_Category(ap.ModuleInfo.FCategoryRef), ap.ModuleInfo.FCategoryRef);
    }
    // Ensures at least one access point with a category was checked.
    EXPECT_TRUE(sawCategory);

    TGSDML cpx;
    ASSERT_TRUE(cpx.Decode_GSDML(corpus / "gsdml" / "axopen-hwc", "gsdml-v2.34-festo-cpx-20230831.xml"));
    std::string all;
    for (const auto &t : cpx.Process().ExternalTextList->PrimaryLanguage.TextList)
        all += t.FValue;
    // No U+FFFD replacement character anywhere in the joined texts means no byte was lost in
    // conversion.
    EXPECT_EQ(text::toCodePoints(all).find(U'\xFFFD'), std::u32string::npos);
    EXPECT_NE(all.find("\xC2\xB0"), std::string::npos); // the degree sign, from one Latin-1 byte
}

// Each broken fixture must name its cause in Error(): a parse error with its line, a missing
// required section, or a missing file. Matching is by substring, so the messages may carry more
// detail.
TEST(GsdmlReader, BrokenFilesSayWhy) {
    struct Case {
        const char *file;
        const char *reason;
    } cases[] = {
        {"GSDML-V2.4-Broken-NotWellFormed-20240101.xml", "not well-formed XML at line 9"},
        {"GSDML-V2.4-Broken-NoProfileBody-20240101.xml", "missing ProfileBody"},
        {"GSDML-V2.4-Broken-NoExternalTextList-20240101.xml", "missing required ExternalTextList"},
        {"GSDML-V2.4-Absent-20240101.xml", "file not found"},
    };
    for (const auto &c : cases) {
        TGSDML g;
        EXPECT_FALSE(g.Decode_GSDML(kBroken, c.file)) << c.file;
        EXPECT_NE(g.Error().find(c.reason), std::string::npos) << c.file << ": " << g.Error();
    }
}

TEST(GsdmlReader, InMemoryInputsThatAreRefused) {
    // A default GsdmlDoc decodes, as the size test shows, so each document here differs from a
    // valid one only in the access point list it sets.
    GsdmlDoc noIoConfig;
    noIoConfig.daps = R"(<DeviceAccessPointItem ID="DAP 7"><ModuleInfo><Name TextId="T_Dap"/>
        <InfoText TextId="T_Info"/></ModuleInfo></DeviceAccessPointItem>)";
    GsdmlDoc noModuleInfo;
    noModuleInfo.daps = R"(<DeviceAccessPointItem ID="DAP 8"><IOConfigData/></DeviceAccessPointItem>)";
    GsdmlDoc noName;
    noName.daps = R"(<DeviceAccessPointItem ID="DAP 9"><ModuleInfo><InfoText TextId="T_Info"/></ModuleInfo>
        <IOConfigData/></DeviceAccessPointItem>)";
    GsdmlDoc outOfRange;
    // 70000 is refused as out of range rather than truncated, and the message names the attribute,
    // its value and the item ID.
    outOfRange.daps = R"(<DeviceAccessPointItem ID="DAP 1" MinDeviceInterval="70000"><ModuleInfo>
        <Name TextId="T_Dap"/><InfoText TextId="T_Info"/></ModuleInfo><IOConfigData/></DeviceAccessPointItem>)";
    struct Case {
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"", "not well-formed XML"},
        {"<html><body>Not found</body></html>", "root element is not ISO15745Profile"},
        {noIoConfig.str(), "missing required IOConfigData in access point \"DAP 7\""},
        {noModuleInfo.str(), "missing required ModuleInfo in access point \"DAP 8\""},
        {noName.str(), "access point \"DAP 9\": missing required Name in ModuleInfo"},
        {outOfRange.str(), "MinDeviceInterval=\"70000\" of DeviceAccessPointItem \"DAP 1\" is out of range"},
    };
    for (const auto &c : cases) {
        TGSDML g;
        // Empty bytes and an HTML page are refused before any access point is read; the name
        // argument only labels the input.
        EXPECT_FALSE(g.Decode_GSDML_Bytes(c.bytes, "GSDML-x.xml")) << c.reason;
        EXPECT_NE(g.Error().find(c.reason), std::string::npos) << g.Error();
    }
}

// Attribute conversion: numbers in decimal, "0x" and "$" hex; the default for
// what is not a number; the TRUE rule.
TEST(GsdmlReader, AttributeConversion) {
    // Case 1 accepts a "0x" hex number and " True " with spaces and mixed case. Case 2 reads "$1F"
    // as 31 and trims " 8 " to 8. Cases 3 and 4 show the fallbacks: text, a bare "0x", an empty
    // value or 1.5 give 1 for ModuleIdentNumber and 0 for MinDeviceInterval. Only a
    // case-insensitive true counts as true, so "1" and "yes" read as false.
    struct Case {
        const char *attrs;
        std::uint32_t identNumber;
        std::uint16_t interval;
        bool multipleWrite;
    } cases[] = {
        {R"(ModuleIdentNumber="0x00000020" MinDeviceInterval="32" MultipleWriteSupported=" True ")", 32, 32,
         true},
        {R"(ModuleIdentNumber="$1F" MinDeviceInterval=" 8 " MultipleWriteSupported="true")", 31, 8, true},
        {R"(ModuleIdentNumber="abc" MinDeviceInterval="0x" MultipleWriteSupported="1")", 1, 0, false},
        {R"(ModuleIdentNumber="" MinDeviceInterval="1.5" MultipleWriteSupported="yes")", 1, 0, false},
    };
    for (const auto &c : cases) {
        GsdmlDoc d;
        d.daps = std::string("<DeviceAccessPointItem ID=\"D\" ") + c.attrs +
                 "><ModuleInfo><Name TextId=\"T_Dap\"/><InfoText TextId=\"T_Info\"/></ModuleInfo>"
                 "<IOConfigData/></DeviceAccessPointItem>";
        TGSDML g;
        ASSERT_TRUE(g.Decode_GSDML_Bytes(d.str(), "g.xml")) << g.Error();
        const auto &dap = g.AccessPoints().at(0);
        EXPECT_EQ(dap.FModuleIdentNumber, c.identNumber) << c.attrs;
        EXPECT_EQ(dap.FMinDeviceInterval, c.interval) << c.attrs;
        EXPECT_EQ(dap.FMultipleWriteSupported, c.multipleWrite) << c.attrs;
        // FixedInSlots is absent in every case and reads as "0".
        EXPECT_EQ(dap.FFixedInSlots, "0");
    }
}

// A module with I/O data, a parameter record and a value list, with comments
// inside every list.
GsdmlDoc moduleDoc() {
    // The commented-out ModuleItem and Ref must not be read as elements. The two T_Mod texts check
    // which text of an identifier wins, T_Missing has no text at all, and the value item mixes a
    // decimal, a hex and a non-number Content.
    GsdmlDoc d;
    d.process = R"(
<ModuleList>
  <!-- <ModuleItem ID="commented out"/> -->
  <ModuleItem ID="M1" ModuleIdentNumber="0x00000020">
    <ModuleInfo CategoryRef="CAT1"><Name TextId="T_Mod"/><InfoText TextId="T_Info"/>
      <OrderNumber Value="ZR-1"/></ModuleInfo>
    <VirtualSubmoduleList>
      <VirtualSubmoduleItem ID="S1" SubmoduleIdentNumber="7">
        <IOData>
          <Input>
            <!-- a comment between items -->
            <DataItem DataType="Float32" TextId="T_In"/>
            <DataItem DataType="Float32" Length="10" TextId="T_In"/>
            <DataItem DataType="TimeStamp" TextId="T_In"/>
            <DataItem DataType="VisibleString" TextId="T_In"/>
          </Input>
          <Output><DataItem DataType="Unsigned16" TextId="T_Out"/></Output>
        </IOData>
        <RecordDataList>
          <ParameterRecordDataItem Index="100" Length="4">
            <Name TextId="T_Rec"/>
            <Const ByteOffset="1" Data="1,2,3,4"/>
            <!-- <Ref ID="commented out"/> -->
            <Ref ValueItemTarget="V1" ByteOffset="0" BitOffset="0" BitLength="8" DataType="Unsigned8"
                 DefaultValue="1" AllowedValues="1 2 4 8..16 32" TextId="T_Ref" Changeable="false"/>
          </ParameterRecordDataItem>
        </RecordDataList>
      </VirtualSubmoduleItem>
    </VirtualSubmoduleList>
  </ModuleItem>
</ModuleList>
<ValueList>
  <ValueItem ID="V1"><Assignments><!-- --><Assign Content="1" TextId="T_One"/>
    <Assign Content="0x02" TextId="T_Missing"/><Assign Content="abc" TextId="T_One"/></Assignments></ValueItem>
</ValueList>
<CategoryList><CategoryItem ID="CAT1" TextId="T_Cat"/></CategoryList>)";
    // Appended, so the texts the document already carries stay.
    d.texts += R"(<Text TextId="T_Mod" Value="Module one"/><Text TextId="T_Cat" Value="Analog modules"/>
        <Text TextId="T_One" Value="One"/><Text TextId="T_Mod" Value="second text of the same id"/>)";
    return d;
}

TEST(GsdmlReader, ModuleDataRecordsAndTexts) {
    TGSDML g;
    ASSERT_TRUE(g.Decode_GSDML_Bytes(moduleDoc().str(), "m.xml")) << g.Error();
    const auto &modules = g.Process().ModuleList->ModuleItemList;
    ASSERT_EQ(modules.size(), 1u);
    // Looks the module up by ID rather than by position in the list.
    const TModuleItem *m = g.Process().ModuleList->Get_ModuleItem("M1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FModuleIdentNumber, 32u);
    EXPECT_EQ(m->ModuleInfo.FOrderNumber, "ZR-1");
    EXPECT_EQ(g.GetString_ExternalTextList(m->ModuleInfo.FName), "Module one"); // the first text wins
    EXPECT_EQ(g.GetString_ExternalTextList("T_Unknown"), "T_Unknown");
    EXPECT_EQ(g.GetString_Category(m->ModuleInfo.FCategoryRef), "Analog modules");

    const auto &sub = m->VirtualSubmoduleList->VirtualSubmoduleItelList.at(0);
    // S1 has no FixedInSubslots attribute, so it reads as "1".
    EXPECT_EQ(sub.FFixedInSubslots, "1");
    // Float32 = 4, Length 10 wins over the type, TimeStamp = 12, a string without length = 0.
    EXPECT_EQ(sub.IOData.Get_Input(), 4 + 10 + 12 + 0);
    EXPECT_EQ(sub.IOData.Get_Output(), 2);

    // Length 4 with the Const at ByteOffset 1 leaves byte 0 at 0 and puts 1, 2 and 3 into bytes 1
    // to 3.
    const auto &rec = sub.RecordDataList->ParameterRecordDataItemList.at(0);
    EXPECT_EQ(rec.FIndex_, 100);
    EXPECT_EQ(rec.GetConstData(), "0x00,0x01,0x02,0x03"); // the fourth value falls beyond the record
    ASSERT_EQ(rec.RecordDataReferenceList.size(), 1u);
    const auto &ref = rec.RecordDataReferenceList[0];
    EXPECT_FALSE(ref.FChangeable);
    // Visible is not set in the XML and defaults to true.
    EXPECT_TRUE(ref.FVisible);
    // AllowedValues "1 2 4 8..16 32" leaves only the single numbers in ArrValueList; the 8..16
    // range does not appear there.
    EXPECT_TRUE(g.GetValuesFromValueList(ref.FAllowedValues));
    EXPECT_EQ(g.ArrValueList, (std::vector<int>{1, 2, 4, 32}));

    const TValueItem *v = g.Process().ValueList->Get_ValueItem(ref.FValueItemTarget);
    ASSERT_NE(v, nullptr);
    // The XML comment inside Assignments is not counted as an assignment.
    ASSERT_EQ(v->AssignmentsList.size(), 3u);
    EXPECT_EQ(g.GetString_ExternalTextList(v->AssignmentsList[0].FTextId), "One");
    // Contents are numbers; one that is none reads as 0 with a warning naming the value item.
    EXPECT_EQ(v->AssignmentsList[1].FValue, 2);
    EXPECT_EQ(v->AssignmentsList[2].FValue, 0);
    ASSERT_EQ(g.Warnings().size(), 1u);
    EXPECT_EQ(g.Warnings()[0], "ValueItem \"V1\": Assign Content=\"abc\" is not a number; 0 is used");
    // A TextId without a text comes back unchanged.
    EXPECT_EQ(g.GetString_ExternalTextList(v->AssignmentsList[1].FTextId), "T_Missing");
}

// Each case sets FLen and Const entries with their ByteOffset, then compares the comma-joined hex
// bytes. Entries fill by offset whatever their order, so case 3 gives 01,02,09,00. In case 4, 7 at
// offset -1 is dropped and 8 lands at byte 0. A zero or negative length, or one above
// kMaxRecordLength, gives an empty string.
TEST(GsdmlReader, ConstDataCases) {
    struct Case {
        int length;
        std::vector<std::pair<int, const char *>> consts;
        const char *bytes;
    } cases[] = {
        {0, {{0, "1"}}, ""},
        {3, {{0, "0x10, 255 ,256,-1,x,0xFF"}}, "0x10,0xFF,0xFF"},
        {4, {{2, "9"}, {0, "1,2"}}, "0x01,0x02,0x09,0x00"},
        {2, {{-1, "7,8"}}, "0x08,0x00"},
        {kMaxRecordLength + 1, {{0, "1"}}, ""},
        {-4, {{0, "1"}}, ""},
    };
    for (const auto &c : cases) {
        TParameterRecordDataItem r;
        r.FLen = c.length;
        for (const auto &[offset, data] : c.consts)
            r.RecordDataConstList.push_back({data, offset});
        EXPECT_EQ(r.GetConstData(), c.bytes) << c.length;
    }
}

// Fixed sizes by type name, with 3 and 5 for the two names joined by +. Matching is
// case-sensitive, so "float32" gives 0, as does OctetString, which has no fixed size.
TEST(GsdmlReader, DataTypeLengths) {
    struct Case {
        const char *type;
        int bytes;
    } cases[] = {{"Unsigned8", 1},
                 {"Unipolar2.16", 2},
                 {"OctetString2+Unsigned8", 3},
                 {"Float32", 4},
                 {"Float32+Status8", 5},
                 {"TimeOfDay with date indication", 6},
                 {"Date", 7},
                 {"Float64", 8},
                 {"TimeStampDifferenceShort", 8},
                 {"TimeStamp", 12},
                 {"TimeStampDifference", 12},
                 {"OctetString", 0},
                 {"float32", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(gsdmlDataTypeLength(c.type), c.bytes) << c.type;
}

// DAP 1 lists subslot 32768 twice, and both DAPs share the Name text Head, so only the category
// text of DAP 2 tells them apart.
TEST(GsdmlReader, AccessPointLookups) {
    GsdmlDoc d;
    d.daps = R"(
<DeviceAccessPointItem ID="DAP 1"><ModuleInfo><Name TextId="T_A"/><InfoText TextId="T_Info"/></ModuleInfo>
  <IOConfigData/><SubslotList><SubslotItem SubslotNumber="32768" TextId="T_If"/>
  <SubslotItem SubslotNumber="32768" TextId="T_Second"/></SubslotList></DeviceAccessPointItem>
<!-- a comment between access points -->
<DeviceAccessPointItem ID="DAP 2"><ModuleInfo CategoryRef="C2"><Name TextId="T_A"/><InfoText TextId="T_Info"/>
  </ModuleInfo><IOConfigData/></DeviceAccessPointItem>)";
    d.process = R"(<CategoryList><CategoryItem ID="C2" TextId="T_C"/></CategoryList>)";
    d.texts = R"(<Text TextId="T_A" Value="Head"/><Text TextId="T_C" Value="Heads"/>)";
    TGSDML g;
    ASSERT_TRUE(g.Decode_GSDML_Bytes(d.str(), "x.xml")) << g.Error();
    const auto &list = *g.Process().DeviceAccessPointList;
    // ID lookup is exact and case-sensitive, returning the list index or -1.
    EXPECT_EQ(list.Get_Index_DevAccPointItem("DAP 2"), 1);
    EXPECT_EQ(list.Get_Index_DevAccPointItem("dap 2"), -1);
    // Matches on resolved name and category texts: an empty category picks the DAP without one,
    // and the raw TextId T_A matches no name. The ByID form compares the Name TextId instead.
    EXPECT_EQ(list.Get_DeviceAccessPointItem("Head", "", g), &list.DevAccPointItemList[0]);
    EXPECT_EQ(list.Get_DeviceAccessPointItem("Head", "Heads", g), &list.DevAccPointItemList[1]);
    EXPECT_EQ(list.Get_DeviceAccessPointItem("T_A", "", g), nullptr);
    EXPECT_EQ(list.Get_DeviceAccessPointItemByID("T_A", "Heads", g), &list.DevAccPointItemList[1]);
    // With a repeated subslot number the first entry's TextId is returned, unresolved; an unknown
    // number, or a DAP without subslots, gives an empty string.
    EXPECT_EQ(list.DevAccPointItemList[0].Get_SubslotName(32768), "T_If");
    EXPECT_EQ(list.DevAccPointItemList[0].Get_SubslotName(1), "");
    EXPECT_EQ(list.DevAccPointItemList[1].Get_SubslotName(32768), "");
}

// Line ends, byte-order marks and encodings of real vendor downloads.
TEST(GsdmlReader, EncodingsAndLineEnds) {
    // The same text in Latin-1 bytes and in UTF-8 must decode to identical UTF-8, also with a
    // byte-order mark in front or with CRLF line ends.
    GsdmlDoc latin1;
    latin1.texts = "<Text TextId=\"T_Dap\" Value=\"K\xFChler \xB0\x43\"/>";
    GsdmlDoc utf8;
    utf8.encoding = "UTF-8";
    utf8.texts = "<Text TextId=\"T_Dap\" Value=\"K\xC3\xBChler \xC2\xB0\x43\"/>";
    std::string crlf;
    // Puts a CR before every LF of the UTF-8 document.
    for (char c : utf8.str()) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    for (const std::string &bytes : {latin1.str(), utf8.str(), "\xEF\xBB\xBF" + utf8.str(), crlf}) {
        TGSDML g;
        ASSERT_TRUE(g.Decode_GSDML_Bytes(bytes, "e.xml")) << g.Error();
        EXPECT_EQ(g.GetString_ExternalTextList("T_Dap"), "K\xC3\xBChler \xC2\xB0\x43");
    }
}

// Outside input must not make the reader fetch or expand anything.
TEST(GsdmlReader, DoctypeAndEntitiesAreNotHonoured) {
    // A DOCTYPE declaring an external file entity and an internal entity stands before the root.
    // Decoding must still succeed, but neither the file's contents nor the internal replacement
    // may appear in the text.
    TempDir dir;
    writeFile(dir.path / "secret.txt", "SECRET");
    GsdmlDoc d;
    d.texts = R"(<Text TextId="T_Dap" Value="&xxe;&inner;"/>)";
    std::string bytes = d.str();
    std::string doctype = "<!DOCTYPE ISO15745Profile [<!ENTITY xxe SYSTEM \"file://" +
                          (dir.path / "secret.txt").string() + "\"><!ENTITY inner \"expanded\">]>\n";
    // Inserted at the root tag, so it follows the XML declaration, where a DOCTYPE has to stand.
    bytes.insert(bytes.find("<ISO15745Profile"), doctype);
    TGSDML g;
    ASSERT_TRUE(g.Decode_GSDML_Bytes(bytes, "d.xml")) << g.Error();
    std::string name = g.GetString_ExternalTextList("T_Dap");
    EXPECT_EQ(name.find("SECRET"), std::string::npos);
    EXPECT_EQ(name.find("expanded"), std::string::npos);
}

TEST(GsdmlReader, FilesAbove64MiBAreRefused) {
    TempDir dir;
    fs::path big = dir.path / "GSDML-big.xml";
    writeFile(big, GsdmlDoc().str());
    fs::resize_file(big, kGsdmlMaxFileSize + 1); // sparse: no disk space used
    TGSDML g;
    EXPECT_FALSE(g.Decode_GSDML(dir.path, "GSDML-big.xml"));
    // The size is checked before parsing, and the message gives the exact size in bytes.
    EXPECT_EQ(g.Error(), "file is larger than 64 MiB (67108865 bytes)");

    // Shrinking to zero and rewriting reuses the same TGSDML, showing that a failed decode does
    // not block the next one; the stored path ends with a slash.
    fs::resize_file(big, 0);
    writeFile(big, GsdmlDoc().str());
    EXPECT_TRUE(g.Decode_GSDML(dir.path, "GSDML-big.xml")) << g.Error();
    EXPECT_EQ(g.FGSDML_Path, dir.path.string() + "/");
}

// A failing optional part keeps what was read before it and says so.
TEST(GsdmlReader, OptionalPartThatFailsIsReported) {
    GsdmlDoc d;
    // B's FieldbusType is out of range. Decoding still succeeds, but the module list keeps only A,
    // read before it, and C after it is dropped. One warning names the attribute, its value and
    // the item.
    d.process = R"(<ModuleList><ModuleItem ID="A"/><ModuleItem ID="B" FieldbusType="99999"/>
        <ModuleItem ID="C"/></ModuleList>)";
    TGSDML g;
    ASSERT_TRUE(g.Decode_GSDML_Bytes(d.str(), "o.xml")) << g.Error();
    ASSERT_EQ(g.Process().ModuleList->ModuleItemList.size(), 1u);
    ASSERT_EQ(g.Warnings().size(), 1u);
    EXPECT_NE(g.Warnings()[0].find("FieldbusType=\"99999\" of ModuleItem \"B\""), std::string::npos)
        << g.Warnings()[0];
}

// Parts are found wherever they stand among an element's children, also
// behind more elements than the reader gathers in one walk.
TEST(GsdmlReader, PartsBehindManyOtherElementsAreFound) {
    // Puts 40 unknown elements before IOConfigData and before Name inside ModuleInfo, with
    // ModuleInfo after IOConfigData. The reader must walk past them and still find
    // ApplicationRelations at the end.
    std::string filler;
    for (int i = 0; i < 40; ++i)
        filler += "<Unknown" + std::to_string(i) + "/>";
    GsdmlDoc d;
    d.daps = R"(<DeviceAccessPointItem ID="DAP 1" FixedInSlots="0">)" + filler +
             R"(<IOConfigData MaxInputLength="8"/><ModuleInfo>)" + filler +
             R"(<Name TextId="T_Dap"/><OrderNumber Value="ON-1"/><InfoText TextId="T_Info"/></ModuleInfo>
             <ApplicationRelations><TimingProperties SendClock="8 16"/></ApplicationRelations>
             </DeviceAccessPointItem>)";
    TGSDML g;
    ASSERT_TRUE(g.Decode_GSDML_Bytes(d.str(), "many.xml")) << g.Error();
    const auto &ap = g.AccessPoints().at(0);
    EXPECT_EQ(ap.IOConfigData.FMaxInputLength, 8);
    EXPECT_EQ(ap.ModuleInfo.FName, "T_Dap");
    EXPECT_EQ(ap.ModuleInfo.FOrderNumber, "ON-1");
    EXPECT_EQ(ap.Timing().FSendClock, "8 16");
}

} // namespace
} // namespace velmoran::profinet
