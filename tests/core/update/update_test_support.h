/*
 * UpdateFolders builds a temporary root with app, app/MASTER and app/PROJECTS/P/bin and removes it
 * all on destruction; parGen writes the project's ParGen.xml, and childTexts reads columns back
 * from parsed XML.
 */
#pragma once
// A scratch project and application folder for the update tests.

#include "core/common/files.hpp"

#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace velmoran::test {

struct UpdateFolders {
    std::filesystem::path root;
    std::filesystem::path app;
    std::filesystem::path masters;
    std::filesystem::path project;
    // The tag and the process id keep the folders of different tests and concurrent runs apart; a
    // leftover folder of the same name is removed first.
    explicit UpdateFolders(const std::string &tag) {
        root = std::filesystem::temp_directory_path() /
               ("velmoran_update_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        app = root / "app";
        masters = app / "MASTER";
        project = app / "PROJECTS" / "P";
        std::filesystem::create_directories(masters);
        std::filesystem::create_directories(project / "bin");
    }
    ~UpdateFolders() { std::filesystem::remove_all(root); }
    // children is inserted as raw text inside the Par_Gen root, so it must already be well-formed
    // markup.
    void parGen(const std::string &children) const {
        files::writeFileAtomic(project / "ParGen.xml", "<Par_Gen>" + children + "</Par_Gen>");
    }
};

/// Texts of the named child of every element child of parent, in order.
inline std::vector<std::string> childTexts(pugi::xml_node parent, const char *child) {
    std::vector<std::string> out;
    // Non-element children are skipped; an element lacking the named child adds an empty string,
    // so entries stay aligned with the element children.
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element)
            out.push_back(n.child_value(child));
    return out;
}

} // namespace velmoran::test
