/*
 * Checks what the launcher offers for a typed timer query, given whether a timer is running. The
 * first test compares the suggested titles in order, and the second looks at the result rows made
 * for such a query, with their IDs, actions and scores.
 */
#include "TALVORN/launcher/timer/TimerAnswer.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Keeps only the title of each suggested pair and its order; the commands are checked through the
// rows instead.
QStringList titles(const QString& query, bool running) {
    QStringList shown;
    for (const auto& suggestion : timerSuggestions(query, running))
        shown.append(suggestion.first);
    return shown;
}

TEST(TimerAnswerTest, TypedTimerLinesSuggestTheirCommands) {
    // A bare number means minutes, and case and outer spaces are ignored. While a timer runs,
    // "stop" offers to stop it; otherwise the same word leads to the stopwatch. Shortened words
    // need enough letters: "stopw" and "pomo" match, "sto" and "foc" do not.
    const struct {
        QString query;
        bool running;
        QStringList titles;
    } cases[] = {
        {QStringLiteral("timer 10"), false, {"Start a 10:00 Timer"}},
        {QStringLiteral("  Countdown 1h30m\t"), false, {"Start a 1:30:00 Timer"}},
        {QStringLiteral("timer soon"), false, {}},
        {QStringLiteral("timer"), false, {"Start a 5:00 Timer", "Start a 25:00 Timer"}},
        {QStringLiteral("timer"), true, {"Stop the Timer", "Start a 5:00 Timer", "Start a 25:00 Timer"}},
        {QStringLiteral("stop"), true, {"Stop the Timer"}},
        {QStringLiteral("stop timer"), true, {"Stop the Timer"}},
        {QStringLiteral("stop"), false, {"Start the Stopwatch"}},
        {QStringLiteral("stopw"), false, {"Start the Stopwatch"}},
        {QStringLiteral("sto"), false, {}},
        {QStringLiteral("pomo"), false, {"Start Focus"}},
        {QStringLiteral("focus"), false, {"Start Focus"}},
        {QStringLiteral("foc"), false, {}},
        {QStringLiteral(""), true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(c.query, c.running), c.titles) << c.query.toStdString() << (c.running ? " running" : "");
}

TEST(TimerAnswerTest, RowsCarryTheCommandRankedInOrder) {
    const QList<LauncherResult> rows = timerAnswers(QStringLiteral("timer"), true);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].id, QStringLiteral("timer.0"));
    EXPECT_EQ(rows[0].actions, QList<LauncherAction>{LauncherAction{LauncherAction::Timer{TimerCommand{TimerCommand::Stop{}}}}});
    // With a timer running, the stop row takes index 0 and moves the presets down by one. Index 2
    // is therefore the 25-minute preset, 25 × 60 = 1500 seconds.
    EXPECT_EQ(rows[2].actions, QList<LauncherAction>{LauncherAction{LauncherAction::Timer{TimerCommand{TimerCommand::Countdown{1500}}}}});
    EXPECT_EQ(rows[2].score, 1998);
    EXPECT_EQ(rows[2].subtitle, QStringLiteral("TALVORN Timer"));
    EXPECT_EQ(timerAnswers(QStringLiteral("stopwatch"), false).first().icon.text, QStringLiteral("stopwatch"));
}

} // namespace
} // namespace talvorn
