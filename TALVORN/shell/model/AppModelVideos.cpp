/*
 * Sets up the two video tools and ties them to the rest of the application. The quick converter is
 * made when first asked for. startVideos shares one set of file operations and one scratch folder
 * between the conversion engine and the playback storage, then hands both to a single controller
 * together with callbacks for revealing files, copying text and reporting tasks. The quit
 * component later questions that same controller, so what blocks quitting is the work it has
 * running at that moment.
 */
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/files/video/VideoToolController.h"
#include "TALVORN/files/video/VideoToolEngine.h"
#include "TALVORN/files/videoviews/VideoPlaybackWindow.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/ToolJobQuitComponent.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace talvorn {

// The model keeps ownership and returns the same converter on later calls. The settings' defaults
// must exist by the first call, because they are dereferenced here.
VideoQuickConverter* AppModel::videoQuick() {
    if (!m_videoQuick)
        // Output names follow the captures' rule for a safe file name, with room left for the highest
        // number and the longest extension.
        m_videoQuick = std::make_unique<VideoQuickConverter>(*m_settingsStore.defaults(), [](const QString& name) {
            // Sanitizing comes first, so the length is fitted on the characters that will really
            // be written.
            return CaptureLibrary::fittedBaseName(CaptureLibrary::sanitizedCaptureFileName(name), QStringLiteral(" 9999.mp4"));
        }, std::make_shared<ArchiveWorkingNames>(QDir(m_platform.paths.applicationSupport).filePath(QLatin1String(ArchiveWorkingNames::notesFolderName))));
    return m_videoQuick.get();
}

void AppModel::startVideos(bool enabled) {
    // The classic tool's copies live in the user's own cache, never in the shared /tmp. Without a cache
    // folder (no home to put it in) there is no scratch folder either, and a copy fails as inaccessible
    // rather than landing in whatever folder the program was started from.
    const QString& caches = m_platform.paths.caches;
    // An absolute caches path gets a VideoScratch folder inside it; an empty or relative one gives
    // an empty base, which skips the folder creation below.
    const QString base = QDir::isAbsolutePath(caches) ? QDir(caches).filePath(QStringLiteral("VideoScratch")) : QString();
    if (!base.isEmpty()) {
        QDir().mkpath(base);
        // Set on each start, so a folder that already existed with wider permissions is narrowed
        // to its owner as well.
        QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    auto ops = std::make_shared<FileOpsLinux>();
    auto engine = std::make_shared<VideoToolEngine>(ops, base);
    // The playback controller receives a factory for its presenter, so no window is built here.
    auto playback = std::make_shared<VideoPlaybackController>(std::make_shared<VideoPlaybackStorage>(ops, base), [] {
        return std::unique_ptr<VideoPlaybackPresenter>(new VideoPlaybackWindow);
    });
    // The callbacks below may be called after the model is gone; the guarded pointer then reads as
    // null.
    QPointer<AppModel> self(this);
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    VideoToolController::Tracker tracker;
    tracker.isOn = [self] { return self && self->taskMonitor() && self->taskMonitor()->isEnabled(); };
    // Gives the new task's id, or a text saying why none was started. A model or monitor that no
    // longer exists reads the same as a disabled monitor.
    tracker.start = [self](bool keepAwake) -> std::expected<QUuid, QString> {
        TaskMonitorController* monitor = self ? self->taskMonitor() : nullptr;
        if (!monitor)
            return std::unexpected(errorDescription(TaskMonitorError::disabled));
        // The time limit is read from the monitor's preferences at each start, so a changed
        // preference applies to the next task.
        auto started = monitor->startTask(QStringLiteral("Video Preparation"), TrackedTaskKind::render,
                                          TrackedTask::Reporter::videoPreparation, monitor->preferences().maximumMinutes, keepAwake);
        if (!started)
            return std::unexpected(errorDescription(started.error()));
        return *started;
    };
    tracker.report = [self](const QUuid& id, VideoToolController::Tracker::State state, const QString& note) {
        using Reported = VideoToolController::Tracker::Reported;
        TaskMonitorController* monitor = self ? self->taskMonitor() : nullptr;
        if (!monitor)
            return Reported::gone;
        // A state other than completed or failed is reported as cancelled.
        const TrackedTaskState reported = state == VideoToolController::Tracker::State::completed ? TrackedTaskState::completed
                                          : state == VideoToolController::Tracker::State::failed  ? TrackedTaskState::failed
                                                                                                  : TrackedTaskState::cancelled;
        const auto done = monitor->report(id, reported, note, TrackedTask::Reporter::videoPreparation);
        if (done)
            return Reported::delivered;
        // These errors mean that the monitor has no running task left to take the report, so they
        // count as gone, just like a missing monitor. Other errors count as a failed delivery.
        switch (done.error()) {
        case TaskMonitorError::disabled:
        case TaskMonitorError::missing:
        case TaskMonitorError::ended:
        case TaskMonitorError::quitting:
            return Reported::gone;
        default:
            return Reported::failed;
        }
    };
    m_videos = std::make_unique<VideoToolController>(VideoToolController::Dependencies{
        *m_settingsStore.defaults(), engine, playback,
        [self](const QString& path) {
            if (self && self->finderReveal())
                self->finderReveal()->revealPaths({path});
        },
        [pasteboard](const QString& text) { return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text)); },
        std::move(tracker)});
    VideoToolController* controller = m_videos.get();
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::videos);
}

QuitComponent AppModel::videosQuitComponent() const {
    // With no controller this general component is returned unchanged; otherwise its two callbacks
    // are replaced below.
    QuitComponent component = toolJobQuitComponent(m_videos.get(), QuitFinding::Concern::unfinishedVideoFiles);
    if (!m_videos)
        return component;
    // An open preview counts as work too: its stored copy is removed, verified, before the end.
    QPointer<VideoToolController> controller(m_videos.get());
    component.hasPendingWork = [controller] { return controller && (controller->isBusy() || controller->playback().isActive()); };
    // Quitting waits for done, so it is called at once when the controller has gone and could not
    // call it itself.
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (!controller) {
            done();
            return;
        }
        controller->cancelForQuit(done);
    };
    return component;
}

} // namespace talvorn
