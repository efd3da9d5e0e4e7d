/*
 * Takes one usage tile from off to on: a click on its chip makes the controller refresh from a
 * stubbed source, and the tile then shows the share left while the chip goes away.
 */
#include "TALVORN/shell/tiles/AIUsageTile.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(AIUsageTileTest, TheTileShowsWhatIsLeftOfEachAgentsWindowOrTheWayToTurnItOn) {
    QTemporaryDir folder;
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    const QDateTime now = clock.wallNow();
    AIUsageController::Sources sources;
    // Answers with one fixed lane whatever it is asked, its times taken from the fake clock
    // through a copy of `now`.
    sources.claudeConfig = [now](const QString&, const QDateTime&) {
        return std::optional(std::pair(
            QList<AIUsageLane>{AIUsageLane{QStringLiteral("claude"), QStringLiteral("Claude"),
                                           {AIUsageWindow{27.6, 300, now.addSecs(3600), std::nullopt}}, std::nullopt,
                                           std::nullopt, now, QStringLiteral("Claude Code")}},
            AIAccount{}));
    };
    // The price fetch reports no catalogue at once, so the test waits on no download. The folder,
    // defaults and clock are declared earlier and so are destroyed after the controller.
    AIUsageController usage(AIUsageController::Dependencies{
        defaults, clock,
        std::make_unique<AIPricingCatalog>(folder.filePath(QStringLiteral("prices.json")),
                                           [](std::function<void(std::optional<AIPriceCatalogMap>)> done) { done(std::nullopt); }),
        nullptr, nullptr, nullptr, folder.path(), std::move(sources)});
    AIUsageTile tile(usage);
    tile.resize(320, 90);
    tile.show();
    EXPECT_EQ(tile.shownSubtitle(), QStringLiteral("Off"));
    ASSERT_TRUE(tile.turnOnChip()->isVisibleTo(&tile));
    QTest::mouseClick(tile.turnOnChip(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return usage.refreshedAt().has_value(); })) << "turning on refreshes at once";
    // The lane holds the share used, the tile shows the rest: 100 - 27.6 = 72.4, written as 72%.
    EXPECT_EQ(tile.shownSubtitle(), QStringLiteral("Claude 72%"));
    EXPECT_FALSE(tile.turnOnChip()->isVisibleTo(&tile));
    testing::writeShot(tile, QStringLiteral("ai-usage-tile"));
}

} // namespace
} // namespace talvorn
