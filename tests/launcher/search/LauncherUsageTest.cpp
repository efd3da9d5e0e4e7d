/*
 * Checks how the launcher remembers uses and turns them into a ranking boost. A record is a list
 * of two numbers, the count and the time of the last use in seconds, kept per row under one
 * defaults key. The tests go through recordUse() or put records straight into the fake defaults,
 * then read records() and usageBoost() with a time they pass in.
 */
#include "TALVORN/launcher/search/LauncherUsage.h"
#include "platform/testing/FakeDefaults.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

constexpr double day = 86'400;
constexpr double now = 1'800'000'000;
const QString key = QString::fromLatin1(LauncherUsage::defaultsKey);

TEST(LauncherUsageTest, RecordsUsesAndSavesThem) {
    auto defaults = std::make_shared<platform::FakeDefaults>();
    LauncherUsage usage(defaults);
    usage.recordUse("app./xterm.desktop", now);
    EXPECT_EQ(usage.records().value("app./xterm.desktop"), (QList<double>{1, now}));
    // One use gives 0.8, and a use at this very moment adds the full 8.
    EXPECT_DOUBLE_EQ(usage.usageBoost("app./xterm.desktop", now), 0.8 + 8);
    usage.recordUse("app./xterm.desktop", now + 10);
    EXPECT_EQ(usage.records().value("app./xterm.desktop"), (QList<double>{2, now + 10}));

    // A new memory over the same defaults reads what was saved.
    LauncherUsage reloaded(defaults);
    EXPECT_EQ(reloaded.records(), usage.records());
    EXPECT_DOUBLE_EQ(usage.usageBoost("unknown", now), 0);
}

TEST(LauncherUsageTest, BoostGrowsWithUseAndFadesOverEightDays) {
    struct Case {
        double count;
        double daysAgo;
        double boost;
    };
    // The count part is 0.8 a use and stops at 24, reached with 30 uses. The recent part is 8 less
    // the days passed, down to 0: 5 uses 2 days ago give 4 + 6. A last use one day in the future
    // gives 9, as that part has no upper limit at 8.
    const Case cases[] = {
        {1, 0, 8.8}, {30, 8, 24}, {31, 9, 24}, {100, 20, 24}, {5, 2, 4 + 6}, {1, -1, 0.8 + 9},
    };
    for (const Case& c : cases) {
        auto defaults = std::make_shared<platform::FakeDefaults>(
            QVariantMap{{key, QVariantMap{{"row", QVariantList{c.count, now - c.daysAgo * day}}}}});
        EXPECT_DOUBLE_EQ(LauncherUsage(defaults).usageBoost("row", now), c.boost) << c.count << " " << c.daysAgo;
    }
}

TEST(LauncherUsageTest, KeepsTheFiveHundredMostRecentRows) {
    LauncherUsage usage(std::make_shared<platform::FakeDefaults>());
    // Fills the memory exactly; the next new row pushes out "0", which has the oldest time.
    for (int i = 0; i < 500; ++i)
        usage.recordUse(QString::number(i), now + i);
    usage.recordUse("newest", now + 1000);
    EXPECT_EQ(usage.records().size(), 500);
    EXPECT_FALSE(usage.records().contains("0"));
    EXPECT_TRUE(usage.records().contains("1"));
    EXPECT_TRUE(usage.records().contains("newest"));
}

TEST(LauncherUsageTest, UnreadableStoredValuesStartEmptyAndOddRecordsGiveNoBoost) {
    const QVariantMap unreadable[] = {
        {{key, QVariantMap{{"a", QVariantList{1, now}}, {"b", QStringLiteral("text")}}}},
        {{key, QVariantMap{{"a", QVariantList{1, QStringLiteral("x")}}}}},
        {{key, QStringLiteral("not a dictionary")}},
    };
    // One bad row discards the whole value, so the valid "a" beside the text "b" is lost too.
    for (const QVariantMap& stored : unreadable)
        EXPECT_TRUE(LauncherUsage(std::make_shared<platform::FakeDefaults>(stored)).records().isEmpty());

    // Integers stored by another writer read as numbers; a three-number record loads unchanged but
    // boosts nothing until it is used again.
    auto defaults = std::make_shared<platform::FakeDefaults>(
        QVariantMap{{key, QVariantMap{{"odd", QVariantList{qint64(4), now, 7.0}}}}});
    LauncherUsage usage(defaults);
    EXPECT_EQ(usage.records().value("odd"), (QList<double>{4, now, 7}));
    EXPECT_DOUBLE_EQ(usage.usageBoost("odd", now), 0);
    // The count goes on from 4 to 5 and the third number is dropped, which makes the record a
    // normal one again.
    usage.recordUse("odd", now);
    EXPECT_EQ(usage.records().value("odd"), (QList<double>{5, now}));
}

} // namespace
} // namespace talvorn
