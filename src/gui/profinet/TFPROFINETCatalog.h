#pragma once
// "PROFINET Devices Catalog": the tree of known PROFINET devices (main family,
// vendor, product family, category, subcategory, device access point), the
// choice of one access point for the network editor, and the import of
// further GSDML files into the catalog folder. Also the loader that fills the
// program-wide catalog off the user-interface thread at start-up.

#include "core/profinet/catalog.hpp"

#include <QDialog>
#include <QObject>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmoran::gui {

struct AppContext;
class TitlePanel;

/// Loads the catalog folder into a catalog: decoding runs on worker threads
/// (one per core); the catalog itself is filled on the user-interface thread
/// when decoding ends, so nothing else ever sees it half-filled. Signals are
/// delivered on the user-interface thread. Create and use on that thread.
class TPROFINETCatLoad : public QObject {
    Q_OBJECT
public:
    explicit TPROFINETCatLoad(profinet::DeviceCatalog &catalog, QObject *parent = nullptr);
    /// Stops the decoding (files not yet started are left out) and waits for it.
    ~TPROFINETCatLoad() override;

    /// Emits started(), then loads folder (an empty path or a missing folder
    /// gives an empty load). Does nothing while a load runs. workers 0: one per core.
    void start(const std::filesystem::path &folder, unsigned workers = 0);
    bool isRunning() const { return m_running; }

signals:
    void started();
    /// Files decoded so far, of total.
    void progress(int done, int total);
    /// The catalog holds the folder's files.
    void finished();

private:
    profinet::DeviceCatalog &m_catalog;
    std::jthread m_thread;
    bool m_running = false;
};

class TFPROFINETCatalog : public QDialog {
    Q_OBJECT
public:
    /// catalogFolder: where Add Device copies files (the application's
    /// PROFINET_Catalog folder).
    TFPROFINETCatalog(AppContext &ctx, profinet::DeviceCatalog &catalog, std::filesystem::path catalogFolder,
                      QWidget *parent = nullptr);
    void Set_Lang();
    /// Clears the selection and rebuilds the tree.
    void Show_Catalog();
    /// A click on a tree node: a device node becomes the selection.
    void TW_CatalogClick(QTreeWidgetItem *item);
    /// Asks for a GSDML file and imports it into the catalog.
    void Btn_AddDeviceClick();

    // The selection; valid until the next showing or click. The caller uses it
    // only after OK and when Selected_GSDML is set.
    const profinet::TGSDML *Selected_GSDML = nullptr;
    std::string Selected_Device_ID;
    std::string Selected_AccessPoint_ID; ///< the access point's ID: names may repeat in a file
    std::string Selected_Device;
    std::string Selected_CategoryRef;

    QTreeWidget *tree() const { return TW_Catalog; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void clearSelection();
    void addNodes(QTreeWidgetItem *parent, const profinet::CatalogTreeNode &node);
    void showSkipped();

    AppContext &m_ctx;
    profinet::DeviceCatalog &m_catalog;
    std::filesystem::path m_folder;
    profinet::CatalogTree m_tree;
    TitlePanel *m_title;
    QTreeWidget *TW_Catalog;
    QLabel *L_Skipped;
    QLabel *L_DeviceDetails;
    /// Order number, releases, file version and date of a device node.
    static QString detailsOf(const profinet::CatalogTreeNode &node);
    QPushButton *Btn_AddDevice;
    QPushButton *Btn_OK;
    QPushButton *Btn_Cancel;
};

} // namespace velmoran::gui
