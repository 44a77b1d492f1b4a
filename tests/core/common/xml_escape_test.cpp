/*
 * Checks that xml::escape produces text that reads back as the input once placed in an attribute
 * and parsed. Markup characters become entities, and tab, CR and LF become character references so
 * attribute normalisation keeps them. Bytes that are not XML characters, or not valid UTF-8, are
 * dropped.
 */
#include "core/common/xml.hpp"

#include <gtest/gtest.h>

using namespace velmoran;

TEST(XmlEscape, AttributeValuesReadBackUnchanged) {
    struct Case {
        std::string in;
        std::string escaped;
        std::string readBack;
    };
    const Case cases[] = {
        {"plain/topic", "plain/topic", "plain/topic"},
        {R"(a<b>&"c')", "a&lt;b&gt;&amp;&quot;c'", R"(a<b>&"c')"},
        {"tab\there\r\nnext", "tab&#9;here&#13;&#10;next", "tab\there\r\nnext"},
        {"bell\x07gone", "bellgone", "bellgone"},                                 // not an XML character
        {"Ålesund \xE2\x82\xAC", "Ålesund \xE2\x82\xAC", "Ålesund \xE2\x82\xAC"}, // UTF-8 kept
        {"\xED\xA0\x80x", "x", "x"}, // a lone surrogate is dropped
    };
    for (const auto &c : cases) {
        EXPECT_EQ(xml::escape(c.in), c.escaped);
        auto doc = xml::loadString("<r a=\"" + xml::escape(c.in) + "\"/>", "test.xml");
        EXPECT_EQ(xml::attr(xml::root(doc), "a"), c.readBack);
    }
}
