/*
 * Tests how a launch decides whether to start in safe mode and how the unfinished-launch counter
 * lives through it. begin() reads and raises the counter, takes over a hang record left by the
 * previous run, decides the reason, completes a pending import unless safe mode was requested, and
 * then starts the watchdog; clearAfterStartup() removes the counter once its timer fires. Counter
 * and hang record share one defaults store with the imported settings, so the tests check that an
 * import or its rollback leaves the counter raised.
 */
#include "TALVORN/shell/entry/LaunchGuard.h"

#include "TALVORN/shell/entry/ContinuousTimer.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyboardState.h"
#include "tests/shell/entry/SabotagedDefaults.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <thread>

namespace talvorn {
namespace {

using Kind = SafeModeReason::Kind;
const QString program = QStringLiteral("/usr/bin/TALVORN");

// The defaults describe the kind that matters to decide(): a hang during launch that did not
// recover. The module ID is raw text, so a case can pass one that matches no module.
HangRecord hang(const QString& part, std::optional<QString> moduleID, bool duringLaunch = true,
                bool recovered = false) {
    return HangRecord{part,     std::move(moduleID), duringLaunch, QDateTime::currentDateTimeUtc(), 7.0,
                      recovered};
}

// Keeps the delay and callback instead of running a clock, so a test can check the state before
// the deadline and then call fired() itself.
class ManualTimer final : public ContinuousTimer {
public:
    void start(std::chrono::milliseconds delay, std::function<void()> fired) override {
        this->delay = delay;
        this->fired = std::move(fired);
    }
    std::chrono::milliseconds delay{0};
    std::function<void()> fired;
};

TEST(LaunchGuardTest, DecidesTheReasonFirstMatchWins) {
    const SafeModeReason requested{Kind::requested, 0, {}, std::nullopt};
    struct Case {
        const char* name;
        QStringList arguments;
        bool shift;
        std::optional<HangRecord> hang;
        qint64 stored;
        std::optional<SafeModeReason> reason;
    };
    // The argument wins even with a hang and 5 unfinished launches stored. A hang counts if it
    // fell in the launch, did not recover and at least one launch is unfinished: with 0 stored it
    // is ignored, with 1 it gives a reason although 1 alone is tolerated. The counter by itself
    // triggers from 2, and the number reported is capped, so 500 becomes 99.
    const QList<Case> cases{
        {"clean start", {program}, false, std::nullopt, 0, std::nullopt},
        {"one unfinished launch is tolerated", {program}, false, std::nullopt, 1, std::nullopt},
        {"two unfinished launches",
         {program},
         false,
         std::nullopt,
         2,
         SafeModeReason{Kind::unfinishedLaunches, 2, {}, std::nullopt}},
        {"a counter written by hand",
         {program},
         false,
         std::nullopt,
         500,
         SafeModeReason{Kind::unfinishedLaunches, 99, {}, std::nullopt}},
        {"a negative counter", {program}, false, std::nullopt, -3, std::nullopt},
        {"a hang while switching a module",
         {program},
         false,
         hang(QStringLiteral("Clipboard"), QStringLiteral("CLIP")),
         1,
         SafeModeReason{Kind::stoppedResponding, 0, QStringLiteral("Clipboard"), TalvornModule::clipboard}},
        {"the same hang with no unfinished launch",
         {program},
         false,
         hang(QStringLiteral("Clipboard"), QStringLiteral("CLIP")),
         0,
         std::nullopt},
        {"a hang in a start-up step",
         {program},
         false,
         hang(QStringLiteral("Menu bar"), std::nullopt),
         1,
         SafeModeReason{Kind::stoppedResponding, 0, QStringLiteral("Menu bar"), std::nullopt}},
        {"a hang naming no module",
         {program},
         false,
         hang(QStringLiteral("Launcher"), QStringLiteral("NOPE")),
         1,
         SafeModeReason{Kind::stoppedResponding, 0, QStringLiteral("Launcher"), std::nullopt}},
        {"a hang after the launch",
         {program},
         false,
         hang(QStringLiteral("Running"), std::nullopt, false),
         1,
         std::nullopt},
        {"a hang after the launch with two unfinished",
         {program},
         false,
         hang(QStringLiteral("Running"), std::nullopt, false),
         2,
         SafeModeReason{Kind::unfinishedLaunches, 2, {}, std::nullopt}},
        {"a recovered hang",
         {program},
         false,
         hang(QStringLiteral("Notch"), std::nullopt, true, true),
         1,
         std::nullopt},
        {"the safe-mode argument",
         {program, QStringLiteral("--safe-mode")},
         false,
         std::nullopt,
         0,
         requested},
        {"the argument beats a hang",
         {program, QStringLiteral("--safe-mode")},
         false,
         hang(QStringLiteral("Notch"), std::nullopt),
         5,
         requested},
        {"an argument with a value",
         {program, QStringLiteral("--safe-mode=1")},
         false,
         std::nullopt,
         0,
         std::nullopt},
        {"an argument with a suffix",
         {program, QStringLiteral("--safe-modes")},
         false,
         std::nullopt,
         0,
         std::nullopt},
        {"Shift held", {program}, true, std::nullopt, 0, requested},
    };
    for (const Case& each : cases)
        EXPECT_EQ(LaunchGuard::decide(each.arguments, each.shift, each.hang, each.stored), each.reason)
            << each.name;
}

TEST(LaunchGuardTest, ReasonsSayWhy) {
    EXPECT_EQ((SafeModeReason{Kind::unfinishedLaunches, 2, {}, std::nullopt}.message()),
              QStringLiteral(
                  "TALVORN didn't finish starting the last 2 times, so it started with every module off."));
    EXPECT_EQ(
        (SafeModeReason{Kind::stoppedResponding, 0, QStringLiteral("Menu bar"), std::nullopt}.message()),
        QStringLiteral(
            "TALVORN stopped responding last time (Menu bar), so it started with every module off."));
    // With a known module just that module is off, so the text differs from the one for the same
    // kind without a module, where everything is off.
    EXPECT_EQ(
        (SafeModeReason{Kind::stoppedResponding, 0, QStringLiteral("Clipboard"), TalvornModule::clipboard}
             .message()),
        QStringLiteral(
            "TALVORN stopped responding while starting Clipboard last time, so Clipboard is off for "
            "now. Everything else started as usual."));
    EXPECT_EQ((SafeModeReason{Kind::requested, 0, {}, std::nullopt}.message()),
              QStringLiteral("TALVORN started with every module off, as requested."));
}

TEST(LaunchGuardTest, RaisesTheCounterAtOnceClampedPlusOne) {
    struct Case {
        std::optional<QVariant> stored;
        qint64 read;
        qint64 written;
    };
    // The stored value is returned as read, but clamped to 0 through 99 before one is added: 500
    // returns 500 and writes 99 + 1 = 100, -3 returns -3 and writes 0 + 1 = 1. Text is not taken
    // for a number, so "7" counts as 0.
    const QList<Case> cases{
        {std::nullopt, 0, 1},
        {QVariant(qint64(1)), 1, 2},
        {QVariant(qint64(500)), 500, 100},
        {QVariant(qint64(-3)), -3, 1},
        {QVariant(QStringLiteral("7")), 0, 1},
    };
    for (const Case& each : cases) {
        auto defaults = std::make_shared<platform::FakeDefaults>();
        if (each.stored)
            defaults->setValue(LaunchGuard::counterKey, *each.stored);
        EXPECT_EQ(LaunchGuard{defaults}.raiseCounter(), each.read);
        EXPECT_EQ(defaults->integer(LaunchGuard::counterKey), each.written);
    }
}

class LaunchGuardBeginTest : public ::testing::Test {
protected:
    QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/Configuration");
    ConfigurationFileStore store{folder};
    std::shared_ptr<platform::FakeDefaults> defaults =
        std::make_shared<platform::FakeDefaults>(talvorn::testing::baselineDomain());
    platform::FakeKeyboardState keyboard;
    HangWatchdog watchdog;
};

TEST_F(LaunchGuardBeginTest, TakesTheHangRecordAndRaisesTheCounterBeforeDeciding) {
    // The decision uses the value from before the raise: 1 is read, which lets the hang count, and
    // 2 is left in the defaults.
    defaults->setValue(LaunchGuard::counterKey, qint64(1));
    defaults->setValue(HangWatchdog::openKey,
                       hang(QStringLiteral("Clipboard"), QStringLiteral("CLIP")).encoded());

    const auto reason = LaunchGuard::begin(defaults, {program}, keyboard, watchdog, store);
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->kind, Kind::stoppedResponding);
    EXPECT_EQ(reason->module, TalvornModule::clipboard);
    EXPECT_EQ(defaults->integer(LaunchGuard::counterKey), 2);
    // The record moves from the open key to the history, so the hang is reported once and still
    // kept.
    EXPECT_FALSE(defaults->value(HangWatchdog::openKey));
    EXPECT_EQ(HangWatchdog::history(*defaults).size(), 1);

