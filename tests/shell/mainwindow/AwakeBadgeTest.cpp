/*
 * Checks the sidebar's time-left badge against a fake clock: hidden with no session, then the time
 * left, or On for a session without an end.
 */
#include "TALVORN/shell/mainwindow/AwakeBadge.h"

#include "TALVORN/shell/mainwindow/SidebarBadge.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <QHBoxLayout>

namespace talvorn {
namespace {

TEST(AwakeBadgeTest, ShowsTheTimeLeftOnlyWhileSessionsRun) {
    testing::AwakeOnFakes awake;
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* badge = new AwakeBadge(*awake.controller, awake.now());
    layout->addWidget(badge);
    row.show();
    EXPECT_FALSE(badge->isVisible()) << "no session, no badge";

    awake.start(90);
    EXPECT_TRUE(badge->isVisible());
    // 90 seconds is a minute and a half and shows as 2m, not 1m; 3000 seconds is exactly 50m.
    EXPECT_EQ(badge->text(), QStringLiteral("2m"));
    awake.start(3000);
    EXPECT_EQ(badge->text(), QStringLiteral("50m"));
    // Moving the fake clock does not redraw the badge, so refresh() is called before the text is
    // read: 50 minutes less 20 leaves 30m.
    awake.fakes.clock->advance(std::chrono::minutes(20));
    badge->refresh();
    EXPECT_EQ(badge->text(), QStringLiteral("30m"));
    awake.start(std::nullopt);
    EXPECT_EQ(badge->text(), QStringLiteral("On"));

    awake.controller->endAllSessions();
    EXPECT_FALSE(badge->isVisible());
}

TEST(AwakeBadgeTest, ABadgeMadeWhileSessionsRunShowsWithItsRowAndNotAsAWindow) {
    testing::AwakeOnFakes awake;
    awake.start(600);
    AwakeBadge badge(*awake.controller, awake.now());
    EXPECT_FALSE(badge.isWindow() && badge.isVisible());
    EXPECT_EQ(badge.text(), QStringLiteral("10m"));
}

} // namespace
} // namespace talvorn
