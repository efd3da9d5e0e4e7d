#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/AppModel.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include "platform/power/Power.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeWindowSystem.h"

#include <QCoreApplication>

namespace talvorn::testing {
namespace {

TEST(AppModelIslandTest, theIslandFollowsTheStoredNotchOptionsWithoutARestart) {
    SettingsTestModel app;
    if (!app.platform.power) {
        platform::Power power;
        power.clock = std::make_unique<platform::FakeContinuousClock>();
        app.platform.power = std::make_unique<platform::Power>(std::move(power));
    }
    if (!app.platform.windowSystem)
        app.platform.windowSystem = std::make_unique<platform::FakeWindowSystem>();
    std::unique_ptr<IslandController> island = app.model->makeIsland();
    ASSERT_TRUE(island);
    QCoreApplication::processEvents();
    EXPECT_FALSE(island->isRunning()) << "a new user's island is off";

    ASSERT_TRUE(app.model->interfaceSettings().turnOnNotch(false).has_value());
    ASSERT_TRUE(waitUntil([&] { return island->isRunning(); }, 2000)) << "switched on by the stored change";
    ASSERT_TRUE(island->geometry());
    // The fake screen's top panel is 25 high: the virtual notch sits at its top centre.
    EXPECT_EQ(island->geometry()->notchArea().width(), 190);
    EXPECT_EQ(island->geometry()->menuBarHeight, 25);

    ASSERT_TRUE(app.model->interfaceSettings().setNotchPresence(NotchPresence::hover).has_value());
    EXPECT_TRUE(island->behavior().opensOnHover);
    ASSERT_TRUE(app.model->interfaceSettings().setNotchEnabled(false).has_value());
    EXPECT_FALSE(island->isRunning());
}

} // namespace
} // namespace talvorn::testing
