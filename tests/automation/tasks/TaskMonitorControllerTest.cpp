/*
 * Exercises the task monitor's whole life on fakes: starting, reporting, expiring, saving,
 * quitting and export tracking. A task may own a keep-awake session, and awakeOwners() links the
 * two, so many tests check the record and the session side by side. The fake defaults outlive the
 * monitor, which lets a test destroy it and call make() to play a restart on the same saved data.
 * Time moves only when a test advances the virtual clock, and events are pumped afterwards so that
 * the monitor can act on it.
 */
#include "TALVORN/automation/tasks/TaskMonitorController.h"

#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Error = TaskMonitorError;
using R = TrackedTask::Reporter;
using S = TrackedTaskState;

// The monitor on a switched-on keep-awake controller with a virtual clock.
struct TaskMonitorControllerTest : ::testing::Test {
    testing::AwakeOnFakes awake;
    platform::FakeDefaults defaults;
    // Declared last because it holds pointers to the two fakes above and must not outlive them.
    std::unique_ptr<TaskMonitorController> monitor;
    int stateChanges = 0;

    void SetUp() override { make(); }
    void TearDown() override {
        monitor.reset();
        testing::pumpEvents();
    }
    // Preferences passed in are stored before the monitor is built, so it reads them as saved
    // ones. Without an argument the stored values stay as they are, which makes this a plain
    // restart. A test that replaces a monitor resets it first: the assignment below would
    // otherwise build the new one while the old one still held its sessions.
    void make(std::optional<TaskMonitorPreferences> preferences = std::nullopt) {
        if (preferences)
            (void)defaults.setValue(TaskMonitorPreferences::key, QJsonDocument(preferences->toJson()).toJson());
        monitor = std::make_unique<TaskMonitorController>(TaskMonitorController::Dependencies{
            &defaults, awake.controller.get(), awake.fakes.clock, true});
        monitor->onStateChanged = [this] { ++stateChanges; };
        monitor->setEnabled(true);
    }
    // Starts a task as a shortcut unless told otherwise, which is why most reports in these tests
    // come from R::shortcut. A refusal is recorded as a failure and yields a null ID.
    QUuid start(const QString& title = QStringLiteral("Render the film"), int minutes = 60, bool keepAwake = false,
                R reporter = R::shortcut) {
        auto id = monitor->startTask(title, TrackedTaskKind::render, reporter, minutes, keepAwake);
        EXPECT_TRUE(id.has_value()) << (id ? "" : errorDescription(id.error()).toStdString());
        return id.value_or(QUuid());
    }
    // The ID must be in the list, since the search result is dereferenced without a check. The
    // reference points into the monitor's own list, so look the task up again after a change.
    const TrackedTask& task(const QUuid& id) const {
        return *std::ranges::find(monitor->tasks(), id, &TrackedTask::id);
    }
    // True only if both sides agree: the monitor maps the task to a session, and the keep-awake
    // controller still has a session with that ID.
    bool sessionLives(const QUuid& id) const {
        const auto owner = monitor->awakeOwners().constFind(id);
        return owner != monitor->awakeOwners().cend() &&
               std::ranges::any_of(awake.controller->sessions(), [&](const KeepAwakeSession& s) { return s.id == *owner; });
    }
};

