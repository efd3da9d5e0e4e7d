// The File Rules controller over the real engine and store with a file layer without a disk and a
// watch clock the test turns: editing and its guards, the messages of each operation, reviews, the
// watch loop's two-check rule, and quitting while watching.

#include "TALVORN/files/rules/FileRuleController.h"
#include "tests/files/rules/FakeRuleFiles.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace talvorn::files {
namespace {

using namespace talvorn::files::testing;
using Code = FileRuleError::Code;

// Fires only when the test says so; remembers the delay it was armed with.
class FakeWatchClock final : public FileRuleWatchClock {
public:
    // Arming again replaces the waiting callback, so at most one wake-up is pending.
    void arm(std::chrono::milliseconds delay, std::function<void()> fire) override {
        lastDelay = delay;
        m_fire = std::move(fire);
        ++armed;
    }
    void disarm() override { m_fire = nullptr; }
    bool isArmed() const override { return static_cast<bool>(m_fire); }
    // The wake-up due after a sleep of any length.
    void fire() {
        // The callback is taken out before it runs because it may arm the clock again. Clearing it
        // afterwards would wipe out that new wake-up.
        auto fire = std::exchange(m_fire, nullptr);
        ASSERT_TRUE(fire) << "the watch loop is not waiting";
        fire();
    }
    std::chrono::milliseconds lastDelay{0};
    int armed = 0;

private:
    std::function<void()> m_fire;
};

// Members are built in the order written, and each initializer uses the ones above it, so files,
// store, engine and clock must stay ahead of the controller.
struct Fixture {
    std::shared_ptr<FakeRuleFiles> files = std::make_shared<FakeRuleFiles>();
    std::shared_ptr<FileRuleStore> store =
        std::make_shared<FileRuleStore>(talvorn::testing::temporaryFolder() + QStringLiteral("/FileRules"));
    std::shared_ptr<FileRuleEngine> engine = std::make_shared<FileRuleEngine>(files, store);
    // The controller owns the clock through the unique_ptr below. This pointer is for the test to
    // turn it and is valid as long as the controller lives.
    FakeWatchClock* clock = new FakeWatchClock;
    FileRuleController controller{engine, std::unique_ptr<FileRuleWatchClock>(clock)};

    // Waits for the running operation, then handles events still queued, so that messages and
    // state are settled before a test reads them.
    void idle() {
        ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !controller.isBusy(); }, 30000));
        QCoreApplication::processEvents();
    }
    void on() {
        controller.setEnabled(true);
        idle();
        ASSERT_TRUE(controller.isLoaded());
    }
    // A true result from save means only that saving has started. Whether the record reached the
    // disk shows after idle, which is why the test with a failing store can use this helper too.
    void saveDraft(const FileRule& rule = fakeRule()) {
        controller.updateDraft(rule);
        ASSERT_TRUE(controller.save());
        idle();
    }
    void simulate() {
        ASSERT_TRUE(controller.simulate());
        idle();
        ASSERT_TRUE(controller.simulation());
    }
};

TEST(FileRuleControllerTest, EditingSavingAndSimulatingTellTheUser) {
    Fixture f;
    EXPECT_EQ(f.controller.message(), "Choose a folder, save a rule, and simulate it before making changes.");
    f.on();
    EXPECT_EQ(f.controller.message(), "Rules are paused. Choose a rule and simulate it.");
    EXPECT_FALSE(f.controller.canSimulate()) << "a rule never saved";
    FileRule invalid = fakeRule();
    // Without a name the rule is not valid, so save returns false and starts nothing.
    invalid.name.clear();
    f.controller.updateDraft(invalid);
    EXPECT_FALSE(f.controller.save()) << "an invalid draft is refused without a message";
    f.saveDraft();
    EXPECT_EQ(f.controller.message(), "Rule saved and paused. Run a simulation to review matching files.");
    EXPECT_FALSE(f.controller.hasEdits());
    EXPECT_TRUE(f.controller.canSimulate());
    f.files->setFiles({{"a.txt"}, {"b.txt", 1, QStringLiteral("Two matching files produce the same output name.")}, {"c.txt"}});
    f.simulate();
    // Changing the files after the simulation must not alter its message: it still counts three
    // matches, with a.txt and c.txt ready and b.txt in conflict.
    f.files->setFiles({{"a.txt"}, {"b.txt", 1, QStringLiteral("x")}, {"c.txt"}});
    EXPECT_EQ(f.controller.message(), "Simulation finished. Matches: 3; ready: 2; conflicts: 1. Files are unchanged.");
    // Any edit drops the simulation and an open review.
    const auto review = f.controller.openReview(false);
    ASSERT_TRUE(review);
    // The flag chooses between one run and watching. The same simulation allows the first, since a
    // run can leave the conflicting file out.
    EXPECT_FALSE(f.controller.openReview(true)) << "a conflict keeps watching from starting";
    FileRule edited = f.controller.draft();
    edited.name = QStringLiteral("Renamed");
    f.controller.updateDraft(edited);
    EXPECT_FALSE(f.controller.simulation());
    // The review was opened before the edit, so confirming it now would act on a rule the user has
    // since changed.
    EXPECT_FALSE(f.controller.confirmReview(*review));
    f.controller.discardChanges();
    EXPECT_FALSE(f.controller.hasEdits());
    ASSERT_TRUE(f.controller.remove());
    f.idle();
    EXPECT_EQ(f.controller.message(), "Rule removed. Files are unchanged.");
    EXPECT_TRUE(f.controller.book().rules.isEmpty());
    EXPECT_EQ(f.controller.draft().name, "New File Rule");
}

