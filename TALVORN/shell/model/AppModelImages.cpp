#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/files/output/ArchiveWorkingNames.h"
#include "TALVORN/files/output/FileOpsLinux.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/delegate/QuitFinding.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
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
    QuitComponent component;
    component.owner = m_images.get();
    if (!m_images)
        return component;
    QPointer<ImageToolController> controller(m_images.get());
    component.hasPendingWork = [controller] { return controller && controller->isBusy(); };
    // No job starts any more; the running one is cancelled and its clean-up awaited before the end.
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (controller)
            controller->terminate();
        if (!controller || !controller->task()) {
            done();
            return;
        }
        ImageToolController::Task task = *controller->task();
        task.then(QCoreApplication::instance(), [done] { done(); }).onCanceled([done] { done(); });
    };
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->resumeAfterCancelledQuit();
    };
    component.findings = [controller] {
        std::vector<QuitFinding> findings;
        if (controller && controller->cleanupIssue())
            findings.push_back({QuitFinding::Concern::partialImageOutput, *controller->cleanupIssue()});
        return findings;
    };
    return component;
}

} // namespace talvorn
