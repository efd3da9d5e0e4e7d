/*
 * Builds the model's file tools and connects them to the desktop. The reveal service and the
 * storage overview are made on first request; favorites, duplicates and disk space are built by
 * start methods that receive the module's enabled state. A start method hands its controller small
 * callbacks, applies that state, then passes the controller to followModuleController. Showing a
 * path goes through finderReveal(), copying text through the platform pasteboard, and both do
 * nothing when the part they need is absent.
 */
#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/files/favorites/FileManagerRevealDriver.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/favorites/FolderAccess.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/storage/StorageOverviewController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/files/FileManager.h"
#include "platform/files/Trash.h"
#include "platform/instances/RunningApplications.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/windows/WindowSystem.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace talvorn {

// Callers must test the result: without a file manager it is null, and since nothing is remembered
// about that, a later call looks again.
FinderRevealService* AppModel::finderReveal() {
    if (!m_finderReveal && m_platform.fileManager) {
        // The driver is made before the service, which is built on a reference to it, so
        // m_revealDriver has to stay in place as long as m_finderReveal is used.
        m_revealDriver = std::make_unique<FileManagerRevealDriver>(*m_platform.fileManager, m_platform.runningApplications.get(),
                                                                   m_platform.windowSystem.get(), nullptr);
        m_finderReveal = std::make_unique<FinderRevealService>(*m_revealDriver);
    }
    return m_finderReveal.get();
}

StorageOverviewController& AppModel::storageOverview() {
    if (!m_storageOverview) {
        // The callback is kept by a controller, so it holds a guarded pointer and does nothing
        // once the model is gone.
        QPointer<AppModel> self(this);
        m_storageOverview = std::make_unique<StorageOverviewController>(StorageOverviewController::Dependencies{
            *m_settingsStore.defaults(), StorageSpot::Places::current(), m_platform.trash.get(),
            [self](const QStringList& paths) {
                // finderReveal() is asked at the moment of the reveal, so building the storage
                // overview does not build the reveal service too.
                if (self && self->finderReveal())
                    self->finderReveal()->revealPaths(paths);
            }});
    }
    return *m_storageOverview;
}

void AppModel::startFavorites(bool enabled) {
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    m_favorites = std::make_unique<FolderFavoritesController>(FolderFavoritesController::Dependencies{
        *m_settingsStore.defaults(), std::make_shared<FolderAccess>(),
        [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); },
        [pasteboard](const QString& text) {
            // Fails when another program holds the clipboard at once, which the pasteboard reports.
            return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text));
        }});
    // The raw pointer only names the controller for the next two calls; m_favorites keeps
    // ownership.
    FolderFavoritesController* controller = m_favorites.get();
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::favorites);
}

void AppModel::startDuplicates(bool enabled) {
    // Shared with startDiskSpace(): whichever runs first makes the file operations and the other
    // reuses them. The scanner gets the dereferenced object, so this member is what keeps
    // ownership.
    if (!m_duplicateFiles)
        m_duplicateFiles = std::make_shared<FileOpsLinux>();
    // One FolderAccess goes to both the scanner and the controller, so the two work through the
    // same object.
    auto access = std::make_shared<FolderAccess>();
    QPointer<AppModel> self(this);
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    m_duplicates = std::make_unique<DuplicateController>(DuplicateController::Dependencies{
        std::make_shared<DuplicateScanner>(DuplicateScanner::Dependencies{access, *m_duplicateFiles}), access,
        m_platform.trash.get(),
        [self](const QString& path) {
            if (self && self->finderReveal())
                self->finderReveal()->revealPaths({path});
        },
        [pasteboard](const QString& text) {
            // Taken when we own the clipboard afterwards, which the pasteboard reports.
            return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text));
        }});
    DuplicateController* controller = m_duplicates.get();
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::duplicates);
}

void AppModel::startDiskSpace(bool enabled) {
    // The same guard as in startDuplicates(), so the two modules can start in either order.
    if (!m_duplicateFiles)
        m_duplicateFiles = std::make_shared<FileOpsLinux>();
    auto access = std::make_shared<FolderAccess>();
    QPointer<AppModel> self(this);
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    m_diskSpace = std::make_unique<DiskSpaceController>(DiskSpaceController::Dependencies{
        *m_settingsStore.defaults(), std::make_shared<DiskSpaceScanner>(DiskSpaceScanner::Dependencies{access, *m_duplicateFiles}),
        access,
        [self](const QString& path) {
            if (self && self->finderReveal())
                self->finderReveal()->revealPaths({path});
        },
        [pasteboard](const QString& text) { return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text)); }});
    // Like the other start methods, the enabled state is set before the controller is handed on to
    // follow its module.
    DiskSpaceController* controller = m_diskSpace.get();
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::diskSpace);
}

} // namespace talvorn
