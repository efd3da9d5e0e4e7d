/*
 * Checks which limit windows raise an alert and which window the meter shows. Small builders make
 * lanes around one fixed moment, so resets and periods need no real clock. An alerts object
 * remembers what it has announced, so the order of the checks within the first test matters.
 */
#include "TALVORN/automation/aiusage/AIUsageAlerts.h"

#include "platform/testing/FakeNotifications.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());

// The reset is given in seconds from now: a negative number makes a window that has already
// started over, and leaving it out makes one without a reset time.
AIUsageWindow window(double used, std::optional<int> minutes, std::optional<qint64> resetIn = std::nullopt,
                     std::optional<QString> name = std::nullopt) {
    return AIUsageWindow{used, minutes, resetIn ? std::optional<QDateTime>(now.addSecs(*resetIn)) : std::nullopt, name};
}

AIUsageLane lane(const QString& id, QList<AIUsageWindow> windows) {
    AIUsageLane l;
    l.id = id;
    l.windows = std::move(windows);
    return l;
}

TEST(AIUsageAlertsTest, AWindowAtTheThresholdIsAnnouncedOncePerPeriod) {
    AIUsageAlerts alerts;
    const QList<AIUsageWindow> below{window(79.6, 300, 7500)};
    AIUsageAlerts::Lanes lanes{{AIProvider::claude, {lane(QStringLiteral("claude"), below)}}};
    EXPECT_TRUE(alerts.check(lanes, 80, now).isEmpty()) << "79.6 is below 80, though it would read 80%";
    EXPECT_TRUE(alerts.check(lanes, std::nullopt, now).isEmpty());

    // Codex is written first here, yet Claude's alert must lead. The second Codex window has
    // neither a length nor a reset time, so it gets the plain name Limit and 0 in its key.
    lanes = {{AIProvider::codex, {lane(QStringLiteral("codex"), {window(85, 10080, 3600), window(100, std::nullopt)})}},
             {AIProvider::claude, {lane(QStringLiteral("claude"), {window(92.5, 300, 7500)})}}};
    const auto due = alerts.check(lanes, 80, now);
    ASSERT_EQ(due.size(), 3);
    // The threshold is compared with the exact 92.5, and rounding to 93 happens just for the text.
    // 7500 s are 2 h and 5 min.
    EXPECT_EQ(due[0].title, QStringLiteral("Claude: 93% of the session limit used")) << "Claude first";
    EXPECT_EQ(due[0].body, QStringLiteral("Starts over in 2 h 5 min."));
    // The key joins provider, lane, window name and reset second. This is what makes an alert
    // unique to its period.
    EXPECT_EQ(due[1].key, QStringLiteral("codex.codex.Weekly.%1").arg(now.addSecs(3600).toSecsSinceEpoch()));
    EXPECT_EQ(due[1].identifier, QStringLiteral("talvorn.aiusage.") + due[1].key);
    EXPECT_EQ(due[2].key, QStringLiteral("codex.codex.Limit.0"));
    EXPECT_EQ(due[2].body, QStringLiteral("Pace yourself."));
    EXPECT_TRUE(alerts.check(lanes, 80, now).isEmpty()) << "once per period";

    // The reset moves from 7500 to 9000 s ahead, which changes the key.
    lanes = {{AIProvider::claude, {lane(QStringLiteral("claude"), {window(95, 300, 9000)})}}};
    EXPECT_EQ(alerts.check(lanes, 80, now).size(), 1) << "a new reset time is a new period";
    lanes = {{AIProvider::claude, {lane(QStringLiteral("claude"), {window(100, 300, -1)})}}};
    EXPECT_TRUE(alerts.check(lanes, 50, now).isEmpty()) << "a window that started over never alerts";

    platform::FakeNotifications notifications;
    AIUsageAlerts::post(notifications, due);
    ASSERT_EQ(notifications.posted().size(), 3);
    EXPECT_TRUE(notifications.posted()[0].passive);
    EXPECT_EQ(notifications.posted()[0].identifier, due[0].identifier);
}

TEST(AIUsageAlertsTest, TheMeterShowsTheChosenOrTheFullestWindow) {
    // As of now these count 10, 60, 90 and 0, because the last window's reset passed 5 s ago.
    // Taking its stored 100 would make it the fullest.
    const QList<AIUsageLane> lanes{lane(QStringLiteral("a"), {window(10, 300, 100), window(60, 10080, 1000, QStringLiteral("Opus weekly"))}),
                                   lane(QStringLiteral("b"), {window(90, 300, 100), window(100, 10080, -5)})};
    EXPECT_EQ(AIUsageAlerts::meterWindow(lanes, std::nullopt, now)->usedPercent, 90) << "the fullest; a started-over window counts 0";
    EXPECT_EQ(AIUsageAlerts::meterWindow(lanes, QStringLiteral("session"), now)->usedPercent, 10) << "the first 5-hour window";
    // The named Opus window at 60 is passed over for the unnamed weekly one in the second lane,
    // which has started over and so shows 0 with no reset.
    const auto weekly = AIUsageAlerts::meterWindow(lanes, QStringLiteral("weekly"), now);
    ASSERT_TRUE(weekly);
    EXPECT_EQ(weekly->usedPercent, 0);
    EXPECT_EQ(weekly->resetsAt, std::nullopt) << "the unnamed weekly window, as it stands now";
    const QList<AIUsageLane> named{lane(QStringLiteral("a"), {window(60, 10080, 1000, QStringLiteral("Opus weekly")), window(70, 300, 10)})};
    EXPECT_EQ(AIUsageAlerts::meterWindow(named, QStringLiteral("weekly"), now)->usedPercent, 70) << "only named weekly windows: the fullest";
    EXPECT_EQ(AIUsageAlerts::meterWindow({}, std::nullopt, now), std::nullopt);
}

} // namespace
} // namespace talvorn
