#include "TALVORN/launcher/search/LauncherController.h"
#include "platform/testing/FakeSystemActions.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <algorithm>

namespace talvorn::testing {
namespace {

class AppModelLauncherCommandsTest : public AppModelTest {
protected:
    AppModelLauncherCommandsTest() {
        auto actions = std::make_unique<platform::FakeSystemActions>();
        systemActions = actions.get();
        platform.systemActions = std::move(actions);
    }

    platform::FakeSystemActions* systemActions = nullptr;
};

TEST_F(AppModelLauncherCommandsTest, TheRadialCommandsAreLauncherRowsThatRunThroughTheModel) {
    auto model = makeModel();
    settle();
    LauncherController& launcher = model->launcher();
    launcher.show();
    QStringList ids;
    for (const LauncherEntry& entry : launcher.local())
        ids.append(entry.result.id);
    // The launcher itself and the commands whose tool this build lacks are not offered.
    for (const char* listed : {"cmd.screenshotArea", "cmd.leftHalf", "cmd.playPause", "cmd.keepAwake", "cmd.emoji", "cmd.lockScreen", "cmd.newTodo",
                               "cmd.toggleMicrophone"})
        EXPECT_TRUE(ids.contains(QLatin1String(listed))) << listed;
    for (const char* left : {"cmd.launcher", "cmd.nextWallpaper", "cmd.missionControl", "cmd.showDesktop"})
        EXPECT_FALSE(ids.contains(QLatin1String(left))) << left;

    const auto lock = std::ranges::find(launcher.local(), QStringLiteral("cmd.lockScreen"), [](const LauncherEntry& e) { return e.result.id; });
    ASSERT_NE(lock, launcher.local().cend());
    EXPECT_EQ(lock->result.subtitle, QStringLiteral("System"));
    launcher.performAction(lock->result, 0);
    EXPECT_FALSE(launcher.isShown());
    ASSERT_TRUE(waitUntil([&] { return !systemActions->runs.isEmpty(); }, 2000)) << "the command never ran";
    EXPECT_EQ(systemActions->runs, QList<platform::SystemAction>{platform::SystemAction::lockScreen});
    ASSERT_TRUE(waitUntil([&] { return !launcher.isIndexing(); }, 5000));
}

} // namespace
} // namespace talvorn::testing
