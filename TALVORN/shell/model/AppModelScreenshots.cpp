// The Screenshots session's place in the application model: one controller on its own engine, with the
// screen facility's targets and stills, the area capturer, the clipboard and the file manager.
#include "TALVORN/capture/ocr/OCRScreenCapture.h"
#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/delegate/QuitFinding.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QPointer>

namespace talvorn {

// Builds the screenshot session and describes to the quit routine how to wind it down. The engine
// goes both into the controller's dependencies and, by reference, to the capture object, so both
// work on the same one. Results leave through two callbacks, one for the clipboard and one for the
// file manager. At quit, the component's hooks reach the controller through a guarded pointer and
// do nothing, or answer at once, when it is gone.
void AppModel::startScreenshots(bool enabled) {
    auto engine = std::make_shared<ScreenshotEngine>(std::make_shared<FileOpsLinux>());
    platform::Pasteboard* pasteboard = m_platform.pasteboard.get();
    QPointer<AppModel> self(this);
    ScreenshotController::Dependencies dependencies{engine, nullptr};
    dependencies.copyPNG = [pasteboard](const QByteArray& png) {
        return pasteboard && pasteboard->write(platform::Pasteboard::Item{{{QStringLiteral("image/png"), png}}});
    };
    dependencies.reveal = [self](const QString& path) {
        if (self && self->finderReveal())
            self->finderReveal()->revealPaths({path});
    };
    auto area = new OCRScreenCapture(*m_platform.screenCapture);
    dependencies.capture = std::make_shared<ScreenshotCapture>(*m_platform.screenCapture, m_platform.applicationIdentity.get(),
                                                               *engine, area);
    m_screenshots = std::make_unique<ScreenshotController>(std::move(dependencies));
    area->setParent(m_screenshots.get());
    ScreenshotController* controller = m_screenshots.get();
    controller->setEnabled(enabled);
    followModuleController(controller, TalvornModule::screenshots);
}

// Before startScreenshots has run, the component comes back with a null owner and no hooks.
QuitComponent AppModel::screenshotsQuitComponent() const {
    QuitComponent component;
    component.owner = m_screenshots.get();
    if (!m_screenshots)
        return component;
    QPointer<ScreenshotController> controller(m_screenshots.get());
    component.stopNow = [controller] {
        if (controller)
            controller->prepareForQuit();
    };
    // A leftover cleanup issue counts as pending work even when idle, but does not need the
    // running application: idle with an issue gives true here, false below and one finding.
    component.hasPendingWork = [controller] {
        return controller && (controller->isBusy() || controller->cleanupIssue().has_value());
    };
    component.needsRunningApplication = [controller] { return controller && controller->isBusy(); };
    // With the controller gone, done is called directly, since the quit would otherwise wait for
    // an answer nobody gives.
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (!controller)
            return done();
        controller->cancelForQuit(done);
    };
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->resumeAfterCancelledQuit();
    };
    component.findings = [controller] {
        std::vector<QuitFinding> findings;
        if (controller && controller->cleanupIssue())
            findings.push_back({QuitFinding::Concern::unfinishedScreenshotOutput, *controller->cleanupIssue()});
        return findings;
    };
    return component;
}

} // namespace talvorn
