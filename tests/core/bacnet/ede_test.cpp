// The EDE export (golden file, instance numbers, name cut, settings) and the
// engineering-unit table behind the unit dialog.

#include "bacnet_test_support.hpp"
#include "core/bacnet/ede.hpp"
#include "core/bacnet/units.hpp"
#include "core/image/record.hpp"
#include "core/settings/pargen.hpp"

#include <set>

namespace velmoran::bacnet {
namespace {

// A fixed time keeps the TIMESTAMP line of the header the same in every run.
constexpr LocalTime kNow{2026, 3, 7, 9, 5, 4};

// Three read rows and two write rows. The Data_Type values vary in letter case and padding, one
// type is unknown, one mnemonic holds ";" and another an encoded line break, so the tests can
// check each of these.
const char *kObjects =
    "<BACnet_to_Modbus>"
    "<BACnet_in_Read>"
    "<row Data_Type='Analog Input' Eng_Unit='62' Position='0' Bit='' Length='4' Mnemonic='Boiler temperature "
    "1'/>"
    "<row Data_Type='binary value' Eng_Unit='95' Position='4' Bit='0' Length='1' Mnemonic='Pump;on'/>"
    "<row Data_Type=' ANALOG INPUT ' Eng_Unit='62' Position='8' Bit='' Length='4' Mnemonic='T2'/>"
    "</BACnet_in_Read>"
    "<BACnet_in_Write>"
    "<row Data_Type='Analog Input' Eng_Unit='98' Position='0' Bit='' Length='4' Mnemonic='Set&#10;point'/>"
    "<row Data_Type='Something else' Eng_Unit='0' Position='4' Bit='' Length='4' Mnemonic='Other'/>"
    "</BACnet_in_Write>"
    "</BACnet_to_Modbus>";

class Ede : public test::ProjectDir {};

TEST_F(Ede, FileMatchesTheGoldenFile) {
    write("ParGen.xml",
          "<Par_Gen><Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code><BACnet_DEV_IDE>1234</"
          "BACnet_DEV_IDE><BACnet_Ser_DEV_IDE>77</BACnet_Ser_DEV_IDE></Par_Gen>");
    write("BACnet_Slave.xml", kObjects);
    // The whole generated text is compared; with VELMORAN_WRITE_GOLDEN set, golden first stores it
    // as the new fixture.
    std::string text = edeContent(dir, 9, kNow).text;
    EXPECT_EQ(text, golden("Plant.csv", text));
}

TEST_F(Ede, InstancesAreTheRowNumbersTheDeviceAnnounces) {
    write("BACnet_Slave.xml", kObjects);
    EdeContent c = edeContent(dir, 106, kNow);
    // Five objects: the three read rows, then the two write rows. Instances keep counting across
    // both tables (1 to 5), and the unknown type "Something else" comes out as type 0.
    ASSERT_EQ(c.objects.size(), 5u);
    std::vector<std::pair<std::string, std::string>> typeAndInstance;
    for (const auto &o : c.objects)
        typeAndInstance.emplace_back(o.ObjectType, o.ObjectInstance);
    EXPECT_EQ(typeAndInstance, (std::vector<std::pair<std::string, std::string>>{
                                   {"0", "1"}, {"5", "2"}, {"0", "3"}, {"0", "4"}, {"0", "5"}}));
    // 20 characters cut to 16; no ParGen.xml: empty device instance.
    EXPECT_EQ(c.objects[0].ObjectName, "Boiler temperatu");
    EXPECT_EQ(c.objects[0].Keyname, "_Boiler temperatu_1");
    EXPECT_EQ(c.objects[0].Description, c.objects[0].ObjectName);
    EXPECT_EQ(c.objects[0].UnitCode, "62");
    // ";" and line breaks would shift the columns: blanks instead.
    EXPECT_EQ(c.objects[1].ObjectName, "Pump on");
    // The encoded line break in "Set&#10;point" becomes a blank as well.
    EXPECT_EQ(c.objects[3].Keyname, "_Set point_4");
    // rfind(prefix, 0) == 0 checks that the text starts with the prefix.
    EXPECT_EQ(c.text.rfind("PROJECT_NAME; www.trevik.example-ZR48G16-Plant;;;;;;\r\n", 0), 0u);
}

TEST_F(Ede, SettingsChooseInstanceAndNameLength) {
    write("BACnet_Slave.xml", kObjects);
    struct Case {
        const char *parGen;
        const char *keyname;
    } cases[] = {
        {"<BACnet_DEV_IDE>5</BACnet_DEV_IDE><BACnet_Ser_DEV_IDE>6</BACnet_Ser_DEV_IDE>"
         "<BACnet_Desc_Chars_Limit>1</BACnet_Desc_Chars_Limit>",
         "5_Boiler temperature 1_1"},
        // The product code read as the settings editor reads it: the list entry, in any letter case.
        {"<Select_Product_Code>ZR48C09-MSTP-B2</Select_Product_Code><BACnet_DEV_IDE>5</BACnet_DEV_IDE>"
         "<BACnet_Ser_DEV_IDE>6</BACnet_Ser_DEV_IDE>",
         "6_Boiler temperatu_1"},
        {"<Select_Product_Code>zr48c09-ip-b2</Select_Product_Code><BACnet_DEV_IDE>5</BACnet_DEV_IDE>"
         "<BACnet_Ser_DEV_IDE>6</BACnet_Ser_DEV_IDE>",
         "5_Boiler temperatu_1"},
        {"<Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code><BACnet_DEV_IDE> 05 </BACnet_DEV_IDE>",
         "5_Boiler temperatu_1"},
    };
    // Each case rewrites ParGen.xml. With BACnet_Desc_Chars_Limit 1 the name stays whole. An MSTP
    // product code takes BACnet_Ser_DEV_IDE (6), the IP code takes BACnet_DEV_IDE (5), and " 05 "
    // is read as 5.
    for (const Case &c : cases) {
        write("ParGen.xml", std::string("<Par_Gen>") + c.parGen + "</Par_Gen>");
        // Streaming c.parGen names the failing case in the test output.
        EXPECT_EQ(edeContent(dir, 9, kNow).objects[0].Keyname, c.keyname) << c.parGen;
    }
}

// The check, the image and the EDE file name one device: the variant the
// product code names in any letter case, and its instance.
TEST_F(Ede, CheckImageAndEdeAgreeOnTheVariantAndInstance) {
    write("BACnet_Slave.xml", kObjects);
    struct Case {
        const char *code;
        bool ip;
    } cases[] = {{"zr48c09-ip-b2", true},
                 {"ZR48C09-Ip-G43-B2 ", true},
                 {"zr48c09-mstp-b2", false},
                 {" Zr48C09-MsTp-G43-VPN-b2", false}};
    // The unused variant's field holds 4194304, past the limit. validateParGen passing shows it
    // checks only the named variant's field.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The instance of the other variant is past BACnet's limit: nobody may take it.
        std::string xml = std::string("<Par_Gen><Select_Product_Code>") + c.code +
                          "</Select_Product_Code><BACnet_DEV_IDE>" + (c.ip ? "5" : "4194304") +
                          "</BACnet_DEV_IDE><BACnet_Ser_DEV_IDE>" + (c.ip ? "4194304" : "6") +
                          "</BACnet_Ser_DEV_IDE></Par_Gen>";
        write("ParGen.xml", xml);
        settings::ParGen s = settings::parseParGen(xml, 9);
        EXPECT_FALSE(settings::validateParGen(s)) << "the fields of the named variant are checked";
        image::ParameterRecord r;
        image::fillRecord(r, s, 9);
        // The named variant's slot holds the instance and the other slot holds 0.
        EXPECT_EQ(r.get32(c.ip ? 308 : 300), c.ip ? 5u : 6u);
        EXPECT_EQ(r.get32(c.ip ? 300 : 308), 0u) << "the other variant's instance stays out of the image";
        EXPECT_EQ(edeContent(dir, 9, kNow).objects[0].DevObjInstance, c.ip ? "5" : "6");
    }
    // An instance the check refuses is not guessed into the file either.
    write("ParGen.xml", "<Par_Gen><Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code>"
                        "<BACnet_DEV_IDE>+5</BACnet_DEV_IDE></Par_Gen>");
    // "+5" is refused: the error names the field, and no file is created.
    EdeOutcome out = exportEde(dir, 9, dir / "refused.csv", kNow);
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->literal.find("BACnet_DEV_IDE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.csv"));
}

