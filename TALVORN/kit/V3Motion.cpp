/*
 * Computes a damped spring in closed form and wraps it as a Qt easing curve, so an ordinary
 * QVariantAnimation can play it. Easing progress from 0 to 1 is stretched over the settle time and
 * evaluated by springPosition(), whose result may briefly exceed 1. configure() sets duration and
 * curve on the caller's animation but does not start it.
 */
#include "TALVORN/kit/V3Motion.h"

#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace talvorn {

namespace {

constexpr double response = 0.35;
constexpr double damping = 0.86;
const double settleSeconds = V3Motion::springSettleSeconds(response, damping);

qreal springProgress(qreal progress) {
    if (progress >= 1)
        return 1;
    return V3Motion::springPosition(response, damping, progress * settleSeconds);
}

} // namespace

qreal V3Motion::springPosition(double response, double damping, double seconds) {
    if (seconds <= 0)
        return 0;
    // Snaps the last thousandth to 1, so the motion ends exactly on its target.
    if (seconds >= springSettleSeconds(response, damping))
        return 1;
    const double naturalFrequency = 2 * std::numbers::pi / response;
    // Damping must be below 1: at 1 this is 0 and the sine term divides by it.
    const double dampedFrequency = naturalFrequency * std::sqrt(1 - damping * damping);
    const double decay = std::exp(-damping * naturalFrequency * seconds);
    return 1 - decay * (std::cos(dampedFrequency * seconds) +
                        damping * naturalFrequency / dampedFrequency * std::sin(dampedFrequency * seconds));
}

double V3Motion::springSettleSeconds(double response, double damping) {
    // The time at which the envelope has decayed to a thousandth.
    const double naturalFrequency = 2 * std::numbers::pi / response;
    // For 0.35 and 0.86 this is 6.908 / (0.86 * 17.95), about 0.447 s, which spring() turns into
    // 447 ms.
    return std::log(1000.0) / (damping * naturalFrequency);
}

const KitAnimation& V3Motion::spring() {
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
