#pragma once

#include <QEasingCurve>

class QVariantAnimation;

namespace talvorn {

// One of the kit's standard animations: how long it runs and its curve.
struct KitAnimation {
    int durationMs = 0;
    QEasingCurve curve;
};

// The kit's two standard animations, made once and shared.
class V3Motion final {
public:
    V3Motion() = delete;

    // A spring with response 0.35 s, damping fraction 0.86 and no blend; it runs until it is within
    // a thousandth of its target (about 0.45 s) and overshoots slightly on the way.
    static const KitAnimation& spring();
    // Ease-out over 0.18 s.
    static const KitAnimation& quick();

    // Sets the animation's duration and curve; with reduce motion on the duration is 0, so the
    // change shows at once.
    static void configure(QVariantAnimation& animation, const KitAnimation& kind, bool reduceMotion);

    // Any critically-or-less damped spring released at 0 towards 1, for views whose spring differs
    // from the standard one: the position `seconds` after release (1 once settled), and the time it
    // takes to come within a thousandth of 1. `response` in seconds, `damping` in (0, 1).
    static qreal springPosition(double response, double damping, double seconds);
    static double springSettleSeconds(double response, double damping);
};

} // namespace talvorn
