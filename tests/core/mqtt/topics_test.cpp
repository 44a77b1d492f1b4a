/*
 * Tests the MQTT topic editor. TopicTables holds the publish grid ACG_Pub, the subscribe grid
 * ACG_Sub and the allowCrLf option. Controllo_dati checks them and returns the first fault as a
 * message whose prefix is the row number. Save_Configuration and topicsXml write XML whose
 * attributes depend on the product type, and Load_Configuration reads it back. image::readClient
 * reads the same file the way the device image does, so several tests confirm that the check and
 * the image accept the same rows. readBrokerTopicLists fills the topic drop-downs from the
 * broker's user file.
 */
#include "core/common/files.hpp"
#include "core/image/mqtt_documents.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"
#include "core/shell/language.hpp"

#include "mqtt_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace velmoran;
using namespace velmoran::mqtt;
using namespace velmoran::mqtt::test;
namespace fs = std::filesystem;

namespace {

/// A publish row that passes the check.
void goodPublishRow(grid::Grid &g, int row, const std::string &topic = "plant/temp") {
    // Values that pass every publish check: QoS 0, Int with dimension 2, position 0 and a template
    // whose $ signs are paired.
    g.setCell(row, kPubTopic, topic);
    g.setCell(row, kPubQoS, "0");
    g.setCell(row, kPubDataType, "Int");
    g.setCell(row, kPubDimension, "2");
    g.setCell(row, kPubPosition, "0");
    g.setCell(row, kPubTemplate, "$VALUE$");
}

// A subscribe row also needs a template type, and "raw" is one the check accepts.
void goodSubscribeRow(grid::Grid &g, int row, const std::string &topic = "plant/cmd") {
    g.setCell(row, kSubTopic, topic);
    g.setCell(row, kSubQoS, "0");
    g.setCell(row, kSubDataType, "Int");
    g.setCell(row, kSubDimension, "2");
    g.setCell(row, kSubPosition, "0");
    g.setCell(row, kSubTemplateType, "raw");
    g.setCell(row, kSubTemplate, "$VALUE$");
}

// A minimal file with both lists and no MQTT_Options element.
std::string topicsFile(const std::string &publishRows, const std::string &subscribeRows = {}) {
    return "<MQTT_Set_Topic><MQTT_Publish>" + publishRows + "</MQTT_Publish><MQTT_Subscribe>" +
           subscribeRows + "</MQTT_Subscribe></MQTT_Set_Topic>";
}

} // namespace

