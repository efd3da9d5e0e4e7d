/*
 * Checks that the displays module switch drives the display controllers and that a leftover
 * virtual display is removed at start. The fixture seeds the fake server with one virtual monitor
 * before a model exists. By default that monitor is gone once makeModel returns; with
 * firstFrameFirst set, it stays until runDeferredStart.
 */
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/devices/displays/VirtualDisplayController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeDisplayServer.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

namespace talvorn::testing {
namespace {

class AppModelDisplaysTest : public AppModelTest {
protected:
    AppModelDisplaysTest() {
        auto events = std::make_unique<platform::FakePowerEvents>();
        displaysEvents = events.get();
        fakes.power.displaysEvents = std::move(events);
        // The power fakes are moved as a whole, so the displays event source must be in place
        // before this line.
        platform.power = std::make_unique<platform::Power>(std::move(fakes.power));
        auto server = std::make_unique<platform::FakeDisplayServer>();
        displayServer = server.get();
        (void)server->addVirtualMonitor(QStringLiteral("TALVORN 1920×1080 1"), QSize(1920, 1080), {});
        platform.displayServer = std::move(server);
        platform.windowSystem = std::make_unique<platform::FakeWindowSystem>();
    }

    PowerFakes fakes;
    platform::FakePowerEvents* displaysEvents = nullptr;
    platform::FakeDisplayServer* displayServer = nullptr;
};

TEST_F(AppModelDisplaysTest, TheDisplayInventorySwitchDrivesTheControllersAndASleepIsWatched) {
    const auto model = makeModel();
    DisplayInventoryController* displays = model->displays();
    ASSERT_NE(displays, nullptr);
    ASSERT_NE(model->displayModes(), nullptr);
    ASSERT_NE(model->virtualDisplays(), nullptr);
    EXPECT_TRUE(displayServer->virtualMonitors().isEmpty()) << "a killed run's virtual display goes at start";
    EXPECT_TRUE(displaysEvents->isRunning());

    model->setModuleEnabled(TalvornModule::displays, false);
    EXPECT_FALSE(displays->isEnabled());
    // Dimming belongs to the inventory controller and has to follow the same switch, both off and
    // on.
    EXPECT_FALSE(displays->dimming().isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::displays)->runtime, ModuleRuntimeState::disabled);
    model->setModuleEnabled(TalvornModule::displays, true);
    EXPECT_TRUE(displays->isEnabled());
    EXPECT_TRUE(displays->dimming().isEnabled());
    // Compared with the controller's own state instead of a fixed value, since the point is that
    // the model reports what the controller reports.
    EXPECT_EQ(model->moduleState(TalvornModule::displays)->runtime, displays->runtimeState());
}

// As the application starts, the server is asked for a killed run's virtual displays only after the
// first frame.
TEST_F(AppModelDisplaysTest, AKilledRunsVirtualDisplayGoesAfterTheFirstFrame) {
    // Must be set before makeModel, because the removal would otherwise already have happened when
    // the model is returned.
    firstFrameFirst = true;
    const auto model = makeModel();
    ASSERT_NE(model->virtualDisplays(), nullptr);
    EXPECT_EQ(displayServer->virtualMonitors().size(), 1);

    model->runDeferredStart();
    EXPECT_TRUE(displayServer->virtualMonitors().isEmpty());
}

} // namespace
} // namespace talvorn::testing