TEST_F(TaskMonitorControllerTest, StartingChecksItsLimitsInOrderAndChangesNothingWhenRefused) {
    // Tests both sides of each limit: 120 characters pass and 121 do not, 1 and 10080 minutes
    // pass, 0 and 10081 do not. A title of spaces counts as empty.
    const struct {
        QString title;
        int minutes;
        std::optional<Error> error;
    } cases[] = {{QString(120, u'a'), 1, std::nullopt},     {QString(121, u'a'), 60, Error::invalid},
                 {QStringLiteral("   "), 60, Error::invalid}, {QStringLiteral("Job"), 10080, std::nullopt},
                 {QStringLiteral("Job"), 0, Error::invalid},  {QStringLiteral("Job"), 10081, Error::invalid}};
    for (const auto& c : cases) {
        const qsizetype before = monitor->tasks().size();
        const auto started = monitor->startTask(c.title, TrackedTaskKind::build, R::manual, c.minutes, false);
        if (c.error) {
            ASSERT_FALSE(started) << c.minutes;
            EXPECT_EQ(started.error(), *c.error);
            EXPECT_EQ(monitor->tasks().size(), before) << "a refused start adds nothing";
        } else {
            EXPECT_TRUE(started) << c.minutes;
        }
    }
    // The last accepted row is the job of 10080 minutes, so it is at the front, with a deadline
    // 604800 seconds after its start.
    const TrackedTask& first = monitor->tasks().front();
    EXPECT_EQ(first.deadline, first.startedAt.addSecs(10080 * 60)) << "newest first, its deadline from its minutes";
    EXPECT_EQ(monitor->message(), QStringLiteral("Tracking Job. The outcome must be reported explicitly."));

    // Two tasks are open already; this fills the rest, so the next start meets the limit.
    while (monitor->runningTasks() < TaskMonitorController::maxOpenTasks)
        start();
    EXPECT_EQ(monitor->startTask(QStringLiteral("One more"), TrackedTaskKind::other, R::manual, 5, false).error(),
              Error::full);
    monitor->stopTracking(monitor->tasks().front().id, TaskMonitorController::stoppedNote);
    EXPECT_TRUE(monitor->startTask(QStringLiteral("One more"), TrackedTaskKind::other, R::manual, 5, false))
        << "an ended record does not count";

    // The start above filled the freed place again. Another one has to be freed, or the next start
    // would be refused as full before keep-awake came into it.
    const auto open = std::ranges::find(monitor->tasks(), false, &TrackedTask::trackingEnded);
    ASSERT_NE(open, monitor->tasks().end());
    monitor->stopTracking(open->id, TaskMonitorController::stoppedNote);
    ASSERT_LT(monitor->runningTasks(), TaskMonitorController::maxOpenTasks);
    awake.controller->setEnabled(false);
    const qsizetype before = monitor->tasks().size();
    EXPECT_EQ(monitor->startTask(QStringLiteral("Awake"), TrackedTaskKind::other, R::manual, 5, true).error(),
              Error::unavailable);
    EXPECT_EQ(monitor->tasks().size(), before) << "a keep-awake refusal adds no record";
    // With the monitor off the answer is disabled, although keep-awake is off as well; this start
    // does not ask for it.
    monitor->setEnabled(false);
    EXPECT_EQ(monitor->startTask(QStringLiteral("Off"), TrackedTaskKind::other, R::manual, 5, false).error(),
              Error::disabled);
}

TEST_F(TaskMonitorControllerTest, ReportsComeTheWayTheTaskStartedAndAnOutcomeIsNeverChanged) {
    const QUuid id = start(QStringLiteral("Nightly"), 60, true);
    ASSERT_TRUE(sessionLives(id)) << "its own keep-awake session";
    // Three refusals with different causes: the wrong reporter, an ID no task has, and a note with
    // a line break. The task stays open through all of them.
    EXPECT_EQ(monitor->report(id, S::completed, {}, R::manual).error(), Error::wrongReporter);
    EXPECT_EQ(monitor->report(QUuid::createUuid(), S::completed, {}, R::shortcut).error(), Error::missing);
    EXPECT_EQ(monitor->report(id, S::running, QStringLiteral("a\nb"), R::shortcut).error(), Error::invalid);

    // Reporting unknown does not end a task, unlike a deadline, which sets the same state and ends
    // it. The note is trimmed.
    ASSERT_TRUE(monitor->report(id, S::unknown, QStringLiteral("  lost the log  "), R::shortcut));
    EXPECT_EQ(task(id).detail, QStringLiteral("lost the log"));
    EXPECT_FALSE(task(id).trackingEnded) << "unknown leaves it open";
    EXPECT_FALSE(monitor->awakeOwners().contains(id)) << "and lets its session go";
    EXPECT_TRUE(awake.controller->sessions().isEmpty());

    ASSERT_TRUE(monitor->report(id, S::completed, QStringLiteral("done"), R::shortcut));
    EXPECT_TRUE(task(id).trackingEnded);
    EXPECT_EQ(monitor->message(), QStringLiteral("Nightly: Completed."));
    // A copy, not a reference, so that it can be compared with the record after further calls.
    const TrackedTask recorded = task(id);
    // Repeating the outcome succeeds, which lets a script report twice without harm, but the new
    // note is not taken. A different outcome is refused.
    EXPECT_TRUE(monitor->report(id, S::completed, QStringLiteral("again"), R::shortcut)) << "the same outcome twice";
    EXPECT_EQ(task(id), recorded) << "changes nothing";
    EXPECT_EQ(monitor->report(id, S::failed, {}, R::shortcut).error(), Error::ended);
    monitor->stopTracking(id, QStringLiteral("by hand"));
    EXPECT_EQ(task(id), recorded) << "stopping an ended task leaves it";
}

