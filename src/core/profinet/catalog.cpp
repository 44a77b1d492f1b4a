/*
 * Keeps GSDML device descriptions grouped by main family, vendor and product family, loads a
 * catalog folder in parallel, imports single files, and builds the display tree. listCatalogFolder
 * picks the files, decodeCatalogFiles decodes them on worker threads, and DeviceCatalog::fill adds
 * the results through Add_GSDML, which refuses a duplicate file name in one product family.
 * Show_Catalog builds a fresh tree and stores raw pointers to its nodes in the catalog entries,
 * while the tree's device nodes point back into the entries. Both sets of pointers hold only while
 * the returned tree and the catalog's entries are both alive.
 */
#include "core/profinet/catalog.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

namespace velmoran::profinet {

namespace fs = std::filesystem;

namespace {

// Returns the first match or nullptr. Entries are heap-held, so the pointer stays valid when the
// vector later grows.
template <class T, class Pred> T *findIn(const std::vector<std::unique_ptr<T>> &list, Pred pred) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto &p) { return pred(*p); });
    return it == list.end() ? nullptr : it->get();
}

// The reference stays valid across later appends because the element lives behind its unique_ptr.
template <class T> T &append(std::vector<std::unique_ptr<T>> &list) {
    return *list.emplace_back(std::make_unique<T>());
}

CatalogTreeNode &addNode(std::vector<std::unique_ptr<CatalogTreeNode>> &to, CatalogTreeNode::Kind kind,
                         std::string text) {
    auto &n = append(to);
    n.kind = kind;
    n.text = std::move(text);
    return n;
}

} // namespace

// The three views are read from gsdml before it is moved at the end. A new main family leaves v
// and p null, so the vendor and product family are created as well. Duplicates are looked for only
// in an existing product family, by exact file name. On refusal gsdml is destroyed when the
// function returns.
bool DeviceCatalog::Add_GSDML(std::unique_ptr<TGSDML> gsdml) {
    std::string_view main = gsdml->Family().FMainFamily;
    std::string_view vendor = gsdml->Identity().FVendorName;
    std::string_view product = gsdml->Family().FProductFamily;

    TCat_MainFamily *m =
        findIn(MainFamily_List, [&](const TCat_MainFamily &e) { return e.FMainFamily == main; });
    TCat_Vendor *v = nullptr;
    TCat_ProductFamily *p = nullptr;
    if (!m) {
        m = &append(MainFamily_List);
        m->FMainFamily = main;
    } else {
        v = findIn(m->Vendor_List, [&](const TCat_Vendor &e) { return e.FVendor == vendor; });
    }
    if (!v) {
        v = &append(m->Vendor_List);
        v->FVendor = vendor;
    } else {
        p = findIn(v->ProductFamily_List,
                   [&](const TCat_ProductFamily &e) { return e.FProductFamily == product; });
    }
    if (!p) {
        p = &append(v->ProductFamily_List);
        p->FProductFamily = product;
    } else if (findIn(p->GSDML_List, [&](const TCat_GSDML &f) {
                   return f.GSDML->FGSDML_FileName == gsdml->FGSDML_FileName;
               })) {
        return false;
    }
    append(p->GSDML_List).GSDML = std::move(gsdml);
    return true;
}

// The name and family are copied first because g is empty after the move. Refused duplicates go
// into Skipped before the load's own skipped files. Skipped is appended to, not cleared.
void DeviceCatalog::fill(CatalogLoad load) {
    for (auto &g : load.decoded) {
        std::string name = g->FGSDML_FileName;
        std::string family(g->Family().FProductFamily);
        if (!Add_GSDML(std::move(g)))
            Skipped.push_back(
                {name, "a file of this name is already listed under product family \"" + family + "\""});
    }
    for (auto &s : load.skipped)
        Skipped.push_back(std::move(s));
}

// Tree nodes from an earlier Show_Catalog point into the entries dropped here.
void DeviceCatalog::clear() {
    MainFamily_List.clear();
    Skipped.clear();
}