TEST_F(Ede, HeaderOnlyWithoutObjectsAndWrittenAtomically) {
    // No BACnet_Slave.xml and no ParGen.xml: the export still succeeds and writes the header with
    // an empty product part and the column-title line.
    EdeOutcome out = exportEde(dir, 4, dir / "out.csv", kNow);
    ASSERT_EQ(out.error, std::nullopt);
    std::string text = files::readFile(dir / "out.csv");
    EXPECT_EQ(
        text.rfind("PROJECT_NAME; www.trevik.example--Plant;;;;;;\r\nVERSION_OF_REFERENCEFILE;1.0;;;;;;\r\n"
                   "TIMESTAMP_OF_LAST_CHANGE;09:05:04 07/03/2026;;;;;;\r\n",
                   0),
        0u);
    EXPECT_TRUE(text.ends_with("description;unit-code;\r\n"));

    // Cut-off XML makes the export fail with an error naming the file, and the earlier out.csv
    // stays unchanged byte for byte.
    write("BACnet_Slave.xml", "<BACnet_to_Modbus><BACnet_in_Read>");
    out = exportEde(dir, 9, dir / "out.csv", kNow);
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->literal.find("BACnet_Slave.xml"), std::string::npos);
    EXPECT_EQ(files::readFile(dir / "out.csv"), text); // the earlier export stays
}

