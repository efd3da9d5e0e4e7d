#include "TALVORN/island/controller/IslandSwipe.h"

#include "TALVORN/island/controller/IslandController.h"

#include "platform/power/ContinuousClock.h"

#include <QPointer>
#include <cmath>

namespace talvorn {

std::optional<IslandSwipe::Skip> IslandSwipe::feed(Phase phase, double dx, double dy) {
    switch (phase) {
    case Phase::began:
        *this = IslandSwipe{};
        break;
    case Phase::ended:
        *this = IslandSwipe{};
        return std::nullopt;
    case Phase::changed:
        if (fired)
            return std::nullopt;
        break;
    }
    x += dx;
    y += dy;
    if (std::abs(x) >= distance && std::abs(x) > sidewaysRatio * std::abs(y)) {
        fired = true;
        return x < 0 ? Skip::next : Skip::previous;
    }
    return std::nullopt;
}

bool IslandController::handleScroll(const IslandScroll& scroll) {
    if (m_phase != IslandPhase::closed && m_phase != IslandPhase::compact && m_phase != IslandPhase::notice)
        return false;
    if (!scroll.precise || !m_deps.musicPlaying || !m_deps.musicPlaying())
        return false;
    // A step after a pause begins a new gesture; the pause after the last step ends it.
    const platform::ContinuousClock::Instant now = m_deps.clock.continuousNow();
    const bool continuing = m_lastSwipeStep && now - *m_lastSwipeStep < swipePause;
    m_lastSwipeStep = now;
    const IslandSwipe::Phase phase = continuing ? IslandSwipe::Phase::changed : IslandSwipe::Phase::began;
    m_swipeEnd = m_deps.clock.wakeAt(now + swipePause, [self = QPointer(this)] {
        if (self)
            self->m_swipe.feed(IslandSwipe::Phase::ended, 0, 0);
    });
    // The step's distance is the content's; the fingers moved the other way unless the device scrolls
    // naturally.
    const double sign = scroll.inverted ? 1 : -1;
    const std::optional<IslandSwipe::Skip> skip = m_swipe.feed(phase, sign * scroll.delta.x(), sign * scroll.delta.y());
    if (!skip)
        return true;
    if (*skip == IslandSwipe::Skip::next && m_deps.nextTrack)
        m_deps.nextTrack();
    else if (*skip == IslandSwipe::Skip::previous && m_deps.previousTrack)
        m_deps.previousTrack();
    // The ears jolt the way the fingers went and spring back: the skip felt under the fingers.
    const auto lean = [this](double nudge) {
        if (m_nudge == nudge)
            return;
        m_nudge = nudge;
        emit nudgeChanged();
    };
    lean(*skip == IslandSwipe::Skip::next ? -swipeNudge : swipeNudge);
    m_nudgeReset = m_deps.clock.wakeAt(now + swipeNudgeHold, [self = QPointer(this), lean] {
        if (self)
            lean(0);
    });
    return true;
}

} // namespace talvorn
