/*
 * Reads, checks and writes the bridge list of MQTT_Bridges.xml. A table pairing attribute names
 * with member pointers, each either a text or a flag, drives both directions: appendFields writes
 * a record's attributes in table order, and Reader::readFields looks up the same names and fails
 * on any that is absent. Load_Configuration resets the list before reading, so the file's first
 * bridge lands in the entry the list always has, and resets it again if reading throws. Check_Data
 * walks bridges and their enabled topics in order and returns only the first refusal, either a
 * numbered message carrying the bridge and topic numbers or a literal text.
 */
#include "core/mqtt/bridges.hpp"

#include "core/common/field.hpp"
#include "core/common/json.hpp"

#include "core/mqtt/mqtt_xml.hpp"

namespace velmoran::mqtt {

namespace fs = std::filesystem;

namespace {

// Element names of the file: the root, the bridges container and each bridge element.
const char *kRoot = "MQTT_Bridges_Topics";
const char *kBridges = "MQTT_Bridges";
const char *kBridge = "MQTT_Bridge";

/// One attribute and the field it stands for: a text or a flag.
template <class Record> struct Field {
    const char *name;
    // In each table entry exactly one of text and flag is non-null, and both appendFields and
    // readFields test text first to choose between them.
    std::string Record::*text;
    bool Record::*flag;
};

// In the file's order; the reader insists on all of them, since the writer
// always writes them.
const Field<TBridge> kBridgeFields[] = {
    {"Address", &TBridge::fAddress, nullptr},
    {"Port", &TBridge::fPort, nullptr},
    {"Version", &TBridge::fVersion, nullptr},
    {"CleanSession", nullptr, &TBridge::fCleanSession},
    {"KeepAlive", &TBridge::fKeepAlive, nullptr},
    {"Retain", nullptr, &TBridge::fRetain},
    {"Unsecure", nullptr, &TBridge::fUnsecure},
    {"RemoteIDClient", &TBridge::fRemoteIDClient, nullptr},
    {"User", &TBridge::fUser, nullptr},
    {"Password", &TBridge::fPassword, nullptr},
    {"EnTLS", nullptr, &TBridge::fEnTLS},
    {"CACert", &TBridge::fCACert, nullptr},
    {"ClientCert", &TBridge::fClientCert, nullptr},
    {"PrivateKey", &TBridge::fPrivateKey, nullptr},
    {"Mnemonic", &TBridge::fMnemonic, nullptr},
};

// Topic attributes in the file's order, read and written through the same table just as the bridge
// fields are.
const Field<TBridgeTopic> kTopicFields[] = {
    {"Enable", nullptr, &TBridgeTopic::fEnable},
    {"LocalTopic", &TBridgeTopic::fLocalTopic, nullptr},
    {"RemoteTopic", &TBridgeTopic::fRemoteTopic, nullptr},
    {"Direction", &TBridgeTopic::fDirection, nullptr},
    {"QoS", &TBridgeTopic::fQoS, nullptr},
    {"Mnemonic", &TBridgeTopic::fMnemonic, nullptr},
};

// Text members are written as they are and flags through detail::flag, in the table's order, so
// the file's attribute order is the table's.
template <class Record, std::size_t N>
void appendFields(std::string &out, const Record &r, const Field<Record> (&fields)[N]) {
    for (const auto &f : fields)
        detail::appendAttribute(out, f.name, f.text ? std::string_view(r.*f.text) : detail::flag(r.*f.flag));
}

// A cell of spaces counts as missing, not just an empty one.
bool blank(const std::string &s) {
    return text::trim(s).empty();
}

// The arguments are the bridge number and, only when topic is positive, the topic number;
// bridgeFault reads them back in that same order.
Message bridgeError(int index, int bridge, int topic = 0) {
    std::vector<std::string> args{std::to_string(bridge)};
    if (topic > 0)
        args.push_back(std::to_string(topic));
    return Message::text(index, std::move(args));
}

/// Port and keep-alive: whole numbers within bounds, written as the device
/// image writes numbers; anything else fails.
bool inRange(const std::string &s, long long low, long long high) {
    // For example, a port of "1883" passes the bounds 0..65535, while "70000" fails the upper
    // bound.
    long long v = json::wholeNumber(s);
    return v >= low && v <= high;
}

class Reader : detail::FileReader {
public:
    using FileReader::FileReader;

