#pragma once

#include <optional>

namespace talvorn {

// One guarded shortcut's memory: a press acts only when it is the second within 0.9 s of the one
// that showed the hint, or an auto-repeat 0.55 s or more into a hold. Times are seconds on a steady clock.
struct QuitGuard {
    enum class Decision { swallow, showHint, allow };

    static constexpr double secondPressWithin = 0.9;
    static constexpr double holdFor = 0.55;

    std::optional<double> firstAt;
    std::optional<double> heldSince;

    Decision press(bool autoRepeat, double now);
    // The guarded key went up: the next press starts a new hold.
    void release() { heldSince.reset(); }
};

} // namespace talvorn