// A topic that is blank after trimming ends the list. A later row would be lost on saving, so the
// check refuses it and names it. The saved file holds only rows 1 and 2, and once reloaded the
// tables pass.
TEST(Topics, RowsAfterTheFirstBlankTopicAreRefusedAndNotWritten) {
    TempDir dir(kTopicsFileName);
    TopicTables t(23);
    goodPublishRow(t.ACG_Pub, 1, "a");
    goodPublishRow(t.ACG_Pub, 2, "b");
    t.ACG_Pub.setCell(3, kPubTopic, "   "); // blank after trimming: the list ends here
    t.ACG_Pub.setCell(4, kPubTopic, "d");   // would be lost on saving: refused, naming it
    const CheckResult refused = Controllo_dati(t, 23);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->prefix, "4");
    EXPECT_NE(refused->literal.find("[MQTT Publish] This row comes after the empty Topic of row 3"),
              std::string::npos)
        << refused->literal;
    // topicFault turns the message back into the grid cell to select, here row 4's Topic column.
    EXPECT_EQ(topicFault(*refused).row, 4);
    EXPECT_EQ(topicFault(*refused).column, int(kPubTopic));
    // The file is saved even though the check refused the data, to show that the rows after the
    // gap are not written.
    Save_Configuration(dir.file(), t, 23);

    TopicTables back(23);
    Load_Configuration(dir.file(), back);
    EXPECT_EQ(back.ACG_Pub.cell(1, kPubTopic), "a");
    EXPECT_EQ(back.ACG_Pub.cell(2, kPubTopic), "b");
    EXPECT_EQ(back.ACG_Pub.cell(3, kPubTopic), "");
    EXPECT_EQ(back.ACG_Pub.cell(4, kPubTopic), "");
    // Column kPubN holds the row number and is filled even for rows that carry no data.
    EXPECT_EQ(back.ACG_Pub.cell(4, kPubN), "4");
    EXPECT_FALSE(Controllo_dati(back, 23));

    // From a file: a row after an empty one (with a QoS the check would refuse)
    // is refused naming it, in both tables.
    for (bool subscribe : {false, true}) {
        // The gap row has no topic but still holds a QoS, so the check reports it as row 2 before
        // it reaches the late row, whose QoS of 7 would otherwise be refused. The late row has a
        // topic but comes after the gap.
        const std::string row = R"(<row Topic="a" Retained="N" QoS="0" DataType="Int" Dimension="4" )"
                                R"(Position="0" Template="$VALUE$" Mnemonic="" />)";
        const std::string gap = R"(<row Topic="" Retained="N" QoS="0" Mnemonic="" />)";
        const std::string late = R"(<row Topic="c" Retained="N" QoS="7" DataType="Int" Dimension="4" )"
                                 R"(Position="0" Template="$VALUE$" Mnemonic="" />)";
        files::writeFileAtomic(dir.file(),
                               subscribe ? topicsFile(row, row + gap + late) : topicsFile(row + gap + late));
        TopicTables f(23);
        Load_Configuration(dir.file(), f);
        const CheckResult e = Controllo_dati(f, 23);
        ASSERT_TRUE(e) << subscribe;
        EXPECT_EQ(e->prefix, "2") << "the empty row itself holds a QoS: it is the first not kept";
        EXPECT_NE(e->literal.find(subscribe ? "[MQTT Subscribe] This row has no Topic"
                                            : "[MQTT Publish] This row has no Topic"),
                  std::string::npos)
            << e->literal;
        // The image takes the same rows as the check: nothing unchecked is sent.
        const image::TMQTT_Client client = image::readClient(dir.file(), 23);
        // Only the row before the gap reaches the image, matching the rows the check keeps.
        EXPECT_EQ(subscribe ? client.Subscribe_List.size() : client.Publish_List.size(), 1u);
    }
}

// " float " is trimmed and matched without regard to letter case, both by the check and by what is
// written. The image then reads the value as DataType "2", the same as for "Float" in the test
// further down.
TEST(Topics, TheImageTakesTheDataTypeAsTheCheckMatchesIt) {
    TempDir dir(kTopicsFileName);
    TopicTables t(23);
    goodPublishRow(t.ACG_Pub, 1, "a");
    t.ACG_Pub.setCell(1, kPubDataType, " float ");
    t.ACG_Pub.setCell(1, kPubDimension, "8");
    ASSERT_FALSE(Controllo_dati(t, 23));
    Save_Configuration(dir.file(), t, 23);
    EXPECT_EQ(image::readClient(dir.file(), 23).Publish_List.at(0).DataType, "2");
}