    // Only element children are counted, so comments or text between bridges do not shift the
    // numbers used in failure locations.
    void read(std::vector<TBridge> &list) const {
        pugi::xml_document doc = xml::loadFile(file());
        pugi::xml_node bridges = need(need(doc, kRoot), kBridges);
        int position = 0;
        for (pugi::xml_node b : bridges.children()) {
            if (b.type() != pugi::node_element)
                continue;
            ++position;
            // The first bridge of the file fills the one the list always has.
            TBridge &bridge = position == 1 ? list.front() : list.emplace_back();
            // A location such as "MQTT_Bridge 2" starts every failure message for this bridge's
            // attributes.
            std::string where = std::string(kBridge) + " " + std::to_string(position);
            readFields(b, kBridgeFields, where, bridge);
            readTopics(b, where, bridge.Topics_List);
        }
    }

private:
    template <class Record, std::size_t N>
    void readFields(pugi::xml_node n, const Field<Record> (&fields)[N], const std::string &where,
                    Record &r) const {
        for (const auto &f : fields) {
            pugi::xml_attribute a = n.attribute(f.name);
            if (!a)
                fail(where + " has no attribute " + f.name);
            // A flag is true only for the text TRUE, trimmed and in any letter case: " true" is
            // true, while "1" or "yes" is false.
            if (f.text)
                r.*f.text = a.value();
            else
                r.*f.flag = text::upper(text::trim(a.value())) == "TRUE";
        }
    }

