/*
 * Checks the device catalog by writing small GSDML files into a temporary folder with the device()
 * and dap() helpers, then decoding them into a DeviceCatalog and asking it for its tree. dump()
 * turns that tree into indented text, so each test can compare a whole tree as one string. The
 * tests cover how main family, vendor, product family, categories and devices nest, and which
 * folder entries are skipped and why. They also cover how Add_GSDML refuses a repeated file name,
 * how importCatalogFile asks before overwriting, and that the number of decoding workers does not
 * change the tree.
 */
#include "core/profinet/catalog.hpp"

#include "core/common/files.hpp"
#include "gsdml_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmoran::profinet {
namespace {

using namespace velmoran::profinet::test;

/// The tree as indented lines, one per node.
void dump(const CatalogTreeNode &n, int depth, std::string &out) {
    // Each depth level adds two spaces, so a node at depth 2 is printed as "    Heads" followed by
    // a newline.
    out += std::string(depth * 2, ' ') + n.text + "\n";
    for (const auto &c : n.children)
        dump(*c, depth + 1, out);
}
// Roots are printed at depth 0 in their stored order; an empty tree gives an empty string.
std::string dump(const CatalogTree &tree) {
    std::string out;
    for (const auto &r : tree.roots)
        dump(*r, 0, out);
    return out;
}

// An empty category or sub argument leaves that attribute out. For example, dap("D1", "T_B",
// "C_IO", "C_AN") gives CategoryRef="C_IO" SubCategory1Ref="C_AN", while dap("D1", "T_A") has
// neither.
std::string dap(const std::string &id, const std::string &nameId, const std::string &category = "",
                const std::string &sub = "") {
    std::string attrs;
    if (!category.empty())
        attrs += " CategoryRef=\"" + category + "\"";
    if (!sub.empty())
        attrs += " SubCategory1Ref=\"" + sub + "\"";
    return "<DeviceAccessPointItem ID=\"" + id + "\"><ModuleInfo" + attrs + "><Name TextId=\"" + nameId +
           "\"/><InfoText TextId=\"T_Info\"/></ModuleInfo><IOConfigData/></DeviceAccessPointItem>";
}

// Defines the category IDs C_IO ("I/O") and C_AN ("Analog") and the name texts T_A ("Head A") and
// T_B ("Head B"). mainFamily is left as it is, and the trees below show such files under
// "Gateway".
GsdmlDoc device(const std::string &productFamily, const std::string &daps) {
    GsdmlDoc d;
    d.productFamily = productFamily;
    d.daps = daps;
    d.process =
        R"(<CategoryList><CategoryItem ID="C_IO" TextId="T_IO"/><CategoryItem ID="C_AN" TextId="T_AN"/>
        </CategoryList>)";
    d.texts = R"(<Text TextId="T_A" Value="Head A"/><Text TextId="T_B" Value="Head B"/>
        <Text TextId="T_IO" Value="I/O"/><Text TextId="T_AN" Value="Analog"/><Text TextId="T_Info" Value="i"/>)";
    return d;
}

// Decodes every file of the folder with the given number of workers, hands the result to fill(),
// and returns the tree built from the filled catalog.
CatalogTree load(DeviceCatalog &cat, const fs::path &folder, unsigned workers = 2) {
    cat.fill(decodeCatalogFolder(folder, workers));
    return cat.Show_Catalog();
}

