#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/filetools/FileRecipeRunner.h"
#include "TALVORN/files/filetools/SoundConverterController.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/BlockingCall.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/TaskExportTracking.h"
#include "TALVORN/shell/model/ToolJobQuitComponent.h"
#include "TALVORN/shell/model/VisionGateRunner.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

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
    // The task monitor is made before the file tools.
    controller->trackExport = taskExportTracking(m_taskMonitor.get(), TaskExportSource::images);
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::images);
    // A killed conversion's hidden file is noted like the exports; its private MP3 folder is cleared
    // once the first window is drawn, off the main thread: the temporary folder may hold thousands of
    // entries. A conversion started meanwhile holds its own folder locked, so the sweep leaves it.
    m_deferredStart.push_back(
        [] { (void)QtConcurrent::run([] { AudioConverter::sweepScratchFolders(QDir::tempPath()); }); });
    m_sounds = std::make_unique<SoundConverterController>(AudioConverter::encoderFolders(), std::make_shared<ArchiveWorkingNames>(QDir(m_platform.paths.applicationSupport).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName))));
}

FileRecipeRunner* AppModel::fileRecipes() {
    if (m_fileRecipes)
        return m_fileRecipes.get();
    QPointer<AppModel> self(this);
    FileRecipeRunner::Dependencies dependencies{*this, *m_router, m_images.get(), m_archives.get(), m_sounds.get()};
    dependencies.pdf = m_pdf.get();
    dependencies.videoQuick = [self] { return self ? self->videoQuick() : nullptr; };
    dependencies.showMainWindow = [self] {
        if (self && self->m_showMainWindow)
            self->m_showMainWindow();
    };
    dependencies.reveal = [self](const QString& path) {
        if (self && self->finderReveal())
            self->finderReveal()->revealPaths({path});
    };
    dependencies.blockingRunner = visionGateRunner();
    dependencies.workingNames = std::make_shared<ArchiveWorkingNames>(QDir(m_platform.paths.applicationSupport).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName)));
    m_fileRecipes = std::make_unique<FileRecipeRunner>(std::move(dependencies));
    return m_fileRecipes.get();
}

QuitComponent AppModel::imagesQuitComponent() const {
    QuitComponent images = toolJobQuitComponent(m_images.get(), QuitFinding::Concern::partialImageOutput);
    if (!m_sounds)
        return images;
    // A sound conversion's encoder child is ended with the image job, so none outlives the program.
    QPointer<SoundConverterController> sounds(m_sounds.get());
    images.owner = images.owner ? images.owner : sounds.data();
    images.hasPendingWork = [pending = images.hasPendingWork, sounds] {
        return (pending && pending()) || (sounds && sounds->isBusy());
    };
    images.finishForQuit = [finish = images.finishForQuit, sounds](const QuitComponent::Done& done) {
        const auto afterImages = [sounds, done] {
            if (sounds)
                sounds->terminate();
            const std::optional<QFuture<void>> task = sounds ? sounds->task() : std::nullopt;
            if (!task) {
                done();
                return;
            }
            // The quit routine is told on the main thread, whichever way the job ended.
            thenQueued(whenEnded(*task), QCoreApplication::instance(), [done] { done(); });
        };
        if (finish)
            finish(afterImages);
        else
            afterImages();
    };
    images.restoreAfterCancelledQuit = [restore = images.restoreAfterCancelledQuit, sounds] {
        if (restore)
            restore();
        if (sounds)
            sounds->resumeAfterCancelledQuit();
    };
    return images;
}

} // namespace talvorn
