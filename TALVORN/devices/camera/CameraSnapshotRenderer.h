#pragma once

#include "TALVORN/devices/camera/CameraCapturing.h"
#include "TALVORN/devices/camera/CameraFrame.h"
#include "TALVORN/output/ScreenshotImage.h"

#include <QFuture>
#include <QThreadPool>

#include <expected>
#include <memory>

namespace talvorn {

using CameraSnapshotOutcome = std::expected<ScreenshotImage, CameraError>;

// Turns one live picture into the in-memory snapshot: an sRGB 8-bit premultiplied RGBA PNG named
// "Camera Snapshot.png", drawn 1:1 and mirrored left to right when asked. One render at a time, on a
// thread of its own.
class CameraSnapshotRenderer final {
public:
    static constexpr int widthLimit = 1280;
    static constexpr int heightLimit = 720;
    static constexpr qint64 pngLimit = 16777216;

    CameraSnapshotRenderer();
    ~CameraSnapshotRenderer(); // waits for the running render

    QFuture<CameraSnapshotOutcome> render(CameraFrame frame, bool mirrored, CameraCancellation cancelled = {});

    // The same on the calling thread; `limit` is the largest PNG accepted.
    static CameraSnapshotOutcome renderNow(const CameraFrame& frame, bool mirrored,
                                           const CameraCancellation& cancelled = {}, qint64 limit = pngLimit);

private:
    std::unique_ptr<QThreadPool> m_thread;
};

} // namespace talvorn
