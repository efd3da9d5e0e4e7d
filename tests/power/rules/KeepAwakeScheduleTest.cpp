/*
 * Checks how weekly schedules, given as weekday numbers and minutes after midnight, become real
 * time windows. Test dates go through local(), which asks LocalTimeResolver for the instant, and
 * New York results are compared through text(), whose UTC offset shows which side of a clock
 * change they fall on. The New York cases cover the skipped and repeated hours; the UTC cases
 * cover midnight, window edges and empty schedules with no clock change in the way.
 */
#include "TALVORN/power/awakerules/KeepAwakeSchedule.h"
#include "TALVORN/power/rules/LocalTimeResolver.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QTimeZone newYork("America/New_York");

// The optional is dereferenced directly, so callers must pass a time that resolves.
QDateTime local(int year, int month, int day, int hour, int minute, const QTimeZone& zone = newYork) {
    return *LocalTimeResolver::resolve(QDate(year, month, day), QTime(hour, minute), zone);
}

QString text(const QDateTime& instant) {
    return instant.toTimeZone(newYork).toString(Qt::ISODate);
}

TEST(KeepAwakeScheduleTest, skippedTimesMoveForwardAndRepeatedTimesTakeTheirFirstOccurrence) {
    ASSERT_TRUE(newYork.isValid()) << "tzdata is needed for the daylight-saving cases";
    // 8 March 2026: 02:00 to 03:00 does not exist; 1 November 2026: 01:00 to 02:00 happens twice.
    EXPECT_EQ(text(local(2026, 3, 8, 2, 30)), QStringLiteral("2026-03-08T03:00:00-04:00"));
    EXPECT_EQ(text(local(2026, 3, 8, 3, 30)), QStringLiteral("2026-03-08T03:30:00-04:00"));
    EXPECT_EQ(text(local(2026, 11, 1, 1, 30)), QStringLiteral("2026-11-01T01:30:00-04:00"))
        << "the first 01:30, still in daylight time";
    EXPECT_EQ(text(local(2026, 11, 1, 2, 0)), QStringLiteral("2026-11-01T02:00:00-05:00"));
    EXPECT_EQ(local(2026, 6, 1, 12, 0, QTimeZone::utc()).toSecsSinceEpoch(),
              QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
}

TEST(KeepAwakeScheduleTest, windowsAcrossDaylightSavingChanges) {
    // Day 1 is Sunday. The start of 02:30 is skipped and moves to 03:00, so the window lasts two
    // real hours instead of two and a half.
    const KeepAwakeSchedule sundays{{1}, 150, 300}; // 02:30 to 05:00
    const auto spring = sundays.occurrence(local(2026, 3, 8, 4, 0), newYork);
    ASSERT_TRUE(spring.has_value());
    EXPECT_EQ(text(spring->first), QStringLiteral("2026-03-08T03:00:00-04:00"));
    EXPECT_EQ(text(spring->second), QStringLiteral("2026-03-08T05:00:00-04:00"));

    // Both ends move to 03:00, which leaves a window of zero length; the schedule has to drop it
    // rather than list it.
    const KeepAwakeSchedule collapsed{{1}, 130, 170}; // 02:10 to 02:50, both skipped
    const auto windows = collapsed.occurrences(local(2026, 3, 8, 12, 0), newYork);
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const KeepAwakeSchedule::Window& window) {
        return window.first.toTimeZone(newYork).date() == QDate(2026, 3, 8);
    })) << "a window whose start and end fall into the skipped hour yields nothing that day";
    EXPECT_EQ(windows.size(), 1) << "next Sunday's window is still there";

    const KeepAwakeSchedule fallBack{{1}, 90, 180}; // 01:30 to 03:00
    const auto autumn = fallBack.occurrences(local(2026, 11, 1, 0, 0), newYork);
    const auto sameDay = std::count_if(autumn.begin(), autumn.end(), [](const KeepAwakeSchedule::Window& window) {
        return window.first.toTimeZone(newYork).date() == QDate(2026, 11, 1);
    });
    EXPECT_EQ(sameDay, 1);
    // 01:45 resolves to its first occurrence, 15 minutes into the window. From 01:30 at -04:00 to
    // 03:00 at -05:00 is 1.5 hours on the wall clock plus the repeated hour, so 9000 seconds.
    const auto repeated = fallBack.occurrence(local(2026, 11, 1, 1, 45), newYork);
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(text(repeated->first), QStringLiteral("2026-11-01T01:30:00-04:00"));
    EXPECT_EQ(repeated->first.secsTo(repeated->second), 2.5 * 3600) << "the repeated hour counts";
}

TEST(KeepAwakeScheduleTest, overnightWindowsKeepTheDayTheyStartedOn) {
    const QTimeZone utc = QTimeZone::utc();
    // Day 6 is Friday, and an end (06:00) before the start (22:00) means the next morning. A query
    // on Saturday must therefore also consider the day before.
    const KeepAwakeSchedule friday{{6}, 1320, 360};
    const QDateTime saturdayThree(QDate(2026, 3, 14), QTime(3, 0), Qt::UTC);
    const auto window = friday.occurrence(saturdayThree, utc);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->first, QDateTime(QDate(2026, 3, 13), QTime(22, 0), Qt::UTC));
    EXPECT_EQ(window->second, QDateTime(QDate(2026, 3, 14), QTime(6, 0), Qt::UTC));
    EXPECT_EQ(KeepAwakeSchedule::dayKey(window->first, utc), QStringLiteral("2026-03-13"));

    const KeepAwakeSchedule weekdays; // Monday to Friday, 09:00 to 17:00
    const QDateTime mondayNine(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);
    EXPECT_TRUE(weekdays.occurrence(mondayNine, utc).has_value()) << "the start belongs to the window";
    EXPECT_FALSE(weekdays.occurrence(mondayNine.addSecs(8 * 3600), utc).has_value()) << "the end does not";

    const KeepAwakeSchedule monday{{2}, 540, 600};
    // The query is Tuesday noon, so Monday's window has already ended but is still listed.
    const auto list = monday.occurrences(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC), utc);
    ASSERT_EQ(list.size(), 2) << "yesterday's window and next Monday's";
    EXPECT_EQ(list.last().first.date(), QDate(2026, 3, 16)) << "next Monday, six days on, is always listed";

    EXPECT_TRUE((KeepAwakeSchedule{{}, 540, 600}.occurrences(mondayNine, utc).isEmpty()));
    // Equal start and end make an empty window, not a full day, even when asked at exactly 09:00.
    EXPECT_FALSE((KeepAwakeSchedule{{2}, 540, 540}.occurrence(mondayNine, utc).has_value()));
    EXPECT_EQ((KeepAwakeSchedule{{1}, 0, 1439}.summary()), QStringLiteral("Sun \u00B7 00:00\u201323:59"));
    EXPECT_EQ(KeepAwakeSchedule::dayKey(QDateTime(QDate(2026, 3, 5), QTime(23, 0), Qt::UTC), utc),
              QStringLiteral("2026-03-05"));
}

} // namespace
} // namespace talvorn
