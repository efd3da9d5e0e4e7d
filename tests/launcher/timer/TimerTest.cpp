/*
 * Tests the timer without any page: reading typed durations, writing clock texts, the controller's
 * runs, and the stored records. The controller tests share fake defaults, a fake clock and fake
 * notifications; advancing the clock fires the alarms that are due, which post notices and may
 * start the next part. A relaunch is imitated by building another controller on the same defaults.
 * A countdown or focus part is anchored at its end and a stopwatch at its start, which explains
 * the arithmetic in the tests on pausing, clock changes and relaunching.
 */
#include "TALVORN/launcher/timer/Timer.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNotifications.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace talvorn {
namespace {

// A bare number is minutes, so "10" is 600 seconds, and spaces are dropped, so " 1 0 " reads the
// same. Around a colon both sides may have a sign: "5:-30" is 300 − 30 = 270. The limit of one day
// holds for bare numbers and unit forms, refusing "1441" and "24h1s", but not for the colon form,
// where "2000:00" gives 120000.
TEST(TimerTextTest, TypedDurationsReadAsTheirTableSays) {
    // The last two entries guard the multiplication: 153722867280912931 × 60 is just above the
    // largest signed 64-bit integer, and 9999999999999999 × 3600 is far above it. They must be
    // refused, not wrap round to some other length.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"10", 600},          {"1h 30m", 5400},     {"25:00", 1500},      {"90s", 90},
        {"1H30M", 5400},      {"1440", 86400},      {"24h", 86400},       {"0:30", 30},
        {"5:-30", 270},       {"2000:00", 120000},  {" 1 0 ", 600},       {"+5", 300},
        {"0", std::nullopt},  {"1441", std::nullopt}, {"1:30:00", std::nullopt}, {"1h30", std::nullopt},
        {"1.5h", std::nullopt}, {"ten", std::nullopt}, {"25 min", std::nullopt}, {"24h1s", std::nullopt},
        {"0:0", std::nullopt}, {"5:60", std::nullopt}, {"", std::nullopt},    {"h", std::nullopt},
        {"-5", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"153722867280912931:00", std::nullopt}, {"9999999999999999h", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(parseTimerDuration(QString::fromLatin1(text)), seconds) << text;
}

TEST(TimerTextTest, ClockTextsRoundAsTheirTableSays) {
    // Fractions are cut off, so 3599.9 stays at 59:59, and negative values and NaN become 0:00.
    // Hours do not roll over into days: 90061 = 25 × 3600 + 61 gives 25:01:01.
    const std::pair<double, const char*> minutesSeconds[] = {
        {3599.9, "59:59"}, {3600, "1:00:00"}, {-3, "0:00"}, {245, "4:05"}, {NAN, "0:00"}, {90061, "25:01:01"}};
    for (const auto& [seconds, text] : minutesSeconds)
        EXPECT_EQ(formatMinutesSeconds(seconds).toStdString(), text) << seconds;
    // Rounds up, so a countdown reaches 0:00 only at its end: 4.2 shows 0:05. Past the end the
    // same rounding turns −4.2 into −4, shown as +0:04. The plus comes from the value before
    // rounding, so −0.2 is +0:00 while 0 is 0:00.
    const std::pair<double, const char*> rounded[] = {
        {0.2, "0:01"}, {-0.2, "+0:00"}, {4.2, "0:05"}, {0, "0:00"}, {-4.2, "+0:04"}, {600, "10:00"}};
    for (const auto& [seconds, text] : rounded)
        EXPECT_EQ(formatRoundedClock(seconds).toStdString(), text) << seconds;
}

struct TimerControllerTest : ::testing::Test {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeNotifications notifications;

    // Each call builds a new controller on the same fakes, so whatever an earlier one saved in the
    // defaults is loaded again.
    std::unique_ptr<TimerController> make() {
        return std::make_unique<TimerController>(TimerController::Dependencies{defaults, clock, &notifications});
    }
    // This initialiser runs make(), which uses the three fakes, so it has to stay below them.
    std::unique_ptr<TimerController> timer = make();

    void advance(std::chrono::milliseconds by) { clock.advance(by); }
    QStringList titles() const {
        QStringList found;
        for (const auto& request : notifications.posted())
            found.append(request.title + QStringLiteral(" / ") + request.body);
        return found;
    }
};

TEST_F(TimerControllerTest, CountdownLengthsRunAsGivenWhileTheRememberedLengthIsClamped) {
    // The run and the remembered length part ways outside 5 to 86400 seconds: 3 runs as 3 but is
    // remembered as 5, and 100000 runs in full but is remembered as 86400.
    timer->startCountdown(3);
    EXPECT_EQ(timer->run()->length, 3.0);
    EXPECT_EQ(timer->preferences().countdownSeconds, 5);
    timer->startCountdown(100000);
    EXPECT_EQ(timer->run()->length, 100000.0);
    EXPECT_EQ(timer->preferences().countdownSeconds, 86400);
    EXPECT_EQ(timer->run()->remaining(timer->now()), 100000.0);

    // Writing the record straight to the defaults gets past the clamping in startCountdown, so
    // this checks the limits applied on loading.
    TimerPreferences loaded;
    loaded.countdownSeconds = 2;
    defaults.setValue(QString::fromLatin1(TimerController::preferencesKey), loaded.encoded());
    timer = make();
    timer->startCountdown();
    EXPECT_EQ(timer->run()->length, 5.0) << "a loaded length is normalised";
}

TEST_F(TimerControllerTest, ACountdownEndsWithItsNoticeAndKeepsCountingPastTheEnd) {
    timer->startCountdown(600);
    ASSERT_TRUE(timer->hasAlarm());
    // Stopping one second short shows that the notice comes at the end and not before.
    advance(599s);
    EXPECT_TRUE(notifications.posted().isEmpty());
    advance(1s);
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Time's up / Your 10:00 timer finished.")});
    EXPECT_EQ(notifications.posted().first().identifier, QStringLiteral("app.talvorn.timer.done"));
    EXPECT_EQ(notifications.posted().first().sound, platform::NotificationRequest::Sound::alarm);
    // The end does not finish the run: it stays in place and its remaining time turns negative.
    advance(4s);
    ASSERT_TRUE(timer->run());
    EXPECT_EQ(formatRoundedClock(*timer->run()->remaining(timer->now())), QStringLiteral("+0:04"));
    EXPECT_TRUE(timer->isRunning());

    // Paused after the end: a negative value that resuming keeps counting, with no new notice.
    timer->pause();
    EXPECT_NEAR(*timer->run()->pausedValue, -4, 0.01);
    // These ten seconds pass while paused and must not be counted. On resuming, the end is placed
    // at now plus the paused value, which puts it 4 seconds back and not 14.
    advance(10s);
    timer->resume();
    EXPECT_EQ(timer->run()->anchor, timer->now().addSecs(-4));
    EXPECT_FALSE(timer->hasAlarm());
    EXPECT_EQ(notifications.posted().size(), 1);
}

TEST_F(TimerControllerTest, AnAlarmWokenBeforeTheEndWaitsForTheRest) {
    // With automatic starts a wrong early alarm would also change the phase, so the mistake would
    // show there as well as in the notices.
    TimerPreferences p = timer->preferences();
    p.startsNextPartAutomatically = true;
    timer->updatePreferences(p);
    timer->start();
    // The wall clock is set back five minutes during the focus period: the boot-time alarm fires when
    // 25 minutes have passed, but the part ends at its anchor, five minutes later on the wall.
    advance(10min);
    clock.setWall(clock.wallNow().addSecs(-300));
    // The alarm has now waited 10 + 15 = 25 minutes, but the wall clock has moved only 25 − 5 =
    // 20, so 5 minutes of the period remain.
    advance(15min);
    EXPECT_EQ(timer->run()->phase, FocusPhase::focus);
    EXPECT_TRUE(timer->hasAlarm()) << "re-armed for the rest";
    EXPECT_TRUE(notifications.posted().isEmpty());
    advance(5min);
    EXPECT_EQ(timer->run()->phase, FocusPhase::shortBreak);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Focus done / Time for a break.")});
    EXPECT_EQ(timer->focusesToday(), 1);
    EXPECT_TRUE(timer->hasAlarm()) << "the break's own end";
}

TEST_F(TimerControllerTest, FocusCyclesStepThroughBreaksAndCountOnlyFocusPeriods) {
    TimerPreferences p = timer->preferences();
    p.startsNextPartAutomatically = true;
    timer->updatePreferences(p);
    timer->start();
    QStringList phases;
    // Each round advances by exactly the current part's length, read afresh because focus periods
    // and breaks differ, so one part ends per round. focusesDone rises when a focus period ends:
    // the fourth leads to the long break as "longBreak4", and the end of that break sets it back
    // to 0.
    for (int i = 0; i < 8; ++i) {
        advance(std::chrono::milliseconds(qint64(*timer->run()->length * 1000)));
        phases.append(focusPhaseRawValue(*timer->run()->phase) + QString::number(timer->run()->focusesDone));
    }
    EXPECT_EQ(phases, (QStringList{"shortBreak1", "focus1", "shortBreak2", "focus2", "shortBreak3", "focus3",
                                   "longBreak4", "focus0"}));
    // Of the eight parts only the four focus periods count. The daily count also survives the
    // reset of focusesDone after the long break.
    EXPECT_EQ(timer->focusesToday(), 4);
    EXPECT_EQ(titles().last(), QStringLiteral("Break's over / Ready to focus again?"));

    // Skipping a focus period counts it; skipping a break or stopping does not.
    timer->advance();
    EXPECT_EQ(timer->focusesToday(), 5);
    timer->advance();
    EXPECT_EQ(timer->focusesToday(), 5);
    timer->stop();
    EXPECT_FALSE(timer->run());
    // Stopping also removes the stored run, so a later launch has nothing to bring back.
    EXPECT_FALSE(defaults.value(QString::fromLatin1(TimerController::runKey)));

    // With one focus period per cycle the very first break is already the long one, and leaving it
    // starts the count at 0 again.
    p.focusesBeforeLongBreak = 1;
    p.startsNextPartAutomatically = false;
    timer->updatePreferences(p);
    timer->start();
    timer->advance();
    EXPECT_EQ(timer->run()->phase, FocusPhase::longBreak);
    timer->advance();
    EXPECT_EQ(timer->run()->focusesDone, 0);
}

TEST_F(TimerControllerTest, APartOverWithoutAutomaticStartStaysOver) {
    timer->start();
    // Three seconds past the end the phase is unchanged and the remaining time negative: the
    // notice was posted, but the next part waits for the user.
    advance(25min + 3s);
    EXPECT_EQ(timer->run()->phase, FocusPhase::focus);
    EXPECT_LT(*timer->run()->remaining(timer->now()), 0);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Focus done / Time for a break.")});
    // Toggle still pauses a run that is past its end. After stop there is no run to toggle, and
    // none is created.
    timer->toggle();
    EXPECT_TRUE(timer->run()->isPaused());
    timer->stop();
    timer->toggle();
    EXPECT_FALSE(timer->run()) << "toggle never starts a timer";
}

TEST_F(TimerControllerTest, ARunSurvivesARelaunchAndOneThatEndedMeanwhileComesBackOver) {
    timer->startCountdown(60);
    // The new controller is built before the assignment destroys the old one. The single notice
    // below shows that only one of their alarms fires.
    timer = make();
    ASSERT_TRUE(timer->run());
    EXPECT_EQ(timer->run()->length, 60.0);
    EXPECT_TRUE(timer->hasAlarm());
    advance(60s);
    EXPECT_EQ(notifications.posted().size(), 1);

    TimerPreferences p = timer->preferences();
    p.startsNextPartAutomatically = true;
    timer->updatePreferences(p);
    timer->start();
    // The controller has to be gone before the clock moves, or its own alarm would handle the end.
    // The 25-minute period ends during these 30 minutes, and the next controller finds it already
    // over: it stays in focus despite automatic starts, sets no alarm and posts no late notice.
    timer.reset();
    clock.advance(30min); // closed meanwhile
    timer = make();
    EXPECT_EQ(timer->run()->phase, FocusPhase::focus) << "no automatic next part";
    EXPECT_FALSE(timer->hasAlarm());
    EXPECT_EQ(notifications.posted().size(), 1);
}

TEST_F(TimerControllerTest, UnreadableRecordsAreIgnoredAndKeptBeforeTheFirstWrite) {
    // Both preference records start from a valid encoding and differ in one respect, a missing
    // field or another version, so the refusal can have no other cause. The whole record is then
    // given up for the defaults, not just the one field.
    QJsonObject noSound = QJsonDocument::fromJson(TimerPreferences{}.encoded()).object();
    noSound.remove(QStringLiteral("playsSound"));
    QJsonObject version2 = QJsonDocument::fromJson(TimerPreferences{}.encoded()).object();
    version2.insert(QStringLiteral("version"), 2);
    // In order: broken JSON, a countdown without an anchor, an unknown mode and an unknown phase.
    const QByteArray runs[] = {"{", R"({"mode":"countdown","focusesDone":0})",
                               R"({"mode":"lap","anchor":1,"focusesDone":0})",
                               R"({"mode":"focus","phase":"nap","anchor":1,"focusesDone":0})"};
    for (const QByteArray& preferences : {QJsonDocument(noSound).toJson(), QJsonDocument(version2).toJson()}) {
        // The defaults are not cleared between rounds, so a recovery copy from an earlier round
        // may already exist. The checks need the run's copy to be replaced by the current record.
        for (const QByteArray& run : runs) {
            defaults.setValue(QString::fromLatin1(TimerController::preferencesKey), preferences);
            defaults.setValue(QString::fromLatin1(TimerController::runKey), run);
            timer = make();
            EXPECT_EQ(timer->preferences(), TimerPreferences{});
            EXPECT_FALSE(timer->run()) << run.toStdString();
            EXPECT_EQ(defaults.data(QString::fromLatin1(TimerController::runKey)), run) << "untouched until a save";
            // Starting the stopwatch causes the first save of a run. The unreadable bytes must be
            // copied to the recovery key before that save overwrites them.
            timer->startStopwatch();
            EXPECT_EQ(defaults.data(QStringLiteral("talvorn.timer.run.v1.recovery")), run);
            TimerPreferences p;
            // Thirty differs from the default of 25, so the update is a real change to be saved.
            p.focusMinutes = 30;
            timer->updatePreferences(p);
            EXPECT_EQ(defaults.data(QStringLiteral("talvorn.timer.v1.recovery")), preferences);
        }
    }
}

TEST_F(TimerControllerTest, TodaysCountStartsAgainOnANewDay) {
    // Days are taken in local time, and the record holds the start of the day in seconds.
    // Yesterday's 7 is therefore dropped, and skipping one focus period counts from 0 to 1.
    const QDateTime yesterday = clock.wallNow().toLocalTime().addDays(-1);
    defaults.setValue(QString::fromLatin1(TimerController::todayKey),
                      QVariantMap{{QStringLiteral("day"), double(yesterday.date().startOfDay().toSecsSinceEpoch())},
                                  {QStringLiteral("count"), qint64(7)}});
    timer = make();
    EXPECT_EQ(timer->focusesToday(), 0);
    timer->start();
    timer->advance();
    EXPECT_EQ(timer->focusesToday(), 1);
    const QVariantMap stored = defaults.value(QString::fromLatin1(TimerController::todayKey))->toMap();
    EXPECT_EQ(stored.value(QStringLiteral("count")), QVariant(qint64(1)));
    EXPECT_EQ(stored.value(QStringLiteral("day")),
              QVariant(double(clock.wallNow().toLocalTime().date().startOfDay().toSecsSinceEpoch())));
    // Another controller on the same day reads the stored 1 back, so the reset happens only when
    // the day differs.
    EXPECT_EQ(make()->focusesToday(), 1);
}

TEST(TimerRunTest, RecordsRoundTripWithTheirKeysAndAStopwatchCountsPausedTime) {
    TimerRun run;
    run.mode = TimerMode::focus;
    run.phase = FocusPhase::longBreak;
    run.length = 900;
    // The record stores the anchor relative to 978307200, so this time is written as 1000.
    run.anchor = QDateTime::fromSecsSinceEpoch(978307200 + 1000);
    run.pausedValue = -2.5;
    run.focusesDone = 4;
    const QJsonObject o = QJsonDocument::fromJson(run.encoded()).object();
    EXPECT_EQ(o.value(QStringLiteral("anchor")).toDouble(), 1000.0);
    EXPECT_EQ(o.value(QStringLiteral("phase")).toString(), QStringLiteral("longBreak"));
    // Compares the whole run, so the negative paused value, which means paused after the end, has
    // to survive as well.
    EXPECT_EQ(TimerRun::decoded(run.encoded()), run);

    TimerRun watch;
    watch.mode = TimerMode::stopwatch;
    watch.anchor = run.anchor;
    // A stopwatch has no length, and its record leaves the key out altogether.
    EXPECT_FALSE(QJsonDocument::fromJson(watch.encoded()).object().contains(QStringLiteral("length")));
    EXPECT_EQ(watch.shownSeconds(run.anchor.addSecs(30)), 30);
    // Resuming sets the start to now minus the time already counted: 100 − 30 = 70 seconds after
    // the old anchor. The watch goes on from 30, and the pause is not counted.
    watch.pausedValue = 30;
    EXPECT_EQ(watch.resumed(run.anchor.addSecs(100)).anchor, run.anchor.addSecs(70));
    // With no length there is nothing to measure progress against and no end to lead to a next
    // part, so the results are 0 and empty.
    EXPECT_EQ(watch.progress(run.anchor), 0);
    EXPECT_FALSE(watch.nextPart(TimerPreferences{}, run.anchor));
}

} // namespace
} // namespace talvorn
