/*
 * Spaces taps out by remembering when the last one was granted.
 */
#include "TALVORN/windows/snapping/HapticFeedbackPolicy.h"

#include <cmath>

namespace talvorn {

bool HapticFeedbackPolicy::shouldTap(bool enabled, double now) {
    if (!enabled) {
        // Forgetting the last tap lets the next enabled one through immediately.
        lastTap.reset();
        return false;
    }
    if (!std::isfinite(now) || now < 0)
        return false;
    if (!lastTap || now - *lastTap >= minimumSpacing) {
        lastTap = now;
        return true;
    }
    return false;
}

} // namespace talvorn
