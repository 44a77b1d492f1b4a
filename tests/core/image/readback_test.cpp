// Reading the compiled image back: a compile's own image reads back without
// problems, and content no compile writes is reported, never read as a value.

#include "core/image/compiler.hpp"
#include "core/image/field_tables.hpp"
#include "core/image/readback.hpp"
#include "image_test_support.h"

#include <gtest/gtest.h>

using namespace velmoran;
using namespace velmoran::image;

namespace {

// Returns the value and place of the first field whose label matches, joined as "value @ place",
// or "(none)" when no field has that label; the tests compare the whole string, so a wrong file,
// offset or width fails as surely as a wrong value.
std::string valueOf(const ImageReading &r, const std::string &label) {
    for (const auto &f : r.fields)
        if (f.label() == label)
            return f.value + " @ " + f.place;
    return "(none)";
}

// Matches by substring, so each case names only a distinctive piece of the problem text rather
// than the full message.
bool hasProblem(const ImageReading &r, const std::string &part) {
    for (const auto &p : r.problems)
        if (p.find(part) != std::string::npos)
            return true;
    return false;
}

// Compiles for the given type, expects success, then keeps only the image files the compile
// actually wrote into bin; a name from imageFileNames that is absent on disk is left out of the
// map, not given empty content.
ImageFiles compiled(test::Project &p, int type) {
    EXPECT_TRUE(compileDeviceImage(p.dir, type).ok);
    ImageFiles files;
    for (const auto &name : imageFileNames(type))
        if (std::filesystem::exists(p.dir / "bin" / name))
            files[name] = p.bin(name.c_str());
    return files;
}

TEST(ReadBack, ACompiledModbusImageNamesEveryFieldAndItsPlace) {
    test::Project p("readback4");
    p.write("ParGen.xml", "<Par_Gen><Select_Product_Code>ZR48C04</Select_Product_Code>"
                          "<ModbusM_TIMEOUT>500</ModbusM_TIMEOUT></Par_Gen>");
    p.write(
        "ModbusM_SetAccess.xml",
        "<X><Modbus_Read><row Enable=\"N\" Slave_ID=\"9\" Type=\"Coil Status\" Address=\"1\" NPoint=\"1\" "
        "PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"/>"
        "<row Enable=\"Y\" Slave_ID=\"7\" Type=\"Holding Register\" Address=\"40\" NPoint=\"10\" "
        "PollTime=\"1000\" MaxError=\"2\" Position=\"20\" Bit=\"0\" Swap=\"Y\" SwapWord=\"N\" "
        "Mnemonic=\"\"/></Modbus_Read><Modbus_Write/></X>");
    // The place of each field reads as "file @ byte offset (width)".
    ImageReading r = readImageFiles(compiled(p, 4), 4);
    // Google Test builds the streamed message only when the expectation fails, so front() is never
    // called on an empty problem list.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(valueOf(r, "Settings: ModbusM_TIMEOUT"), "500 @ bank1.bin @ 32 (32-bit)");
    // The disabled row is not on the device: the enabled one is the first read entry.
    EXPECT_EQ(valueOf(r, "Modbus read row 1: Slave ID"), "7 @ bank2.bin @ 8 (byte)");
    // Within the one bank2 entry, Poll Time sits at 4 as 32 bits, Slave ID at 8 and Type at 9 as
    // single bytes, and Swap at 31.
    EXPECT_EQ(valueOf(r, "Modbus read row 1: Type"), "Holding Register @ bank2.bin @ 9 (byte)");
    EXPECT_EQ(valueOf(r, "Modbus read row 1: Poll Time"), "1000 @ bank2.bin @ 4 (32-bit)");
    EXPECT_EQ(valueOf(r, "Modbus read row 1: Swap"), "Y @ bank2.bin @ 31 (byte)");
    // Only one row was enabled, so the reading holds no second read entry.
    EXPECT_EQ(valueOf(r, "Modbus read row 2: Slave ID"), "(none)");
}

TEST(ReadBack, DamagedContentIsReportedNeverRead) {
    test::Project p("readback_damaged");
    p.write("ParGen.xml", "<Par_Gen><Select_Product_Code>ZR48C04</Select_Product_Code></Par_Gen>");
    p.write(
        "ModbusM_SetAccess.xml",
        "<X><Modbus_Read><row Enable=\"Y\" Slave_ID=\"7\" Type=\"Holding Register\" Address=\"40\" "
        "NPoint=\"10\" PollTime=\"1000\" MaxError=\"2\" Position=\"20\" Bit=\"0\" Swap=\"N\" SwapWord=\"N\" "
        "Mnemonic=\"\"/></Modbus_Read><Modbus_Write/></X>");
    // Compiled once; each case below damages its own copy, so damages never add up across cases.
    const ImageFiles good = compiled(p, 4);
    struct Case {
        const char *name;
        std::function<void(ImageFiles &)> damage;
        const char *problem;
    };
    // One flipped bit at byte 100 breaks the bank1 sum; a 100-byte bank1 is shorter than the
    // 2048-byte record; byte 9 of bank2 is the Type byte seen above; byte 40 lies past the single
    // entry.
    const Case cases[] = {
        {"checksum", [](ImageFiles &f) { f["bank1.bin"][100] ^= 1; }, "bank1.bin: checksum"},
        {"short record", [](ImageFiles &f) { f["bank1.bin"].resize(100); }, "the parameter record has 2048"},
        {"unknown function code", [](ImageFiles &f) { f["bank2.bin"][9] = 9; }, "function code 9"},
        {"answer length", [](ImageFiles &f) { f["bank2.bin"][30] = 3; }, "answer length 3"},
        {"bytes after the entries", [](ImageFiles &f) { f["bank2.bin"][40] = 1; }, "are not zero"},
        {"JSON cut", [](ImageFiles &f) { f["vpn.json"].resize(10); }, "vpn.json: not the JSON"},
        {"file missing", [](ImageFiles &f) { f.erase("network.json"); }, "network.json: missing"},
    };
    for (const Case &c : cases) {
        ImageFiles files = good;
        c.damage(files);
        ImageReading r = readImageFiles(files, 4);
        EXPECT_TRUE(hasProblem(r, c.problem)) << c.name;
    }
    // A cut document gives no fields at all, only its problem.
    ImageFiles cut = good;
    cut["vpn.json"].resize(10);
    // The cut vpn.json still shows up as a problem above, but none of the fields may come from it.
    for (const auto &f : readImageFiles(cut, 4).fields)
        EXPECT_NE(f.document, "vpn.json");
}

TEST(ReadBack, ChangesNameFieldBeforeAndAfter) {
    ImageReading before, after;
    // Fields are given as group, row, name, value and place; between the two readings row 3
    // changes, row 4 appears and the Settings field disappears.
    before.fields = {{"Modbus read", 3, "Poll Time", "1000", "bank2.bin @ 68 (32-bit)"},
                     {"Settings", 0, "PROFINET_NB_IN", "10", "bank1.bin @ 116 (32-bit)"}};
    after.fields = {{"Modbus read", 3, "Poll Time", "500", "bank2.bin @ 68 (32-bit)"},
                    {"Modbus read", 4, "Poll Time", "20", "bank2.bin @ 100 (32-bit)"}};
    std::vector<std::string> texts;
    for (const auto &c : imageChanges(before, after))
        texts.push_back(c.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"Modbus read row 3: Poll Time 1000 \u2192 500",
                                               "Modbus read row 4: Poll Time (new) 20",
                                               "Settings: PROFINET_NB_IN 10 (gone)"}));
    // Two equal readings yield no changes at all.
    EXPECT_TRUE(imageChanges(after, after).empty());
}

} // namespace
