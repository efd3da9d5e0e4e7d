#pragma once

#include "TALVORN/devices/camera/CameraAccess.h"
#include "TALVORN/devices/camera/CameraDevice.h"
#include "TALVORN/devices/camera/CameraError.h"
#include "TALVORN/devices/camera/CameraEventStream.h"

#include <QFuture>
#include <QSet>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace talvorn {

// Asked at the start's cancellation points: true once the caller gave the start up.
using CameraCancellation = std::function<bool()>;

using CameraDevicesOutcome = std::expected<std::vector<CameraDevice>, CameraError>;
using CameraStartOutcome = std::expected<std::shared_ptr<CameraEventStream>, CameraError>;

// What the system says of the listed cameras beside our own use of them.
struct CameraActivity {
    // The cameras (by id) that another application holds open now.
    QSet<QString> inUseElsewhere;
    // The system-wide video effects switched on now, by title, in the order shown.
    QStringList videoEffects;
    friend bool operator==(const CameraActivity&, const CameraActivity&) = default;
};

// What the camera controller holds of the capture engine: every operation runs on the engine's own
// thread, one at a time, in the order asked, and answers a future that finishes there.
class CameraCapturing {
public:
    virtual ~CameraCapturing() = default;
    // Never asks the user; never `unchecked`.
    virtual QFuture<CameraAccess> currentAccess() = 0;
    virtual QFuture<CameraAccess> requestAccess() = 0;
    // The cameras that can be previewed, sorted by name; `unavailable` past 32 or with a repeated id.
    virtual QFuture<CameraDevicesOutcome> devices() = 0;
    // Starts the one session; its stream ends exactly when the session is torn down.
    virtual QFuture<CameraStartOutcome> start(CameraDevice device, CameraCancellation cancelled) = 0;
    // Which of the cameras listed now another application uses, and the video effects that are on.
    virtual QFuture<CameraActivity> activity() = 0;
    // Tears the session down; harmless when idle.
    virtual QFuture<void> stop() = 0;
};

} // namespace talvorn
