#pragma once

#include <QPointF>
#include <optional>

namespace talvorn {

// A two-finger sideways swipe on the island skips the song: one skip per gesture, once the fingers
// went 36 points sideways and clearly more sideways than up or down.
struct IslandSwipe {
    enum class Phase { began, changed, ended };
    enum class Skip { previous, next };
    static constexpr double distance = 36;
    static constexpr double sidewaysRatio = 1.6;

    // The distance summed since the gesture began; positive x is the fingers moving right.
    double x = 0;
    double y = 0;
    bool fired = false;

    // One step of a gesture: began starts it afresh, ended forgets it; a skip comes once per gesture,
    // next for fingers moving left, previous for fingers moving right.
    std::optional<Skip> feed(Phase phase, double dx, double dy);
    friend bool operator==(const IslandSwipe&, const IslandSwipe&) = default;
};

// One scroll step on the island's window as the window system gave it: the distance in points,
// whether it came from a touchpad's precise scrolling (a mouse wheel's notches never swipe) and
// whether the device reports natural scrolling. X11 tells no gesture phases: a step after a pause
// begins a gesture, and a pause ends it.
struct IslandScroll {
    QPointF delta;
    bool precise = false;
    bool inverted = false;
};

} // namespace talvorn