namespace {

/// The category or subcategory entry of that text, created with its folder
/// node under parent when it is new.
template <class T>
T &folderEntry(std::vector<std::unique_ptr<T>> &list, std::string T::*name, const std::string &text,
               CatalogTreeNode &parent, CatalogTreeNode::Kind kind) {
    // The first call for a text creates both the entry and its folder node under parent; later
    // calls return that entry with its existing node.
    if (T *e = findIn(list, [&](const T &x) { return x.*name == text; }))
        return *e;
    T &e = append(list);
    e.*name = text;
    e.Node = &addNode(parent.children, kind, text);
    return e;
}

/// The device entries of one file and their nodes under its product family.
void placeDevices(TCat_GSDML &f, CatalogTreeNode &family) {
    using Kind = CatalogTreeNode::Kind;
    // The per-file lists are cleared, so each Show_Catalog places the devices anew. A device goes
    // under its subcategory, its category, or else the family. A subcategory is considered only
    // when a category is set.
    const TGSDML &g = *f.GSDML;
    f.CategoryRefList.clear();
    f.List_Node_Device.clear();
    // All names are gathered before placing, so the first of two equally named access points is
    // also given its ID.
    std::vector<std::string> names;
    for (const auto &dap : g.AccessPoints())
        names.push_back(g.GetString_ExternalTextList(dap.ModuleInfo.FName));
    for (const auto &dap : g.AccessPoints()) {
        const TModuleInfo &info = dap.ModuleInfo;
        auto &dev = append(f.List_Node_Device);
        dev.FModuleNameID = info.FName;
        dev.FModuleName = g.GetString_ExternalTextList(info.FName);
        // Points into the TGSDML's access points and is valid as long as that TGSDML lives.
        dev.AccessPoint = &dap;
        CatalogTreeNode *parent = &family;
        if (!info.FCategoryRef.empty()) {
            dev.FCategoryRef = g.GetString_Category(info.FCategoryRef);
            auto &cat = folderEntry(f.CategoryRefList, &TCat_CategoryRef::FCategoryRef, dev.FCategoryRef,
                                    family, Kind::Category);
            parent = cat.Node;
            if (info.FSubCategory1Ref.empty()) {
                cat.List_Node_Device.push_back(&dev);
            } else {
                dev.FSubCategory1Ref = g.GetString_Category(info.FSubCategory1Ref);
                auto &sub = folderEntry(cat.SubCategory1RefList, &TCat_SubCategory1Ref::FSubCategory1Ref,
                                        dev.FSubCategory1Ref, *cat.Node, Kind::SubCategory);
                sub.List_Node_Device.push_back(&dev);
                parent = sub.Node;
            }
        }
        std::string text = dev.FModuleName + " (" + g.FGSDML_FileName + ")";
        // Access points sharing a name are told apart by their ID.
        if (std::count(names.begin(), names.end(), dev.FModuleName) > 1)
            text += " [" + std::string(dap.FID) + "]";
        auto &node = addNode(parent->children, Kind::Device, text);
        node.file = &f;
        node.device = &dev;
        dev.Node = &node;
    }
}

} // namespace

// Each call overwrites every Node pointer with one into the new tree.
CatalogTree DeviceCatalog::Show_Catalog() {
    using Kind = CatalogTreeNode::Kind;
    CatalogTree tree;
    for (auto &m : MainFamily_List) {
        m->Node = &addNode(tree.roots, Kind::MainFamily, m->FMainFamily);
        for (auto &v : m->Vendor_List) {
            v->Node = &addNode(m->Node->children, Kind::Vendor, v->FVendor);
            for (auto &p : v->ProductFamily_List) {
                p->Node = &addNode(v->Node->children, Kind::ProductFamily, p->FProductFamily);
                for (auto &f : p->GSDML_List)
                    placeDevices(*f, *p->Node);
            }
        }
    }
    return tree;
}

// One instance per program. C++ makes its initialisation thread-safe, but nothing here guards its
// contents.
DeviceCatalog &programCatalog() {
    static DeviceCatalog catalog;
    return catalog;
}

// ---- loading ---------------------------------------------------------------------------

