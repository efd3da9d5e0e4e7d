/*
 * Combines an on/off switch, a clock and a rate-limiting policy into one tap request, and works
 * out that switch from stored interface settings.
 */
#include "TALVORN/windows/snapping/TrackpadHaptics.h"

#include <chrono>

namespace talvorn {

TrackpadHaptics::TrackpadHaptics(Enabled enabled, Performer performer, Clock clock)
    : m_enabled(std::move(enabled))
    , m_performer(std::move(performer))
    , m_clock(clock ? std::move(clock) : Clock(&TrackpadHaptics::monotonicSeconds)) {}

void TrackpadHaptics::tap() {
    const bool enabled = m_enabled && m_enabled();
    const double now = m_clock();
    // The policy is asked even when haptics are off or no performer is set, so its reference time
    // stays up to date.
    if (m_policy.shouldTap(enabled, now) && m_performer)
        m_performer();
}

bool TrackpadHaptics::switchedOn(const std::optional<QByteArray>& stored, const InterfaceDecoder& decode) {
    if (!stored || stored->size() > largestInterfaceRecord || !decode)
        return false;
    const std::optional<Switches> switches = decode(*stored);
    if (!switches)
        return false;
    // A stored haptic-feedback value wins even when it is false; the notch switch counts only if
    // that value is absent.
    if (switches->hapticFeedback)
        return *switches->hapticFeedback;
    return switches->notchHaptics.value_or(false);
}

double TrackpadHaptics::monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace talvorn
