/*
 * Checks that switching the fans and statistics modules on the model reaches the controllers
 * behind them, and that the module states the model publishes agree with what those controllers
 * report. The fixture fills the platform with fake power and notification backends, and each test
 * then builds its own model over that platform, so a backend has to be in place before the model
 * is made. Two tests flip a module on and off and compare both sides; the last varies the fake
 * sensors and reads the support state.
 */
#include "TALVORN/power/fans/FanControlController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeHardwareSensors.h"
#include "platform/testing/FakeNotifications.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

namespace talvorn::testing {
namespace {

class AppModelFansStatisticsTest : public AppModelTest {
protected:
    AppModelFansStatisticsTest() {
        auto events = std::make_unique<platform::FakePowerEvents>();
        statisticsEvents = events.get();
        // The raw pointer is taken first because the events are given away here, and this has to
        // happen before the next line moves fakes.power into the platform; a later change to
        // fakes.power would not reach the model.
        fakes.power.statisticsEvents = std::move(events);
        platform.power = std::make_unique<platform::Power>(std::move(fakes.power));
        platform.notifications = std::make_unique<platform::FakeNotifications>();
    }

    std::unique_ptr<AppModel> make() {
        // Fan readability is stated outright, so these tests need no fake sensors; the sensor test
        // leaves the field out and builds its model itself.
        return std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(defaults),
            .platform = platform,
            .watchdog = &watchdog,
            .fansReadable = true,
        });
    }

    PowerFakes fakes;
    // Borrowed: the object belongs to platform.power, so the pointer is good only while that is
    // kept.
    platform::FakePowerEvents* statisticsEvents = nullptr;
};

TEST_F(AppModelFansStatisticsTest, theFanSwitchReachesTheFanControllerAndItsRunStateIsTheModules) {
    const auto model = make();
    FanControlController* fans = model->fans();
    ASSERT_NE(fans, nullptr);
    EXPECT_FALSE(fans->enabled());
    EXPECT_EQ(model->moduleState(TalvornModule::fans)->runtime, ModuleRuntimeState::disabled);
    model->setModuleEnabled(TalvornModule::fans, true);
    EXPECT_TRUE(fans->enabled());
    // Compared with the controller's own state, not a fixed value: the model has to pass on
    // whatever the controller reports while on.
    EXPECT_EQ(model->moduleState(TalvornModule::fans)->runtime, fans->runtimeState());
    model->setModuleEnabled(TalvornModule::fans, false);
    EXPECT_FALSE(fans->enabled());
    EXPECT_FALSE(fans->lease()) << "switching off forgets the lease and sends nothing";
    EXPECT_EQ(model->moduleState(TalvornModule::fans)->runtime, ModuleRuntimeState::disabled);
}

TEST_F(AppModelFansStatisticsTest, theStatisticsSwitchStartsSamplingAndItsMonitoringIsRecorded) {
    const auto model = make();
    StatisticsController* statistics = model->statistics();
    ASSERT_NE(statistics, nullptr);
    EXPECT_FALSE(statistics->isEnabled());
    model->setModuleEnabled(TalvornModule::statistics, true);
    EXPECT_TRUE(statistics->isEnabled());
    EXPECT_TRUE(statisticsEvents->isRunning()) << "sleep, wake and clock changes are watched while on";
    // The first snapshot may arrive after the switch has returned, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return statistics->snapshot().has_value(); }, 10000))
        << "switching on reads at once";
    EXPECT_EQ(model->moduleState(TalvornModule::statistics)->monitoring, statistics->monitoringState());
    model->setModuleEnabled(TalvornModule::statistics, false);
    EXPECT_FALSE(statistics->isEnabled());
    EXPECT_FALSE(statisticsEvents->isRunning());
}

TEST_F(AppModelFansStatisticsTest, fanControlIsSupportedOnlyWhereTheFansCanBeDriven) {
    for (const bool controllable : {false, true}) {
        auto sensors = std::make_unique<platform::FakeHardwareSensors>(true);
        sensors->setControllableFans(controllable);
        platform.hardwareSensors = std::move(sensors);
        // The model lives for one turn of the loop, so it is gone before the next turn replaces
        // the sensors it was built over.
        const auto model = std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(defaults), .platform = platform, .watchdog = &watchdog});
        EXPECT_EQ(model->moduleState(TalvornModule::fans)->support,
                  controllable ? ModuleSupportState::pendingValidation : ModuleSupportState::unsupported)
            << "readable fans, controllable: " << controllable;
        EXPECT_EQ(model->fans()->eligible(), controllable);
    }
}

} // namespace
} // namespace talvorn::testing
