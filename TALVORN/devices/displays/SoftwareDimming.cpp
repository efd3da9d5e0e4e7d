/*
 * Decides whether a screen described as a dimming target can be covered and still agrees with an
 * inventory record.
 */
#include "TALVORN/devices/displays/SoftwareDimming.h"

#include <cmath>

namespace talvorn {

bool SoftwareDimmingTarget::hasUsableFrame() const {
    const bool finite = std::isfinite(frame.x()) && std::isfinite(frame.y()) &&
                        std::isfinite(frame.width()) && std::isfinite(frame.height());
    // Negative positions pass, such as x = -1920; a width of 0 or 65537 doesn't.
    return finite && std::abs(frame.x()) <= 1'000'000 && std::abs(frame.y()) <= 1'000'000 &&
           frame.width() > 0 && frame.height() > 0 && frame.width() <= 65536 && frame.height() <= 65536;
}

bool SoftwareDimmingTarget::matches(const DisplayInventoryRecord& record) const {
    // Identity and frame must be equal exactly, so a resized or moved screen no longer matches.
    return eligible && hasUsableFrame() && record.stableIdentityReported && record.active && !record.asleep &&
           !record.mirrorSet && record.displayID == id && record.identity == identity &&
           record.desktopFrame && *record.desktopFrame == desktopFrame;
}

} // namespace talvorn
