/*
 * Checks how the time left of a set of keep-awake sessions is computed and worded. Each case
 * builds end times as offsets from one fixed instant and hands over the same instant as the
 * present, so nothing depends on the real clock. An end time without a value stands for a session
 * that has no end.
 */
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"

#include <gtest/gtest.h>
#include <vector>

namespace talvorn {
namespace {

const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

std::vector<std::optional<QDateTime>> endingIn(std::initializer_list<double> seconds) {
    std::vector<std::optional<QDateTime>> ends;
    for (double s : seconds)
        ends.emplace_back(now.addMSecs(static_cast<qint64>(s * 1000)));
    return ends;
}

TEST(KeepAwakeRemainingTest, TheTextRoundsUpToWholeMinutesAndHours) {
    // 3661 seconds is just over 61 minutes, so it reads as 62, "1h 02m". Half a second is the
    // exception to rounding up and reads "0m".
    const std::pair<double, const char*> cases[] = {
        {90, "2m"},  {60, "1m"},  {61, "2m"},   {3600, "1h 00m"},   {3661, "1h 02m"},
        {0.5, "0m"}, {-30, "0m"}, {59.5, "1m"}, {36000, "10h 00m"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(keepAwakeRemainingText(endingIn({seconds}), now), QString::fromUtf8(text)) << seconds;
    EXPECT_EQ(keepAwakeRemaining(endingIn({90}), now), 90.0);
    // A session whose end has passed counts as nothing left.
    EXPECT_EQ(keepAwakeRemaining(endingIn({-30}), now), 0.0);
}

TEST(KeepAwakeRemainingTest, TheLastSessionDecidesAndAnOpenOneMeansOn) {
    EXPECT_EQ(keepAwakeRemainingText(endingIn({300, 3000}), now), QStringLiteral("50m"));
    std::vector<std::optional<QDateTime>> mixed = endingIn({300});
    // The open session wins although the other one ends in five minutes.
    mixed.emplace_back(std::nullopt);
    EXPECT_EQ(keepAwakeRemaining(mixed, now), std::nullopt);
    EXPECT_EQ(keepAwakeRemainingText(mixed, now), QStringLiteral("On"));
    EXPECT_EQ(keepAwakeRemaining({}, now), std::nullopt);
    EXPECT_EQ(keepAwakeRemainingText({}, now), QStringLiteral("On"));
}

} // namespace
} // namespace talvorn