TEST_F(TaskMonitorControllerTest, WaitingEndsTheSessionOnlyUnderThatPolicyAndResumeKeepsTheDeadline) {
    // Runs with the default policy, under which waiting for the user does not end the session.
    const QUuid kept = start(QStringLiteral("Kept"), 60, true);
    ASSERT_TRUE(monitor->report(kept, S::waitingForUser, {}, R::shortcut));
    EXPECT_TRUE(sessionLives(kept)) << "keep awake while waiting";

    TaskMonitorPreferences ends;
    ends.waitingAwakePolicy = TaskWaitingAwakePolicy::endSession;
    // Policies are read when a monitor is built, so this one needs a new monitor. Resetting the
    // old one also ends the session of the first task.
    monitor.reset();
    make(ends);
    const QUuid waiting = start(QStringLiteral("Waits"), 60, true);
    ASSERT_TRUE(monitor->report(waiting, S::waitingForUser, {}, R::shortcut));
    EXPECT_FALSE(monitor->awakeOwners().contains(waiting));
    // Two conditions are tested apart: this task asked for keep-awake but is not running, and the
    // plain one further down is running but never asked.
    EXPECT_EQ(monitor->resumeKeepAwake(waiting).error(), Error::cannotResumeAwake) << "only a running task resumes";
    ASSERT_TRUE(monitor->report(waiting, S::running, {}, R::shortcut));
    EXPECT_FALSE(monitor->awakeOwners().contains(waiting)) << "running again starts nothing by itself";
    // Ten of the sixty minutes are gone, so the resumed session has fifty left. A fresh hour would
    // end ten minutes after the deadline.
    awake.fakes.clock->advance(10min);
    ASSERT_TRUE(monitor->resumeKeepAwake(waiting));
    ASSERT_TRUE(sessionLives(waiting));
    const KeepAwakeSession& session = awake.controller->sessions().front();
    ASSERT_TRUE(session.endsAt);
    EXPECT_EQ(*session.endsAt, task(waiting).deadline) << "until the existing deadline, not a fresh hour";

    const QUuid plain = start(QStringLiteral("Plain"), 60, false);
    EXPECT_EQ(monitor->resumeKeepAwake(plain).error(), Error::cannotResumeAwake) << "it never asked";

    // Ended elsewhere: the monitor lets go of it.
    awake.controller->endSession(monitor->awakeOwners().value(waiting));
    // Gives any queued notice of the ending time to reach the monitor before its map is checked.
    testing::pumpEvents();
    EXPECT_FALSE(monitor->awakeOwners().contains(waiting));
}

TEST_F(TaskMonitorControllerTest, ADeadlineOnTheContinuousClockEndsTheTaskAsUnknownAndALateReportFindsItEnded) {
    const QUuid id = start(QStringLiteral("Long render"), 30, true);
    // 29 of 30 minutes leave the task open; the next step brings the total to 31 and passes the
    // deadline.
    awake.fakes.clock->advance(29min);
    testing::pumpEvents();
    EXPECT_FALSE(task(id).trackingEnded);
    awake.fakes.clock->advance(2min); // asleep past the deadline: the continuous clock counted it
    testing::pumpEvents();
    EXPECT_TRUE(task(id).trackingEnded);
    EXPECT_EQ(task(id).state, S::unknown);
    EXPECT_EQ(task(id).detail, TaskMonitorController::expiredNote);
    EXPECT_TRUE(awake.controller->sessions().isEmpty()) << "its session ended with it";
    // The expired record is still in the list, so a late report is told that the task ended, not
    // that it is missing.
    EXPECT_EQ(monitor->report(id, S::completed, {}, R::shortcut).error(), Error::ended);
}

