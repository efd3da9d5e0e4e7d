/*
 * Decides from two time marks whether a press passes: heldSince times a hold, firstAt the press
 * that showed the hint, and an allow clears both.
 */
#include "TALVORN/devices/input/QuitGuard.h"

namespace talvorn {

QuitGuard::Decision QuitGuard::press(bool autoRepeat, double now) {
    if (autoRepeat) {
        if (!heldSince)
            heldSince = now;
        if (now - *heldSince >= holdFor) {
            firstAt.reset();
            heldSince.reset();
            return Decision::allow;
        }
        return Decision::swallow;
    }
    heldSince = now;
    // After a hint at 10.0, a press at 10.8 is allowed; one at 11.0 shows the hint again.
    if (firstAt && now - *firstAt <= secondPressWithin) {
        firstAt.reset();
        heldSince.reset();
        return Decision::allow;
    }
    firstAt = now;
    return Decision::showHint;
}

} // namespace talvorn
