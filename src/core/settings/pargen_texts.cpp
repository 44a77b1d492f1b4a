/*
 * Reads ParGen.xml into a map from each root child's element name to its stored text, with no
 * typing or defaults. get checks a name against the element declarations before looking it up, so
 * a mistyped name throws instead of reading as missing.
 */
#include "core/settings/pargen_texts.hpp"

#include "core/common/text.hpp"
#include "core/common/xml.hpp"
#include "core/settings/pargen.hpp"

#include <stdexcept>

namespace velmoran::settings {

std::optional<std::string> ParGenTexts::get(std::string_view name) const {
    // An undeclared name throws even when the file happens to hold that element.
    if (!findElement(name))
        throw std::logic_error("ParGen.xml has no element " + std::string(name));
    auto it = texts.find(name);
    if (it == texts.end())
        return std::nullopt;
    return it->second;
}

std::string ParGenTexts::text(std::string_view name, std::string_view def) const {
    auto v = get(name);
    return v ? *v : std::string(def);
}

namespace {

ParGenTexts textsOf(const pugi::xml_document &doc) {
    ParGenTexts t;
    // exists is set before the root check, so a file with the wrong root reads as present with no
    // texts.
    t.exists = true;
    pugi::xml_node root = xml::root(doc);
    if (std::string_view(root.name()) != "Par_Gen")
        return t;
    for (pugi::xml_node n : root.children()) {
        if (n.type() == pugi::node_element)
            t.texts.emplace(n.name(), n.child_value()); // the first of a repeated name wins
    }
    return t;
}

} // namespace

ParGenTexts readParGenTexts(const std::filesystem::path &file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return {};
    return textsOf(xml::loadFile(file));
}

ParGenTexts parseParGenTexts(std::string_view xml, const std::filesystem::path &nameForErrors) {
    return textsOf(xml::loadString(xml, nameForErrors));
}

// A file that is there but cannot be read comes back as present and empty rather than missing.
ParGenTexts readParGenTextsLenient(const std::filesystem::path &file) {
    try {
        return readParGenTexts(file);
    } catch (const files::FileError &) {
        ParGenTexts t;
        t.exists = true;
        return t;
    }
}

} // namespace velmoran::settings
