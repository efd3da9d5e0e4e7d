// Video mode of the capture coordinator: what the user picked on the screen becomes the recording
// controller's target, the captures folder its destination, and the recording starts; the same action
// again stops and saves it.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"

#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "platform/capture/ScreenCapture.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>

namespace talvorn {

namespace {

using Task = ScreenRecordingController::Task;

// Runs `then` once the step has ended; a refused step (none) calls it at once.
void afterStep(QObject* context, const std::optional<Task>& task, std::function<void()> then)
{
    if (!task || task->isFinished())
        return then();
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then();
    });
    watcher->setFuture(*task);
}

std::optional<ScreenshotCaptureTarget> recordingTargetFor(const QList<ScreenshotCaptureTarget>& targets,
                                                          const CaptureSelection& chosen)
{
    for (const ScreenshotCaptureTarget& target : targets) {
        if (chosen.kind == CaptureSelection::Kind::window) {
            if (const auto* w = std::get_if<ScreenshotCaptureTarget::Window>(&target.kind); w && w->windowID == chosen.windowID)
                return target;
        } else if (const auto* d = std::get_if<ScreenshotCaptureTarget::Display>(&target.kind); d && d->displayID == chosen.displayID) {
            return target;
        }
    }
    return std::nullopt;
}

} // namespace

void CaptureCoordinator::beginRecording(CaptureTarget target, std::optional<CaptureSelection> selection)
{
    ScreenRecordingController* controller = recording();
    if (!controller)
        return;
    using Phase = ScreenRecordingController::Phase;
    if (controller->phase() == Phase::starting || controller->phase() == Phase::recording) {
        controller->stop(ScreenRecordingController::StopIntent::save);
        return;
    }
    if (m_busy || controller->task())
        return;
    // The notice at the end of the last run said where its draft was kept; recording again keeps it
    // there for review and goes on.
    if (controller->cleanupIssue())
        controller->keepUnfinishedDraft();
    if (!controller->isEnabled())
        enable(TalvornModule::screenRecording);
    if (!controller->isEnabled()) {
        showNotice(tr("Screen Recording is turned off. Turn it on in TALVORN's modules, then try again."));
        return;
    }
    if (!m_screen.canCapture()) {
        requestScreenAccess();
        return;
    }
    setBusy(true);
    if (selection) {
        recordSelection(*selection);
        return;
    }
    // Our panels leave the screen while the user picks, as for a screenshot.
    m_hiddenForShot = hideOwnPanels();
    m_overlay->setRecording(true);
    selectRegion(target, [this](std::optional<CaptureSelection> chosen) {
        m_overlay->setRecording(false);
        (void)m_overlay->takePickedScreen();
        m_screen.releaseHeldPicture();
        restoreHiddenPanels();
        if (!chosen) {
            setBusy(false);
            return;
        }
        recordSelection(*chosen);
    });
}

void CaptureCoordinator::recordSelection(const CaptureSelection& chosen)
{
    QPointer<ScreenRecordingController> controller(recording());
    if (!controller) {
        setBusy(false);
        return;
    }
    const auto fail = [this, controller](const QString& fallback) {
        setBusy(false);
        showNotice(controller && controller->failed() && controller->message() ? *controller->message() : fallback);
    };
    // The sound the user chose to record goes with every recording.
    ScreenRecordingOptions options = controller->options();
    options.systemAudio = m_preferences.systemAudio;
    options.microphone = m_preferences.microphone;
    controller->setOptions(options);
    const auto sources = controller->prepare(ScreenRecordingController::tr("Refreshing sources"), controller->refreshSources());
    afterStep(this, sources, [this, controller, chosen, fail] {
        if (!controller)
            return setBusy(false);
        const auto target = recordingTargetFor(controller->targets(), chosen);
        if (!target)
            return fail(tr("That window or display can't be recorded. Pick another one."));
        controller->setSelectedID(target->id);
        if (chosen.kind == CaptureSelection::Kind::area) {
            const auto displays = m_screen.displays();
            if (displays) {
                for (const auto& display : *displays) {
                    if (display.id != chosen.displayID)
                        continue;
                    const QRect region = chosen.rect.intersected(display.frame).translated(-display.frame.topLeft());
                    controller->setRegion(region.x(), region.y(), region.width(), region.height(), display.frame.width(),
                                          display.frame.height());
                }
            }
        }
        const auto folder =
            controller->prepare(ScreenRecordingController::tr("Checking output folder"), controller->chooseFolder(m_library->folder()));
        afterStep(this, folder, [this, controller, fail] {
            if (!controller)
                return setBusy(false);
            // Each recording gets a name of its own, so the last one is never in the way of the next.
            controller->setName(QStringLiteral("Screen Recording %1.mp4")
                                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"))));
            if (!controller->start())
                return fail(tr("The recording could not start. Open Capture in TALVORN to see why."));
            watchRecording(*controller);
            setBusy(false);
        });
    });
}

void CaptureCoordinator::watchRecording(ScreenRecordingController& controller)
{
    disconnect(m_recordingWatch);
    QPointer<ScreenRecordingController> watched(&controller);
    m_recordingWatch = connect(&controller, &ScreenRecordingController::stateChanged, this, [this, watched] {
        if (!watched || watched->phase() != ScreenRecordingController::Phase::idle)
            return;
        disconnect(m_recordingWatch);
        QString text = watched->message().value_or(QString());
        if (watched->output())
            text += QLatin1Char(' ') + QFileInfo(watched->output()->url.toLocalFile()).fileName();
        else if (watched->cleanupIssue())
            text += QLatin1Char(' ') + *watched->cleanupIssue();
        showNotice(text, watched->output().has_value());
    });
}

} // namespace talvorn
