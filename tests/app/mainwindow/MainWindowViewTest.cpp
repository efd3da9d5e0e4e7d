#include "TALVORN/app/mainwindow/MainWindowView.h"

#include "TALVORN/app/entry/scenes/SafeModeBanner.h"
#include "TALVORN/app/shortcutspage/ShortcutManagerView.h"
#include "tests/app/entry/scenes/SceneTestModel.h"

#include <QStackedWidget>

namespace talvorn {
namespace {

using testing::SceneTestModel;

TEST(MainWindowViewTest, NormalStartShowsTheShortcutsPageWithoutABanner) {
    SceneTestModel app;
    MainWindowView view(*app.model);
    view.resize(1100, 720);
    view.show();
    talvorn::testing::writeShot(view, QStringLiteral("main-window-view"));
    EXPECT_EQ(view.safeModeBanner(), nullptr);
    EXPECT_EQ(view.findChild<SafeModeBanner*>(), nullptr);
    EXPECT_EQ(view.pageArea()->count(), 1);
    EXPECT_EQ(view.pageArea()->currentWidget()->objectName(), QStringLiteral("shortcutsPage"));
    EXPECT_NE(view.findChild<ShortcutManagerView*>(), nullptr);
    EXPECT_EQ(view.pageArea()->geometry(), view.rect());
}

TEST(MainWindowViewTest, SafeModeShowsTheBannerOnTopOfThePageArea) {
    SceneTestModel app(SafeModeReason{SafeModeReason::Kind::unfinishedLaunches, 2, {}, std::nullopt});
    MainWindowView view(*app.model);
    view.resize(1100, 720);
    view.show();
    talvorn::testing::writeShot(view, QStringLiteral("main-window-view-safe-mode"));
    SafeModeBanner* banner = view.safeModeBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->geometry().top(), 0);
    EXPECT_EQ(banner->width(), view.width());
    EXPECT_EQ(view.pageArea()->geometry().top(), banner->geometry().bottom() + 1);
    EXPECT_EQ(banner->sentence(),
              QStringLiteral(
                  "TALVORN didn't finish starting the last 2 times, so it started with every module off. "
                  "Your saved module choices haven't changed."));
}

} // namespace
} // namespace talvorn