TEST_F(TaskMonitorControllerTest, RecordsAreSavedOnlyWithRetentionReadBackAndSwitchingOffEndsEveryOpenTask) {
    const QUuid unsaved = start();
    EXPECT_FALSE(defaults.value(TaskMonitorArchive::key)) << "retention off: nothing written";
    // With retention off nothing is meant to be saved, so an unwritten record does not count as
    // unsaved.
    EXPECT_FALSE(monitor->hasUnsavedRecords());
    monitor->setEnabled(false);
    EXPECT_TRUE(monitor->tasks().isEmpty()) << "off without retention: the records go";
    (void)unsaved;

    TaskMonitorPreferences retains;
    retains.retainsTasks = true;
    monitor.reset();
    make(retains);
    const QUuid id = start(QStringLiteral("Kept build"), 60, true);
    // No save is requested here: starting the task has already written the archive.
    auto stored = defaults.data(TaskMonitorArchive::key);
    ASSERT_TRUE(stored);
    auto archive = TaskMonitorArchive::fromJson(QJsonDocument::fromJson(*stored).object());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->tasks, monitor->tasks());
    // With retention on, switching off keeps the record but ends it as unknown, with a note that
    // says why, and ends its session.
    monitor->setEnabled(false);
    ASSERT_EQ(monitor->tasks().size(), 1) << "kept while off";
    EXPECT_EQ(task(id).state, S::unknown);
    EXPECT_EQ(task(id).detail, TaskMonitorController::turnedOffNote);
    EXPECT_TRUE(awake.controller->sessions().isEmpty());
    archive = TaskMonitorArchive::fromJson(QJsonDocument::fromJson(*defaults.data(TaskMonitorArchive::key)).object());
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->tasks.front().trackingEnded) << "the ending was saved";

    monitor->setEnabled(true);
    TrackedTask broken = monitor->tasks().front();
    // startTask trims titles, so a padded one can only come from elsewhere. The archive is checked
    // before it is written, and the refusal leaves an issue and the unsaved mark behind.
    broken.title = QStringLiteral(" untrimmed ");
    EXPECT_FALSE(monitor->saveArchive(QList<TrackedTask>{broken})) << "an invalid archive is never written";
    EXPECT_EQ(monitor->storageIssue(), TaskMonitorController::notSavedIssue);
    EXPECT_TRUE(monitor->hasUnsavedRecords());
}

TEST_F(TaskMonitorControllerTest, GoingAwayEndsOnlyTheSessionsTheTasksStillOwn) {
    // Started directly on the keep-awake controller, so no task owns it.
    const QUuid other = awake.start(600);
    start(QStringLiteral("Owned"), 60, true);
    ASSERT_EQ(awake.controller->sessions().size(), 2);
    // Destroying the monitor ends the sessions listed for its tasks and must leave others alone.
    monitor.reset();
    ASSERT_EQ(awake.controller->sessions().size(), 1);
    EXPECT_EQ(awake.controller->sessions().front().id, other) << "the user's own session stays";
}

