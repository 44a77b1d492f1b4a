#pragma once
// The program-wide catalog of PROFINET devices of other makers: decoded GSDML
// files sorted by main family, vendor and product family, and the tree the
// catalog dialog shows (categories and subcategories down to each device
// access point). The loader decodes the catalog folder's files in parallel;
// the catalog itself is filled afterwards, in the files' sorted order, on the
// thread that owns it.

#include "core/profinet/gsdml.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::profinet {

struct CatalogTreeNode;

/// One selectable device access point of a file.
struct TCat_Node {
    std::string FModuleNameID;    ///< text identifier of the access point's name
    std::string FModuleName;      ///< resolved name
    std::string FCategoryRef;     ///< resolved category, empty when none
    std::string FSubCategory1Ref; ///< resolved subcategory, empty when none
    const TDeviceAccessPointItem *AccessPoint = nullptr;
    CatalogTreeNode *Node = nullptr;
};

struct TCat_SubCategory1Ref {
    std::string FSubCategory1Ref; ///< resolved text
    std::vector<TCat_Node *> List_Node_Device;
    CatalogTreeNode *Node = nullptr;
};

struct TCat_CategoryRef {
    std::string FCategoryRef; ///< resolved text
    std::vector<std::unique_ptr<TCat_SubCategory1Ref>> SubCategory1RefList;
    std::vector<TCat_Node *> List_Node_Device; ///< devices directly under the category
    CatalogTreeNode *Node = nullptr;
};

/// One GSDML file of the catalog; owns the decoded file and, between two
/// builds of the tree, its categories and device entries.
struct TCat_GSDML {
    std::unique_ptr<TGSDML> GSDML;
    std::vector<std::unique_ptr<TCat_CategoryRef>> CategoryRefList;
    std::vector<std::unique_ptr<TCat_Node>> List_Node_Device;
};

struct TCat_ProductFamily {
    std::string FProductFamily;
    std::vector<std::unique_ptr<TCat_GSDML>> GSDML_List;
    CatalogTreeNode *Node = nullptr;
};

struct TCat_Vendor {
    std::string FVendor;
    std::vector<std::unique_ptr<TCat_ProductFamily>> ProductFamily_List;
    CatalogTreeNode *Node = nullptr;
};

struct TCat_MainFamily {
    std::string FMainFamily;
    std::vector<std::unique_ptr<TCat_Vendor>> Vendor_List;
    CatalogTreeNode *Node = nullptr;
};

/// A node of the catalog tree as the dialog shows it.
struct CatalogTreeNode {
    enum class Kind { MainFamily, Vendor, ProductFamily, Category, SubCategory, Device };
    Kind kind = Kind::MainFamily;
    std::string text;
    std::vector<std::unique_ptr<CatalogTreeNode>> children;
    const TCat_GSDML *file = nullptr;  ///< device nodes: the file
    const TCat_Node *device = nullptr; ///< device nodes: the access point entry
    bool isDevice() const { return kind == Kind::Device; }
};

/// What tells look-alike devices apart: the access point's order number and
/// releases, and the version and date the description's file name carries
/// ("GSDML-V2.43-Vendor-Device-20220817.xml": "V2.43", "2022-08-17"; empty
/// when the name does not follow that form).
struct DeviceDetails {
    std::string orderNumber, hardwareRelease, softwareRelease, fileVersion, fileDate;
};
DeviceDetails deviceDetails(const TGSDML &gsdml, const TDeviceAccessPointItem &dap);

struct CatalogTree {
    std::vector<std::unique_ptr<CatalogTreeNode>> roots;
};

/// A file the catalog did not take, and why.
struct CatalogSkip {
    std::string file; ///< file name, no folder
    std::string reason;
};

/// Result of decoding a catalog folder: the decoded files in sorted name
/// order and the files not taken. Value handed from the loader to the owner.
struct CatalogLoad {
    std::vector<std::unique_ptr<TGSDML>> decoded;
    std::vector<CatalogSkip> skipped;
};

/// The catalog of devices. One program-wide instance (programCatalog());
/// only its owner's thread touches it.
class DeviceCatalog {
public:
    std::vector<std::unique_ptr<TCat_MainFamily>> MainFamily_List;
    /// Files of the catalog folder that were not taken, with the reason.
    std::vector<CatalogSkip> Skipped;

    /// Adds a decoded file under its main family, vendor and product family;
    /// false (and the file is dropped) when that product family already
    /// lists a file of the same name.
    bool Add_GSDML(std::unique_ptr<TGSDML> gsdml);
    /// Adds the loader's files in their order and records the skipped ones.
    void fill(CatalogLoad load);
    /// Rebuilds the categories, device entries and the tree.
    CatalogTree Show_Catalog();
    void clear();
};

/// The catalog of this run, created at program start. User-interface thread only.
DeviceCatalog &programCatalog();

/// Files of the catalog folder that the loader takes: names matching
/// GSDML*.xml (letter case ignored), not in subfolders, regular writable
/// files; sorted by name. Others matching the name go to skipped with a reason.
struct CatalogFolderListing {
    std::vector<std::filesystem::path> files;
    std::vector<CatalogSkip> skipped;
};
CatalogFolderListing listCatalogFolder(const std::filesystem::path &folder);

/// Progress of a load: files decoded so far and in all. Called from worker threads.
using CatalogProgress = std::function<void(std::size_t done, std::size_t total)>;

/// The busy line while the catalog loads: the loading text, then how many
/// files are decoded of all ("Loading Catalog... 3 of 12"); the text alone
/// before the count is known.
std::string catalogProgressText(std::string_view loading, std::size_t done, std::size_t total);

/// Decodes the files on `workers` threads (0: one per core). The result keeps
/// the files' order whatever the timing; failed files are skipped with their
/// reason. A stop request leaves the remaining files undecoded.
CatalogLoad decodeCatalogFiles(const std::vector<std::filesystem::path> &files, unsigned workers = 0,
                               const CatalogProgress &progress = {}, std::stop_token stop = {});

/// listCatalogFolder + decodeCatalogFiles; a missing folder gives an empty load.
CatalogLoad decodeCatalogFolder(const std::filesystem::path &folder, unsigned workers = 0,
                                const CatalogProgress &progress = {}, std::stop_token stop = {});

/// Outcome of importing a file into the catalog (Add Device).
struct CatalogImport {
    enum class Status {
        Added,         ///< copied into the folder and added to the catalog
        AlreadyListed, ///< copied, but its product family already lists that file name
        Declined,      ///< the user kept the existing file
        Failed,        ///< not decoded or not copied; reason says why
    };
    Status status = Status::Failed;
    std::string reason;
};

/// The question asked before a file of the catalog folder is replaced.
inline constexpr const char *kCatalogOverwriteQuestion =
    "File already present in Catalog. Do you wanto to overwrite?";

/// Decodes source in place; when it decodes, copies it into the catalog folder
/// (asking confirmOverwrite first when the name is taken), decodes the copy and
/// adds it to the catalog.
CatalogImport importCatalogFile(DeviceCatalog &catalog, const std::filesystem::path &catalogFolder,
                                const std::filesystem::path &source,
                                const std::function<bool()> &confirmOverwrite);

} // namespace velmoran::profinet
