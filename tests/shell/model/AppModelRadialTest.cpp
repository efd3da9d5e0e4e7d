#include "TALVORN/devices/radial/RadialCommand.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeSystemActions.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

namespace talvorn::testing {
namespace {

class AppModelRadialTest : public AppModelTest {
protected:
    AppModelRadialTest() {
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
        auto actions = std::make_unique<platform::FakeSystemActions>();
        systemActions = actions.get();
        platform.systemActions = std::move(actions);
        saveEnabled({QStringLiteral("AWAKE")});
    }

    PowerFakes power;
    platform::FakeSystemActions* systemActions = nullptr;
};

TEST_F(AppModelRadialTest, KeepAwakeStartsAnOpenEndedSessionThenEndsEverySession) {
    auto model = makeModel();
    model->switchOnModules();
    settle();
    KeepAwakeController* awake = model->keepAwakeController();
    ASSERT_TRUE(awake);
    ASSERT_TRUE(awake->isEnabled());

    model->performRadialCommand(RadialCommand::keepAwake);
    ASSERT_EQ(awake->sessions().size(), 1);
    EXPECT_EQ(awake->sessions().front().endsAt, std::nullopt);
    EXPECT_EQ(awake->sessions().front().name, std::nullopt);

    // A session the user started elsewhere ends too.
    ASSERT_TRUE(awake->startSession(KeepAwakeLength{KeepAwakeLength::Duration{600}}));
    model->performRadialCommand(RadialCommand::keepAwake);
    EXPECT_TRUE(awake->sessions().isEmpty());
    EXPECT_TRUE(awake->pendingSessions().isEmpty());
}

TEST_F(AppModelRadialTest, LockAndDisplaysOffGoToTheSessionsActions) {
    auto model = makeModel();
    settle();
    model->performRadialCommand(RadialCommand::lockScreen);
    model->performRadialCommand(RadialCommand::sleepDisplays);
    // Commands whose tool this build has not got do nothing, and nothing breaks.
    for (const RadialCommand command : {RadialCommand::pickColor, RadialCommand::launcher, RadialCommand::newTodo,
                                        RadialCommand::emoji, RadialCommand::nextWallpaper, RadialCommand::missionControl})
        model->performRadialCommand(command);
    EXPECT_EQ(systemActions->runs, (QList<platform::SystemAction>{platform::SystemAction::lockScreen,
                                                                   platform::SystemAction::displaysOff}));
}

} // namespace
} // namespace talvorn::testing
