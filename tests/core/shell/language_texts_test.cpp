/*
 * Checks the built-in English text table. Indexes must strictly ascend within the valid 0 to 4299
 * range, every entry must have non-empty text, and selected entries must keep their exact wording.
 * The local lookup relies on that ascending order to binary-search the table.
 */
#include "core/shell/language_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace velmoran::shell {
namespace {

// Looks an index up the way the language loader does: by binary search over the sorted table.
const char *builtinText(int index) {
    const auto texts = builtinEnglishTexts();
    // lower_bound needs the table sorted by index, which
    // IndexesAscendWithinTableAndTextsAreNonEmpty checks. An index with no entry yields nullptr.
    const auto it = std::lower_bound(texts.begin(), texts.end(), index,
                                     [](const BuiltinText &t, int i) { return t.index < i; });
    return (it != texts.end() && it->index == index) ? it->text : nullptr;
}

TEST(BuiltinEnglishTexts, IndexesAscendWithinTableAndTextsAreNonEmpty) {
    const auto texts = builtinEnglishTexts();
    ASSERT_FALSE(texts.empty());
    int previous = -1;
    for (const BuiltinText &t : texts) {
        SCOPED_TRACE(t.index);
        // Strictly greater also rules out duplicate indexes, which would make the binary search
        // ambiguous.
        EXPECT_GT(t.index, previous);
        EXPECT_GE(t.index, 0);
        EXPECT_LE(t.index, 4299);
        ASSERT_NE(t.text, nullptr);
        EXPECT_GT(std::strlen(t.text), 0u);
        previous = t.index;
    }
}

// Texts whose blanks, typos or punctuation are easy to lose: callers join them with other strings,
// and language files are written against exactly these.
TEST(BuiltinEnglishTexts, KeepsExactWording) {
    struct Case {
        int index;
        const char *text;
    };
    // The spelling mistakes, double blanks and trailing blanks are part of the expected text and
    // must stay as they are.
    const Case cases[] = {
        {1, "Step 1"},
        {8, "Step 8"},
        {9, "None Configuration Opened "},
        {11, "Opened Configuration of the Converter : "},
        {18, "Error! Project not Valid"},
        {105, "Error! Name project is not valid"},
        {106, "Error! Name project is not valid because directory already exists"},
        {107, "Error! Name Project is not valid"},
        {202, "List of Avaliable Configurations"},
        {304, "Selected Language : "},
        {305, "Page "},
        {306, " / "},
        {1300, "Row Already used. Do you want to overwrite the values?"},
        {1301, "Error in the Copy values!!! Copy a valid row before Paste it"},
        {1302, "Error!!! Copy a valid row before Paste it"},
        {1523, "Are you sure to delete the Row number "},
        {1556, "!! [MQTT Publish] Position must be beetween 0 and "},
        {2526, "Error row %d!! Endpoints cannot be start with backslash \"\\\""},
        {2933, "Error! URL  is not correct"},
        {3630, "Configuration saved! To do a new Scan press \"New Scan\" button otherwise press top-right "
               "\"X\" to close the page"},
        {3842, "Error!! Storage Number must be between 0x00000000 and 0xFFFFFFFF "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const char *text = builtinText(c.index);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.text);
    }
}

// The settings editor names its field-protocol tab by text 623 + product type.
TEST(BuiltinEnglishTexts, ProtocolTabNamesFollowProductType) {
    struct Case {
        int productType;
        const char *text;
    };
    const Case cases[] = {{0, "MQTT Broker"}, {1, "Ethernet"}, {23, "PROFINET"}, {27, "PROFINET Master"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.productType);
        // For example, type 23 reads text 646 and type 27 reads text 650, matching the field
        // captions in the product-code tests.
        const char *text = builtinText(623 + c.productType);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.text);
    }
}

} // namespace
} // namespace velmoran::shell
