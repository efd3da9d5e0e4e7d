/*
 * Tests a slider that gives a haptic tap at the ends of its range and at an optional neutral
 * value. The tap decision is a pure function, checked first as a table. The following tests drive
 * the widget through writeFromSlider and through the inner Qt slider, counting taps with an
 * injected callback and watching editingChanged and valueEdited. A drag has to be in progress for
 * a tap, so most tests set the editing state before they write.
 */
#include "TALVORN/kit/HapticSlider.h"

#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QSlider>
#include <cmath>
#include <limits>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::nan("");

} // namespace

// A tap needs a drag, and an old and a new value that are both finite and inside the range. Then
// it is enough that the value arrives at an end it was not at, or that it reaches or passes the
// neutral value from elsewhere. Moving from 0 to 0.1 with a neutral value of 0 only leaves it, so
// there is no tap. A neutral value counts only strictly inside the range; a useless one does not
// silence the ends.
TEST(HapticSliderTest, TapsAtTheEndsAndWhenReachingOrCrossingTheNeutralValue) {
    const HapticSlider::Range unit{0, 1};
    const HapticSlider::Range symmetric{-1, 1};
    struct Case {
        const char* name;
        double from;
        double to;
        HapticSlider::Range range;
        std::optional<double> neutral;
        bool editing;
        bool taps;
    };
    const Case cases[] = {
        {"reaching the lower end", 0.2, 0, unit, {}, true, true},
        {"staying at the end", 0, 0, unit, {}, true, false},
        {"reaching the upper end", 0.9, 1, unit, {}, true, true},
        {"a move inside the range", 0.2, 0.4, unit, {}, true, false},
        {"crossing the neutral value upwards", -0.1, 0.1, symmetric, 0.0, true, true},
        {"landing on it from below", -0.1, 0, symmetric, 0.0, true, true},
        {"landing on it from above", 0.1, 0, symmetric, 0.0, true, true},
        {"leaving it", 0, 0.1, symmetric, 0.0, true, false},
        {"crossing it downwards", 0.5, -0.5, symmetric, 0.0, true, true},
        {"a neutral value at a bound", 0.5, -0.5, symmetric, -1.0, true, false},
        {"a neutral value beyond the range", 0.5, -0.5, symmetric, 4.0, true, false},
        {"a neutral value that is not a number", 0.5, -0.5, symmetric, notANumber, true, false},
        {"the end still taps with a useless neutral value", 0.5, 1, symmetric, notANumber, true, true},
        {"no drag in progress", 0.2, 0, unit, {}, false, false},
        {"an old value beyond the range", 1.5, 1, unit, {}, true, false},
        {"a new value beyond the range", 0.5, -2, unit, {}, true, false},
        {"an old value that is not finite", inf, 1, unit, {}, true, false},
        {"a new value that is not a number", 0.5, notANumber, unit, {}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HapticSlider::shouldTap(c.from, c.to, c.range, c.neutral, c.editing), c.taps) << c.name;
}

TEST(HapticSliderTest, DraggingTapsThroughTheInjectedHapticsAndTheOwnerMayAdjustTheValue) {
    int taps = 0;
    // The last argument stands in for the device's haptics, so taps can be counted. The range is
    // -1 to 1 with steps of 0.1 and a neutral value of 0.
    auto* slider = new HapticSlider(0.5, {-1, 1}, 0.1, 0.0, [&taps] { ++taps; });
    auto host = shotHost(slider, 300);
    shootBothAppearances(*host, "haptic-slider");

    QSignalSpy editing(slider, &HapticSlider::editingChanged);
    slider->setEditing(true);
    EXPECT_EQ(editing.size(), 1);
    slider->writeFromSlider(0.2);
    EXPECT_EQ(taps, 0);
    slider->writeFromSlider(-0.2);
    EXPECT_EQ(taps, 1) << "crossed the neutral value";
    slider->writeFromSlider(-1);
    EXPECT_EQ(taps, 2) << "reached the lower end";
    slider->writeFromSlider(0.5);
    EXPECT_EQ(taps, 3) << "crossed the neutral value again";

    // The owner keeps the value away from the end: the read-back decides, so no tap.
    QObject::connect(slider, &HapticSlider::valueEdited, slider, [slider](double value) {
        if (value >= 1)
            slider->setValue(0.9);
    });
    slider->writeFromSlider(1);
    EXPECT_EQ(slider->value(), 0.9);
    EXPECT_EQ(taps, 3);

    slider->setEditing(false);
    // This move both crosses 0 and reaches the lower end, so the finished drag is the only thing
    // that keeps it silent.
    slider->writeFromSlider(-1);
    EXPECT_EQ(taps, 3) << "no tap without a drag";
}

TEST(HapticSliderTest, LeavingTheScreenEndsTheDragWithoutAReport) {
    int taps = 0;
    auto* slider = new HapticSlider(0.5, {0, 1}, std::nullopt, std::nullopt, [&taps] { ++taps; });
    auto host = shotHost(slider, 300);
    host->show();
    QSignalSpy editing(slider, &HapticSlider::editingChanged);
    slider->setEditing(true);
    host->hide();
    EXPECT_FALSE(slider->isEditing());
    // Still the one signal from setEditing(true): hiding clears the state without emitting
    // another.
    EXPECT_EQ(editing.size(), 1);
    host->show();
    // Reaches the lower end, which would tap if the drag had survived the hide.
    slider->writeFromSlider(0);
    EXPECT_EQ(taps, 0);
}

TEST(HapticSliderTest, MapsPositionsToStepsWithinDegenerateRanges) {
    // The inner slider works in whole steps: 1 / 0.25 gives positions 0 to 4. The value 0.3 lies
    // 1.2 steps up and rounds to position 1.
    HapticSlider stepped(0.3, {0, 1}, 0.25, std::nullopt, {});
    EXPECT_EQ(stepped.slider()->maximum(), 4);
    EXPECT_DOUBLE_EQ(stepped.valueAt(3), 0.75);
    EXPECT_EQ(stepped.positionOf(0.3), 1);
    EXPECT_EQ(stepped.slider()->value(), 1);

    struct Case {
        const char* name;
        HapticSlider::Range range;
        std::optional<double> step;
    };
    const Case cases[] = {
        {"an empty range", {2, 2}, 0.5},    {"reversed ends", {1, -1}, std::nullopt},
        {"an infinite end", {0, inf}, 1.0}, {"a NaN end", {notANumber, 1}, std::nullopt},
        {"a zero step", {0, 1}, 0.0},       {"a negative step", {0, 1}, -1.0},
        {"a tiny step", {0, 1e12}, 1e-9},
    };
    for (const Case& c : cases) {
        HapticSlider slider(0.5, c.range, c.step, std::nullopt, {});
        EXPECT_GE(slider.slider()->maximum(), 0) << c.name;
        // The tiny step would ask for 1e12 / 1e-9 = 1e21 positions, far beyond an int, so the
        // count is capped.
        EXPECT_LE(slider.slider()->maximum(), 1000000) << c.name;
        // Fails for reversed ends and also for a NaN end, since comparisons with NaN are false;
        // both must have been replaced by an ordered range.
        EXPECT_LE(slider.range().lower, slider.range().upper) << c.name;
        for (int position : {0, slider.slider()->maximum() / 2, slider.slider()->maximum()})
            EXPECT_TRUE(std::isfinite(slider.valueAt(position))) << c.name;
        EXPECT_EQ(slider.positionOf(notANumber), 0) << c.name;
    }
}

TEST(HapticSliderTest, TheSlidersOwnDragReportsEditingAndTaps) {
    int taps = 0;
    HapticSlider slider(0.5, {0, 1}, 0.1, std::nullopt, [&taps] { ++taps; });
    QSignalSpy editing(&slider, &HapticSlider::editingChanged);
    QSignalSpy edits(&slider, &HapticSlider::valueEdited);
    // Pressing the inner slider starts the drag and releasing it ends it, which accounts for the
    // two editingChanged signals.
    slider.slider()->setSliderDown(true);
    EXPECT_TRUE(slider.isEditing());
    // Ten steps of 0.1 put the start at position 5. The two moves go to 2 and then 0, giving two
    // edits, and only the second reaches an end.
    slider.slider()->setSliderPosition(slider.positionOf(0.2));
    slider.slider()->setSliderPosition(0);
    slider.slider()->setSliderDown(false);
    EXPECT_FALSE(slider.isEditing());
    ASSERT_EQ(editing.size(), 2);
    EXPECT_EQ(edits.size(), 2);
    EXPECT_DOUBLE_EQ(slider.value(), 0);
    EXPECT_EQ(taps, 1);
    // A keyboard step is no drag.
    slider.slider()->setValue(slider.slider()->maximum());
    EXPECT_EQ(taps, 1);
}