TEST_F(TaskMonitorControllerTest, SavedDataIsReadOnlyWhenSoundAndUnreadableDataWaitsForTheUsersChoice) {
    TaskMonitorPreferences retains;
    retains.retainsTasks = true;
    monitor.reset();
    make(retains);
    const QUuid open = start(QStringLiteral("Left open"));
    // Destroyed without the quit steps, so the saved record still says the task is open. The next
    // monitor cannot know what became of it and ends it as unknown.
    monitor.reset();
    make();
    ASSERT_EQ(monitor->tasks().size(), 1) << "read back at the next start";
    EXPECT_TRUE(monitor->tasks().front().trackingEnded);
    EXPECT_EQ(monitor->tasks().front().state, S::unknown);
    EXPECT_EQ(monitor->tasks().front().detail, TaskMonitorController::restartedNote);
    EXPECT_TRUE(awake.controller->sessions().isEmpty()) << "nothing resumed";
    EXPECT_EQ(monitor->tasks().front().id, open);

    (void)defaults.setValue(TaskMonitorArchive::key, QByteArrayLiteral("{not json"));
    // The restart finds an archive it cannot parse. It shows no tasks, raises an issue and leaves
    // the bytes alone, even when a new task would normally cause a save.
    monitor.reset();
    make();
    EXPECT_TRUE(monitor->tasks().isEmpty());
    EXPECT_EQ(monitor->storageIssue(), TaskMonitorController::archiveUnreadable);
    start();
    EXPECT_EQ(defaults.data(TaskMonitorArchive::key), QByteArrayLiteral("{not json")) << "never written over";
    EXPECT_TRUE(monitor->hasUnsavedRecords());
    // Turning retention off is the choice that allows the unreadable archive to be deleted. The
    // new task is then no longer waiting to be saved either.
    monitor->setPreferences(60, false);
    EXPECT_FALSE(defaults.value(TaskMonitorArchive::key)) << "retention off lets the unreadable records go";
    EXPECT_FALSE(monitor->hasUnsavedRecords());

    // One value out of range rejects the whole set: retention was stored as on, yet the monitor
    // falls back to the defaults, where it is off.
    for (const int minutes : {0, 10081}) {
        QJsonObject stored = retains.toJson();
        stored.insert(QStringLiteral("maximumMinutes"), minutes);
        (void)defaults.setValue(TaskMonitorPreferences::key, QJsonDocument(stored).toJson());
        monitor.reset();
        make();
        EXPECT_EQ(monitor->preferences(), TaskMonitorPreferences{}) << minutes << ": the defaults, retention off";
        EXPECT_EQ(monitor->storageIssue(), TaskMonitorController::preferencesUnreadable);
    }
    // The refusal covers the whole call, so retention is not switched on along with the bad limit.
    monitor->setPreferences(10081, true);
    EXPECT_EQ(monitor->message(), errorDescription(Error::invalid));
    EXPECT_FALSE(monitor->preferences().retainsTasks);
    monitor->setPreferences(90, true, TaskWaitingAwakePolicy::endSession);
    EXPECT_EQ(monitor->preferences().maximumMinutes, 90);
    EXPECT_FALSE(monitor->storageIssue()) << "a new choice replaces the unreadable one";

    // The restart shows that the export choices and the waiting policy are both saved.
    monitor->setExportPreferences(true, false);
    monitor.reset();
    make();
    EXPECT_EQ(monitor->exportPreferences(), (TaskExportPreferences{1, true, false}));
    EXPECT_EQ(monitor->preferences().waitingAwakePolicy, TaskWaitingAwakePolicy::endSession);
}

TEST_F(TaskMonitorControllerTest, UnreadablePreferencesNeverCostTheSavedRecords) {
    TaskMonitorPreferences retains;
    retains.retainsTasks = true;
    monitor.reset();
    make(retains);
    const QUuid earlier = start(QStringLiteral("Earlier run"));
    monitor.reset();
    (void)defaults.setValue(TaskMonitorPreferences::key, QByteArrayLiteral("{\"version\":1}"));
    // The stored preferences hold only a version, so they are refused and the defaults apply.
    // Those have retention off, and the archive is left unread but not deleted.
    make();
    EXPECT_EQ(monitor->storageIssue(), TaskMonitorController::preferencesUnreadable);
    EXPECT_TRUE(monitor->tasks().isEmpty()) << "retention off: the archive is not read";
    const QUuid now = start(QStringLiteral("This run"));
    // Here retention was off already because of the defaults, so this is no decision to drop the
    // records. Only going from on to off deletes them.
    monitor->setPreferences(45, false);
    EXPECT_TRUE(defaults.value(TaskMonitorArchive::key)) << "off to off deletes nothing";
    // Switching retention on saves the list at once. The stored records must be merged in before
    // that, or a list with only this run's task would replace the earlier one.
    monitor->setPreferences(45, true);
    ASSERT_EQ(monitor->tasks().size(), 2) << "the stored records are read before the first save";
    EXPECT_EQ(monitor->tasks()[0].id, now);
    EXPECT_EQ(monitor->tasks()[1].id, earlier);
    // The earlier task was saved open, so reading it late still ends it as a restart would.
    EXPECT_EQ(monitor->tasks()[1].detail, TaskMonitorController::restartedNote);
    const auto saved = TaskMonitorArchive::fromJson(QJsonDocument::fromJson(*defaults.data(TaskMonitorArchive::key)).object());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->tasks.size(), 2) << "and saved with this run's";
}