    void readTopics(pugi::xml_node bridge, const std::string &where, std::vector<TBridgeTopic> &out) const {
        // topicElements is given kMaxBridgeTopics as its limit and yields each topic element with
        // its location name; each one is read into a new entry appended to the bridge's list.
        for (const auto &[t, name] : topicElements(bridge, where, kMaxBridgeTopics, "topics"))
            readFields(t, kTopicFields, name, out.emplace_back());
    }
};

} // namespace

void BridgeList::reset() {
    // The single default bridge has an empty address, so Check_Data skips it and toXml leaves it
    // out until an address is entered.
    m_bridges.assign(1, TBridge{});
}

std::optional<std::size_t> bridgeChoice(std::span<const std::string_view> list, std::string_view cell) {
    // Letter case is ignored, so "mqttv311" picks position 1 of kBridgeVersions.
    return field::matchChoice(list, cell, field::Match::IgnoreCase);
}

CheckResult BridgeList::Check_Data() const {
    // Skipped bridges are counted too, so the number is the bridge's row in the bridges table.
    int number = 0;
    for (const TBridge &b : m_bridges) {
        ++number;
        // A bridge without an address is an unused row: neither written nor sent.
        if (b.fAddress.empty())
            continue;
        // Reached only with a non-empty address, so this refuses an address made only of blanks.
        if (blank(b.fAddress))
            return bridgeError(1859, number);
        if (!inRange(b.fPort, 0, 65535))
            return bridgeError(1860, number);
        if (blank(b.fVersion))
            return bridgeError(1861, number);
        // A blank version already got its own message above; only non-blank text that names no
        // entry reaches the literal refusal.
        if (!bridgeChoice(kBridgeVersions, b.fVersion)) {
            Message m = Message::lit("Error Bridge %d!! Version \"%s\" must be MQTTV31, MQTTV311 or MQTTV50");
            m.args = {std::to_string(number), b.fVersion};
            return m;
        }
        if (!inRange(b.fKeepAlive, 0, 1000000000))
            return bridgeError(1862, number);
        if (blank(b.fRemoteIDClient))
            return bridgeError(1863, number);
        // A password needs a user, but a user without a password is accepted.
        if (!blank(b.fPassword) && blank(b.fUser))
            return bridgeError(1864, number);
        if (b.fEnTLS) {
            // Accepted certificate sets are all three, none, or the CA certificate alone; for
            // example a CA certificate plus a key without a client certificate is refused.
            bool ca = !blank(b.fCACert), cert = !blank(b.fClientCert), key = !blank(b.fPrivateKey);
            bool all = ca && cert && key, none = !ca && !cert && !key, caOnly = ca && !cert && !key;
            if (!all && !none && !caOnly)
                return bridgeError(1865, number);
            // Typed names are joined to the Certificates folder just like picked ones.
            for (const std::string *name : {&b.fCACert, &b.fClientCert, &b.fPrivateKey})
                if (!blank(*name) && !files::isSinglePathComponent(*name)) {
                    Message m = Message::lit(
                        "Error Bridge %d!! \"%s\" must be the name of a file in the Certificates folder");
                    // The arguments are the bridge number and the offending name; bridgeFault
                    // matches that name against the three certificate fields to find the column.
                    m.args = {std::to_string(number), *name};
                    return m;
                }
        }
        // Topics are numbered by position with disabled ones included, so the number matches the
        // topic's row in the topic table.
        int topic = 0;
        for (const TBridgeTopic &t : b.Topics_List) {
            ++topic;
            if (!t.fEnable)
                continue;
            // Checked in this order, each blank field gives its own message with the bridge and
            // topic numbers.
            const std::pair<const std::string &, int> required[] = {
                {t.fLocalTopic, 1868}, {t.fRemoteTopic, 1869}, {t.fDirection, 1870}, {t.fQoS, 1871}};
            for (const auto &[value, index] : required)
                if (blank(value))
                    return bridgeError(index, number, topic);
            // The image sends the entry the cell names; another text would go as something else.
            const std::pair<const std::string &, std::span<const std::string_view>> choices[] = {
                {t.fDirection, kBridgeDirections}, {t.fQoS, kBridgeQoS}};
            // The message lists the allowed entries, for example "IN, OUT, BOTH" for Direction.
            for (const auto &[value, list] : choices)
                if (!bridgeChoice(list, value)) {
                    std::string entries;
                    for (std::string_view e : list)
                        entries += (entries.empty() ? "" : ", ") + std::string(e);
                    Message m = Message::lit("Error Bridge %d Topic %d!! \"%s\" must be one of " + entries);
                    m.args = {std::to_string(number), std::to_string(topic), value};
                    return m;
                }
        }
    }
    // No refusal: every bridge with an address and each enabled topic passed.
    return std::nullopt;
}

void BridgeList::Load_Configuration(const fs::path &file) {
    // Resetting first leaves a missing file with one initial bridge and gives the reader the
    // single front entry it fills.
    reset();
    std::error_code ec;
    if (!fs::exists(file, ec))
        return;
    try {
        Reader(file).read(m_bridges);
    } catch (...) {
        // A failed read leaves no partly read bridges behind before the error is passed on.
        reset();
        throw;
    }
}

std::string BridgeList::toXml(int productType) const {
    std::string out = "<MQTT_Bridges_Topics>\n";
    std::string bridges;
    for (const TBridge &b : m_bridges) {
        if (b.fAddress.empty())
            continue;
        bridges += "    <MQTT_Bridge";
        appendFields(bridges, b, kBridgeFields);
        detail::appendTopicsAndClose(
            bridges, kBridge, b.Topics_List,
            [](std::string &o, const TBridgeTopic &t) { appendFields(o, t, kTopicFields); });
    }
    // With no addressed bridges the container is still written, as an empty element, since the
    // reader requires it.
    if (bridges.empty())
        out += "  <MQTT_Bridges />\n";
    else
        out += "  <MQTT_Bridges>\n" + bridges + "  </MQTT_Bridges>\n";
    out += "</MQTT_Bridges_Topics>\n";
    // The version comment follows the closing root element.
    out += detail::swVersionComment(productType);
    return out;
}

// The file is written readable by its owner only, since it holds bridge passwords.
void BridgeList::Save_Configuration(const fs::path &file, int productType) const {
    // Bridge passwords are kept in clear for the device.
    files::writeFileAtomic(file, toXml(productType), files::Readers::OwnerOnly);
}

} // namespace velmoran::mqtt