TEST(FileRuleControllerTest, TwentyRulesStopNewOnesAndTemplatesLoseTheirFolders) {
    Fixture f;
    f.on();
    // Nineteen rules leave room for exactly one more, which is saved as the twentieth further
    // down.
    for (int index = 0; index < 19; ++index) {
        f.controller.startNewRule();
        f.saveDraft(fakeRule(QStringLiteral("Rule %1").arg(index)));
    }
    const QUuid before = f.controller.draft().id;
    f.controller.startRuleFromTemplate(fakeRule("Idea"));
    // A template gets an id of its own, so saving it adds a rule instead of overwriting the one
    // that was open.
    EXPECT_NE(f.controller.draft().id, before);
    EXPECT_FALSE(f.controller.draft().source);
    EXPECT_FALSE(f.controller.draft().destination);
    EXPECT_EQ(f.controller.draft().name, "Idea");
    f.saveDraft(fakeRule("Twentieth"));
    const FileRule twentieth = f.controller.draft();
    f.controller.startNewRule();
    // Compares the whole draft, so the refused call must leave even the id alone.
    EXPECT_EQ(f.controller.draft(), twentieth) << "no 21st rule";
}

TEST(FileRuleControllerTest, ARunReportsItsCountsAndAFailureNeedsReview) {
    Fixture f;
    f.on();
    f.saveDraft();
    f.files->setFiles({{"a.txt"}, {"b.txt"}, {"c.txt"}});
    // One of three actions fails, which gives the 2 of 3 in the message. The failure doesn't undo
    // the other two.
    f.files->failPerform("c.txt", FileRuleError::make(Code::write));
    f.simulate();
    const auto review = f.controller.openReview(false);
    ASSERT_TRUE(review);
    ASSERT_TRUE(f.controller.confirmReview(*review));
    // The review closes as soon as it is confirmed, before the run has ended, so it can't be
    // confirmed twice.
    EXPECT_FALSE(f.controller.review());
    f.idle();
    EXPECT_EQ(f.controller.message(), "Completed file actions: 2 of 3. Review the result below.");
    EXPECT_TRUE(f.controller.hasFailed());
    EXPECT_EQ(f.controller.runtimeState(), ModuleRuntimeState::failed);
    f.simulate();
    // A new simulation is allowed while the old result is open, but no new run can be reviewed
    // until that result is acknowledged.
    EXPECT_FALSE(f.controller.canReview()) << "until the result is acknowledged";
    ASSERT_TRUE(f.controller.acknowledgeResult(false));
    f.idle();
    EXPECT_EQ(f.controller.message(), "Result acknowledged. Previously attempted files will not run again automatically.");
    EXPECT_FALSE(f.controller.book().report);

    QString copied;
    // The callback sets the text only if it is called, so an empty string shows that it was not.
    f.controller.copyResult([&](const QString& text) {
        copied = text;
        return true;
    });
    EXPECT_TRUE(copied.isEmpty()) << "nothing to copy without a report";
}

