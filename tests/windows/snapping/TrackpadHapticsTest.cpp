/*
 * Drives the tap limiter through a clock, a switch and a tap counter that the test sets by hand,
 * so no real time passes and no device is needed. Each request goes through Rig, which moves the
 * clock and then asks for a tap. Results are read from the counter and from the last tap the
 * policy remembers. The stored-settings rule is checked separately, with stub decoders.
 */
#include "TALVORN/windows/snapping/TrackpadHaptics.h"

#include <gtest/gtest.h>
#include <limits>

using namespace talvorn;

namespace {

struct Rig {
    // The callbacks capture this and read these fields at call time, so a Rig has to stay where it
    // was built.
    bool enabled = true;
    double now = 0;
    int taps = 0;
    TrackpadHaptics haptics{[this] { return enabled; }, [this] { ++taps; },
                            [this] {
                                return now;
                            }};

    void tapAt(double time) {
        now = time;
        haptics.tap();
    }
};

} // namespace

TEST(TrackpadHapticsTest, TapsAreAtLeastNinetyMillisecondsApartAndARefusedOneMovesNothing) {
    Rig rig;
    rig.tapAt(0);
    rig.tapAt(0.05);
    EXPECT_EQ(rig.taps, 1);
    // 0.1 is 100 ms after the tap at 0 but only 50 ms after the refused request, so it passes only
    // if the refusal left the last tap alone.
    rig.tapAt(0.1);
    EXPECT_EQ(rig.taps, 2) << "counted from the tap at 0, not from the refused request at 0.05";
    rig.tapAt(0.2);
    EXPECT_EQ(rig.taps, 3);
}

TEST(TrackpadHapticsTest, SwitchingOffForgetsTheLastTapSoTheNextOneTapsAtOnce) {
    Rig rig;
    rig.tapAt(1);
    rig.enabled = false;
    rig.tapAt(1.01);
    EXPECT_EQ(rig.taps, 1);
    EXPECT_FALSE(rig.haptics.policy().lastTap.has_value());
    rig.enabled = true;
    // Only 20 ms after the tap at 1, so this would be refused had the request made while off not
    // cleared the last tap.
    rig.tapAt(1.02);
    EXPECT_EQ(rig.taps, 2);
}

TEST(TrackpadHapticsTest, AClockThatIsNegativeOrNotFiniteNeverTapsAndKeepsThePreviousTap) {
    Rig rig;
    rig.tapAt(5);
    for (double bad :
         {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        rig.tapAt(bad);
        EXPECT_EQ(rig.haptics.policy().lastTap, 5.0);
    }
    EXPECT_EQ(rig.taps, 1);
    // A fresh policy has no earlier tap, which leaves the sign check alone to decide. Minus zero
    // is not less than zero in floating point, so it passes.
    HapticFeedbackPolicy policy;
    EXPECT_TRUE(policy.shouldTap(true, -0.0)) << "minus zero counts as zero";
}

TEST(TrackpadHapticsTest, TheSwitchComesFromTheStoredInterfaceSettings) {
    using S = TrackpadHaptics::Switches;
    const auto decodeAs = [](std::optional<S> switches) {
        return [switches](const QByteArray&) {
            return switches;
        };
    };
    const QByteArray record("{}");
    EXPECT_FALSE(TrackpadHaptics::switchedOn(std::nullopt, decodeAs(S{true, true})));
    // The decoder would answer "on" for both sizes, so the length alone decides: 20000 bytes are
    // refused unread, 16384 still pass.
    EXPECT_FALSE(TrackpadHaptics::switchedOn(QByteArray(20000, ' '), decodeAs(S{true, true})));
    EXPECT_TRUE(TrackpadHaptics::switchedOn(QByteArray(16384, ' '), decodeAs(S{true, {}})));
    EXPECT_FALSE(TrackpadHaptics::switchedOn(record, decodeAs(std::nullopt)));
    // The first switch wins when it is set, and the second counts only when the first is absent.
    // {absent, true} is on, {false, true} is off, and two absent switches are off.
    EXPECT_TRUE(TrackpadHaptics::switchedOn(record, decodeAs(S{{}, true})));
    EXPECT_FALSE(TrackpadHaptics::switchedOn(record, decodeAs(S{{}, {}})));
    EXPECT_FALSE(TrackpadHaptics::switchedOn(record, decodeAs(S{false, true})));
}
