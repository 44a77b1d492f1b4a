/*
 * Checks the product-profile tables through their public queries. Every defined product type must
 * resolve to a profile whose codes, window title and version follow one pattern. Selected types
 * must carry exact texts, families and groups, and each type's step layout must match an expected
 * button arrangement. The helpers turn button rows into their display names, so layouts compare as
 * plain string lists. Rows 0 and 1 are fixed for every layout, while rows from index 2 on vary by
 * type and, for type 300, by the selected protocol.
 */
#include "core/shell/profile.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace velmoran::shell;

namespace {

// Maps each button of a row through buttonName, keeping row order, so expected layouts can be
// written as name lists; an empty row yields an empty vector.
std::vector<std::string> names(const std::vector<StepButton> &row) {
    std::vector<std::string> out;
    for (auto b : row)
        out.emplace_back(buttonName(b));
    return out;
}

// Flattens every row from index 2 to the end into one list and drops the row boundaries, so an
// expected list only fixes the order of buttons, not which row each sits in. A layout with fewer
// than three rows yields an empty list.
std::vector<std::string> rowsFrom3(const StepLayout &l) {
    std::vector<std::string> out;
    for (size_t r = 2; r < l.rows.size(); ++r)
        for (auto &n : names(l.rows[r]))
            out.push_back(n);
    return out;
}

} // namespace

TEST(Profile, AllDefinedTypesHaveCompleteProfiles) {
    const auto &types = definedProductTypes();
    // The count is pinned, so adding or dropping a product type fails here first; the
    // protection-code test walks this same list.
    ASSERT_EQ(types.size(), 94u);
    std::set<std::string> codes;
    for (int t : types) {
        auto p = profileFor(t);
        ASSERT_TRUE(p) << t;
        // Codes are seven characters: a fixed four-character prefix plus a three-character suffix
        // that the hardware and document codes reuse. For example, software QM48C23 must pair with
        // hardware ZR48C23.
        ASSERT_EQ(p->softwareCode.size(), 7u) << t;
        EXPECT_EQ(p->softwareCode.substr(0, 4), "QM48") << t;
        EXPECT_EQ(p->hardwareCode, "ZR48" + p->softwareCode.substr(4)) << t;
        EXPECT_EQ(p->documentCode, "DK48" + p->softwareCode.substr(4)) << t;
        // The title is compared exactly and ends with one trailing space after the function text.
        EXPECT_EQ(p->windowTitle,
                  "www.trevik.example - Configurator " + p->softwareCode + " - " + p->functionText + " ")
            << t;
        // set::insert reports false for a repeat, so two types sharing a software code fail here.
        EXPECT_TRUE(codes.insert(p->softwareCode).second) << "duplicate code for " << t;
        // Only types 4, 7, 103 and 222 carry version 1.001; every other defined type must report
        // 1.000.
        bool newer = t == 4 || t == 7 || t == 103 || t == 222;
        EXPECT_EQ(p->softwareVersion, newer ? "1.001" : "1.000") << t;
    }
    // Negative numbers, gaps between the defined blocks and numbers past them must give an empty
    // result, not a default profile.
    for (int t : {-1, 28, 99, 132, 199, 232, 299, 301, 401})
        EXPECT_FALSE(profileFor(t)) << t;
}

TEST(Profile, CodesTextsAndDescriptionExceptions) {
    struct Case {
        int type;
        const char *code, *function, *description;
    };
    // The description is normally the function text plus " - Converter". Types 0, 300 and 400 have
    // no suffix. Type 130 keeps a double space in both texts, while 230 has it only in the
    // description.
    const Case cases[] = {
        {23, "QM48C23", "PROFINET / MQTT Broker", "PROFINET / MQTT Broker - Converter"},
        {0, "QM48C00", "MQTT Broker", "MQTT Broker"},
        {27, "QM48C27", "PROFINET Master / MQTT Broker", "PROFINET Master / MQTT Broker - Converter"},
        {100, "QM48G04", "Serial / HTTP/REST Server", "Serial / HTTP/REST Server - Converter"},
        {200, "QM48G03", "Serial / HTTP/REST Client", "Serial / HTTP/REST Client - Converter"},
        {102, "QM48G08", "Modbus Slave + SNIFFER / HTTP/REST Server",
         "Modbus Slave + SNIFFER / HTTP/REST Server - Converter"},
        {130, "QM48G67", "MQTT  / HTTP/REST Server", "MQTT  / HTTP/REST Server - Converter"},
        {230, "QM48G66", "MQTT / HTTP/REST Client", "MQTT  / HTTP/REST Client - Converter"},
        {231, "QM48G68", "MQTT Broker / HTTP/REST Client", "MQTT Broker / HTTP/REST Client - Converter"},
        {300, "QM48H98", "Programmable unit", "Programmable unit"},
        {400, "QM48L31", "M-Bus Master / FTP Client", "M-Bus Master / FTP Client"},
    };
    for (const auto &c : cases) {
        auto p = profileFor(c.type);
        ASSERT_TRUE(p) << c.type;
        EXPECT_EQ(p->softwareCode, c.code) << c.type;
        EXPECT_EQ(p->functionText, c.function) << c.type;
        EXPECT_EQ(p->descriptionLine, c.description) << c.type;
    }
    // The window title is built from the function text, not the description, so the title for 230
    // has the single space.
    EXPECT_NE(profileFor(130)->windowTitle.find("MQTT  / HTTP/REST Server"), std::string::npos);
    EXPECT_NE(profileFor(230)->windowTitle.find("MQTT / HTTP/REST Client"), std::string::npos);
}

