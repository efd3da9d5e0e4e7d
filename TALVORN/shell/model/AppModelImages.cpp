#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/files/output/ArchiveWorkingNames.h"
#include "TALVORN/files/output/FileOpsLinux.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/ToolJobQuitComponent.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QDir>
#include <QPointer>

namespace talvorn {

void AppModel::startImages(bool enabled) {
    // Unfinished exports are noted beside the archives' ones, so the start-up sweep clears both.
    auto engine = std::make_shared<ImageToolEngine>(
        std::make_shared<FileOpsLinux>(),
        std::make_shared<ArchiveWorkingNames>(QDir(m_platform.paths.applicationSupport).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName))));
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    m_images = std::make_unique<ImageToolController>(ImageToolController::Dependencies{
        *m_settingsStore.defaults(), engine,
        [self = QPointer<AppModel>(this)](const QString& path) {
            if (self && self->finderReveal())
                self->finderReveal()->revealPaths({path});
        },
        [pasteboard](const QString& text) {
            return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text));
        }});
    ImageToolController* controller = m_images.get();
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::images);
}

QuitComponent AppModel::imagesQuitComponent() const {
    return toolJobQuitComponent(m_images.get(), QuitFinding::Concern::partialImageOutput);
}

} // namespace talvorn