namespace {

// The length of 9 is exactly "GSDML" plus ".XML", so "gsdml.xml" passes and "gsdml.txt" does not.
bool matchesCatalogMask(const std::string &name) {
    // Windows compares file masks without letter case; vendors ship "gsdml-..." too.
    std::string u = text::upper(name);
    return u.size() >= 9 && u.starts_with("GSDML") && u.ends_with(".XML");
}

} // namespace

// A path that is not a directory, or an iteration error, gives an empty listing or one cut short,
// with no error reported. symlink_status keeps links from being followed, and only the owner write
// bit decides read-only. Files are sorted by name, while skipped entries stay in directory order.
CatalogFolderListing listCatalogFolder(const fs::path &folder) {
    CatalogFolderListing out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return out;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = files::toUtf8(it->path().filename());
        if (!matchesCatalogMask(name))
            continue;
        std::error_code sec;
        fs::file_status st = it->symlink_status(sec);
        // The loader takes plain files only; a read-only file is one the user
        // chose to keep out of the catalog.
        if (sec || fs::is_symlink(st))
            out.skipped.push_back({name, "a link, not loaded"});
        else if (fs::is_directory(st))
            out.skipped.push_back({name, "a folder, not loaded"});
        else if (!fs::is_regular_file(st))
            out.skipped.push_back({name, "not a regular file, not loaded"});
        else if ((st.permissions() & fs::perms::owner_write) == fs::perms::none)
            out.skipped.push_back({name, "read-only file, not loaded"});
        else
            out.files.push_back(it->path());
    }
    std::sort(out.files.begin(), out.files.end(),
              [](const fs::path &a, const fs::path &b) { return a.filename() < b.filename(); });
    return out;
}

// For example, "Loading", 3 and 10 give "Loading 3 of 10"; a total of 0 gives the text alone.
std::string catalogProgressText(std::string_view loading, std::size_t done, std::size_t total) {
    std::string text(loading);
    if (total > 0)
        text += " " + std::to_string(done) + " of " + std::to_string(total);
    return text;
}

// Files whose size cannot be read count as size 0 and go last, and stable_sort keeps the path
// order among equal sizes. The calling thread is one of the workers. The progress callback may run
// on several threads at once, so it must be thread-safe. Results come back in path order whatever
// the decode order was.
CatalogLoad decodeCatalogFiles(const std::vector<fs::path> &paths, unsigned workers,
                               const CatalogProgress &progress, std::stop_token stop) {
    const std::size_t total = paths.size();
    std::vector<std::unique_ptr<TGSDML>> slots(total);
    // Largest files first, so that no worker is left with a big file at the end.
    std::vector<std::pair<std::uintmax_t, std::size_t>> order(total);
    for (std::size_t i = 0; i < total; ++i) {
        std::error_code ec;
        std::uintmax_t size = fs::file_size(paths[i], ec);
        order[i] = {ec ? 0 : size, i};
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    std::atomic<std::size_t> next{0}, done{0};
    // Each worker takes the next file and writes only its own slot.
    auto work = [&] {
        // Stop is tested before a file is claimed, so files not yet claimed keep empty slots. A
        // fetch_add past total only ends the loop.
        for (std::size_t n; !stop.stop_requested() && (n = next.fetch_add(1)) < total;) {
            const std::size_t i = order[n].second;
            auto g = std::make_unique<TGSDML>();
            g->Decode_GSDML(paths[i].parent_path(), files::toUtf8(paths[i].filename()));
            slots[i] = std::move(g);
            std::size_t d = done.fetch_add(1) + 1;
            if (progress)
                progress(d, total);
        }
    };
    // hardware_concurrency may return 0, hence the max with 1. Workers are then capped at the file
    // count, but never fewer than 1.
    if (workers == 0)
        workers = std::max(1u, std::thread::hardware_concurrency());
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, std::max<std::size_t>(total, 1)));
    {
        std::vector<std::jthread> pool;
        for (unsigned w = 1; w < workers; ++w)
            pool.emplace_back(work);
        work();
    }
    CatalogLoad load;
    for (std::size_t i = 0; i < total; ++i) {
        std::string name = files::toUtf8(paths[i].filename());
        // An empty slot means the stop request came before the file was claimed; a decode error
        // still fills its slot and is reported with its own text.
        if (!slots[i])
            load.skipped.push_back({name, "not loaded: the load was stopped"});
        else if (!slots[i]->Error().empty())
            load.skipped.push_back({name, slots[i]->Error()});
        else
            load.decoded.push_back(std::move(slots[i]));
    }
    return load;
}