TEST(FileRuleControllerTest, WatchingRunsAFileOnlyOnceItWasTheSameAtTwoChecks) {
    Fixture f;
    f.on();
    f.saveDraft();
    f.files->setFiles({{"a.txt"}});
    f.simulate();
    const auto review = f.controller.openReview(true);
    ASSERT_TRUE(review);
    // Watching only arms the clock, so confirming returns false here although it succeeded. For a
    // single run it returns true.
    EXPECT_FALSE(f.controller.confirmReview(*review)) << "watching starts no task";
    ASSERT_TRUE(f.controller.watching());
    EXPECT_EQ(f.controller.runtimeState(), ModuleRuntimeState::active);
    EXPECT_EQ(f.clock->lastDelay, std::chrono::milliseconds(10000));
    EXPECT_FALSE(f.controller.canEdit());

    // a.txt was ready at the review and is unchanged now: it runs. A download still growing waits.
    f.files->setFiles({{"a.txt"}, {"download.part", 10}});
    // The simulation behind the review counts as the first check. The receipt of a.txt is the same
    // now, so this is its second and it runs; download.part is seen for the first time at 10 bytes
    // and waits.
    f.clock->fire();
    f.idle();
    EXPECT_EQ(f.files->performed(), QStringList{"a.txt"});
    ASSERT_TRUE(f.clock->isArmed());
    f.files->setFiles({{"a.txt"}, {"download.part", 20}});
    // At 20 bytes the download has another receipt, so this counts as a first sight again and one
    // file is reported as waiting. The receipt of a.txt is already recorded, so it is left alone.
    f.clock->fire();
    f.idle();
    EXPECT_EQ(f.controller.message(), "Watching \u00B7 Files waiting for a stable second check: 1.");
    EXPECT_EQ(f.files->performed(), QStringList{"a.txt"}) << "a.txt is handled, the download changed";
    // Nothing changed since the last check, so the download now has the same receipt twice in a
    // row and runs.
    f.clock->fire();
    f.idle();
    EXPECT_EQ(f.files->performed(), (QStringList{"a.txt", "download.part"}));
    f.clock->fire();
    f.idle();
    EXPECT_EQ(f.files->performed().size(), 2) << "a file seen twice with one receipt runs once";

    // A check due while another operation runs is skipped and the loop sleeps again.
    f.files->hold();
    // The check starts its simulation and stays in it, which keeps the controller busy for the
    // next lines.
    f.clock->fire();
    ASSERT_TRUE(f.controller.isBusy());
    EXPECT_FALSE(f.controller.pollWatchedFolder());
    // Must come before idle, which would otherwise sit waiting for the held simulation.
    f.files->release();
    f.idle();
    EXPECT_TRUE(f.clock->isArmed());

    // A folder that went away ends watching with the reason.
    f.files->failSimulation(FileRuleError::make(Code::changed));
    f.clock->fire();
    f.idle();
    EXPECT_FALSE(f.controller.watching());
    EXPECT_FALSE(f.clock->isArmed());
    EXPECT_TRUE(f.controller.hasFailed());
    EXPECT_EQ(f.controller.message(), FileRuleError::make(Code::changed).message);
}

TEST(FileRuleControllerTest, AConflictPausesWatching) {
    Fixture f;
    f.on();
    f.saveDraft();
    f.files->setFiles({{"a.txt"}});
    f.simulate();
    ASSERT_FALSE(f.controller.confirmReview(*f.controller.openReview(true)));
    // Name and size are as at the review, so the receipt matches and the file would be ready to
    // run. The issue takes precedence and ends the watch.
    f.files->setFiles({{"a.txt", 1, QStringLiteral("Two matching files produce the same output name.")}});
    f.clock->fire();
    f.idle();
    EXPECT_FALSE(f.controller.watching());
    EXPECT_EQ(f.controller.runtimeState(), ModuleRuntimeState::failed);
    EXPECT_EQ(f.controller.message(), "Watching paused because a naming conflict or unsupported operation needs review. Run "
                                      "a new simulation after resolving it.");
}

