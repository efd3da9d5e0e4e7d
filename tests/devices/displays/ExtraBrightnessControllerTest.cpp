/*
 * Exercises the extra-brightness controller against fake hardware, fake stored settings and a
 * clock that moves only when a test advances it. The fixture holds the three fakes and make()
 * builds a controller on them, so a test can prepare stored values or a screen first. A test then
 * sets a level or changes a hardware reading, advances the clock by two seconds to let the
 * periodic watch run, and looks at the tables written and the frames drawn. The last test swaps
 * the fake hardware for the X11 implementation.
 */
#include "TALVORN/devices/displays/ExtraBrightnessController.h"

#include "TALVORN/devices/devicepages/ExtraBrightnessCard.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeExtraBrightnessHardware.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Tables = platform::ExtraBrightnessHardware::TransferTables;

// Serves only as the wrong answer: the night light's blue channel ends at 0.6 here against 1.0 in
// the identity, so a restore to plain tables cannot pass for a restore of what was read.
const Tables identity{{0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f}};
// Another tool's night light: what switching off and quitting must put back, never the identity.
const Tables nightLight{{0.0f, 0.5f, 1.0f}, {0.0f, 0.45f, 0.9f}, {0.0f, 0.3f, 0.6f}};

class ExtraBrightnessControllerTest : public ::testing::Test {
protected:
    ExtraBrightnessControllerTest() {
        // The last number is the headroom granted at the start, 1.6, which lies below the highest
        // level of 2.5 so that tests can tell the two limits apart.
        hardware.screen = platform::ExtraBrightnessHardware::HeadroomScreen{7, 2.0, 1.6};
        hardware.tables.insert(7, nightLight);
    }
    // Built on request and not in the constructor, because the stored level has to be in the
    // defaults before the controller reads it. The controller works on the fixture's fakes, so it
    // must not outlive the fixture.
    std::unique_ptr<ExtraBrightnessController> make() {
        return std::make_unique<ExtraBrightnessController>(ExtraBrightnessController::Dependencies{hardware, defaults, clock});
    }
    platform::FakeExtraBrightnessHardware hardware;
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
};

TEST_F(ExtraBrightnessControllerTest, TheStoredLevelIsReadWithinItsRangeAndStartsOff) {
    const struct {
        std::optional<double> stored;
        double level;
    } cases[] = {{std::nullopt, 1.0}, {0.0, 1.0}, {3.0, 2.5}, {1.7, 1.7}};
    // The range is 1.0 to 2.5: a stored 0.0 is raised to 1.0, a stored 3.0 is cut to 2.5, 1.7
    // passes unchanged, and a missing value counts as 1.0. Even 1.7 leaves the controller off
    // until a level is set.
    for (const auto& c : cases) {
        if (c.stored)
            (void)defaults.setValue(QString(ExtraBrightnessController::levelKey), *c.stored);
        else
            (void)defaults.remove(QString(ExtraBrightnessController::levelKey));
        auto controller = make();
        EXPECT_DOUBLE_EQ(controller->level(), c.level);
        EXPECT_FALSE(controller->active());
    }
    EXPECT_EQ(ExtraBrightnessCard::percentText(1.0), QStringLiteral("100 %"));
    EXPECT_EQ(ExtraBrightnessCard::percentText(2.5), QStringLiteral("250 %"));
}

TEST_F(ExtraBrightnessControllerTest, TheGainFollowsTheGrantedHeadroomAndSwitchingOffPutsBackWhatWasRead) {
    auto controller = make();
    // A level barely above 1.0 still counts as off, so 1.01 does not switch on.
    controller->setLevel(1.01);
    EXPECT_FALSE(controller->active());
    controller->setLevel(2.5);
    ASSERT_TRUE(controller->active());
    EXPECT_DOUBLE_EQ(defaults.value(QString(ExtraBrightnessController::levelKey))->toDouble(), 2.5);
    ASSERT_FALSE(hardware.writes.isEmpty());
    // Headroom 1.6 granted: the tables read are scaled by 1.6, not by the level.
    EXPECT_FLOAT_EQ(hardware.writes.back().second.green[1], 0.45f * 1.6f);
    // A headroom below 1 must not darken the picture. Multiplying by 0.9 would turn the middle
    // green value 0.45 into 0.405, whereas the gain stops at 1 and the tables come out exactly as
    // read.
    hardware.screen->currentHeadroom = 0.9;
    clock.advance(2s);
    EXPECT_EQ(hardware.writes.back().second, nightLight) << "no headroom granted yet: a gain of 1";
    controller->turnOff();
    EXPECT_FALSE(controller->active());
    EXPECT_EQ(hardware.tables.value(7), nightLight) << "the night light stays, never the identity";
    EXPECT_NE(hardware.tables.value(7), identity);
}