// The same cell values go through both tables; each subscribe message index is the publish one
// plus 5. Trace: Int takes 1, 2, 4 or 8, and 3 or "x" gives 1553. Float takes 4 and 8 but not 2.
// An empty or unknown type gives 1552. String and Base64 fail with dimension "0" or "". Position
// must be a plain number from 0 to 1439.
TEST(Topics, DataTypeDimensionAndPositionRules) {
    struct Case {
        const char *type, *dimension, *position;
        std::optional<int> pub; // the publish message; subscribe's is 5 higher
    };
    const Case cases[] = {
        {"", "4", "0", 1552},       {"  ", "4", "0", 1552},   {"Int", "1", "0", {}},
        {"Int", "8", "0", {}},      {"Int", "3", "0", 1553},  {"int", "x", "0", 1553},
        {" float ", "8", "0", {}},  {"Float", "4", "0", {}},  {"Float", "2", "0", 1554},
        {"String", "0", "0", 1555}, {"SInt", "1", "0", {}},   {"Base64", "", "0", 1555},
        {"Other", "5", "0", 1552},  {"Int", "4", "1439", {}}, {"Int", "4", "1440", 1556},
        {"Int", "4", "-1", 1556},   {"Int", "4", "", 1556},   {"Int", "4", "12a", 1556},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.dimension + "/" + c.position);
        TopicTables t(23);
        goodPublishRow(t.ACG_Pub, 1);
        t.ACG_Pub.setCell(1, kPubDataType, c.type);
        t.ACG_Pub.setCell(1, kPubDimension, c.dimension);
        t.ACG_Pub.setCell(1, kPubPosition, c.position);
        EXPECT_EQ(errorIndex(Controllo_dati(t, 23)), c.pub);

        TopicTables s(23);
        goodSubscribeRow(s.ACG_Sub, 1);
        s.ACG_Sub.setCell(1, kSubDataType, c.type);
        s.ACG_Sub.setCell(1, kSubDimension, c.dimension);
        s.ACG_Sub.setCell(1, kSubPosition, c.position);
        EXPECT_EQ(errorIndex(Controllo_dati(s, 23)), c.pub ? std::optional<int>(*c.pub + 5) : std::nullopt);
    }
}

// A rendered message reads "Error row N!! [table] text", and the earliest faulty row is reported.
// The five-argument overload takes the sizes of the data arrays: with 100 the last position is 99.
// The three-argument form for type 23 therefore allows up to 1439. Subscribe rows are checked only
// after all publish rows pass.
TEST(Topics, MessagesNameTheRowAndTheLastPosition) {
    TopicTables t(23);
    goodPublishRow(t.ACG_Pub, 1);
    goodPublishRow(t.ACG_Pub, 2);
    goodPublishRow(t.ACG_Pub, 3);
    t.ACG_Pub.setCell(3, kPubDataType, "");
    EXPECT_EQ(render(*Controllo_dati(t, 23)), "Error row 3!! [MQTT Publish] Data Type must be selected");

    t.ACG_Pub.setCell(3, kPubDataType, "Int");
    t.ACG_Pub.setCell(3, kPubPosition, "1440");
    EXPECT_EQ(render(*Controllo_dati(t, 23)),
              "Error row 3!! [MQTT Publish] Position must be beetween 0 and 1439");
    // The bound is the data array's size.
    EXPECT_EQ(render(*Controllo_dati(t.ACG_Pub, t.ACG_Sub, 23, 100, 100)),
              "Error row 3!! [MQTT Publish] Position must be beetween 0 and 99");

    t.ACG_Pub.setCell(3, kPubPosition, "0");
    goodSubscribeRow(t.ACG_Sub, 1);
    t.ACG_Sub.setCell(1, kSubPosition, "1440");
    EXPECT_EQ(render(*Controllo_dati(t, 23)),
              "Error row 1!! [MQTT Subscribe] Position must be beetween 0 and 1439");
}

// With OnTimer on, Time must be a number from 1 to 999999999, and an empty or too large value
// gives 1589. " y " also counts as on, since the flag is trimmed and read without letter case. "N"
// or an empty flag leaves Time unchecked, even when it is "abc".
TEST(Topics, OnTimerTimeBounds) {
    struct Case {
        const char *onTimer, *time;
        bool ok;
    };
    const Case cases[] = {
        {"Y", "0", false},          {"Y", "1", true},  {"Y", "999999999", true},
        {"Y", "1000000000", false}, {"Y", "", false},  {" y ", "0", false},
        {"N", "0", true},           {"", "abc", true}, {"Y", "99999999999", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.onTimer) + " " + c.time);
        TopicTables t(23);
        goodPublishRow(t.ACG_Pub, 1);
        t.ACG_Pub.setCell(1, kPubOnTimer, c.onTimer);
        t.ACG_Pub.setCell(1, kPubTime, c.time);
        EXPECT_EQ(errorIndex(Controllo_dati(t, 23)), c.ok ? std::nullopt : std::optional<int>(1589));
    }
}

