// velmoran-cli catalog DIR: loads a folder as the configurator loads its
// PROFINET device catalog and prints the tree (main family, vendor, product
// family, category, subcategory, device) and the files not taken, with why.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/profinet/catalog.hpp"

namespace velmoran::cli {

namespace {

using namespace velmoran::profinet;
using json::Value;
using Kind = CatalogTreeNode::Kind;

/// The devices below a product-family node, in the tree's order.
void collectDevices(const CatalogTreeNode &n, Value &out) {
    for (const auto &c : n.children) {
        if (c->isDevice())
            out.push(Value(Value::Object{{"name", c->device->FModuleName},
                                         {"file", c->file->GSDML->FGSDML_FileName},
                                         {"category", c->device->FCategoryRef},
                                         {"subcategory", c->device->FSubCategory1Ref}}));
        else
            collectDevices(*c, out);
    }
}

/// The children of n as {key: text, childKey: [...]} objects, built by inner.
template <class Inner>
Value level(const std::vector<std::unique_ptr<CatalogTreeNode>> &nodes, const char *key, const char *childKey,
            Inner inner) {
    Value out = Value::array();
    for (const auto &n : nodes)
        out.push(Value(Value::Object{{key, n->text}, {childKey, inner(*n)}}));
    return out;
}

Value treeJson(const CatalogTree &tree) {
    return level(tree.roots, "main_family", "vendors", [](const CatalogTreeNode &m) {
        return level(m.children, "vendor", "product_families", [](const CatalogTreeNode &v) {
            return level(v.children, "product_family", "devices", [](const CatalogTreeNode &p) {
                Value devices = Value::array();
                collectDevices(p, devices);
                return devices;
            });
        });
    });
}

void printTree(const CatalogTreeNode &n, int depth) {
    std::cout << std::string(static_cast<std::size_t>(depth) * 2, ' ') << n.text << "\n";
    for (const auto &c : n.children)
        printTree(*c, depth + 1);
}

} // namespace

int cmdCatalog(Context &ctx) {
    namespace fs = std::filesystem;
    if (ctx.args.size() != 1)
        return usage("catalog needs a folder DIR");
    fs::path dir = files::u8path(ctx.args[0]);
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return usage("no folder " + ctx.args[0]);
    DeviceCatalog catalog;
    catalog.fill(decodeCatalogFolder(dir));
    CatalogTree tree = catalog.Show_Catalog();
    if (ctx.json) {
        Value skipped = Value::array();
        for (const auto &s : catalog.Skipped)
            skipped.push(Value(Value::Object{{"file", s.file}, {"reason", s.reason}}));
        printJson(Value(Value::Object{{"families", treeJson(tree)}, {"skipped", std::move(skipped)}}));
        return kOk;
    }
    for (const auto &r : tree.roots)
        printTree(*r, 0);
    if (!catalog.Skipped.empty()) {
        std::cout << "Not loaded:\n";
        for (const auto &s : catalog.Skipped)
            std::cout << "  " << s.file << ": " << s.reason << "\n";
    }
    return kOk;
}

} // namespace velmoran::cli
