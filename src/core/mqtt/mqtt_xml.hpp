#pragma once
// Pieces the three MQTT editor files share: their "TRUE"/"FALSE" flags, the
// streamed attribute writer (the files are large and written without a DOM),
// the SW_VERSION comment, and the reader's insistence on the attributes the
// writer always writes.

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/shell/capabilities.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran::mqtt::detail {

inline const char *flag(bool on) {
    return on ? "TRUE" : "FALSE";
}

/// " name=\"value\"" with the value escaped.
inline void appendAttribute(std::string &out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    xml::appendEscaped(out, value);
    out += '"';
}

/// The comment every MQTT file carries after its root element.
inline std::string swVersionComment(int productType) {
    return std::string("<!--SW_VERSION = ") +
           std::string(shell::capabilitiesOf(productType).softwareVersion) + "-->\n";
}

/// Ends the element of a user or bridge whose attributes are written: its
/// MQTT_Topics block with one MQTT_Topic per entry, then the closing tag.
/// attributes(out, entry) writes an entry's attributes.
template <class T, class F>
void appendTopicsAndClose(std::string &out, const char *owner, const std::vector<T> &topics, F attributes) {
    if (topics.empty()) {
        out += ">\n      <MQTT_Topics />\n";
    } else {
        out += ">\n      <MQTT_Topics>\n";
        for (const T &t : topics) {
            out += "        <MQTT_Topic";
            attributes(out, t);
            out += " />\n";
        }
        out += "      </MQTT_Topics>\n";
    }
    out += "    </";
    out += owner;
    out += ">\n";
}

/// Fails a read with the file's name and the reason.
class FileReader {
public:
    explicit FileReader(std::filesystem::path file)
        : m_file(std::move(file)) {}

    [[noreturn]] void fail(const std::string &reason) const { throw files::FileError(m_file, reason); }

    /// The child element name of parent; fails when there is none.
    pugi::xml_node need(pugi::xml_node parent, const char *name) const {
        pugi::xml_node n = parent.child(name);
        if (!n)
            fail(std::string("the element ") + name + " is missing");
        return n;
    }

    /// A file without one of these attributes was not written by this program.
    template <std::size_t N>
    void requireAttributes(pugi::xml_node n, const char *const (&names)[N], const std::string &where) const {
        for (const char *a : names)
            if (!n.attribute(a))
                fail(where + " has no attribute " + a);
    }

    /// The MQTT_Topic elements under owner's MQTT_Topics child, with the
    /// name each goes by in messages. Fails when the child is missing or
    /// holds more than max entries: the editor's table could not show them
    /// and its next save would lose them.
    std::vector<std::pair<pugi::xml_node, std::string>>
    topicElements(pugi::xml_node owner, const std::string &where, int max, const char *what) const {
        pugi::xml_node topics = owner.child("MQTT_Topics");
        if (!topics)
            fail(where + " has no element MQTT_Topics");
        std::vector<std::pair<pugi::xml_node, std::string>> out;
        for (pugi::xml_node t : topics.children())
            if (t.type() == pugi::node_element)
                out.emplace_back(t, "MQTT_Topic " + std::to_string(out.size() + 1) + " of " + where);
        if (int(out.size()) > max)
            fail(where + " has " + std::to_string(out.size()) + " " + what + ", more than the " +
                 std::to_string(max) + " the editor can hold");
        return out;
    }

    const std::filesystem::path &file() const { return m_file; }

private:
    std::filesystem::path m_file;
};

} // namespace velmoran::mqtt::detail
