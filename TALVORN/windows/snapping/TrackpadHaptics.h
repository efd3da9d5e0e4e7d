#pragma once

#include "TALVORN/windows/snapping/HapticFeedbackPolicy.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace talvorn {

// A short tactile tap when something snaps into place, at most once every 0.09 seconds across every
// caller of one instance, and only while the user has haptic feedback switched on.
//
// Linux has no haptic feedback facility, so the performer the application uses does nothing: the
// switch is read and the rate limit kept exactly as on a machine with a haptic trackpad, and a tap
// is simply not felt. Main thread only; the application owns one instance and hands it to every
// caller so that the limit holds across them.
class TrackpadHaptics final {
public:
    using Enabled = std::function<bool()>;
    using Performer = std::function<void()>;
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // The two switches of the interface settings that decide haptics; absent when not set.
    struct Switches {
        std::optional<bool> hapticFeedback;
        std::optional<bool> notchHaptics;
    };
    // Decodes the stored interface settings; none when they do not decode or are not valid.
    using InterfaceDecoder = std::function<std::optional<Switches>(const QByteArray& data)>;

    static constexpr const char* interfaceKey = "talvorn.interface.v1";
    static constexpr qsizetype largestInterfaceRecord = 16384;

    // An empty performer does nothing; an empty clock reads the monotonic clock.
    TrackpadHaptics(Enabled enabled, Performer performer = {}, Clock clock = {});

    // Reads the switch, then the clock, and plays the tap when the rate limit allows it.
    void tap();

    const HapticFeedbackPolicy& policy() const { return m_policy; }

    // Whether haptics are on by the interface settings stored under "talvorn.interface.v1": off when
    // nothing is stored, when more than 16,384 bytes are, or when they do not decode; otherwise their
    // haptic-feedback switch, else the notch island's, else off.
    static bool switchedOn(const std::optional<QByteArray>& stored, const InterfaceDecoder& decode);

    static double monotonicSeconds();

private:
    Enabled m_enabled;
    Performer m_performer;
    Clock m_clock;
    HapticFeedbackPolicy m_policy;
};

} // namespace talvorn
