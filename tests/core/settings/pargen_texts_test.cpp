#include "core/settings/pargen.hpp"
#include "core/settings/pargen_texts.hpp"

#include <gtest/gtest.h>

using namespace velmoran::settings;

TEST(ParGenTexts, StoredTextsAsWrittenAndTheEditorReadsThemTheSameWay) {
    const char *xml =
        "<Par_Gen><PROFINET_NB_IN> 12 </PROFINET_NB_IN><PROFINET_NB_IN>99</PROFINET_NB_IN>"
        "<Ethernet_Interfaces_Configuration>separate ethernet interfaces</Ethernet_Interfaces_Configuration>"
        "</Par_Gen>";
    ParGenTexts t = parseParGenTexts(xml);
    EXPECT_TRUE(t.exists);
    EXPECT_EQ(t.text("PROFINET_NB_IN"), " 12 ") << "the first of a repeated element, untrimmed";
    EXPECT_EQ(t.text("Ethernet_Interfaces_Configuration"), "separate ethernet interfaces");
    EXPECT_FALSE(t.get("PROFINET_NB_OUT"));

    ParGen editor = parseParGen(xml, 23);
    EXPECT_TRUE(editor.stored("PROFINET_NB_IN"));
    EXPECT_FALSE(editor.stored("PROFINET_NB_OUT"));

    // Another root: every element reads as missing, for the editor and the compiler alike.
    ParGenTexts other = parseParGenTexts("<Other><PROFINET_NB_IN>5</PROFINET_NB_IN></Other>");
    EXPECT_TRUE(other.exists);
    EXPECT_TRUE(other.texts.empty());
    EXPECT_FALSE(
        parseParGen("<Other><PROFINET_NB_IN>5</PROFINET_NB_IN></Other>", 23).stored("PROFINET_NB_IN"));
}

namespace velmoran::settings {
namespace {

// A misspelt element name in a reader is caught here, not turned into a default.
TEST(ParGenTexts, UnknownElementNameIsAProgrammingError) {
    ParGenTexts t = parseParGenTexts("<Par_Gen><PROFINET_NB_IN>5</PROFINET_NB_IN></Par_Gen>");
    EXPECT_EQ(t.text("PROFINET_NB_IN"), "5");
    EXPECT_THROW(t.get("PROFINET_NB_INN"), std::logic_error);
    EXPECT_THROW(t.text("Profinet_NB_IN"), std::logic_error);
    EXPECT_FALSE(readParGenTextsLenient("/no/such/folder/ParGen.xml").exists);
}

// A value of blanks only is a value: a one-blank password must not read back empty.
TEST(ParGenTexts, BlankValuesAreKept) {
    const char *xml = "<Par_Gen>\n  <HTTP_REST_Password> </HTTP_REST_Password>\n"
                      "  <NTP_Server_URL>  </NTP_Server_URL>\n</Par_Gen>";
    EXPECT_EQ(parseParGenTexts(xml).text("HTTP_REST_Password"), " ");
    ParGen s = parseParGen(xml, 100);
    EXPECT_EQ(s.text("HTTP_REST_Password"), " ");
    EXPECT_EQ(s.text("NTP_Server_URL"), "  ");
    EXPECT_EQ(parseParGen(formatParGen(s), 100).text("HTTP_REST_Password"), " ");
}

} // namespace
} // namespace velmoran::settings
