/*
 * Builds the motion kinds: a damped spring, sampled as a custom easing curve over its settle time,
 * and a short ease-out. The frequencies and settle time are computed from the two spring
 * constants, so changing either constant changes both the curve and its duration.
 */
#include "TALVORN/app/kit/V3Motion.h"

#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace talvorn {

namespace {

constexpr double response = 0.35;
constexpr double damping = 0.86;
const double naturalFrequency = 2 * std::numbers::pi / response;
const double dampedFrequency = naturalFrequency * std::sqrt(1 - damping * damping);
// The time at which the envelope has decayed to a thousandth.
const double settleSeconds = std::log(1000.0) / (damping * naturalFrequency);

// With damping below 1 the value briefly passes 1 before settling. At the settle time the formula
// is still slightly off 1, so the ends are pinned to land exactly on the target.
qreal springProgress(qreal progress) {
    if (progress >= 1)
        return 1;
    if (progress <= 0)
        return 0;
    const double t = progress * settleSeconds;
    const double decay = std::exp(-damping * naturalFrequency * t);
    return 1 - decay * (std::cos(dampedFrequency * t) +
                        damping * naturalFrequency / dampedFrequency * std::sin(dampedFrequency * t));
}

} // namespace

const KitAnimation& V3Motion::spring() {
    // Built once and shared; the settle time of about 0.447 seconds becomes 447 ms.
    static const KitAnimation animation = [] {
        QEasingCurve curve;
        curve.setCustomType(springProgress);
        return KitAnimation{static_cast<int>(std::lround(settleSeconds * 1000)), curve};
    }();
    return animation;
}

const KitAnimation& V3Motion::quick() {
    static const KitAnimation animation{180, QEasingCurve(QEasingCurve::OutCubic)};
    return animation;
}

void V3Motion::configure(QVariantAnimation& animation, const KitAnimation& kind, bool reduceMotion) {
    animation.setDuration(reduceMotion ? 0 : kind.durationMs);
    animation.setEasingCurve(kind.curve);
}

} // namespace talvorn
