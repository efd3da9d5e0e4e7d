#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/devices/camera/CameraCaptureEngine.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/testing/FakeCameraSystem.h"
#include "tests/support/TestSupport.h"

#include <QFuture>

#include <chrono>

namespace talvorn::testing {

// A camera as the system lists it, with a node of its own.
inline platform::CameraHardware camera(const QString& id, const QString& name, const QString& model = QStringLiteral("usb-1")) {
    platform::CameraHardware hardware;
    hardware.id = id;
    hardware.name = name;
    hardware.model = model;
    hardware.node = QStringLiteral("/dev/") + id;
    return hardware;
}

// The future's value once it finished, the event loop running meanwhile (continuations on qApp).
template <typename T>
T awaited(QFuture<T> future) {
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); })) << "the engine did not answer";
    return future.result();
}

inline void awaited(QFuture<void> future) {
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); })) << "the engine did not answer";
}

// A virtual continuous clock both the engine (stamping pictures) and the controller read.
struct VirtualClock {
    std::chrono::nanoseconds now{std::chrono::hours(1)};
    std::function<std::chrono::nanoseconds()> reader() {
        return [this] { return now; };
    }
};

// The controller a camera view is tested on: the real engine over `system`, both on `clock`, with
// the watchdog run by the test.
inline std::unique_ptr<CameraController> viewController(platform::FakeCameraSystem& system, VirtualClock& clock) {
    CameraController::Dependencies dependencies;
    dependencies.capture = std::make_shared<CameraCaptureEngine>(system, clock.reader());
    dependencies.snapshots = std::make_shared<CameraSnapshotRenderer>();
    dependencies.files = std::make_shared<ScreenshotEngine>(std::make_shared<FileOpsLinux>());
    dependencies.now = clock.reader();
    dependencies.automaticWatchdog = false;
    return std::make_unique<CameraController>(std::move(dependencies));
}

} // namespace talvorn::testing