// The template type must be exactly "raw" or "json", with no change of letter case or added
// blanks. A template with an unpaired $ gives 1580 in the subscribe table and 1578 in the publish
// table. An empty template is accepted.
TEST(Topics, TemplateTypeAndTemplateKeywords) {
    struct Case {
        const char *type, *templ;
        std::optional<int> error;
    };
    const Case cases[] = {
        {"raw", "$VALUE$", {}}, {"json", "{\"v\":$VALUE$}", {}}, {"Raw", "$VALUE$", 1606},
        {"", "$VALUE$", 1606},  {" raw", "$VALUE$", 1606},       {"raw", "$VALUE", 1580},
        {"json", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.templ);
        TopicTables t(23);
        goodSubscribeRow(t.ACG_Sub, 1);
        t.ACG_Sub.setCell(1, kSubTemplateType, c.type);
        t.ACG_Sub.setCell(1, kSubTemplate, c.templ);
        EXPECT_EQ(errorIndex(Controllo_dati(t, 23)), c.error);
    }
    TopicTables t(23);
    goodPublishRow(t.ACG_Pub, 1);
    t.ACG_Pub.setCell(1, kPubTemplate, "$VALUE");
    EXPECT_EQ(errorIndex(Controllo_dati(t, 23)), 1578);
}

// Product type 14 has no subscribe list, so its rows are neither checked nor written. Checking the
// same tables as type 23 reports the row at once.
TEST(Topics, ProductTypeRules) {
    // 14 has no subscribe topics: neither checked nor written.
    TopicTables t(14);
    goodPublishRow(t.ACG_Pub, 1);
    t.ACG_Sub.setCell(1, kSubTopic, "not checked");
    EXPECT_FALSE(Controllo_dati(t, 14));
    EXPECT_NE(topicsXml(t.ACG_Pub, t.ACG_Sub, false, 14).find("<MQTT_Subscribe />"), std::string::npos);
    EXPECT_EQ(errorIndex(Controllo_dati(t, 23)), 1557);

    // 11 needs a channel on every publish row, and shows the column for it.
    TopicTables c(11);
    EXPECT_FALSE(c.ACG_Pub.column(kPubChannel).hidden);
    EXPECT_TRUE(TopicTables(23).ACG_Pub.column(kPubChannel).hidden);
    goodPublishRow(c.ACG_Pub, 1);
    EXPECT_EQ(errorIndex(Controllo_dati(c, 11)), 1592);
    c.ACG_Pub.setCell(1, kPubChannel, "TAB001");
    EXPECT_FALSE(Controllo_dati(c, 11));
    // The count of 64 + 1 + 256 drop-down items is asserted exactly, with "TAB256" as the last
    // one.
    EXPECT_EQ(c.ACG_Pub.column(kPubChannel).items.size(), size_t(64 + 1 + 256));
    EXPECT_EQ(c.ACG_Pub.column(kPubChannel).items.back(), "TAB256");
}