// Both Heads files land under one Heads node, and file A is listed before file B. Devices without
// a category come first, followed by the I/O category. Inside I/O, the Analog subcategory comes
// before Head A of file B.
TEST(Catalog, FilesOfOneFamilyShareItsNodeAndCategoriesNest) {
    TempDir dir;
    // Written in an order different from the names' order.
    writeFile(dir.path / "GSDML-V2.4-Trevik-B-20240101.xml",
              device("Heads", dap("D1", "T_B", "C_IO", "C_AN") + dap("D2", "T_A", "C_IO")).str());
    // Two access points of one name: told apart by their IDs.
    writeFile(dir.path / "GSDML-V2.4-Trevik-A-20240101.xml",
              device("Heads", dap("D1", "T_A") + dap("D 2", "T_A")).str());
    // Setting a main family gives a second root, "I/O". The lower-case file name is loaded too.
    GsdmlDoc other = device("Other", dap("D1", "T_A"));
    other.mainFamily = "I/O";
    writeFile(dir.path / "gsdml-v2.4-trevik-c-20240101.xml", other.str());

    DeviceCatalog cat;
    CatalogTree tree = load(cat, dir.path);
    EXPECT_EQ(dump(tree), "Gateway\n"
                          "  Trevik\n"
                          "    Heads\n"
                          "      Head A (GSDML-V2.4-Trevik-A-20240101.xml) [D1]\n"
                          "      Head A (GSDML-V2.4-Trevik-A-20240101.xml) [D 2]\n"
                          "      I/O\n"
                          "        Analog\n"
                          "          Head B (GSDML-V2.4-Trevik-B-20240101.xml)\n"
                          "        Head A (GSDML-V2.4-Trevik-B-20240101.xml)\n"
                          "I/O\n"
                          "  Trevik\n"
                          "    Other\n"
                          "      Head A (gsdml-v2.4-trevik-c-20240101.xml)\n");
    // The two main families are Gateway and I/O.
    ASSERT_EQ(cat.MainFamily_List.size(), 2u);
    // Gateway, then Trevik, then Heads: the one product family that both files share.
    const auto &family = *cat.MainFamily_List[0]->Vendor_List.at(0)->ProductFamily_List.at(0);
    EXPECT_EQ(family.GSDML_List.size(), 2u);

    // A device node leads to its file and the access point's identity.
    const CatalogTreeNode &headB =
        *tree.roots[0]->children[0]->children[0]->children[2]->children[0]->children[0];
    ASSERT_TRUE(headB.isDevice());
    EXPECT_EQ(headB.file->GSDML->FGSDML_FileName, "GSDML-V2.4-Trevik-B-20240101.xml");
    EXPECT_EQ(headB.device->FModuleNameID, "T_B");
    EXPECT_EQ(headB.device->FModuleName, "Head B");
    // The category is kept as its resolved text, "I/O", not as the ID C_IO.
    EXPECT_EQ(headB.device->FCategoryRef, "I/O");
    EXPECT_EQ(headB.device->AccessPoint->FID, "D1");

    // Rebuilding gives the same tree, not a second set of entries.
    EXPECT_EQ(dump(cat.Show_Catalog()), dump(tree));
    // GSDML_List[1] is file B. Its DAPs name only C_IO as a category, so one entry after two
    // builds shows that the rebuild added none.
    EXPECT_EQ(family.GSDML_List[1]->CategoryRefList.size(), 1u);
}

