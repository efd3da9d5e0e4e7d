#include "TALVORN/automation/aiusage/AIUsageTexts.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());

AIUsageWindow session(double used, qint64 resetInSeconds = 4 * 3600, int minutes = 300) {
    AIUsageWindow window;
    window.usedPercent = used;
    window.windowMinutes = minutes;
    window.resetsAt = now.addSecs(resetInSeconds);
    return window;
}

TEST(AIUsageTextsTest, PaceComparesUseWithTheTimeGoneBy) {
    const struct {
        AIUsageWindow window;
        const char* text;
    } cases[] = {
        {session(20), "On pace \u00B7 Lasts until reset"},
        {session(40), "20% over pace \u00B7 Runs out in 1 h 30 min"},
        {session(120), "80% over pace \u00B7 Used up"},
        {session(0), "20% in reserve \u00B7 Lasts until reset"},
        {session(22), "On pace \u00B7 Runs out in 3 h 32 min"},
        {session(22.5), "3% over pace \u00B7 Runs out in 3 h 26 min"},
    };
    for (const auto& c : cases) {
        const auto pace = AIUsagePace::of(c.window, now);
        ASSERT_TRUE(pace) << c.text;
        EXPECT_EQ(pace->text().toStdString(), std::string(c.text));
    }
    EXPECT_EQ(AIUsagePace::of(session(20, -10), now), std::nullopt) << "a reset in the past";
    EXPECT_EQ(AIUsagePace::of(session(20, 6 * 3600), now), std::nullopt) << "a reset further than the window";
    EXPECT_EQ(AIUsagePace::of(session(20, 300 * 60 - 60), now), std::nullopt) << "only a minute gone by";
    AIUsageWindow lengthless = session(20);
    lengthless.windowMinutes.reset();
    EXPECT_EQ(AIUsagePace::of(lengthless, now), std::nullopt);
}

TEST(AIUsageTextsTest, PlansTokenCountsAndCosts) {
    const struct {
        std::optional<QString> plan;
        std::optional<QString> title;
    } plans[] = {{std::nullopt, std::nullopt}, {QString(), std::nullopt}, {QStringLiteral("max_20x"), QStringLiteral("Max 20x")},
                 {QStringLiteral("max5x"), QStringLiteral("Max 5x")}, {QStringLiteral("CLAUDE_MAX"), QStringLiteral("Max")},
                 {QStringLiteral("claude_pro_plan"), QStringLiteral("Pro")}, {QStringLiteral("team_plan"), QStringLiteral("Team Plan")},
                 {QStringLiteral("PLUS"), QStringLiteral("Plus")}, {QStringLiteral("prolite"), QStringLiteral("Prolite")}};
    for (const auto& p : plans)
        EXPECT_EQ(aiPlanTitle(p.plan), p.title) << p.plan.value_or(QStringLiteral("<none>")).toStdString();

    const struct {
        qint64 count;
        const char* text;
    } counts[] = {{-1500, "-1500"}, {999, "999"}, {1000, "1.0K"}, {1234, "1.2K"}, {9999, "10.0K"}, {10000, "10K"},
                  {999999, "1,000K"}, {1500000, "1.5M"}, {25000000, "25M"}, {1234567890, "1.2B"}, {12345678901, "12.3B"}};
    for (const auto& c : counts)
        EXPECT_EQ(formatTokenCount(c.count, QStringLiteral("en_US")), QString::fromLatin1(c.text)) << c.count;
    EXPECT_EQ(formatTokenCount(1500000, QStringLiteral("de_DE")), QStringLiteral("1,5M"));
    EXPECT_EQ(formatCost(12.5, QStringLiteral("en_US")), QStringLiteral("$12.50"));
    EXPECT_EQ(formatCost(0, QStringLiteral("en_US")), QStringLiteral("$0.00"));
}

} // namespace
} // namespace talvorn