// The 2 × 2 extended-range window stands on the headroom screen while on, drawn at each gain the
// tables get, and is gone once off; level changes and the watch redraw the one window, never a second.
TEST_F(ExtraBrightnessControllerTest, ThePixelWindowIsDrawnAtEachGainWhileOnAndGoesWhenOff) {
    auto controller = make();
    controller->setLevel(2.5);
    std::shared_ptr<platform::FakeExtraBrightnessHardware::ShownWindow> window = hardware.window();
    ASSERT_TRUE(window) << "switching on shows the window";
    EXPECT_EQ(window->displayID, 7u);
    ASSERT_FALSE(window->frames.isEmpty());
    EXPECT_FLOAT_EQ(float(window->frames.back()), 1.6f) << "the granted headroom, not the level";
    // The gain is the smaller of level and headroom. Before this it was 1.6 from level 2.5 and
    // headroom 1.6; now level 1.3 is below headroom 2.5, so 1.3 is drawn.
    controller->setLevel(1.3);
    hardware.screen->currentHeadroom = 2.5;
    clock.advance(2s);
    EXPECT_FLOAT_EQ(float(window->frames.back()), 1.3f);
    EXPECT_EQ(hardware.windowsShown, 1);
    // The test gives up its own share first, so that it is not what keeps the window alive when
    // its absence is checked.
    window.reset();
    controller->setLevel(1.0);
    EXPECT_FALSE(controller->active());
    EXPECT_FALSE(hardware.window()) << "switching off takes the window off the screen";

    // Tables that cannot be read: on, but nothing is drawn or written.
    hardware.tables.clear();
    // Earlier steps have already written tables, so the count is compared before and after instead
    // of expecting an empty list.
    const qsizetype writes = hardware.writes.size();
    controller->setLevel(2.0);
    ASSERT_TRUE(controller->active());
    ASSERT_TRUE(hardware.window());
    EXPECT_TRUE(hardware.window()->frames.isEmpty());
    EXPECT_EQ(hardware.writes.size(), writes);
}

TEST_F(ExtraBrightnessControllerTest, LowBatteryAwayFromPowerSwitchesOffAtTheNextWatchAndNoHeadroomSaysSo) {
    auto controller = make();
    controller->setLevel(2.0);
    ASSERT_TRUE(controller->active());
    hardware.reading = platform::ExtraBrightnessHardware::Power{20, true};
    clock.advance(2s);
    EXPECT_TRUE(controller->active()) << "on AC power it stays";
    // The three readings fix the limit: 20 percent on power stays on, 21 percent on battery stays
    // on, and 20 percent on battery switches off, so the limit itself is included.
    hardware.reading = platform::ExtraBrightnessHardware::Power{21, false};
    clock.advance(2s);
    EXPECT_TRUE(controller->active());
    hardware.reading = platform::ExtraBrightnessHardware::Power{20, false};
    clock.advance(2s);
    EXPECT_FALSE(controller->active());
    EXPECT_EQ(*controller->note(), QStringLiteral("Off at low battery."));
    EXPECT_EQ(hardware.tables.value(7), nightLight);

    // With no headroom screen present, setting a level above 1 is refused and the reason is left
    // in the note.
    hardware.screen.reset();
    auto noHeadroom = make();
    noHeadroom->setLevel(1.4);
    EXPECT_FALSE(noHeadroom->active());
    EXPECT_EQ(*noHeadroom->note(), QStringLiteral("This display has no HDR headroom."));
    EXPECT_FALSE(noHeadroom->hasHeadroomScreen());
}

TEST(ExtraBrightnessX11Test, AnX11DesktopHasNoHeadroomAndTheControllerTouchesNoTable) {
    platform::ExtraBrightnessHardwareX11 hardware;
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    ExtraBrightnessController controller({hardware, defaults, clock});
    EXPECT_FALSE(controller.hasHeadroomScreen());
    controller.setLevel(2.0);
    EXPECT_FALSE(controller.active());
    EXPECT_EQ(*controller.note(), QStringLiteral("This display has no HDR headroom."));
}

} // namespace
} // namespace talvorn
