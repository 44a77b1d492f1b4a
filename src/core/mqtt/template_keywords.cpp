/*
 * Picks the template keywords offered for a product type, each paired with its text number. For
 * the Modbus RTU, Modbus TCP and M-Bus products the list depends on template editing, working mode
 * 1 and publishing. Every other product offers keywords only while a template is edited. Each call
 * builds its list fresh from fixed entries, and a product with no match gets an empty list.
 */
#include "core/mqtt/template_keywords.hpp"
#include "core/shell/capabilities.hpp"

#include <utility>

namespace velmoran::mqtt {

namespace {

using List = std::vector<TemplateKeyword>;

// The third field stays empty; only the client-family entry at the end fills it.
TemplateKeyword kw(const char *keyword, int text) {
    return {keyword, text, {}};
}

/// Modbus RTU gateways (3, 4, 27).
List modbus(int productType, bool templ, bool wm1, bool publish) {
    // In working mode 1 only templates get keywords: $VALUE$, plus $DESC$ and $TIME$ when
    // publishing.
    if (wm1) {
        if (!templ)
            return {};
        List l{kw("$VALUE$", 1712)};
        if (publish)
            l.insert(l.end(), {kw("$DESC$", 1714), kw("$TIME$", 1715)});
        return l;
    }
    if (!publish)
        return {};
    // A plain publish topic offers $SOURCE$, and $FC$ unless the product's capabilities set
    // keywordsNoFc.
    if (!templ) {
        List l{kw("$SOURCE$", 1709)};
        if (!shell::capabilitiesOf(productType).mqtt.keywordsNoFc)
            l.push_back(kw("$FC$", 1710));
        return l;
    }
    List l{kw("$SOURCE$", 1709), kw("$FC$", 1710)};
    // Products with keywordsNoFc gain $ADDRESS$, $NPOINT$ and $TYPE$ in a template instead, so
    // their template lists 10 keywords against 7 otherwise.
    if (shell::capabilitiesOf(productType).mqtt.keywordsNoFc)
        l.insert(l.end(), {kw("$ADDRESS$", 1741), kw("$NPOINT$", 1742), kw("$TYPE$", 1743)});
    l.insert(l.end(), {kw("$CRC$", 1711), kw("$VALUE$", 1712), kw("$DATA$", 1713), kw("$DESC$", 1714),
                       kw("$TIME$", 1715)});
    return l;
}

/// Modbus TCP gateways (5, 6).
List modbusTcp(bool templ, bool wm1, bool publish) {
    if (wm1) {
        if (!templ)
            return {};
        List l{kw("$VALUE$", 1719)};
        if (publish)
            l.insert(l.end(), {kw("$DESC$", 1721), kw("$TIME$", 1722)});
        return l;
    }
    if (!publish)
        return {};
    // The same shape as modbus without the capability test: a plain publish topic gets $SOURCE$
    // and $FC$, and a template gets seven keywords.
    if (!templ)
        return {kw("$SOURCE$", 1716), kw("$FC$", 1718)};
    return {kw("$SOURCE$", 1716), kw("$TRAN_ID$", 1717), kw("$FC$", 1718),  kw("$VALUE$", 1719),
            kw("$DATA$", 1720),   kw("$DESC$", 1721),    kw("$TIME$", 1722)};
}

/// The M-Bus gateway (1).
List mbus(bool templ, bool wm1) {
    // M-Bus ignores publishing: in working mode 1 a template offers only $VALUE$; otherwise a
    // plain topic gets the two address keywords and a template gets all 17.
    if (wm1)
        return templ ? List{kw("$VALUE$", 1723)} : List{};
    if (!templ)
        return {kw("$PRIMARY$", 1724), kw("$SECONDARY$", 1725)};
    return {kw("$PRIMARY$", 1724),      kw("$SECONDARY$", 1725),  kw("$VALUE$", 1730),
            kw("$UNIT_NUMBER1$", 1731), kw("$UNIT1$", 1732),      kw("$UNIT_NUMBER2$", 1733),
            kw("$UNIT2$", 1734),        kw("$NODE_STATE$", 1727), kw("$ACCESS_NUMBER$", 1728),
            kw("$RSSI$", 1729),         kw("$VIF$", 1737),        kw("$VIFE$", 1738),
            kw("$DIF$", 1735),          kw("$DIFE$", 1736),       kw("$DATA$", 1739),
            kw("$TIME$", 1740),         kw("$POSITION$", 1771)};
}

/// Time, value and description, for the gateways whose templates know only those.
List timeValueDesc(int time) {
    // Three consecutive text numbers: timeValueDesc(1747) gives $TIME$ 1747, $VALUE$ 1748 and
    // $DESC$ 1749.
    return {kw("$TIME$", time), kw("$VALUE$", time + 1), kw("$DESC$", time + 2)};
}

} // namespace

std::vector<TemplateKeyword> Laod_Keywords(int productType, int topicTemplate, int workingMode, int pubSub) {
    // Each argument is reduced to a comparison with one value, so any other topicTemplate,
    // workingMode or pubSub value counts as false.
    const bool templ = topicTemplate == kEditingTemplate;
    const bool wm1 = workingMode == 1;
    const bool publish = pubSub == kPublish;
    switch (productType) {
    case 3:
    case 4:
    case 27:
        return modbus(productType, templ, wm1, publish);
    case 5:
    case 6:
        return modbusTcp(templ, wm1, publish);
    case 1:
        return mbus(templ, wm1);
    default:
        break;
    }
    // Products past the first switch offer keywords only while a template is edited, and nothing
    // else changes their lists.
    if (!templ)
        return {};
    switch (productType) {
    case 0:
    case 2:
        return {kw("$TIME$", 1740), kw("$DESC$", 1726)};
    case 7:
    case 8:
    case 15:
        return timeValueDesc(1747);
    case 11:
        return {kw("$CHANNEL$", 1753),  kw("$STATUS$", 1754),  kw("$ADV$", 1755),   kw("$ANSWER$", 1756),
                kw("$TYPE$", 1757),     kw("$VERSION$", 1758), kw("$MIN$", 1759),   kw("$MAX$", 1760),
                kw("$GRP1$", 1761),     kw("$GRP2$", 1762),    kw("$DESC$", 1763),  kw("$TIME$", 1764),
                kw("$INSTANCE$", 1772), kw("$VALUE$", 1773),   kw("$SENSOR$", 1774)};
    case 17:
        return timeValueDesc(1765);
    case 19:
        return timeValueDesc(1768);
    case 24:
        return timeValueDesc(1744);
    default:
        break;
    }
    // Any other product of the client family gets one $VALUE$ entry whose text number is -1 and
    // whose third field holds the text itself; every remaining product gets none.
    if (shell::familyOf(productType) == shell::Family::Client)
        return {{"$VALUE$", -1, "PROFINET Value"}};
    return {};
}

} // namespace velmoran::mqtt