// Every cell of row 1 gets a value made from its column index, so the written attributes show
// which columns each product type carries. Type 23 leaves out publish columns 15 to 17 and
// subscribe columns 14 and 15. Type 4 adds Swap and Swap_Word and writes version 1.001. Type 11
// adds Channel and no Swap. allowCrLf is written as Y or N.
TEST(Topics, WriterAttributeOrderPerProductType) {
    TopicTables t(23);
    // Column 0 is the row-number column and is never written.
    for (int c = 1; c < kPubColumns; ++c)
        t.ACG_Pub.setCell(1, c, "p" + std::to_string(c));
    for (int c = 1; c < kSubColumns; ++c)
        t.ACG_Sub.setCell(1, c, "s" + std::to_string(c));
    t.allowCrLf = true;
    EXPECT_EQ(
        topicsXml(t.ACG_Pub, t.ACG_Sub, t.allowCrLf, 23),
        "<MQTT_Set_Topic>\n"
        "  <MQTT_Publish>\n"
        "    <row Topic=\"p1\" Retained=\"p2\" QoS=\"p3\" DataType=\"p4\" Dimension=\"p5\" Position=\"p6\" "
        "IPAddress=\"p7\" FormatHex=\"p8\" InputTemplate=\"p9\" Template=\"p10\" OnChange=\"p11\" "
        "OnCMD=\"p12\" OnTimer=\"p13\" Time=\"p14\" Mnemonic=\"p18\" />\n"
        "  </MQTT_Publish>\n"
        "  <MQTT_Subscribe>\n"
        "    <row Topic=\"s1\" Retained=\"s2\" QoS=\"s3\" DataType=\"s4\" Dimension=\"s5\" Position=\"s6\" "
        "IPAddress=\"s7\" Port=\"s8\" EthType=\"s9\" InputTemplate=\"s10\" FormatHex=\"s11\" "
        "TemplateType=\"s12\" Template=\"s13\" Mnemonic=\"s16\" />\n"
        "  </MQTT_Subscribe>\n"
        "  <MQTT_Options>\n"
        "    <Option_Allow_CR_LF>Y</Option_Allow_CR_LF>\n"
        "  </MQTT_Options>\n"
        "</MQTT_Set_Topic>\n"
        "<!--SW_VERSION = 1.000-->\n");
    std::string four = topicsXml(t.ACG_Pub, t.ACG_Sub, false, 4);
    EXPECT_NE(four.find("Time=\"p14\" Swap=\"p16\" Swap_Word=\"p17\" Mnemonic=\"p18\""), std::string::npos);
    EXPECT_NE(four.find("Template=\"s13\" Swap=\"s14\" Swap_Word=\"s15\" Mnemonic=\"s16\""),
              std::string::npos);
    EXPECT_NE(four.find("<Option_Allow_CR_LF>N</Option_Allow_CR_LF>"), std::string::npos);
    EXPECT_NE(four.find("SW_VERSION = 1.001"), std::string::npos);
    std::string eleven = topicsXml(t.ACG_Pub, t.ACG_Sub, false, 11);
    EXPECT_NE(eleven.find("Time=\"p14\" Channel=\"p15\" Mnemonic=\"p18\""), std::string::npos);
    EXPECT_EQ(eleven.find("Swap"), std::string::npos);
    // The root is the first node: nothing may come before it.
    EXPECT_EQ(eleven.rfind("<MQTT_Set_Topic>", 0), 0u);
}

