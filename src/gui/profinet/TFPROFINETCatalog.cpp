/*
 * Loads a PROFINET device catalog in the background and shows it in a dialog for picking a device.
 * TPROFINETCatLoad decodes the catalog folder on a worker thread. It posts progress and the
 * finished result back to its own thread, where the shared DeviceCatalog is filled.
 * TFPROFINETCatalog rebuilds its tree from that catalog on each show, and each item holds a
 * pointer to its catalog node. A click on a device fills the Selected_ fields that callers read
 * after the dialog closes. Adding a device imports one file into the catalog folder and then
 * redraws the tree.
 */
#include "gui/profinet/TFPROFINETCatalog.h"

#include "core/common/files.hpp"
#include "gui/app/AppContext.h"
#include "gui/widgets/OkCancelRow.h"
#include "gui/widgets/TitlePanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmoran::gui {

namespace fs = std::filesystem;
using profinet::CatalogTreeNode;

// ---- loader ------------------------------------------------------------------------

TPROFINETCatLoad::TPROFINETCatLoad(profinet::DeviceCatalog &catalog, QObject *parent)
    : QObject(parent)
    , m_catalog(catalog) {}

// The stop request lets the decoder end early, and the join keeps the worker from outliving the
// loader it posts to.
TPROFINETCatLoad::~TPROFINETCatLoad() {
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TPROFINETCatLoad::start(const fs::path &folder, unsigned workers) {
    // m_running is cleared only once the result has been filled on this object's thread, so a
    // start while a load runs is ignored.
    if (m_running)
        return;
    m_running = true;
    if (m_thread.joinable())
        m_thread.join(); // the previous load has delivered its result already
    emit started();
    // folder is captured by value, so the worker does not depend on the caller's path after start
    // returns.
    m_thread = std::jthread([this, folder, workers](std::stop_token stop) {
        // report runs on the worker thread. The queued call moves the progress signal onto the
        // loader's own thread, and the counts are narrowed to int there.
        auto report = [this](std::size_t done, std::size_t total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progress(int(done), int(total)); }, Qt::QueuedConnection);
        };
        // The load is held by a shared pointer, so the queued lambda carries only the pointer, and
        // the fill then moves the decoded contents out once.
        auto load = std::make_shared<profinet::CatalogLoad>(
            profinet::decodeCatalogFolder(folder, workers, report, stop));
        // The catalog is filled where it is read: on the user-interface thread.
        QMetaObject::invokeMethod(
            this,
            [this, load] {
                m_catalog.fill(std::move(*load));
                m_running = false;
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

// ---- dialog ------------------------------------------------------------------------

namespace {
// The role under which each tree item stores the address of its catalog node.
constexpr int kNodeRole = Qt::UserRole + 1;
}

TFPROFINETCatalog::TFPROFINETCatalog(AppContext &ctx, profinet::DeviceCatalog &catalog,
                                     fs::path catalogFolder, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_catalog(catalog)
    , m_folder(std::move(catalogFolder)) {
    QVBoxLayout *v = nullptr;
    m_title = beginDialog(this, "TFPROFINETCatalog", QString::fromStdString(ctx.profile.softwareCode), v, 10);
    setWindowFlags(Qt::Dialog); // resizable

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    TW_Catalog = new QTreeWidget(this);
    TW_Catalog->setObjectName("TW_Catalog");
    TW_Catalog->setHeaderHidden(true);
    TW_Catalog->setRootIsDecorated(false);
    TW_Catalog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TW_Catalog->setSelectionMode(QAbstractItemView::SingleSelection);
    TW_Catalog->setItemsExpandable(true);
    TW_Catalog->setExpandsOnDoubleClick(true);
    body->addWidget(TW_Catalog, 1);
    // Files of the catalog folder that were not taken; the reasons on hover.
    L_Skipped = new QLabel(this);
    L_Skipped->setObjectName("L_Skipped");
    L_Skipped->setStyleSheet("color: #a04000;");
    L_Skipped->hide();
    body->addWidget(L_Skipped);
    // What tells look-alike devices apart, for the device clicked.
    L_DeviceDetails = new QLabel(this);
    L_DeviceDetails->setObjectName("L_DeviceDetails");
    L_DeviceDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(L_DeviceDetails);
    v->addLayout(body, 1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 6, 0, 0);
    Btn_AddDevice = new QPushButton(this);
    Btn_AddDevice->setObjectName("Btn_AddDevice");
    Btn_AddDevice->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    Btn_AddDevice->setMinimumHeight(30);
    row->addWidget(Btn_AddDevice);
    row->addStretch(1);
    v->addLayout(row);
    addOkCancelRow(this, v, Btn_OK, Btn_Cancel);
    resize(800, 500);

    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_AddDevice, &QPushButton::clicked, this, &TFPROFINETCatalog::Btn_AddDeviceClick);
    connect(TW_Catalog, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int) { TW_CatalogClick(item); });
    Set_Lang();
}

void TFPROFINETCatalog::Set_Lang() {
    setWindowTitle(m_ctx.tr(2200));
    m_title->setSubtitle(m_ctx.tr(2201));
    Btn_OK->setText(m_ctx.tr(2202));
    Btn_OK->setToolTip(m_ctx.tr(2203));
    Btn_Cancel->setText(m_ctx.tr(2204));
    Btn_Cancel->setToolTip(m_ctx.tr(2205));
    Btn_AddDevice->setText(m_ctx.tr(2206));
    Btn_AddDevice->setToolTip(m_ctx.tr(2207));
}

void TFPROFINETCatalog::showEvent(QShowEvent *e) {
    // The tree is rebuilt on each show, so a catalog that finished loading after the dialog was
    // built shows up, and any earlier selection is dropped.
    QDialog::showEvent(e);
    Show_Catalog();
}

// All five selection fields are reset together, so a caller never sees a mix of two selections.
void TFPROFINETCatalog::clearSelection() {
    Selected_GSDML = nullptr;
    Selected_Device_ID.clear();
    Selected_AccessPoint_ID.clear();
    Selected_Device.clear();
    Selected_CategoryRef.clear();
}

void TFPROFINETCatalog::addNodes(QTreeWidgetItem *parent, const CatalogTreeNode &node) {
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, QString::fromStdString(node.text));
    if (node.isDevice())
        item->setToolTip(0, detailsOf(node));
    item->setIcon(0, style()->standardIcon(node.isDevice() ? QStyle::SP_DriveNetIcon : QStyle::SP_DirIcon));
    // The pointer refers to a node of m_tree. Show_Catalog clears the tree widget before it
    // replaces m_tree, so no item keeps a pointer into a tree that was replaced.
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    for (const auto &c : node.children)
        addNodes(item, *c);
}

void TFPROFINETCatalog::Show_Catalog() {
    clearSelection();
    // Clearing the tree widget must come before m_tree is reassigned, because the old items point
    // into the old tree.
    TW_Catalog->clear();
    m_tree = m_catalog.Show_Catalog();
    for (const auto &root : m_tree.roots)
        addNodes(TW_Catalog->invisibleRootItem(), *root);
    TW_Catalog->expandAll();
    L_DeviceDetails->clear();
    showSkipped();
}

void TFPROFINETCatalog::showSkipped() {
    const auto &skipped = m_catalog.Skipped;
    // With nothing skipped, the line is hidden and the layout is applied at once, so the tree
    // takes back the space.
    if (skipped.empty()) {
        L_Skipped->hide();
        layout()->activate();
        return;
    }
    QStringList lines;
    for (const auto &s : skipped)
        lines << QString::fromStdString(s.file + ": " + s.reason);
    // With 3 skipped files, the first named a.xml, the line reads "3 file(s) of the catalog folder
    // not loaded: a.xml, ...". The tooltip lists every file with its reason.
    L_Skipped->setText(
        QString("%1 file(s) of the catalog folder not loaded: %2")
            .arg(skipped.size())
            .arg(QString::fromStdString(skipped.front().file) + (skipped.size() > 1 ? ", ..." : "")));
    L_Skipped->setToolTip(lines.join("\n"));
    L_Skipped->show();
    layout()->activate(); // place the line now, not at the next event round
}

QString TFPROFINETCatalog::detailsOf(const CatalogTreeNode &node) {
    // A node without a file, a device or an access point gets an empty text, so its tooltip and
    // details stay empty.
    if (!node.file || !node.device || !node.device->AccessPoint)
        return {};
    profinet::DeviceDetails d = profinet::deviceDetails(*node.file->GSDML, *node.device->AccessPoint);
    // Empty fields are shown as "-" so the columns of the line stay readable.
    auto or_ = [](const std::string &t) { return QString::fromStdString(t.empty() ? "-" : t); };
    return QString("Order number: %1   Hardware: %2   Software: %3   GSDML: %4 of %5")
        .arg(or_(d.orderNumber), or_(d.hardwareRelease), or_(d.softwareRelease), or_(d.fileVersion),
             or_(d.fileDate));
}

void TFPROFINETCatalog::TW_CatalogClick(QTreeWidgetItem *item) {
    clearSelection();
    L_DeviceDetails->clear();
    if (!item)
        return;
    const auto *node = reinterpret_cast<const CatalogTreeNode *>(item->data(0, kNodeRole).value<quintptr>());
    // Clicking a folder leaves the selection cleared, so Selected_GSDML stays null.
    if (!node || !node->isDevice())
        return;
    L_DeviceDetails->setText(detailsOf(*node));
    Selected_GSDML = node->file->GSDML.get();
    Selected_Device_ID = node->device->FModuleNameID;
    // A device without an access point gets an empty access point ID.
    Selected_AccessPoint_ID = node->device->AccessPoint ? std::string(node->device->AccessPoint->FID) : "";
    Selected_Device = node->device->FModuleName;
    Selected_CategoryRef = node->device->FCategoryRef;
}

void TFPROFINETCatalog::Btn_AddDeviceClick() {
    // The file dialog opens in the catalog folder.
    auto file =
        m_ctx.prompts.openFile(m_ctx.text(2206), files::toUtf8(m_folder), "GSDML File (*.xml);;All File (*)");
    if (!file)
        return;
    // The callback decides whether an existing file is overwritten, by a confirmation shown with
    // the error icon.
    auto result = profinet::importCatalogFile(m_catalog, m_folder, files::u8path(*file), [this] {
        return m_ctx.prompts.confirm(profinet::kCatalogOverwriteQuestion, Prompts::Icon::Error);
    });
    using Status = profinet::CatalogImport::Status;
    // A failed import shows its reason, and a declined one changes nothing. Any other result
    // redraws the tree, which also clears the selection.
    if (result.status == Status::Failed)
        m_ctx.prompts.error(result.reason);
    else if (result.status != Status::Declined)
        Show_Catalog();
}

} // namespace velmoran::gui
