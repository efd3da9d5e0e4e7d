/*
 * Makes the camera controller and tells the quit sequence how to wind it down. Capture engine and
 * controller are given the same continuous clock, so their times can be compared. If the cameras
 * or the clock are missing, no controller is made, and the quit component then has a null owner
 * and no steps. Otherwise quitting can stop the camera, wait for a stop still pending, report a
 * cleanup issue, or resume if the quit is cancelled.
 */
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/devices/camera/CameraCaptureEngine.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"

#include <QPointer>

namespace talvorn {

void AppModel::startCamera(bool enabled) {
    if (!m_platform.cameras || !m_platform.power || !m_platform.power->clock)
        return;
    platform::ContinuousClock* clock = m_platform.power->clock.get();
    // The engine stamps pictures on the thread that delivers them; reading the continuous clock is
    // one clock_gettime there, with no state of the clock object touched.
    const auto continuousNow = [clock] { return clock->continuousNow(); };
    CameraController::Dependencies dependencies;
    dependencies.capture = std::make_shared<CameraCaptureEngine>(*m_platform.cameras, continuousNow);
    dependencies.snapshots = std::make_shared<CameraSnapshotRenderer>();
    // A screenshot engine of the camera's own: its folder checks and exports queue behind camera work only.
    dependencies.files = std::make_shared<ScreenshotEngine>(std::make_shared<FileOpsLinux>());
    dependencies.now = continuousNow;
    m_camera = std::make_unique<CameraController>(std::move(dependencies));
    m_camera->setEnabled(enabled);
    followModuleController(m_camera.get(), TalvornModule::camera);
}

QuitComponent AppModel::cameraQuitComponent() const {
    QuitComponent component;
    component.owner = m_camera.get();
    if (!m_camera)
        return component;
    QPointer<CameraController> controller(m_camera.get());
    // The quit callbacks hold a QPointer, so one that runs after the controller is destroyed does
    // nothing.
    component.stopNow = [controller] {
        if (controller)
            controller->prepareForQuit();
    };
    component.hasPendingWork = [controller] { return controller && controller->hasPendingWork(); };
    // done must be called on both paths: at once when the controller is gone, otherwise by the
    // controller after the pending stop. A path without it would leave the quit waiting.
    component.finishForQuit = [controller](const QuitComponent::Done& done) {
        if (!controller)
            return done();
        controller->awaitPendingStop(done);
    };
    component.restoreAfterCancelledQuit = [controller] {
        if (controller)
            controller->resumeAfterQuitCancelled();
    };
    component.findings = [controller] {
        std::vector<QuitFinding> findings;
        // The issue is read when findings are asked for, so it reflects the state at that time; no
        // issue gives an empty list.
        if (controller && controller->cleanupIssue())
            findings.push_back({QuitFinding::Concern::cameraSnapshotOutput, *controller->cleanupIssue()});
        return findings;
    };
    return component;
}

} // namespace talvorn
