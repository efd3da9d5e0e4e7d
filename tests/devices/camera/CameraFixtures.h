#pragma once

#include "TALVORN/devices/camera/CameraCaptureEngine.h"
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

} // namespace talvorn::testing
