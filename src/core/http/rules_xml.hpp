#pragma once
// Pieces the HTTP/REST client and FTP client files share: "Y"/"N" flags,
// the streamed writer of their nested lists (a full file holds 100 owners of
// 512 rules and must save without a pause) and the reader's element lists.

#include "core/http/remote_server.hpp"
#include "core/mqtt/mqtt_xml.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velmoran::http::detail {

using mqtt::detail::FileReader;

inline const char *yn(bool on) {
    return on ? "Y" : "N";
}

inline bool readYN(const pugi::xml_node &n, const char *name) {
    return std::string_view(n.attribute(name).value()) == "Y";
}

/// Writes elements one after the other, indented by depth.
class XmlStream {
public:
    explicit XmlStream(std::size_t reserve) { out.reserve(reserve); }

    /// "<name" at depth; attributes follow.
    void open(int depth, const char *name) {
        out.append(std::size_t(depth) * 2, ' ');
        out += '<';
        out += name;
    }
    void attribute(const char *name, std::string_view value) {
        mqtt::detail::appendAttribute(out, name, value);
    }
    /// After the attributes: the element holds children.
    void endOpen() { out += ">\n"; }
    /// After the attributes: the element has no children.
    void endEmpty() { out += " />\n"; }
    void close(int depth, const char *name) {
        out.append(std::size_t(depth) * 2, ' ');
        out += "</";
        out += name;
        out += ">\n";
    }
    /// An element that only holds a list: open, items (each written by
    /// item(stream, entry)), close; "<name />" when the list is empty.
    template <class T, class F>
    void list(int depth, const char *name, const std::vector<T> &entries, F item) {
        open(depth, name);
        if (entries.empty()) {
            endEmpty();
            return;
        }
        endOpen();
        for (const T &e : entries)
            item(*this, e);
        close(depth, name);
    }

    std::string out;
};

/// The TLS attributes of a server element, in the order writeTls writes them.
inline void readTls(const pugi::xml_node &n, TlsSettings &t) {
    t.FEnableTLS = readYN(n, "EnableTLS");
    t.FServerCert = n.attribute("ServerCert").value();
    t.FClientCert = n.attribute("ClientCert").value();
    t.FClientKey = n.attribute("ClientKey").value();
    t.FClientKeyPass = n.attribute("ClientKeyPass").value();
}

inline void writeTls(XmlStream &x, const TlsSettings &t) {
    x.attribute("EnableTLS", yn(t.FEnableTLS));
    x.attribute("ServerCert", t.FServerCert);
    x.attribute("ClientCert", t.FClientCert);
    x.attribute("ClientKey", t.FClientKey);
    x.attribute("ClientKeyPass", t.FClientKeyPass);
}

/// The element children of parent, in order (comments and text skipped).
inline std::vector<pugi::xml_node> elements(pugi::xml_node parent) {
    std::vector<pugi::xml_node> v;
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element)
            v.push_back(n);
    return v;
}

} // namespace velmoran::http::detail
