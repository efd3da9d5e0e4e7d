#pragma once

#include "platform/camera/CameraSystem.h"

#include <expected>
#include <memory>

class QThread;

namespace talvorn::platform {

// The camera's pictures come through Qt Multimedia (GStreamer's v4l2src), which with the media
// backends it starts is loaded only when a camera is first opened: it lives in a module of its own
// (CameraCaptureQt.cpp), opened then (platform/libraries/ProgramModule.h). Finding the cameras and
// their access needs none of it. This interface is all the backend knows of it.
class CameraCapture {
public:
    // Starts capturing from `camera` as CameraSystem::open does. The session's Qt Multimedia objects
    // live on `thread`, which runs an event loop for them and outlives every session made on it.
    virtual std::expected<std::unique_ptr<CameraSession>, CameraOpenFailure> open(const CameraHardware& camera,
                                                                                  CameraSessionSink sink,
                                                                                  QThread& thread) const = 0;

protected:
    ~CameraCapture() = default;
};

inline constexpr char cameraCaptureModule[] = "talvorn_opt_camera.so";
inline constexpr char cameraCaptureFactory[] = "talvorn_camera_capture";

} // namespace talvorn::platform