// Two filled rows and a blank third row are saved and reloaded for each product type. Every cell,
// including column 0, must come back unchanged, apart from columns the type does not write: those
// return as their defaults, "" for Channel and "N" for Swap and Swap_Word. The template keeps CR
// LF, tab and <&>, and the mnemonic keeps its blanks.
TEST(Topics, RoundTripKeepsHiddenColumns) {
    for (int productType : {23, 4, 11}) {
        SCOPED_TRACE(productType);
        TempDir dir(kTopicsFileName);
        TopicTables t(productType);
        for (int r : {1, 2}) {
            for (int c = 1; c < kPubColumns; ++c)
                t.ACG_Pub.setCell(r, c, "p" + std::to_string(r) + "." + std::to_string(c));
            for (int c = 1; c < kSubColumns; ++c)
                t.ACG_Sub.setCell(r, c, "s" + std::to_string(r) + "." + std::to_string(c));
        }
        // Values that must survive the file unchanged.
        t.ACG_Pub.setCell(1, kPubTemplate, "{\r\n  \"v\": $VALUE$,\t\"d\": \"<&>\"\n}");
        t.ACG_Pub.setCell(2, kPubMnemonic, "  blanks kept  ");
        t.ACG_Sub.setCell(2, kSubInputTemplate, "");
        t.allowCrLf = true;
        Save_Configuration(dir.file(), t, productType);

        TopicTables back(productType);
        Load_Configuration(dir.file(), back);
        EXPECT_TRUE(back.allowCrLf);
        for (int r = 1; r <= 3; ++r) {
            for (int c = 0; c < kPubColumns; ++c) {
                SCOPED_TRACE("publish " + std::to_string(r) + "," + std::to_string(c));
                std::string expected = t.ACG_Pub.cell(r, c);
                // Columns the product type does not carry come back as defaults.
                if (r <= 2 && c == kPubChannel && productType != 11)
                    expected = "";
                if (r <= 2 && (c == kPubSwap || c == kPubSwapWord) && productType != 4)
                    expected = "N";
                EXPECT_EQ(back.ACG_Pub.cell(r, c), expected);
            }
            for (int c = 0; c < kSubColumns; ++c) {
                SCOPED_TRACE("subscribe " + std::to_string(r) + "," + std::to_string(c));
                std::string expected = t.ACG_Sub.cell(r, c);
                if (r <= 2 && (c == kSubSwap || c == kSubSwapWord) && productType != 4)
                    expected = "N";
                EXPECT_EQ(back.ACG_Sub.cell(r, c), expected);
            }
        }
    }
}

// Attributes missing from a row take defaults: "N" for check boxes, "raw" for the subscribe
// template type, and "" for everything else. Rows the file lacks stay fully blank, so their check
// boxes are empty rather than "N". A missing MQTT_Options element leaves allowCrLf off.
TEST(Topics, MissingAttributesTakeDefaults) {
    TempDir dir(kTopicsFileName);
    dir.write(topicsFile(R"(<row Topic="t" Retained="Y" QoS="1" Mnemonic="m"/>)",
                         R"(<row Topic="u" Retained="" QoS="0" Mnemonic=""/>)"));
    TopicTables t(23);
    Load_Configuration(dir.file(), t);
    const std::pair<int, const char *> pub[] = {
        {kPubTopic, "t"},        {kPubRetained, "Y"}, {kPubQoS, "1"},      {kPubDataType, ""},
        {kPubDimension, ""},     {kPubPosition, ""},  {kPubIPAddress, ""}, {kPubHex, "N"},
        {kPubInputTemplate, ""}, {kPubTemplate, ""},  {kPubOnChange, "N"}, {kPubOnCMD, "N"},
        {kPubOnTimer, "N"},      {kPubTime, ""},      {kPubChannel, ""},   {kPubSwap, "N"},
        {kPubSwapWord, "N"},     {kPubMnemonic, "m"},
    };
    for (auto [c, v] : pub)
        EXPECT_EQ(t.ACG_Pub.cell(1, c), v) << "publish column " << c;
    EXPECT_EQ(t.ACG_Sub.cell(1, kSubHex), "N");
    EXPECT_EQ(t.ACG_Sub.cell(1, kSubTemplateType), "raw");
    EXPECT_EQ(t.ACG_Sub.cell(1, kSubEthType), "");
    EXPECT_EQ(t.ACG_Sub.cell(1, kSubSwap), "N");
    EXPECT_FALSE(t.allowCrLf); // no MQTT_Options
    // Blank rows stay blank: check boxes included.
    EXPECT_EQ(t.ACG_Pub.cell(2, kPubHex), "");
}

