/*
 * Compares Laod_Keywords with a keyword table kept in this test for every mix of product type,
 * topic template, working mode and publish/subscribe. The lines of the table are tried in order,
 * and the first whose product set holds the type and whose condition holds gives the expected
 * keywords. When no line matches, the expected list is empty. Both sides are turned into the same
 * text by describe.
 */
#include "core/mqtt/template_keywords.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace velmoran::mqtt;

namespace {

/// "keyword:text" pairs joined by blanks; a literal description shows as 'text'.
std::string describe(const std::vector<TemplateKeyword> &list) {
    std::string out;
    for (const auto &k : list) {
        if (!out.empty())
            out += ' ';
        // A non-negative description is a language-table index; otherwise the entry carries
        // literal text, shown in quotes.
        out += k.keyword + ":" + (k.description >= 0 ? std::to_string(k.description) : "'" + k.literal + "'");
    }
    return out;
}

// topicTemplate 1 means a template is used, and pubSub 0 means publish.
struct When {
    int topicTemplate, workingMode, pubSub;
};

/// One line of the keyword table: product types, condition, keywords.
struct Line {
    std::set<int> types;
    std::function<bool(When)> condition;
    const char *keywords;
};

// Only working mode 1 is told apart, so modes 0 and 2 lead to the same expected keywords.
bool wm1(When w) {
    return w.workingMode == 1;
}
bool templ(When w) {
    return w.topicTemplate == 1;
}
bool publish(When w) {
    return w.pubSub == 0;
}

const char *kModbusTemplate =
    "$SOURCE$:1709 $FC$:1710 $CRC$:1711 $VALUE$:1712 $DATA$:1713 $DESC$:1714 $TIME$:1715";
const char *kModbus4Template = "$SOURCE$:1709 $FC$:1710 $ADDRESS$:1741 $NPOINT$:1742 $TYPE$:1743 $CRC$:1711 "
                               "$VALUE$:1712 $DATA$:1713 $DESC$:1714 $TIME$:1715";
const char *kMbusTemplate =
    "$PRIMARY$:1724 $SECONDARY$:1725 $VALUE$:1730 $UNIT_NUMBER1$:1731 $UNIT1$:1732 "
    "$UNIT_NUMBER2$:1733 $UNIT2$:1734 $NODE_STATE$:1727 $ACCESS_NUMBER$:1728 $RSSI$:1729 "
    "$VIF$:1737 $VIFE$:1738 $DIF$:1735 $DIFE$:1736 $DATA$:1739 $TIME$:1740 "
    "$POSITION$:1771";
const char *kType11 = "$CHANNEL$:1753 $STATUS$:1754 $ADV$:1755 $ANSWER$:1756 $TYPE$:1757 $VERSION$:1758 "
                      "$MIN$:1759 $MAX$:1760 $GRP1$:1761 $GRP2$:1762 $DESC$:1763 $TIME$:1764 $INSTANCE$:1772 "
                      "$VALUE$:1773 $SENSOR$:1774";

// Every type from 200 to 299 inclusive gets the literal-text entry.
std::set<int> profinetTypes() {
    std::set<int> s;
    for (int t = 200; t <= 299; ++t)
        s.insert(t);
    return s;
}

const std::vector<Line> &table() {
    // For a given type the conditions of these lines do not overlap. Example: type 4, template 1,
    // working mode 2, pubSub 0 gives !wm1, templ and publish, so kModbus4Template is expected.
    // Type 1's lines ignore pubSub, and the lines from types 0 and 2 onwards need only the
    // template.
    static const std::vector<Line> lines = {
        {{3, 27}, [](When w) { return !wm1(w) && templ(w) && publish(w); }, kModbusTemplate},
        {{4}, [](When w) { return !wm1(w) && templ(w) && publish(w); }, kModbus4Template},
        {{3, 27}, [](When w) { return !wm1(w) && !templ(w) && publish(w); }, "$SOURCE$:1709 $FC$:1710"},
        {{4}, [](When w) { return !wm1(w) && !templ(w) && publish(w); }, "$SOURCE$:1709"},
        {{3, 4, 27},
         [](When w) { return wm1(w) && templ(w) && publish(w); },
         "$VALUE$:1712 $DESC$:1714 $TIME$:1715"},
        {{3, 4, 27}, [](When w) { return wm1(w) && templ(w) && !publish(w); }, "$VALUE$:1712"},
        {{5, 6},
         [](When w) { return !wm1(w) && templ(w) && publish(w); },
         "$SOURCE$:1716 $TRAN_ID$:1717 $FC$:1718 $VALUE$:1719 $DATA$:1720 $DESC$:1721 $TIME$:1722"},
        {{5, 6}, [](When w) { return !wm1(w) && !templ(w) && publish(w); }, "$SOURCE$:1716 $FC$:1718"},
        {{5, 6},
         [](When w) { return wm1(w) && templ(w) && publish(w); },
         "$VALUE$:1719 $DESC$:1721 $TIME$:1722"},
        {{5, 6}, [](When w) { return wm1(w) && templ(w) && !publish(w); }, "$VALUE$:1719"},
        {{1}, [](When w) { return !wm1(w) && templ(w); }, kMbusTemplate},
        {{1}, [](When w) { return !wm1(w) && !templ(w); }, "$PRIMARY$:1724 $SECONDARY$:1725"},
        {{1}, [](When w) { return wm1(w) && templ(w); }, "$VALUE$:1723"},
        {{0, 2}, templ, "$TIME$:1740 $DESC$:1726"},
        {{7, 8, 15}, templ, "$TIME$:1747 $VALUE$:1748 $DESC$:1749"},
        {{11}, templ, kType11},
        {{17}, templ, "$TIME$:1765 $VALUE$:1766 $DESC$:1767"},
        {{19}, templ, "$TIME$:1768 $VALUE$:1769 $DESC$:1770"},
        {{24}, templ, "$TIME$:1744 $VALUE$:1745 $DESC$:1746"},
        {profinetTypes(), templ, "$VALUE$:'PROFINET Value'"},
    };
    return lines;
}

std::string expected(int productType, When w) {
    for (const Line &l : table())
        if (l.types.count(productType) && l.condition(w))
            return l.keywords;
    return "";
}

} // namespace

TEST(TemplateKeywords, EveryProductTypeModeAndCondition) {
    std::vector<int> types;
    for (int t = 0; t <= 30; ++t)
        types.push_back(t);
    // 199 and 300 lie just outside the 200–299 range, and 200, 223 and 299 lie inside it, so both
    // edges are tried.
    for (int t : {100, 106, 199, 200, 223, 299, 300})
        types.push_back(t);
    int nonEmpty = 0;
    for (int type : types)
        for (int topicTemplate : {0, 1})
            for (int workingMode : {0, 1, 2})
                for (int pubSub : {0, 1}) {
                    When w{topicTemplate, workingMode, pubSub};
                    std::string want = expected(type, w);
                    nonEmpty += !want.empty();
                    EXPECT_EQ(describe(Laod_Keywords(type, topicTemplate, workingMode, pubSub)), want)
                        << "type " << type << ", template " << topicTemplate << ", working mode "
                        << workingMode << ", pub/sub " << pubSub;
                }
    // This guards against a table that matches almost nothing, which would let an empty result
    // pass everywhere.
    EXPECT_GT(nonEmpty, 50); // the table above is actually exercised
}