TEST_F(TaskMonitorControllerTest, ThePolicyReleasesWaitingTasksAndRecordsAreClearedAndCopied) {
    const QUuid waiting = start(QStringLiteral("Waiting"), 60, true);
    ASSERT_TRUE(monitor->report(waiting, S::waitingForUser, {}, R::shortcut));
    ASSERT_TRUE(sessionLives(waiting));
    // The new policy applies at once to a task that is already waiting, not just to later reports.
    monitor->setPreferences(60, false, TaskWaitingAwakePolicy::endSession);
    EXPECT_FALSE(monitor->awakeOwners().contains(waiting)) << "switching to endSession lets waiting tasks' sessions go";

    const QUuid done = start(QStringLiteral("Done"));
    ASSERT_TRUE(monitor->report(done, S::failed, QStringLiteral("exit 2"), R::shortcut));
    platform::FakePasteboard pasteboard;
    // Reads the pasteboard anew at each call and gives an empty string if it holds no plain text.
    const auto copiedText = [&] {
        const auto bytes = pasteboard.data(QString::fromLatin1(platform::Pasteboard::plainTextType));
        return bytes ? QString::fromUtf8(*bytes) : QString();
    };
    // The flag chooses what is copied: the ID alone when true, the five-line summary when false.
    monitor->copyTask(done, true, pasteboard);
    EXPECT_EQ(monitor->message(), QStringLiteral("Task ID copied."));
    EXPECT_EQ(copiedText(), taskIdText(done));
    monitor->copyTask(done, false, pasteboard);
    const QStringList lines = copiedText().split(u'\n');
    // Asserted, since the checks below index all five lines.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Done"));
    EXPECT_EQ(lines[1], QStringLiteral("Render \u00B7 Reported by a script"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Failed \u00B7 Updated ")));
    EXPECT_EQ(lines[3], QStringLiteral("exit 2"));
    EXPECT_EQ(lines[4], QStringLiteral("Task ID: ") + taskIdText(done));
    // The copied JSON is read with the archive's own reader, so a copy and a saved archive share
    // one format.
    monitor->copyAllAsJSON(pasteboard);
    auto copied = TaskMonitorArchive::fromJson(QJsonDocument::fromJson(copiedText().toUtf8()).object());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->tasks, monitor->tasks());

    monitor->clearEndedTasks();
    ASSERT_EQ(monitor->tasks().size(), 1);
    EXPECT_EQ(monitor->tasks().front().id, waiting) << "the open one stays";
    EXPECT_EQ(monitor->message(), QStringLiteral("Ended task records cleared. Active tasks were kept."));
}

TEST_F(TaskMonitorControllerTest, AQuitSavesASnapshotWithOpenTasksEndedAndACancelledQuitSavesThemOpenAgain) {
    EXPECT_FALSE(monitor->needsQuitReview()) << "retention off: nothing to review";
    TaskMonitorPreferences retains;
    retains.retainsTasks = true;
    monitor.reset();
    make(retains);
    const QUuid id = start(QStringLiteral("Overnight"), 60, true);
    EXPECT_TRUE(monitor->needsQuitReview());
    // Saves a snapshot in which open tasks are ended but leaves the list in memory alone, so that
    // a cancelled quit has something to return to.
    EXPECT_TRUE(monitor->endTasksForQuit());
    // Parses the stored archive at each call, so it shows what is saved now. It needs an archive
    // with at least one task.
    const auto saved = [&] {
        return TaskMonitorArchive::fromJson(QJsonDocument::fromJson(*defaults.data(TaskMonitorArchive::key)).object())
            ->tasks.front();
    };
    EXPECT_EQ(saved().detail, TaskMonitorController::quitNote);
    EXPECT_TRUE(saved().trackingEnded);
    EXPECT_FALSE(task(id).trackingEnded) << "the list in memory still shows it running";
    // Refused between the snapshot and the end of the program; an outcome accepted now would not
    // match what has been saved.
    EXPECT_EQ(monitor->report(id, S::completed, {}, R::shortcut).error(), Error::quitting);

    // After a cancelled quit this writes the list again with its tasks open and lets reports
    // through once more.
    monitor->prepareForQuit();
    EXPECT_FALSE(saved().trackingEnded) << "cancelled: saved open again";
    ASSERT_TRUE(monitor->report(id, S::running, QStringLiteral("still going"), R::shortcut));

    EXPECT_TRUE(monitor->endTasksForQuit());
    // Only this step carries the ending over to the list in memory and ends the sessions. It
    // follows the snapshot, once the quit can no longer be cancelled.
    monitor->finishTermination();
    EXPECT_TRUE(task(id).trackingEnded);
    EXPECT_EQ(task(id).detail, TaskMonitorController::quitNote);
    EXPECT_TRUE(awake.controller->sessions().isEmpty()) << "its session ended with the program";
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST_F(TaskMonitorControllerTest, AnExportIsTrackedOnlyWhenAskedAndReportsItsOutcomeOnce) {
    using End = TaskExportReport::End;
    // The result wraps a shared pointer. A null pointer inside means the export simply is not
    // tracked, which is why the later checks test both the wrapper and the pointer.
    EXPECT_EQ(monitor->makeExportReport(TaskExportSource::images), std::shared_ptr<TaskExportReport>())
        << "exports are not tracked by default";
    // The first flag turns tracking on, the second asks for keep-awake. The 45 minutes set next
    // become the time limit of an export's task.
    monitor->setExportPreferences(true, true);
    monitor->setPreferences(45, false);
    const auto report = monitor->makeExportReport(TaskExportSource::images);
    ASSERT_TRUE(report && *report);
    // The local name hides the fixture's helper, hence this->task. After each finish the record is
    // looked up again instead of relying on this reference.
    const TrackedTask& task = this->task((*report)->id());
    EXPECT_EQ(task.title, QStringLiteral("Image Export"));
    EXPECT_EQ(task.kind, TrackedTaskKind::exportJob);
    EXPECT_EQ(task.reporter, R::imageExport);
    EXPECT_EQ(task.deadline, task.startedAt.addSecs(45 * 60));
    EXPECT_TRUE(sessionLives((*report)->id())) << "the exports keep the computer awake when asked";
    // The return value concerns the reporting, not the export: nothing comes back because the
    // failure was recorded. Text comes back only when the user needs to be told that the result
    // did not reach the monitor.
    EXPECT_EQ((*report)->finish(End::failed), std::nullopt);
    EXPECT_EQ(this->task((*report)->id()).state, S::failed);
    EXPECT_EQ(this->task((*report)->id()).detail,
              QStringLiteral("The Image Tools export failed. Open Image Tools to review the error and any unfinished output."));
    EXPECT_EQ((*report)->finish(End::finished), std::nullopt) << "a second outcome is silently not recorded";
    EXPECT_EQ(this->task((*report)->id()).state, S::failed);

    const auto pdf = monitor->makeExportReport(TaskExportSource::pdf);
    ASSERT_TRUE(pdf && *pdf);
    EXPECT_EQ((*pdf)->finish(End::cancelled), std::nullopt);
    EXPECT_EQ(this->task((*pdf)->id()).detail,
              QStringLiteral("The PDF Tools export was cancelled and unfinished output was removed."));

    // A report whose task is no longer the export's own kind of reporter is refused with the tool's sentence.
    TaskExportReport stranger(monitor.get(), start(), TaskExportSource::pdf);
    EXPECT_EQ(stranger.finish(End::finished),
              QStringLiteral("The export result could not be reported to Task Monitor. Review the result in PDF Tools."));
    const auto last = monitor->makeExportReport(TaskExportSource::images);
    ASSERT_TRUE(last && *last);
    // A report can outlive the monitor, so finish has to notice that it is gone and return
    // quietly.
    monitor.reset();
    EXPECT_EQ((*last)->finish(End::finished), std::nullopt) << "the monitor is gone";
}

} // namespace
} // namespace talvorn