// Each file must be refused with a FileError whose reason holds the given text. The tables are
// cleared and allowCrLf turned off even when the load fails. The loop builds kTopicRows + 1 rows,
// which the reason reports as 1025. A parse error names its line.
TEST(Topics, FilesTheWriterCannotHaveWrittenAreRefused) {
    std::string tooMany;
    for (int i = 0; i <= kTopicRows; ++i)
        tooMany += R"(<row Topic="t" Retained="" QoS="" Mnemonic=""/>)";
    const std::pair<std::string, std::string> cases[] = {
        {"<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>", "MQTT_Subscribe"},
        {"<Other/>", "MQTT_Publish"},
        {topicsFile(R"(<row Topic="t" Retained="" Mnemonic=""/>)"), "no attribute QoS"},
        {topicsFile("", R"(<row Retained="" QoS="" Mnemonic=""/>)"), "no attribute Topic"},
        {topicsFile(tooMany), "1025 rows"},
        {"<MQTT_Set_Topic><MQTT_Publish>", "line 1"},
    };
    for (const auto &[xml, reason] : cases) {
        SCOPED_TRACE(xml.substr(0, 80));
        TempDir dir(kTopicsFileName);
        dir.write(xml);
        TopicTables t(23);
        t.allowCrLf = true;
        t.ACG_Pub.setCell(1, kPubTopic, "left over");
        try {
            Load_Configuration(dir.file(), t);
            ADD_FAILURE() << "accepted";
        } catch (const files::FileError &e) {
            EXPECT_NE(e.reason().find(reason), std::string::npos) << e.reason();
        }
        EXPECT_EQ(t.ACG_Pub.cell(1, kPubTopic), "");
        EXPECT_FALSE(t.allowCrLf);
    }
}

// A missing broker file, or one that cannot be parsed, gives empty lists rather than an error.
// Only enabled rights of enabled users are taken, in order and with duplicates kept, and the
// access type is matched without regard to letter case. Read and ReadWrite rights fill
// TopicsListPub, while Write and ReadWrite fill TopicsListSub. Deny, unknown access types and
// disabled rights or users are left out.
TEST(Topics, BrokerRightsFillTheTopicDropDowns) {
    TempDir dir(kTopicsFileName);
    fs::path broker = dir.file(kBrokerFileName);
    EXPECT_TRUE(readBrokerTopicLists(broker).TopicsListPub.empty()); // no broker file
    BrokerUsers users;
    users.topicsOf(0) = {{true, "anon/read", "READ", ""}, {true, "anon/both", "readwrite", ""}};
    users.AddUser("on", "pw");
    users.topicsOf(1) = {{true, "on/write", "Write", ""},   {true, "on/both", "ReadWrite", ""},
                         {true, "on/deny", "Deny", ""},     {false, "on/disabled", "ReadWrite", ""},
                         {true, "on/odd", "Sometimes", ""}, {true, "on/both", "Read", ""}};
    users.AddUser("off", "pw");
    users.setEnable(2, false);
    users.topicsOf(2) = {{true, "off/both", "ReadWrite", ""}};
    users.Save_Configuration(broker, 23);

    BrokerTopicLists lists = readBrokerTopicLists(broker);
    EXPECT_EQ(lists.TopicsListPub,
              (std::vector<std::string>{"anon/read", "anon/both", "on/both", "on/both"}));
    EXPECT_EQ(lists.TopicsListSub, (std::vector<std::string>{"anon/both", "on/write", "on/both"}));

    // A truncated document that the parser cannot finish.
    std::ofstream(broker) << "<MQTT_Users_Topics>";
    EXPECT_TRUE(readBrokerTopicLists(broker).TopicsListSub.empty());
}

