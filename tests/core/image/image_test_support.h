#pragma once
// A scratch project folder and in-memory ParGen.xml texts for the image tests.

#include "core/common/files.hpp"
#include "core/settings/pargen.hpp"

#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace velmoran::test {

using Texts = std::map<std::string, std::string, std::less<>>;

/// The settings of a product type as read from a ParGen.xml holding exactly these elements.
inline settings::ParGen parGenFile(const Texts &t, int productType = 23) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Par_Gen");
    for (const auto &[name, value] : t)
        root.append_child(name.c_str()).text().set(value.c_str());
    std::ostringstream out;
    doc.save(out);
    return settings::parseParGen(out.str(), productType);
}

/// A project folder with bin and Certificates, removed afterwards.
struct Project {
    std::filesystem::path dir;
    explicit Project(const std::string &tag) {
        dir = std::filesystem::temp_directory_path() / ("velmoran_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "bin");
        std::filesystem::create_directories(dir / "Certificates");
    }
    ~Project() { std::filesystem::remove_all(dir); }
    void write(const std::string &name, const std::string &content) const {
        files::writeFileAtomic(dir / name, content);
    }
    std::string bin(const char *name) const { return files::readFile(dir / "bin" / name); }
};

/// File names of a compile's written list, in order.
template <class Result> std::vector<std::string> writtenNames(const Result &r) {
    std::vector<std::string> out;
    for (const auto &f : r.written)
        out.push_back(f.filename().string());
    return out;
}

} // namespace velmoran::test
