/*
 * Checks how an arrangement, the displays, the preferences and the window's current frame become
 * one target frame, with no desktop or clock involved. The tests go through the `frame` helper,
 * whose defaults are one laptop display, a gap of 8 and a sample window, so a test names just what
 * it changes. Frames are compared as exact numbers, and an empty optional stands for input that
 * gives no frame.
 */
#include "TALVORN/windows/actions/WindowActionService.h"

#include "tests/support/TestSupport.h"

#include <cmath>
#include <limits>

namespace talvorn {
namespace {

using A = WindowArrangement;

// The last rectangle is the part arrangements may use: 25 points are kept off the top, so it
// starts at y 25 and still ends at 900.
const DisplayGeometry laptop{1, QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)};
const DisplayGeometry external{2, QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1055)};
const QRectF window(100, 200, 800, 500);

WindowManagementPreferences withGap(double gap) {
    WindowManagementPreferences preferences;
    preferences.gap = gap;
    return preferences;
}

std::optional<QRectF> frame(A arrangement, const WindowManagementPreferences& preferences = withGap(8),
                            const QRectF& current = window, const QList<DisplayGeometry>& displays = {laptop}) {
    return WindowActionService::targetFrame(arrangement, displays, preferences, current);
}

// A gap of 8 shrinks the 1440 × 875 area to 1424 × 859 at (8, 33), and a half is (1424 − 8) / 2 =
// 708 wide. `smaller` and `larger` change each side by a twentieth of that area around the
// window's centre: 1424 / 20 = 71.2, so 800 becomes 728.8, rounded to 729, and x goes from 100 to
// 136.
TEST(TargetFrameTest, GivesTheWorkedExampleFrames) {
    const struct {
        A arrangement;
        QRectF expected;
    } cases[] = {
        {A::leftHalf, {8, 33, 708, 859}},
        {A::rightHalf, {724, 33, 708, 859}},
        {A::centerThird, {484, 33, 472, 859}},
        {A::bottomRightQuarter, {724, 466, 708, 426}},
        {A::gridSixteenth41, {8, 685, 348, 207}},
        {A::maximize, {8, 33, 1424, 859}},
        {A::almostMaximize, {79, 76, 1282, 773}},
        {A::maximizeHeight, {100, 33, 800, 859}},
        {A::maximizeWidth, {8, 200, 1424, 500}},
        {A::center, {320, 213, 800, 500}},
        {A::centerProminently, {320, 159, 800, 500}},
        {A::smaller, {136, 221, 729, 457}},
        {A::larger, {64, 179, 871, 543}},
        {A::moveLeft, {8, 200, 800, 500}},
        {A::moveRight, {632, 200, 800, 500}},
        {A::moveTop, {100, 33, 800, 500}},
        {A::moveBottom, {100, 392, 800, 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame(c.arrangement), c.expected) << rawValue(c.arrangement).toStdString();
}

TEST(TargetFrameTest, EveryRegionArrangementLandsInsideTheUsableArea) {
    const QRectF usable(8, 33, 1424, 859);
    for (const A arrangement : allWindowArrangements()) {
        if (!normalizedRegion(arrangement))
            continue;
        const auto target = frame(arrangement);
        ASSERT_TRUE(target) << rawValue(arrangement).toStdString();
        EXPECT_TRUE(usable.contains(*target)) << rawValue(arrangement).toStdString();
        // Rounding leaves a frame unchanged only when its edges were whole already.
        EXPECT_EQ(*target, target->toRect().toRectF()) << "whole points";
    }
}

TEST(TargetFrameTest, HalvesMeetWithoutAGapAndThirdsShareTheGapEvenly) {
    EXPECT_EQ(frame(A::leftHalf, withGap(0)), QRectF(0, 25, 720, 875));
    EXPECT_EQ(frame(A::rightHalf, withGap(0)), QRectF(720, 25, 720, 875));
    EXPECT_EQ(frame(A::leftThird, withGap(0))->width(), 480);
    // Each third starts from 480. An outer one loses the gap at the display's edge and half a gap
    // inside, 480 − 8 − 4 = 468; the middle one loses half a gap on both sides, 472.
    EXPECT_EQ(frame(A::leftThird)->width(), 468);
    EXPECT_EQ(frame(A::centerThird)->width(), 472);
    EXPECT_EQ(frame(A::rightThird)->width(), 468);
}

TEST(TargetFrameTest, MovesToTheOtherDisplayScalingTheWindow) {
    // The scale is that of the visible frames without the gap: 800 × 1920 / 1440 = 1066.7 wide,
    // 500 × 1055 / 875 = 602.9 high, and x is 1440 + 100 × 4 / 3 = 1573.3.
    EXPECT_EQ(frame(A::nextDisplay, withGap(8), window, {laptop, external}), QRectF(1573, 211, 1067, 603));
    EXPECT_EQ(frame(A::previousDisplay, withGap(8), window, {laptop, external}),
              frame(A::nextDisplay, withGap(8), window, {laptop, external}));
    EXPECT_FALSE(frame(A::nextDisplay));
    EXPECT_FALSE(frame(A::previousDisplay));
}

TEST(TargetFrameTest, GivesNothingForUnusableInput) {
    // Restoring needs a remembered frame, which this static call is not given.
    EXPECT_FALSE(frame(A::restore));
    EXPECT_FALSE(frame(A::leftHalf, withGap(65)));
    EXPECT_FALSE(frame(A::leftHalf, withGap(8), QRectF(100, 100, 0, 300)));
    EXPECT_FALSE(frame(A::leftHalf, withGap(8), QRectF(std::numeric_limits<double>::infinity(), 0, 300, 300)));
    EXPECT_FALSE(frame(A::leftHalf, withGap(8), window, {}));
    EXPECT_FALSE(frame(A::customRegion));
}

TEST(TargetFrameTest, AppliesTheSelectedRegion) {
    WindowManagementPreferences preferences = withGap(10);
    SavedWindowRegion region;
    region.id = QUuid::createUuid();
    region.name = QStringLiteral("Left");
    region.region = {0, 0, 0.5, 1};
    preferences.regions = {region};
    preferences.selectedRegionID = region.id;
    EXPECT_EQ(frame(A::customRegion, preferences), QRectF(10, 35, 705, 855));
}

TEST(TargetFrameTest, ClampsSizeStepsAndKeepsAnOversizedWindowInside) {
    // A step would be 72 × 43.75, leaving 178 × 126.25; the size stops at 240 × 160 instead.
    EXPECT_EQ(frame(A::smaller, withGap(0), QRectF(100, 100, 250, 170))->size(), QSizeF(240, 160));
    EXPECT_EQ(frame(A::larger, withGap(0), QRectF(0, 0, 3000, 2000)), QRectF(0, 25, 1440, 875));
    EXPECT_EQ(frame(A::center, withGap(0), QRectF(0, 0, 3000, 2000)), QRectF(0, 25, 1440, 875));
}

TEST(TargetFrameTest, AWindowOnNoDisplayGoesToTheNearestOne) {
    const QRectF farRight(5000, 100, 400, 300);
    // The external display ends at x 3360, short of the window's 5000, yet it is the nearer one,
    // so its half of 960 is used.
    EXPECT_EQ(frame(A::leftHalf, withGap(0), farRight, {laptop, external}), QRectF(1440, 0, 960, 1055));
}

} // namespace
} // namespace talvorn