TEST(Profile, Families) {
    EXPECT_EQ(familyOf(27), Family::Broker);
    EXPECT_EQ(familyOf(131), Family::Server);
    EXPECT_EQ(familyOf(200), Family::Client);
    EXPECT_EQ(familyOf(300), Family::Programmable);
    EXPECT_EQ(familyOf(400), Family::Ftp);
    // 350 lies in no family, so familyOf gives an empty result that tests false.
    EXPECT_FALSE(familyOf(350));
    EXPECT_EQ(familyName(Family::Ftp), "ftp");
}

TEST(Profile, StepLayouts) {
    struct Case {
        int type;
        ProtocolState protocol;
        std::vector<std::string> rows3;
        int labels;
        bool tools;
    };
    // Empty braces leave the protocol optional empty. For type 300, nullopt, an empty string and a
    // wrongly cased name all give the Update-only layout, so only the exact protocol spelling adds
    // buttons. In every case labels equals the number of buttons from row 2 on plus two: 5 buttons
    // for type 23 give 7, and Update alone gives 3.
    const Case cases[] = {
        {23,
         {},
         {"Set MQTT Broker", "MQTT Set Topic", "MQTT Set Bridges", "PROFINET XML", "Update"},
         7,
         true},
        {9,
         {},
         {"Set MQTT Broker", "MQTT Set Topic", "MQTT Set Bridges", "Set BACnet Access", "BACnet EDE File",
          "Update"},
         8,
         true},
        {108,
         {},
         {"Set HTTP/REST", "Set SDO Server", "Set SDO Client", "Set PDO Access", "EDS File", "Update"},
         8,
         true},
        {300, std::nullopt, {"Update"}, 3, true},
        {300, std::string("MQTT Broker"), {"Set MQTT Broker", "MQTT Set Bridges", "Update"}, 5, true},
        {300, std::string("PROFINET Slave"), {"PROFINET XML", "Update"}, 4, true},
        {300, std::string(""), {"Update"}, 3, true},
        {300, std::string("mqtt broker"), {"Update"}, 3, true},
        {400, {}, {"Set FTP Client", "M-Bus Access", "Update"}, 5, true},
    };
    for (const auto &c : cases) {
        auto l = stepLayout(c.type, c.protocol);
        // Stops this case before rows[0], rows[1] and rowsFrom3 are used if the layout is too
        // short.
        ASSERT_GE(l.rows.size(), 3u) << c.type;
        EXPECT_EQ(names(l.rows[0]), (std::vector<std::string>{"New Configuration", "Open Configuration"}));
        EXPECT_EQ(names(l.rows[1]), (std::vector<std::string>{"Set Communication"}));
        EXPECT_EQ(rowsFrom3(l), c.rows3) << c.type;
        EXPECT_EQ(l.stepLabels, c.labels) << c.type;
        EXPECT_EQ(l.toolsRow, c.tools) << c.type;
    }
    EXPECT_TRUE(stepLayout(400).scanDecodeShown);
    EXPECT_FALSE(stepLayout(23).scanDecodeShown);

    // A type without a layout keeps Update in row 6, no labels, no tools row.
    auto none = stepLayout(1);
    EXPECT_EQ(none.stepLabels, 0);
    EXPECT_FALSE(none.toolsRow);
    // Two fixed rows, three empty rows and Update in the last row; rowsFrom3 on this layout would
    // yield only Update.
    ASSERT_EQ(none.rows.size(), 6u);
    EXPECT_TRUE(none.rows[2].empty() && none.rows[3].empty() && none.rows[4].empty());
    EXPECT_EQ(names(none.rows[5]), (std::vector<std::string>{"Update"}));
}

TEST(Profile, Groups) {
    // Type 300 joins ProfinetDevice only with the PROFINET Slave protocol as the third argument,
    // and 27 stays out although its function text names PROFINET.
    EXPECT_TRUE(inGroup(Group::ProfinetDevice, 23));
    EXPECT_TRUE(inGroup(Group::ProfinetDevice, 300, "PROFINET Slave"));
    EXPECT_FALSE(inGroup(Group::ProfinetDevice, 300, "MQTT Broker"));
    EXPECT_FALSE(inGroup(Group::ProfinetDevice, 27));
    for (int t : {0, 4, 5, 7, 9, 23, 103, 122, 222, 300, 400})
        EXPECT_TRUE(inGroup(Group::DeviceImage, t)) << t;
    EXPECT_FALSE(inGroup(Group::DeviceImage, 1));
    EXPECT_TRUE(inGroup(Group::ModbusSerialMaster, 201));
    EXPECT_TRUE(inGroup(Group::BacnetSlave, 206));
    EXPECT_TRUE(inGroup(Group::ProfinetController, 121));
}

TEST(Profile, MakerLinks) {
    // The given path is appended directly after the host, so it must start with a slash.
    EXPECT_EQ(makerUrl("/download"), "http://www.trevik.example/download");
}