// Checks how the image reads each written row. Retained "Y" becomes true, and Dimension arrives as
// Size. With OnTimer "Y", the image's OnTimer holds the Time value. The template's trailing
// newline survives, and Base64 on the subscribe row reads as DataType "6". An empty project is
// read as no rules at all.
TEST(Topics, TheDeviceImageReadsWhatTheEditorWrites) {
    TempDir dir(kTopicsFileName);
    TopicTables t(23);
    goodPublishRow(t.ACG_Pub, 1, "plant/temp");
    t.ACG_Pub.setCell(1, kPubDataType, "Float");
    t.ACG_Pub.setCell(1, kPubDimension, "4");
    t.ACG_Pub.setCell(1, kPubPosition, "12");
    t.ACG_Pub.setCell(1, kPubRetained, "Y");
    t.ACG_Pub.setCell(1, kPubOnTimer, "Y");
    t.ACG_Pub.setCell(1, kPubTime, "500");
    t.ACG_Pub.setCell(1, kPubTemplate, "{\"t\":$VALUE$}\n");
    goodSubscribeRow(t.ACG_Sub, 1, "plant/cmd");
    t.ACG_Sub.setCell(1, kSubTemplateType, "json");
    t.ACG_Sub.setCell(1, kSubDataType, "Base64");
    ASSERT_FALSE(Controllo_dati(t, 23));
    Save_Configuration(dir.file(), t, 23);

    image::TMQTT_Client c = image::readClient(dir.file(), 23);
    ASSERT_EQ(c.Publish_List.size(), 1u);
    const image::TMQTT_Publish &p = c.Publish_List[0];
    EXPECT_EQ(p.Topic, "plant/temp");
    EXPECT_TRUE(p.Retained);
    EXPECT_EQ(p.DataType, "2");
    EXPECT_EQ(p.Size, "4");
    EXPECT_EQ(p.Position, "12");
    EXPECT_EQ(p.Template, "{\"t\":$VALUE$}\n");
    EXPECT_EQ(p.OnTimer, "500");
    ASSERT_EQ(c.Subscribe_List.size(), 1u);
    EXPECT_EQ(c.Subscribe_List[0].TemplateType, "json");
    EXPECT_EQ(c.Subscribe_List[0].DataType, "6");

    // An empty project's file is read as no rules.
    TopicTables empty(23);
    Save_Configuration(dir.file(), empty, 23);
    c = image::readClient(dir.file(), 23);
    EXPECT_TRUE(c.Publish_List.empty());
    EXPECT_TRUE(c.Subscribe_List.empty());
}

// The check refuses what the device image would refuse as a number, naming the
// row; a new row starts with a QoS the image takes.
TEST(Topics, NumbersAreWhatTheDeviceImageTakes) {
    struct Case {
        int column;
        const char *text;
        std::string error; // rendered, "" for none
    };
    const Case cases[] = {
        {kPubDimension, "04", "Error row 1!! [MQTT Publish] Dimension must be equal to 1 or 2 or 4 or 8"},
        {kPubPosition, "+5", "Error row 1!! [MQTT Publish] Position must be beetween 0 and 1439"},
        {kPubPosition, "5", ""},
        {kPubQoS, "", "Error row 1!! [MQTT Publish] QoS must be 0, 1 or 2"},
        {kPubQoS, " 1", "Error row 1!! [MQTT Publish] QoS must be 0, 1 or 2"},
        {kPubTime, " 500", "Error row 1"},
    };
    velmoran::shell::LanguageTable lang;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text));
        TopicTables t(23);
        goodPublishRow(t.ACG_Pub, 1);
        if (c.column == kPubTime)
            t.ACG_Pub.setCell(1, kPubOnTimer, "Y");
        t.ACG_Pub.setCell(1, c.column, c.text);
        CheckResult r = Controllo_dati(t, 23);
        std::string text = r ? r->render([&](int i) { return lang.text(i); }) : "";
        // When no error is expected the compared prefix is empty and always matches, so the
        // has_value check below decides that case.
        EXPECT_EQ(text.substr(0, c.error.size()), c.error);
        EXPECT_EQ(r.has_value(), !c.error.empty());
    }
    TopicTables fresh(23);
    // A row inserted into an empty table starts with QoS "0", a value both the check and the image
    // take.
    ASSERT_TRUE(fresh.ACG_Pub.insertRow(1, false));
    EXPECT_EQ(fresh.ACG_Pub.cell(1, kPubQoS), "0");
    ASSERT_TRUE(fresh.ACG_Sub.insertRow(1, false));
    EXPECT_EQ(fresh.ACG_Sub.cell(1, kSubQoS), "0");
}
