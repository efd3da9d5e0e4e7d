// Model Data's place in the application model: one controller with a disk-space scanner, a folder
// access service and a store locator of its own, switched with its module.
#include "TALVORN/automation/modeldata/ModelDataController.h"
#include "TALVORN/automation/modeldata/ModelStoreLocator.h"
#include "TALVORN/files/diskactivity/DiskSpaceScanner.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/favorites/FolderAccess.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QDir>
#include <QPointer>

namespace talvorn {

// Expects to run once: the module row added at the end keeps a raw pointer to the controller, so
// m_modelData must not be replaced while that row is in use.
void AppModel::startModelData(bool enabled) {
    // Reuses the file operations if they already exist; they are dereferenced for the scanner
    // below, so they have to be there first.
    if (!m_duplicateFiles)
        m_duplicateFiles = std::make_shared<FileOpsLinux>();
    auto access = std::make_shared<FolderAccess>();
    auto scanner = std::make_shared<DiskSpaceScanner>(DiskSpaceScanner::Dependencies{
        std::make_shared<FolderAccess>(), *m_duplicateFiles, {}, DiskSpaceScanner::Limits{100'000, 64, 1'000}});
    auto locator = std::make_shared<ModelStoreLocator>(
        ModelStoreLocator::Dependencies{QDir::homePath(), std::make_shared<FolderAccess>()});
    QPointer<AppModel> self(this);
    // May be null; the copy callback then returns false, the same answer as for a failed write.
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    m_modelData = std::make_unique<ModelDataController>(ModelDataController::Dependencies{
        *m_settingsStore.defaults(), std::move(scanner), std::move(access), std::move(locator),
        [self](const QString& path) {
            if (self && self->finderReveal())
                self->finderReveal()->revealPaths({path});
        },
        [pasteboard](const QString& text) { return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text)); }});
    ModelDataController* controller = m_modelData.get();
    // Switched before onStateChanged is set here, so followModuleController makes up for changes
    // the hook missed by reading the run state once at its end.
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::modelData);
}

} // namespace talvorn