TEST(FileRuleControllerTest, PausingAndQuittingStopWatchingAndWaitForThePass) {
    Fixture f;
    f.on();
    f.saveDraft();
    f.files->setFiles({{"a.txt"}});
    f.simulate();
    ASSERT_FALSE(f.controller.confirmReview(*f.controller.openReview(true)));
    // No check is running here, only the clock is armed, so the watch ends at once and there is
    // nothing to wait for.
    f.controller.stopWatching();
    EXPECT_EQ(f.controller.message(), "Watching paused. Completed file actions are unchanged.");
    EXPECT_FALSE(f.controller.watching());

    f.simulate();
    ASSERT_FALSE(f.controller.confirmReview(*f.controller.openReview(true)));
    // Holds the next check inside its simulation, so that quitting meets a check that is really
    // under way.
    f.files->hold();
    f.clock->fire();
    ASSERT_TRUE(f.controller.isBusy());
    QFuture<void> quit = f.controller.finishWatching();
    EXPECT_TRUE(f.controller.isTerminating());
    // Watching ends at once, while the future stays open until the check has finished.
    EXPECT_FALSE(f.controller.watching());
    EXPECT_EQ(f.controller.message(), "Stopping after the current file operation and saving its result\u2026");
    EXPECT_FALSE(quit.isFinished());
    f.files->release();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return quit.isFinished(); }, 30000));
    // Editing stays closed after the future has finished, as the controller is still terminating.
    EXPECT_FALSE(f.controller.canEdit());
    // a.txt had been ready since the review and would have run in this check. Quitting during the
    // simulation keeps the action from starting.
    EXPECT_TRUE(f.files->performed().isEmpty());
}

TEST(FileRuleControllerTest, AFailedRecordBlocksEverythingButTryAgain) {
    Fixture f;
    f.on();
    f.saveDraft();
    // The hook returns the error number a call should fail with, and 0 lets it go ahead. Here only
    // the rename in the store fails.
    f.store->setFaultHook([](FileRuleStore::Call call) { return call == FileRuleStore::Call::rename ? EIO : 0; });
    FileRule edited = f.controller.draft();
    edited.name = QStringLiteral("Edited");
    f.saveDraft(edited);
    EXPECT_TRUE(f.controller.isUnsaved());
    EXPECT_TRUE(f.controller.hasFailed());
    EXPECT_FALSE(f.controller.canEdit());
    EXPECT_TRUE(f.controller.hasUnsavedWork());
    f.controller.setEnabled(false);
    // Takes the fault away so that the retry can succeed, while the module stays switched off.
    f.store->setFaultHook({});
    ASSERT_TRUE(f.controller.retrySave()) << "allowed while the module is off";
    f.idle();
    EXPECT_EQ(f.controller.message(), "File Rules record saved.");
    EXPECT_FALSE(f.controller.isUnsaved());
}

// The timers of this process that count on CLOCK_BOOTTIME (7), with the seconds left on each.
QList<qint64> bootTimers() {
    QList<qint64> left;
    // The System filter is needed because a timer's entry is a link to no real path, which QDir
    // otherwise leaves out.
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        // The descriptor used for the listing itself may be closed by now, so an entry without
        // readable details is skipped.
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(info.readAll());
        if (!text.contains(QLatin1String("clockid: 7")))
            continue;
        // The time left is written as seconds and nanoseconds, as in "it_value: (9, 999000000)".
        // The search text has 11 characters, so the cut starts at the 9 and ends at the comma.
        const qsizetype at = text.indexOf(QLatin1String("it_value: ("));
        if (at >= 0)
            left.append(text.mid(at + 11).section(QLatin1Char(','), 0, 0).toLongLong());
    }
    return left;
}

TEST(FileRuleControllerTest, TheBootClockWakesUpAndCountsTimeAsleep) {
    BootClockWatchClock clock;
    // Armed for 10 seconds, the wake-up is on the clock that keeps counting while the system sleeps.
    clock.arm(std::chrono::milliseconds(10000), [] {});
    const QList<qint64> armed = bootTimers();
    // Whole seconds are read with the fraction cut off, so a timer just armed for 10 seconds
    // usually shows 9. The range allows for a slow machine and for other timers in the process.
    EXPECT_TRUE(std::ranges::any_of(armed, [](qint64 seconds) { return seconds >= 8 && seconds <= 10; }));
    clock.disarm();
    bool fired = false;
    clock.arm(std::chrono::milliseconds(20), [&] { fired = true; });
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return fired; }, 10000));
    // A wake-up is good for one call: once it has fired, the clock is idle until armed again.
    EXPECT_FALSE(clock.isArmed());
    // This callback would turn fired back to false, so the flag shows whether a disarmed wake-up
    // still got through.
    clock.arm(std::chrono::milliseconds(20), [&] { fired = false; });
    clock.disarm();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
}

} // namespace
} // namespace talvorn::files