// Only top-level GSDML*.xml files that are regular, writable and not links are loaded. device.xml,
// the .txt file and the nested file are ignored without a Skipped entry.
TEST(Catalog, FolderRulesAndReasonsForSkippedFiles) {
    TempDir dir;
    writeFile(dir.path / "GSDML-good.xml", device("Heads", dap("D1", "T_A")).str());
    writeFile(dir.path / "GSDML-readonly.xml", device("Heads", dap("D1", "T_B")).str());
    // Takes away every write bit, so the file is read-only.
    fs::permissions(dir.path / "GSDML-readonly.xml",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    writeFile(dir.path / "GSDML-broken.xml", "<ISO15745Profile><ProfileHeader/>");
    writeFile(dir.path / "device.xml", device("Heads", dap("D1", "T_B")).str()); // not GSDML*.xml
    writeFile(dir.path / "GSDML-notes.txt", "");
    fs::create_directories(dir.path / "sub");
    writeFile(dir.path / "sub" / "GSDML-nested.xml", device("Heads", dap("D1", "T_B")).str());
    // The link points at the good file and is still refused.
    fs::create_symlink(dir.path / "GSDML-good.xml", dir.path / "GSDML-link.xml");

    DeviceCatalog cat;
    EXPECT_EQ(dump(load(cat, dir.path)), "Gateway\n  Trevik\n    Heads\n      Head A (GSDML-good.xml)\n");
    std::vector<std::string> skipped;
    for (const auto &s : cat.Skipped)
        skipped.push_back(s.file + ": " + s.reason);
    // Sorting makes the comparison independent of the order in which Skipped was filled.
    std::sort(skipped.begin(), skipped.end());
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_TRUE(skipped[0].starts_with("GSDML-broken.xml: not well-formed XML at line 1")) << skipped[0];
    EXPECT_EQ(skipped[1], "GSDML-link.xml: a link, not loaded");
    EXPECT_EQ(skipped[2], "GSDML-readonly.xml: read-only file, not loaded");

    DeviceCatalog none;
    // A folder that does not exist gives an empty tree and reports nothing skipped.
    EXPECT_TRUE(load(none, dir.path / "missing").roots.empty());
    EXPECT_TRUE(none.Skipped.empty());
}

// Duplicate checks are scoped to one product family. GSDML-a.xml is refused a second time under
// Heads but accepted under Other.
TEST(Catalog, SameFileNameIsNotAddedTwiceToOneProductFamily) {
    auto decoded = [](const std::string &family, const std::string &name) {
        auto g = std::make_unique<TGSDML>();
        // The second argument is the file name the catalog keys on. Error() gives the reason if
        // decoding fails.
        EXPECT_TRUE(g->Decode_GSDML_Bytes(device(family, dap("D1", "T_A")).str(), name)) << g->Error();
        return g;
    };
    DeviceCatalog cat;
    EXPECT_TRUE(cat.Add_GSDML(decoded("Heads", "GSDML-a.xml")));
    EXPECT_FALSE(cat.Add_GSDML(decoded("Heads", "GSDML-a.xml")));
    EXPECT_TRUE(cat.Add_GSDML(decoded("Other", "GSDML-a.xml")));
    EXPECT_TRUE(cat.Add_GSDML(decoded("Heads", "GSDML-b.xml")));
    EXPECT_EQ(dump(cat.Show_Catalog()),
              "Gateway\n  Trevik\n    Heads\n      Head A (GSDML-a.xml)\n"
              "      Head A (GSDML-b.xml)\n    Other\n      Head A (GSDML-a.xml)\n");
}

TEST(Catalog, ImportAsksBeforeOverwritingAndKeepsTheListedEntry) {
    TempDir dir;
    fs::path folder = dir.path / "PROFINET_Catalog";
    fs::path outside = dir.path / "download";
    fs::create_directories(folder);
    fs::create_directories(outside);
    const std::string oldBytes = device("Heads", dap("D1", "T_A")).str();
    const std::string newBytes = device("Heads", dap("D1", "T_A") + dap("D2", "T_B")).str();
    writeFile(folder / "GSDML-x.xml", oldBytes);
    writeFile(outside / "GSDML-x.xml", newBytes);
    // The source loses its owner write bit. The check at the listing below shows that the copied
    // file is still loadable.
    fs::permissions(outside / "GSDML-x.xml", fs::perms::owner_write, fs::perm_options::remove);
    writeFile(outside / "GSDML-broken.xml", "<ISO15745Profile/>");

    DeviceCatalog cat;
    load(cat, folder);
    int asked = 0;
    // Each answer(yes) is a callback that counts one question in asked and returns yes.
    auto answer = [&asked](bool yes) {
        return [&asked, yes] {
            ++asked;
            return yes;
        };
    };

    // A broken file fails before any question is asked: asked is still 0 here, and only reaches 2
    // after the two overwrite prompts.
    auto r = importCatalogFile(cat, folder, outside / "GSDML-broken.xml", answer(true));
    EXPECT_EQ(r.status, CatalogImport::Status::Failed);
    EXPECT_EQ(r.reason, "GSDML-broken.xml: missing ProfileHeader");
    EXPECT_FALSE(fs::exists(folder / "GSDML-broken.xml"));

    // Declining leaves the old bytes in the folder.
    r = importCatalogFile(cat, folder, outside / "GSDML-x.xml", answer(false));
    EXPECT_EQ(r.status, CatalogImport::Status::Declined);
    EXPECT_EQ(files::readFile(folder / "GSDML-x.xml"), oldBytes);

    r = importCatalogFile(cat, folder, outside / "GSDML-x.xml", answer(true));
    // Accepting replaces the bytes, but the catalog keeps its listed entry. The tree below shows
    // no Head B, although the new bytes define D2 as Head B.
    EXPECT_EQ(r.status, CatalogImport::Status::AlreadyListed);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(files::readFile(folder / "GSDML-x.xml"), newBytes);
    // The copy stays loadable at the next start although the source was read-only.
    EXPECT_EQ(listCatalogFolder(folder).files.size(), 1u);
    EXPECT_EQ(dump(cat.Show_Catalog()), "Gateway\n  Trevik\n    Heads\n      Head A (GSDML-x.xml)\n");

    // A new name is copied and added without a question.
    writeFile(outside / "GSDML-y.xml", newBytes);
    // answer(false) would decline, yet asked stays 2: a new name is copied without calling the
    // callback.
    r = importCatalogFile(cat, folder, outside / "GSDML-y.xml", answer(false));
    EXPECT_EQ(r.status, CatalogImport::Status::Added);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dump(cat.Show_Catalog()), "Gateway\n  Trevik\n    Heads\n      Head A (GSDML-x.xml)\n"
                                        "      Head A (GSDML-y.xml)\n      Head B (GSDML-y.xml)\n");
}

// The tree does not depend on how many workers decoded the files.
TEST(Catalog, CorpusTreeIsTheSameWithOneOrSeveralWorkers) {
    // Ends the test early when no corpus is available, and otherwise binds the corpus path.
    VELMORAN_REQUIRE_CORPUS(corpus);
    std::vector<fs::path> paths;
    for (const auto &e : fs::recursive_directory_iterator(corpus / "gsdml"))
        if (e.path().extension() == ".xml")
            paths.push_back(e.path());
    // Sorted paths give both catalogs the same input order.
    std::sort(paths.begin(), paths.end());
    std::size_t progressCalls = 0;
    DeviceCatalog one, four;
    // With one worker the progress callback runs once per path, as the count below checks.
    one.fill(decodeCatalogFiles(paths, 1, [&](std::size_t done, std::size_t total) {
        ++progressCalls;
        EXPECT_LE(done, total);
    }));
    four.fill(decodeCatalogFiles(paths, 4));
    EXPECT_EQ(progressCalls, paths.size());
    std::string tree = dump(one.Show_Catalog());
    EXPECT_EQ(dump(four.Show_Catalog()), tree);
    // The corpus holds exactly one file that fails to decode.
    ASSERT_EQ(one.Skipped.size(), 1u);
    EXPECT_EQ(one.Skipped[0].file, "demo.gsdml.xml");
    EXPECT_NE(tree.find("RF185C"), std::string::npos);
}

} // namespace
} // namespace velmoran::profinet
