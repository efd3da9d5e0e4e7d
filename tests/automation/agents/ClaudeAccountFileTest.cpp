#include "TALVORN/automation/agents/ClaudeAccountFile.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace claudeaccount;

const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());

QString homeWith(const QByteArray& config) {
    const QString home = talvorn::testing::temporaryFolder();
    QFile file(home + QStringLiteral("/.claude.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(config);
    return home;
}

TEST(ClaudeAccountFileTest, TheAccountAndItsSavedFetchTime) {
    const QString empty = talvorn::testing::temporaryFolder();
    EXPECT_EQ(fromClaudeConfig(empty, now), std::nullopt);
    EXPECT_EQ(savedFetchDate(empty), std::nullopt);
    EXPECT_EQ(fromClaudeConfig(homeWith("[1]"), now), std::nullopt);

    const QString home = homeWith(R"({"oauthAccount": {"emailAddress": "ada@example.com", "organizationRateLimitTier": "claude_max_20x"}})");
    const auto read = fromClaudeConfig(home, now);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->first.isEmpty());
    EXPECT_EQ(read->second.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(read->second.plan, QStringLiteral("Max 20x")) << "the organisation's tier when the user's is absent";

    const QString fetched = homeWith(R"({"cachedUsageUtilization": {"fetchedAtMs": 1700000000000,
        "utilization": {"five_hour": {"utilization": 42, "resets_at": "2025-03-10T17:00:00Z"}}}})");
    EXPECT_EQ(savedFetchDate(fetched), QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
    const QString textual = homeWith(R"({"cachedUsageUtilization": {"fetchedAtMs": "1700000000000",
        "utilization": {"five_hour": {"utilization": 42.0}}}})");
    EXPECT_EQ(savedFetchDate(textual), std::nullopt);
    const auto stamped = fromClaudeConfig(textual, now);
    ASSERT_TRUE(stamped && stamped->first.size() == 1);
    EXPECT_EQ(stamped->first[0].reportedAt, now) << "no saved time: stamped now";
    EXPECT_EQ(stamped->first[0].windows[0].usedPercent, 42);
    EXPECT_EQ(stamped->first[0].source, QStringLiteral("Claude Code"));
}

TEST(ClaudeAccountFileTest, BothShapesOfTheUtilisationBecomeWindows) {
    const QJsonObject limits = QJsonDocument::fromJson(R"({"limits": [
        {"percent": 42, "kind": "session", "resets_at": "2025-03-10T17:00:00Z"},
        {"percent": 10.0, "kind": "weekly_all"},
        {"percent": 5, "kind": "weekly_model", "group": "weekly", "scope": {"model": {"display_name": "Opus"}}},
        {"percent": 6, "kind": "weekly_model", "group": "weekly"},
        {"percent": 7, "kind": "extra_usage", "group": "other"},
        {"kind": "session"}
      ], "five_hour": {"utilization": 99}})").object();
    const QList<AIUsageLane> lanes = usageLanes(limits, now, QStringLiteral("Claude Code"), QStringLiteral("Pro"));
    ASSERT_EQ(lanes.size(), 1);
    const QList<AIUsageWindow>& w = lanes[0].windows;
    ASSERT_EQ(w.size(), 5) << "the limits list wins; a limit without a percent is skipped";
    EXPECT_EQ(w[0].windowMinutes, 300);
    EXPECT_EQ(w[0].name, std::nullopt);
    EXPECT_EQ(w[0].resetsAt, QDateTime(QDate(2025, 3, 10), QTime(17, 0), QTimeZone::utc()));
    EXPECT_EQ(w[1].windowMinutes, 10080);
    EXPECT_EQ(w[2].name, QStringLiteral("Opus weekly"));
    EXPECT_EQ(w[3].name, QStringLiteral("Model weekly"));
    EXPECT_EQ(w[4].name, QStringLiteral("Extra Usage"));
    EXPECT_EQ(w[4].windowMinutes, std::nullopt);
    EXPECT_EQ(lanes[0].plan, QStringLiteral("Pro"));

    const QJsonObject fixed = QJsonDocument::fromJson(
        R"({"limits": [], "five_hour": {"utilization": 12}, "seven_day_opus": {"utilization": 3}, "seven_day": "x"})").object();
    const QList<AIUsageLane> fromFixed = usageLanes(fixed, now, QStringLiteral("Claude Code"), std::nullopt);
    ASSERT_EQ(fromFixed.size(), 1);
    ASSERT_EQ(fromFixed[0].windows.size(), 2);
    EXPECT_EQ(fromFixed[0].windows[1].name, QStringLiteral("Opus weekly"));

    const QJsonObject useless = QJsonDocument::fromJson(R"({"limits": [{"kind": "session"}], "five_hour": {"utilization": 12}})").object();
    EXPECT_TRUE(usageLanes(useless, now, QStringLiteral("Claude Code"), std::nullopt).isEmpty())
        << "limits without a percent give no lane, the fixed keys unread";
}

} // namespace
} // namespace talvorn