    // The next launch sees the record no more: one unfinished launch more, but no hang.
    HangWatchdog next;
    // Reads the 2 left by the first begin(), which is enough by itself, and writes 3.
    EXPECT_EQ(LaunchGuard::begin(defaults, {program}, keyboard, next, store),
              (SafeModeReason{Kind::unfinishedLaunches, 2, {}, std::nullopt}));
    EXPECT_EQ(defaults->integer(LaunchGuard::counterKey), 3);
}

TEST_F(LaunchGuardBeginTest, ShiftHeldLeavesAPendingImportPending) {
    talvorn::testing::prepareImport(folder);
    keyboard.setShiftHeld(true);
    const auto reason = LaunchGuard::begin(defaults, {program}, keyboard, watchdog, store);
    EXPECT_EQ(reason, (SafeModeReason{Kind::requested, 0, {}, std::nullopt}));
    EXPECT_TRUE(store.hasPending());
    EXPECT_EQ(store.loadStatus(), std::nullopt);
    // Comparing the whole domain shows that the counter is the one key that changed.
    QVariantMap expected = talvorn::testing::baselineDomain();
    expected.insert(LaunchGuard::counterKey, qint64(1));
    EXPECT_EQ(defaults->persistentDomain(), expected);
}

TEST_F(LaunchGuardBeginTest, ANormalStartCompletesThePendingImport) {
    talvorn::testing::prepareImport(folder);
    EXPECT_FALSE(LaunchGuard::begin(defaults, {program}, keyboard, watchdog, store));
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(defaults->string(QStringLiteral("talvorn.textActions.transform.v1")),
              QStringLiteral("uppercase"));
    EXPECT_EQ(defaults->integer(LaunchGuard::counterKey), 1) << "the import keeps the raised counter";
}

TEST_F(LaunchGuardBeginTest, ARolledBackImportKeepsTheRaisedCounter) {
    talvorn::testing::prepareImport(folder);
    auto losing = std::make_shared<talvorn::testing::SabotagedDefaults>(talvorn::testing::baselineDomain());
    // Drops one key from the import's write, so what is stored no longer matches what was asked
    // for and the import is rolled back. The hook is cleared before it runs, so the restoring
    // write passes through whole.
    losing->sabotage = [](QVariantMap& written) {
        written.remove(QStringLiteral("talvorn.rename.options.v1"));
    };
    EXPECT_FALSE(LaunchGuard::begin(losing, {program}, keyboard, watchdog, store));
    ASSERT_TRUE(store.loadStatus() && *store.loadStatus());
    EXPECT_EQ((*store.loadStatus())->state, ConfigurationTransferStatus::State::failed);
    QVariantMap expected = talvorn::testing::baselineDomain();
    expected.insert(LaunchGuard::counterKey, qint64(1));
    EXPECT_EQ(losing->persistentDomain(), expected) << "restoring the settings must not undo the counter";
}

TEST_F(LaunchGuardBeginTest, TheWatchdogStartsOnlyOnceTheImportIsOver) {
    // A watchdog that calls 100 ms of silence a hang. The import blocks the main thread for longer;
    // a watchdog already running would store a hang record that the import then wipes out.
    const HangWatchdog::Timing fast{.tick = 0.02, .lateTick = 5.0, .threshold = 0.1, .quietAfterWake = 0};
    const auto silence = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    for (const bool rolledBack : {false, true}) {
        SCOPED_TRACE(rolledBack ? "rolled back" : "completed");
        talvorn::testing::prepareImport(folder);
        auto slow = std::make_shared<talvorn::testing::SabotagedDefaults>(talvorn::testing::baselineDomain());
        bool hangRecordedDuringImport = false;
        // Runs on the main thread inside the import's whole-domain write. Capturing slow by
        // reference keeps the shared pointer from holding itself alive through its own hook.
        slow->sabotage = [&](QVariantMap& written) {
            silence();
            // Looked up before the write goes through, because the new domain replaces the old one
            // and would take a record with it.
            hangRecordedDuringImport = slow->value(HangWatchdog::openKey).has_value();
            if (rolledBack)
                written.remove(QStringLiteral("talvorn.rename.options.v1"));
        };
        HangWatchdog watching(fast);
        EXPECT_FALSE(LaunchGuard::begin(slow, {program}, keyboard, watching, store));
        // The first whole-domain write empties the hook, so an empty one proves that the import
        // wrote.
        EXPECT_FALSE(slow->sabotage) << "the import ran";
        EXPECT_FALSE(hangRecordedDuringImport);

        // The same silence again, now after begin() has returned, must be recorded; this shows
        // that the timing can catch a hang at all, which gives the check above its meaning.
        silence();
        EXPECT_TRUE(slow->value(HangWatchdog::openKey)) << "the watchdog runs once the import is over";
    }
}

TEST(LaunchGuardCompletionTest, SixtySecondsAfterLaunchTheCounterGoesAndTheStepReadsRunning) {
    auto defaults = std::make_shared<platform::FakeDefaults>();
    defaults->setValue(LaunchGuard::counterKey, qint64(1));
    HangWatchdog watchdog;
    ManualTimer timer;
    // The guard is a temporary, gone by the end of this statement, so the callback kept by the
    // timer has to work without it.
    LaunchGuard{defaults}.clearAfterStartup(timer, watchdog);
    EXPECT_EQ(timer.delay, std::chrono::milliseconds(60'000));
    ASSERT_TRUE(timer.fired);
    EXPECT_TRUE(defaults->value(LaunchGuard::counterKey)) << "nothing happens before the deadline";

    timer.fired();
    // The key is removed, not set to 0, and a launch that got this far no longer counts as
    // unfinished.
    EXPECT_FALSE(defaults->value(LaunchGuard::counterKey));
    EXPECT_FALSE(watchdog.isLaunching());
    EXPECT_EQ(watchdog.part(), QStringLiteral("Running"));
}

TEST(LaunchGuardCompletionTest, AModuleBeingSwitchedKeepsItsStep) {
    auto defaults = std::make_shared<platform::FakeDefaults>();
    HangWatchdog watchdog;
    ManualTimer timer;
    LaunchGuard{defaults}.clearAfterStartup(timer, watchdog);
    // Recorded between arming the timer and its firing: the callback has to look at the step as it
    // stands then, and must not replace a module's step with Running.
    watchdog.recordStep(QStringLiteral("Clipboard"), QStringLiteral("CLIP"));
    timer.fired();
    EXPECT_FALSE(watchdog.isLaunching());
    EXPECT_EQ(watchdog.part(), QStringLiteral("Clipboard"));
}

} // namespace
} // namespace talvorn
