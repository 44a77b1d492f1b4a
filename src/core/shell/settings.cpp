/*
 * Loads and saves the remembered application settings as a small XML document. read() and write()
 * must keep the same element names. read() starts from the member defaults and replaces only the
 * values it finds; write() always emits every value.
 */
#include "core/shell/settings.hpp"

#include "core/common/xml.hpp"

namespace velmoran::shell {

namespace fs = std::filesystem;

AppSettings AppSettings::read(const fs::path &file) {
    AppSettings s;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return s;
    pugi::xml_document doc;
    try {
        doc = xml::loadFile(file);
    } catch (const files::FileError &) {
        return s; // every value keeps its default
    }
    pugi::xml_node root = xml::root(doc);
    // Looks up root/parent/name. A missing element keeps the default passed in, while an element
    // that is present but empty gives an empty text.
    auto value = [&](const char *parent, const char *name, const std::string &def) {
        pugi::xml_node n = root.child(parent).child(name);
        return n ? std::string(n.child_value()) : def;
    };
    s.projectName = value("lastproj", "projectname", s.projectName);
    s.deviceAddress = value("lastipadd", "ipaddress", s.deviceAddress);
    s.language = value("lastlang", "language", s.language);
    // Only the exact text "1" sets a flag; "true", " 1" or any other value reads as false.
    auto flag = [&](const char *name) { return value("lastinternet", name, "0") == "1"; };
    s.internet = flag("enable_internet");
    s.update = flag("enable_update");
    s.jumpField = flag("enable_jump_field_tables");
    s.autoSize = flag("Double_Click_Auto_Size");
    return s;
}

void AppSettings::write(const fs::path &file) const {
    // A fresh document is built on each write, so any elements the file held beyond these are not
    // kept.
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    xml::addText(root.append_child("lastproj"), "projectname", projectName);
    xml::addText(root.append_child("lastipadd"), "ipaddress", deviceAddress);
    xml::addText(root.append_child("lastlang"), "language", language);
    pugi::xml_node flags = root.append_child("lastinternet");
    xml::addText(flags, "enable_internet", internet ? "1" : "0");
    xml::addText(flags, "enable_update", update ? "1" : "0");
    xml::addText(flags, "enable_jump_field_tables", jumpField ? "1" : "0");
    xml::addText(flags, "Double_Click_Auto_Size", autoSize ? "1" : "0");
    xml::saveAtomic(doc, file);
}

} // namespace velmoran::shell