// ".csv" is matched in any letter case and only as an extension, so "csv" alone still gets one
// appended.
TEST(EdeNames, CsvAppendedUnlessPresent) {
    EXPECT_EQ(edeFileName("plant"), "plant.csv");
    EXPECT_EQ(edeFileName("plant.CSV"), "plant.CSV");
    EXPECT_EQ(edeFileName("plant.txt"), "plant.txt.csv");
    EXPECT_EQ(edeFileName("csv"), "csv.csv");
}

// 2024-02-29 is accepted and 2023-02-29 is not; months past 12, hour 24, a "T" separator, missing
// zero padding, a non-digit and empty input are all refused.
TEST(EdeNames, TimeStampsAreCheckedWhenGiven) {
    auto t = parseLocalTime("2024-02-29 23:59:58");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->day, 29);
    EXPECT_EQ(t->second, 58);
    for (const char *bad : {"2023-02-29 10:00:00", "2024-13-01 10:00:00", "2024-01-01 24:00:00",
                            "2024-01-01T10:00:00", "2024-1-01 10:00:00", "2024-01-01 10:00:0x", ""})
        EXPECT_FALSE(parseLocalTime(bad)) << bad;
}

// Names are trimmed and matched in any letter case; an extra trailing word yields 0.
TEST(EdeObjectTypes, NamesMapInAnyLetterCase) {
    EXPECT_EQ(objectTypeOf("binary value"), 5);
    EXPECT_EQ(objectTypeOf(" Positive Integer Value "), 48);
    EXPECT_EQ(objectTypeOf("Multi State Output"), 14);
    EXPECT_EQ(objectTypeOf("Characterstring Value"), 40);
    EXPECT_EQ(objectTypeOf("Binary Input X"), 0);
}

TEST(EngineeringUnits, NamesAndGroups) {
    EXPECT_EQ(Desc_Unit(0), "square-meters");
    EXPECT_EQ(Desc_Unit(51), "housepower");
    EXPECT_EQ(Desc_Unit(110), "currency6");
    EXPECT_EQ(Desc_Unit(236), "minutes-per-degree-kelvin");
    // unitLabel gives "-> unknown" for 207, 237 and -1, while 62 gets its unit name.
    EXPECT_EQ(unitLabel(207), "-> unknown");
    EXPECT_EQ(unitLabel(237), "-> unknown");
    EXPECT_EQ(unitLabel(-1), "-> unknown");
    EXPECT_EQ(unitLabel(62), "-> degrees-Celsius");

    // Every unit is offered exactly once, under its own name except the few the list spells differently.
    std::set<int> offered;
    for (const UnitGroup &g : unitGroups())
        for (const GroupUnit &u : g.units) {
            // insert(...).second is false for a unit already offered, so a duplicate fails here
            // with its name.
            EXPECT_TRUE(offered.insert(u.unit).second) << u.name;
            // These four units are listed under a name that differs from Desc_Unit.
            if (u.unit != 207 && u.unit != 172 && u.unit != 139 && u.unit != 140) {
                EXPECT_EQ(u.name, Desc_Unit(u.unit));
            }
        }
    // Together with the uniqueness check, the groups hold exactly kLastUnit + 1 distinct units.
    EXPECT_EQ(offered.size(), std::size_t(kLastUnit + 1));
    EXPECT_EQ(unitGroups().front().name, "Acceleration");
    const UnitGroup &other = unitGroups().back();
    EXPECT_EQ(other.name, "Other");
    auto perMille = std::find_if(other.units.begin(), other.units.end(),
                                 [](const GroupUnit &u) { return u.name == "per-mille"; });
    ASSERT_NE(perMille, other.units.end());
    // Unit 207 is offered as "per-mille" in the last group, "Other", even though unitLabel shows
    // it as unknown.
    EXPECT_EQ(perMille->unit, 207);
}

} // namespace
} // namespace velmoran::bacnet
