/*
 * Wraps pugixml for the project files: parsing from memory or disk with failures raised as
 * ParseError holding line and column, lookups that fall back to defaults, a document whose root is
 * followed by a version comment, and serialising or atomic saving. A hand-written escaper serves
 * streaming writers, decoding through text::toCodePoints and dropping what XML 1.0 cannot carry.
 */
#include "core/common/xml.hpp"

#include "core/common/text.hpp"

#include <algorithm>

#include <sstream>

namespace velmoran::xml {

namespace fs = std::filesystem;

ParseError::ParseError(fs::path file, std::string reason, int line, int column)
    : files::FileError(std::move(file),
                       "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason)
    , m_line(line)
    , m_column(column) {}

pugi::xml_document loadString(std::string_view xml, const fs::path &nameForErrors) {
    pugi::xml_document doc;
    // A value of blanks only (a one-blank password) is a value: keep it.
    pugi::xml_parse_result r =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!r) {
        int line = 1, column = 1;
        auto end =
            std::min<std::size_t>(static_cast<std::size_t>(std::max<ptrdiff_t>(r.offset, 0)), xml.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (xml[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw ParseError(nameForErrors, r.description(), line, column);
    }
    return doc;
}

pugi::xml_document loadFile(const fs::path &file) {
    return loadString(files::readFile(file), file);
}

// parse_default keeps no declaration or comment nodes, and beginDocument puts its comment after
// the root, so this is the root element.
pugi::xml_node root(const pugi::xml_document &doc) {
    return doc.first_child();
}

// def comes back only for a missing element; a present but empty one gives an empty text.
std::string childText(pugi::xml_node parent, const char *name, std::string_view def) {
    pugi::xml_node n = parent.child(name);
    if (!n)
        return std::string(def);
    return n.child_value();
}

std::string attr(pugi::xml_node node, const char *name, std::string_view def) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return std::string(def);
    return a.value();
}

pugi::xml_node beginDocument(pugi::xml_document &doc, const char *rootName, std::string_view version) {
    doc.reset();
    pugi::xml_node r = doc.append_child(rootName);
    doc.append_child(pugi::node_comment).set_value(("SW_VERSION = " + std::string(version)).c_str());
    return r;
}

pugi::xml_node addText(pugi::xml_node parent, const char *name, std::string_view value) {
    pugi::xml_node n = parent.append_child(name);
    // The copy gives c_str a terminating zero that a string_view lacks.
    n.text().set(std::string(value).c_str());
    return n;
}

namespace {

/// True for code points XML 1.0 can carry in a document at all.
bool xmlChar(char32_t c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

void appendEscapedChar(std::string &out, char32_t c) {
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\t':
        out += "&#9;";
        break;
    case '\n':
        out += "&#10;";
        break;
    case '\r':
        out += "&#13;";
        break;
    default:
        // Characters XML 1.0 rejects, such as 0x01 or a surrogate, pass neither test and are
        // written as nothing.
        if (c < 0x80 && xmlChar(c))
            out += char(c);
        else if (xmlChar(c))
            text::appendUtf8(out, c);
    }
}

} // namespace

void appendEscaped(std::string &out, std::string_view value) {
    // Most values are plain ASCII; only others need decoding.
    if (std::all_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : value)
            appendEscapedChar(out, char32_t(c));
        return;
    }
    // A lone invalid byte such as 0xE9 decodes as a Latin-1 character and is written as its
    // two-byte UTF-8.
    for (char32_t c : text::toCodePoints(value))
        appendEscapedChar(out, c);
}

std::string escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    appendEscaped(out, value);
    return out;
}

std::string toString(const pugi::xml_document &doc, bool declaration) {
    std::ostringstream out;
    unsigned flags = pugi::format_indent | (declaration ? 0u : pugi::format_no_declaration);
    doc.save(out, "  ", flags, pugi::encoding_utf8);
    return out.str();
}

// The whole text is built in memory before writeFileAtomic is called.
void saveAtomic(const pugi::xml_document &doc, const fs::path &file, bool declaration, files::Readers readers,
                files::Links links) {
    files::writeFileAtomic(file, toString(doc, declaration), readers, links);
}

} // namespace velmoran::xml
