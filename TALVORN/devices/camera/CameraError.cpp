/*
 * Maps an error kind to a fixed sentence, so a caller that knows only the kind gets a complete
 * error value. Equality looks at the kind alone, so rewording a sentence here leaves comparisons
 * unchanged.
 */
#include "TALVORN/devices/camera/CameraError.h"

namespace talvorn {

CameraError CameraError::make(Kind kind) {
    switch (kind) {
    case Kind::permission:
        return {kind, QStringLiteral("Allow Camera access for TALVORN, then refresh. Access alone does not start the camera.")};
    case Kind::changed:
        return {kind, QStringLiteral("The selected camera is no longer available or its identity changed. Refresh and select it again.")};
    case Kind::unavailable:
        return {kind, QStringLiteral("This camera could not start a supported preview. Close other camera apps if needed, then try again.")};
    case Kind::frame:
        return {kind, QStringLiteral("A recent camera frame is unavailable. Start the preview and wait for a live image.")};
    case Kind::busy:
        return {kind, QStringLiteral("Wait for the current camera operation to finish.")};
    case Kind::cancelled:
        return {kind, QStringLiteral("The camera operation was cancelled.")};
    // platform leaves the switch for the general sentence below; fromPlatform() builds the same
    // kind with a text of the caller's.
    case Kind::platform:
        break;
    }
    return {Kind::platform, QStringLiteral("The camera reported an error.")};
}

} // namespace talvorn
