// Screen recording's place in the application model: one controller on this session's engine and the
// private drafts store, its limit timer on, each kept draft finished by the timeline copy; switched as
// the Screen Recording module; stopped and saved when quitting begins, with a draft left for review
// told in the quit review.
#include "TALVORN/capture/recording/MakeScreenRecordingCapture.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/capture/recording/ScreenRecordingTimeline.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/delegate/QuitFinding.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"

#include <QFutureWatcher>
#include <QPointer>

namespace talvorn {

void AppModel::startScreenRecording(bool enabled) {
    auto ops = std::make_shared<FileOpsLinux>();
    ScreenRecordingController::Dependencies dependencies;
    dependencies.capture = makeScreenRecordingCapture(*m_platform.screenCapture, m_platform.applicationIdentity.get(),
                                                         m_platform.audio);
    dependencies.store = std::shared_ptr<ScreenRecordingFileStore>(ScreenRecordingFileStore::makeDefault(*ops));
    dependencies.ops = ops;
    // A kept draft whose pictures stopped before its sound holds its last picture to the end.
    dependencies.finishFile = ScreenRecordingTimeline::finishFile();
    // The store holds a reference to its file operations: they live as long as the controller does.
    m_screenRecordingFiles = ops;
    m_screenRecording = std::make_unique<ScreenRecordingController>(std::move(dependencies));
    ScreenRecordingController* controller = m_screenRecording.get();
    // Switching it on asks whether there is a sound server to record from, which opens the server's
    // library: after the first frame, as the sound devices' first read.
    followModuleController(controller, TalvornModule::screenRecording, true);
    if (enabled)
        switchAfterFirstFrame(controller, TalvornModule::screenRecording);
}

QuitComponent AppModel::screenRecordingQuitComponent() const {
    QuitComponent component;
    component.owner = m_screenRecording.get();
    if (!m_screenRecording)
        return component;
    QPointer<ScreenRecordingController> controller(m_screenRecording.get());
    component.stopNow = [controller] {
        if (controller)
            controller->prepareForQuit();
    };
    component.hasPendingWork = [controller] {
        return controller && (controller->task().has_value() || controller->cleanupIssue().has_value());
    };
    component.needsRunningApplication = [controller] { return controller && controller->task().has_value(); };
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (!controller || !controller->task() || controller->task()->isFinished())
            return done();
        auto* watcher = new QFutureWatcher<void>(controller.data());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done] {
            watcher->deleteLater();
            done();
        });
        watcher->setFuture(*controller->task());
    };
    component.findings = [controller] {
        std::vector<QuitFinding> findings;
        if (controller && controller->cleanupIssue())
            findings.push_back({QuitFinding::Concern::recordingDraft, *controller->cleanupIssue()});
        return findings;
    };
    return component;
}

} // namespace talvorn