CatalogLoad decodeCatalogFolder(const fs::path &folder, unsigned workers, const CatalogProgress &progress,
                                std::stop_token stop) {
    CatalogFolderListing listing = listCatalogFolder(folder);
    CatalogLoad load = decodeCatalogFiles(listing.files, workers, progress, stop);
    // Files the listing passed over come before decode failures.
    load.skipped.insert(load.skipped.begin(), listing.skipped.begin(), listing.skipped.end());
    return load;
}

// ---- import ------------------------------------------------------------------------------

CatalogImport importCatalogFile(DeviceCatalog &catalog, const fs::path &catalogFolder, const fs::path &source,
                                const std::function<bool()> &confirmOverwrite) {
    using Status = CatalogImport::Status;
    // The source is decoded in place first, so a file that fails to decode is never copied.
    const std::string name = files::toUtf8(source.filename());
    auto probe = std::make_unique<TGSDML>();
    if (!probe->Decode_GSDML(source.parent_path(), name))
        return {Status::Failed, name + ": " + probe->Error()};

    fs::path target = catalogFolder / source.filename();
    std::error_code ec;
    // The question is asked only when a file of that name exists, and an exists error counts as no
    // file.
    if (fs::exists(target, ec) && !confirmOverwrite())
        return {Status::Declined, {}};
    // When the source already is the catalog's file, the copy is skipped.
    if (!fs::exists(target, ec) || !fs::equivalent(source, target, ec)) {
        try {
            fs::create_directories(catalogFolder);
            files::writeFileAtomic(target, files::readFile(source));
        } catch (const std::exception &e) {
            return {Status::Failed, e.what()};
        }
    }
    // A read-only copy would be passed over by the next start's loader.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);

    // Decoded again from the catalog folder, so the entry refers to the copy.
    auto copy = std::make_unique<TGSDML>();
    if (!copy->Decode_GSDML(catalogFolder, name))
        return {Status::Failed, name + ": " + copy->Error()};
    // AlreadyListed still leaves the copied file on disk.
    return catalog.Add_GSDML(std::move(copy)) ? CatalogImport{Status::Added, {}}
                                              : CatalogImport{Status::AlreadyListed, {}};
}

// Order number and releases always come from the access point. Version and date come from the file
// name only when it splits into at least four parts on '-' and the first is "GSDML" in any case.
DeviceDetails deviceDetails(const TGSDML &gsdml, const TDeviceAccessPointItem &dap) {
    DeviceDetails d;
    d.orderNumber = std::string(dap.ModuleInfo.FOrderNumber);
    d.hardwareRelease = std::string(dap.ModuleInfo.FHardwareRelease);
    d.softwareRelease = std::string(dap.ModuleInfo.FSoftwareRelease);
    // GSDML-<version>-<vendor>-<device>-<yyyymmdd>[-hhmmss].xml
    std::vector<std::string> parts = text::split(gsdml.FGSDML_FileName, '-');
    if (parts.size() < 4 || !text::equalsIgnoreCase(parts.front(), "GSDML"))
        return d;
    auto digits = [](std::string_view t, std::size_t n) {
        return t.size() == n && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // A second part of "v2.35" gives "V2.35"; a lone "V" gives no version.
    if (parts[1].size() > 1 && (parts[1][0] == 'V' || parts[1][0] == 'v'))
        d.fileVersion = "V" + parts[1].substr(1);
    // The parts are searched from the last back to the third, each cut at its first dot. A
    // six-digit time part is passed over, and the first eight-digit part is taken: "12345678.xml"
    // gives "1234-56-78".
    for (std::size_t i = parts.size(); i-- > 2;) {
        std::string t = parts[i];
        if (auto dot = t.find('.'); dot != std::string::npos)
            t.resize(dot);
        if (digits(t, 8)) {
            d.fileDate = t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
            break;
        }
    }
    return d;
}

} // namespace velmoran::profinet
