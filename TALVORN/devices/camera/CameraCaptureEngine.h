#pragma once

#include "TALVORN/devices/camera/CameraCapturing.h"
#include "TALVORN/devices/camera/CameraFrame.h"

#include <QThreadPool>

#include <chrono>
#include <memory>

namespace talvorn {

namespace platform {
class CameraSystem;
struct CameraBuffer;
}

// Owns the application's one live camera session: answers access, lists the cameras, starts a
// session for one of them and hands out its pictures, paced and downscaled, or the one failure that
// ended it. It stops and releases the camera when asked, on a failure and when the consumer stops
// listening. Every call into the camera system runs on the engine's own thread.
class CameraCaptureEngine final : public CameraCapturing {
public:
    using Clock = std::function<std::chrono::nanoseconds()>;

    static constexpr int cameraLimit = 32;
    static constexpr std::chrono::milliseconds framePacing{67};
    static constexpr int bufferEdgeLimit = 4096;
    static constexpr int frameWidthLimit = 1280;
    static constexpr int frameHeightLimit = 720;

    // `now` is the continuous clock, read on the thread that delivers pictures.
    CameraCaptureEngine(platform::CameraSystem& system, Clock now);
    ~CameraCaptureEngine() override; // releases the camera

    QFuture<CameraAccess> currentAccess() override;
    QFuture<CameraAccess> requestAccess() override;
    QFuture<CameraDevicesOutcome> devices() override;
    QFuture<CameraStartOutcome> start(CameraDevice device, CameraCancellation cancelled) override;
    QFuture<CameraActivity> activity() override;
    QFuture<void> stop() override;

    // One delivered picture as the session's frame delegate takes it: paced by `lastFrame` (which it
    // moves), checked for size, scaled to fit 1280 × 720 and converted. None when the buffer is dropped.
    static std::optional<CameraFrame> takeBuffer(const platform::CameraBuffer& buffer, std::chrono::nanoseconds now,
                                                 std::chrono::nanoseconds& lastFrame);

    static constexpr const char* failureText =
        "The camera preview was interrupted or the device disconnected. It has stopped and will not restart automatically.";

private:
    struct Core;
    std::shared_ptr<Core> m_core;
    std::unique_ptr<QThreadPool> m_thread;
};

} // namespace talvorn
