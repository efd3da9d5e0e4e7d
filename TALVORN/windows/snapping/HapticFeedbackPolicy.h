#pragma once

#include <optional>

namespace talvorn {

// The rate limit of trackpad taps: at most one every 0.09 seconds, and the first request after
// haptics were switched back on taps at once.
struct HapticFeedbackPolicy {
    static constexpr double minimumSpacing = 0.09;

    // The time of the last allowed tap on the owner's clock; absent before the first one and since
    // haptics were last found off.
    std::optional<double> lastTap;

    // Whether a request at `now` taps; remembers it when it does. A refused request leaves the
    // reference time where it was, and so does a clock reading that is negative or not finite.
    bool shouldTap(bool enabled, double now);
};

} // namespace talvorn
