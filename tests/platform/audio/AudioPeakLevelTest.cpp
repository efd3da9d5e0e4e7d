/*
 * Checks the fall of a PeakLevel with times passed in by hand, so no test waits on a real clock.
 * add records a loudness at a moment, and level works out what is left of it at a later one.
 */
#include "platform/audio/AudioSystem.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using Peak = AudioSystem::PeakLevel;

TEST(AudioPeakLevel, ReadingsKeepTheLoudestAndFallFifteenPercentAStep) {
    Peak peak;
    EXPECT_FALSE(peak.level(0)) << "nothing heard yet has no level, not silence";
    peak.add(0.8f, 1000);
    EXPECT_FLOAT_EQ(*peak.level(1000), 0.8f);
    peak.add(0.0f, 1040);
    EXPECT_NEAR(*peak.level(1040), 0.68f, 1e-5) << "a silent reading lowers 0.8 to 0.68";
    peak.add(0.9f, 1080);
    EXPECT_FLOAT_EQ(*peak.level(1080), 0.9f) << "louder sound replaces the fall";
    // Each 40 ms step keeps 85 percent, so 80 ms after 0.9 the level is about 0.65.
    EXPECT_NEAR(*peak.level(1160), 0.9f * 0.85f * 0.85f, 1e-5) << "no reading: it falls by itself";
    // Multiplying alone would never reach exactly zero, so a tiny remainder has to be cut to 0.
    EXPECT_EQ(*peak.level(1080 + 5000), 0.0f) << "a stream that stopped reads silence";
    EXPECT_EQ(peak.readings(), 3u);
}

TEST(AudioPeakLevel, OddSamplesAreHeardAsTheirMagnitudeWithinZeroToOne) {
    const struct {
        float heard;
        float level;
    } cases[] = {{std::numeric_limits<float>::infinity(), 0.0f},
                 {std::nanf(""), 0.0f},
                 {1.7f, 1.0f},
                 {-0.5f, 0.5f},
                 {0.0005f, 0.0f}};
    for (const auto& c : cases) {
        Peak peak;
        peak.add(c.heard, 0);
        EXPECT_EQ(*peak.level(0), c.level) << c.heard;
    }
}

TEST(AudioPeakLevel, TheFallIsRightWhereTheClockWrapsItsLowWord) {
    Peak peak;
    // 40 ms later the low 32 bits have wrapped from 0xFFFFFFF0 to 0x18.
    const qint64 before = 0xFFFF'FFF0LL;
    peak.add(0.5f, before);
    EXPECT_NEAR(*peak.level(before + 40), 0.425f, 1e-5) << "40 ms later, across the wrap";
    EXPECT_FLOAT_EQ(*peak.level(before - 10), 0.5f) << "a reader whose clock lags sees no fall";
}

} // namespace
} // namespace talvorn::platform
