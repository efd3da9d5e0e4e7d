/*
 * Checks which task changes become desktop notifications, when these are withdrawn, and how
 * permission and stored choices are handled. A report to the monitor reaches the notification
 * controller, whose worker asks the service for permission and then posts or removes. The fake
 * desktop keeps both what was ever posted and what is still shown. The worker finishes on its own
 * time, so tests call settle before they look. The last test drops the monitor and answers a
 * service by hand, to reach the moments between two steps.
 */
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/automation/taskbridge/TaskNotificationService.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNotifications.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;
using C = TaskNotificationController;
using State = TrackedTaskState;

// Built from the task's ID alone, with no state in it, so a later notice for the same task
// replaces the earlier one instead of adding to it.
QString identifierOf(const QUuid& id) {
    return TaskNotificationEvent::identifierPrefix + taskIdText(id);
}

// The monitor over the desktop's notifications as the application builds it, on fakes.
struct TaskNotificationControllerTest : ::testing::Test {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    // Declared before the monitor and so destroyed after it, because the service handed to the
    // monitor works on this object.
    platform::FakeNotifications desktop;
    std::unique_ptr<TaskMonitorController> monitor;

    void SetUp() override { make(); }
    void make() {
        monitor.reset();
        monitor = std::make_unique<TaskMonitorController>(TaskMonitorController::Dependencies{
            &defaults, nullptr, &clock, false, std::make_shared<TaskNotificationService>(desktop)});
        monitor->setEnabled(true);
    }
    C& notifications() { return *monitor->notifications(); }
    // Saving choices also withdraws task notifications that are already shown, so this belongs
    // before the reports a test wants to look at.
    void turnOn(bool names = false) {
        TaskNotificationPreferences on;
        on.enabled = true;
        on.includesTaskNames = names;
        notifications().setPreferences(on);
        settle();
    }
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !notifications().isWorking(); })) << "the worker finished";
        // The worker being idle does not mean that the event loop is empty, so whatever is still
        // queued gets its turn here.
        QCoreApplication::processEvents();
    }
    QUuid start(const QString& title, TrackedTask::Reporter reporter = TrackedTask::Reporter::shortcut) {
        const auto id = monitor->startTask(title, TrackedTaskKind::codex, reporter, 30, false);
        EXPECT_TRUE(id.has_value());
        return id.value_or(QUuid());
    }
    // The note is the same in each report, which gives the check that no note reaches a
    // notification body something to find. A task started as manual is also reported as manual.
    void report(const QUuid& id, State state, TrackedTask::Reporter reporter = TrackedTask::Reporter::shortcut) {
        ASSERT_TRUE(monitor->report(id, state, QStringLiteral("secret note"), reporter).has_value());
    }
};

TEST_F(TaskNotificationControllerTest, EachTaskShowsOneNotificationThatFollowsItsLatestState) {
    turnOn();
    const QUuid build = start(QStringLiteral("Nightly build"));
    report(build, State::running);
    settle();
    EXPECT_TRUE(desktop.posted().isEmpty()) << "running never notifies";

    report(build, State::waitingForUser);
    settle();
    ASSERT_EQ(desktop.shown().size(), 1);
    // A copy, so it stays valid when later reports change the desktop's list.
    const platform::NotificationRequest waiting = desktop.shown().front();
    EXPECT_EQ(waiting.identifier, identifierOf(build));
    EXPECT_EQ(waiting.title, QStringLiteral("Task Needs Your Input"));
    // Names are off in this test, so the body leaves out the task's title. With names on, the
    // title comes first, as in the Render case further down.
    EXPECT_EQ(waiting.body, QStringLiteral("Open Task Monitor to review the latest report."));
    EXPECT_EQ(waiting.category, QStringLiteral("talvorn.task-report.v1"));
    EXPECT_EQ(waiting.userInfo.value(QStringLiteral("taskID")), taskIdText(build));
    EXPECT_EQ(waiting.userInfo.value(QStringLiteral("state")), QStringLiteral("waitingForUser"));
    EXPECT_FALSE(waiting.body.contains(QStringLiteral("secret"))) << "a note never goes into a notification";

    report(build, State::running);
    settle();
    EXPECT_TRUE(desktop.shown().isEmpty()) << "running again withdraws the waiting notification";

    report(build, State::completed);
    settle();
    ASSERT_EQ(desktop.shown().size(), 1);
    EXPECT_EQ(desktop.shown().front().title, QStringLiteral("Task Completed"));

    // A completion over a shown waiting notice: the same identifier, one notification.
    const QUuid agent = start(QStringLiteral("Refactor"), TrackedTask::Reporter::manual);
    report(agent, State::waitingForUser, TrackedTask::Reporter::manual);
    settle();
    // The task goes from waiting to failed with no running in between, so nothing else withdraws
    // the waiting notice: it has to be replaced.
    report(agent, State::failed, TrackedTask::Reporter::manual);
    settle();
    EXPECT_EQ(desktop.shownIdentifiers(), (QStringList{identifierOf(build), identifierOf(agent)}));
    EXPECT_EQ(desktop.shown().back().title, QStringLiteral("Task Failed"));
}

TEST_F(TaskNotificationControllerTest, SwitchesDecideWhatIsPostedAndEarlierNoticesStillGo) {
    const QUuid task = start(QStringLiteral("Render"));
    report(task, State::waitingForUser);
    settle();
    EXPECT_TRUE(desktop.posted().isEmpty()) << "notifications are off by default";

    turnOn(true);
    // The task has been waiting since before notifications were turned on. Going to running and
    // back makes it a real change, which then posts.
    report(task, State::running);
    report(task, State::waitingForUser);
    settle();
    ASSERT_EQ(desktop.shown().size(), 1);
    EXPECT_EQ(desktop.shown().front().body, QStringLiteral("Render. Open Task Monitor to review the latest report."));

    // The island announcing the outcome itself: nothing new, the earlier notice still goes.
    notifications().notchCovers = [](State state) { return state == State::completed; };
    report(task, State::completed);
    settle();
    EXPECT_TRUE(desktop.shown().isEmpty());
    // A covered state holds back the new notice but not the removal of the old one: one post in
    // the whole test, and none still shown.
    EXPECT_EQ(desktop.posted().size(), 1);

    // Completed switched off: a completion posts nothing.
    notifications().notchCovers = {};
    // Starts from the current choices, so notifications stay enabled and only completed is
    // switched off.
    TaskNotificationPreferences choices = notifications().preferences();
    choices.completed = false;
    notifications().setPreferences(choices);
    const QUuid other = start(QStringLiteral("Export"));
    report(other, State::completed);
    settle();
    EXPECT_EQ(desktop.posted().size(), 1);
}

TEST_F(TaskNotificationControllerTest, SavingAChoiceOrTurningTheMonitorOffClearsOnlyTaskNotifications) {
    turnOn();
    // Posted straight to the desktop under an identifier without the task prefix; this is the one
    // that has to survive each withdrawal.
    desktop.post({QStringLiteral("Timer done"), QString(), QStringLiteral("app.talvorn.timer.done")});
    const QUuid task = start(QStringLiteral("Upload"));
    report(task, State::waitingForUser);
    settle();
    ASSERT_EQ(desktop.shown().size(), 2);

    // Nothing differs from the current choices. The act of saving is what withdraws the notices,
    // not a change in them.
    notifications().setPreferences(notifications().preferences());
    settle();
    EXPECT_EQ(desktop.shownIdentifiers(), QStringList{QStringLiteral("app.talvorn.timer.done")})
        << "any saved choice withdraws the task notifications, never the others";

    // The previous notice has just been withdrawn, so a new one is needed to show that turning the
    // monitor off removes it as well.
    report(task, State::running);
    report(task, State::failed);
    settle();
    ASSERT_EQ(desktop.shown().size(), 2);
    monitor->setEnabled(false);
    settle();
    EXPECT_EQ(desktop.shownIdentifiers(), QStringList{QStringLiteral("app.talvorn.timer.done")});

    // Stopped by hand, a task's notice goes with its tracking.
    monitor->setEnabled(true);
    const QUuid next = start(QStringLiteral("Deploy"));
    report(next, State::waitingForUser);
    settle();
    monitor->stopTracking(next, QStringLiteral("stopped"));
    settle();
    EXPECT_FALSE(desktop.shownIdentifiers().contains(identifierOf(next)));
}

TEST_F(TaskNotificationControllerTest, ABurstKeepsTheNewest128AndSaysSomeWereSkipped) {
    turnOn();
    QList<QUuid> ids;
    // All 129 changes are handed over before the event loop runs again, so they queue up together.
    // With room for 128, the first, Job 0, has to give way.
    for (int n = 0; n < 129; ++n) {
        TrackedTask task;
        task.id = QUuid::createUuid();
        task.title = QStringLiteral("Job %1").arg(n);
        task.state = State::failed;
        ids.append(task.id);
        // Called directly, so the monitor and its own records play no part. The second argument is
        // the state before: running to failed is a change that notifies.
        notifications().noteTaskChange(task, State::running);
    }
    // Read before settle, since the skipping is told as soon as the queue overflows and not after
    // delivery.
    EXPECT_EQ(notifications().issue(), C::eventsSkipped);
    settle();
    EXPECT_EQ(desktop.posted().size(), 128);
    EXPECT_FALSE(desktop.shownIdentifiers().contains(identifierOf(ids.front()))) << "the oldest was dropped";
    EXPECT_TRUE(desktop.shownIdentifiers().contains(identifierOf(ids.back())));
}

TEST_F(TaskNotificationControllerTest, WithoutANotificationServiceNothingIsPostedAndThePermissionSaysSo) {
    turnOn();
    // With no answer from the desktop, the event must still come to an end: if the worker kept
    // waiting, settle below would time out.
    desktop.setServiceAnswers(false);
    const QUuid task = start(QStringLiteral("Backup"));
    report(task, State::completed);
    settle();
    EXPECT_TRUE(desktop.posted().isEmpty());
    EXPECT_EQ(notifications().permission(), StatisticsNotificationPermission::unchecked);

    desktop.setServiceAnswers(true);
    desktop.failWith(platform::PlatformError{QStringLiteral("no")});
    const QUuid failing = start(QStringLiteral("Sync"));
    report(failing, State::completed);
    settle();
    // Permission and delivery are kept apart: the service answers, so permission is allowed, and
    // only the failed post becomes an issue.
    EXPECT_EQ(notifications().permission(), StatisticsNotificationPermission::allowed);
    EXPECT_EQ(notifications().issue(), C::deliveryFailed);
}

TEST_F(TaskNotificationControllerTest, StoredChoicesAreReadStrictlyAndAFailedSaveKeepsThem) {
    struct Case {
        QByteArray stored;
        bool readable;
    };
    QByteArray padded = TaskNotificationPreferences{1, true, true, true, true, false}.toJson();
    // The spaces go behind the opening brace, where JSON ignores them. At 4096 bytes the text is
    // still read, and tooLong, at 4097, is not.
    padded.insert(1, QByteArray(4096 - padded.size(), ' '));
    QByteArray tooLong = padded;
    tooLong.insert(1, ' ');
    // Besides the length, a version of 2 and a missing includesTaskNames each make the text
    // unreadable. A missing field is not filled in with a default.
    const QList<Case> cases{
        {padded, true},
        {tooLong, false},
        {QByteArrayLiteral("{\"version\":2,\"enabled\":true,\"waitingForUser\":true,\"completed\":true,"
                           "\"failed\":true,\"includesTaskNames\":false}"),
         false},
        {QByteArrayLiteral("{\"version\":1,\"enabled\":true,\"waitingForUser\":true,\"completed\":true,"
                           "\"failed\":true}"),
         false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(defaults.setValue(TaskNotificationPreferences::key, c.stored).has_value());
        // Choices are read while the controller is built, so each stored text needs a new monitor.
        make();
        EXPECT_EQ(notifications().preferences().enabled, c.readable) << c.stored.size();
        EXPECT_EQ(notifications().issue().has_value(), !c.readable) << c.stored.size();
        EXPECT_EQ(defaults.data(TaskNotificationPreferences::key), c.stored) << "left as it was";
    }
    defaults.failWrites(platform::PlatformError{QStringLiteral("disk full")});
    TaskNotificationPreferences on;
    on.enabled = true;
    notifications().setPreferences(on);
    EXPECT_EQ(notifications().issue(), C::preferencesNotSaved);
    // The last case left notifications off, and a save that fails must not turn them on for the
    // running session either.
    EXPECT_FALSE(notifications().preferences().enabled);
}

// A service that answers only when the test says so, to stand between the worker's steps.
struct HeldService final : TaskNotificationDelivering {
    // Callbacks wait here and in deliveries until a test takes one out and calls it, while
    // delivered and removed only grow.
    QList<std::function<void(Authorization)>> checks;
    QList<std::function<void(std::expected<void, QString>)>> deliveries;
    QList<TaskNotificationEvent> delivered;
    QList<QStringList> removed;
    void authorizationStatus(std::function<void(Authorization)> done) override { checks.append(std::move(done)); }
    void deliver(const TaskNotificationEvent& event, std::function<void(std::expected<void, QString>)> done) override {
        delivered.append(event);
        deliveries.append(std::move(done));
    }
    void remove(const QStringList& identifiers) override { removed.append(identifiers); }
    // Answered at once, so the withdrawal that follows saved choices needs no step from the test.
    void removeAll(std::function<void()> done) override { done(); }
};

TEST(TaskNotificationControllerWorkerTest, AnEventSupersededWhilePostedGoesAtOnceAndChecksAreJoined) {
    platform::FakeDefaults defaults;
    auto service = std::make_shared<HeldService>();
    C controller(&defaults, service);
    // There is no monitor here to switch the controller on, so the test does it before saving any
    // choices.
    controller.setActive(true);
    TaskNotificationPreferences on;
    on.enabled = true;
    controller.setPreferences(on);

    TrackedTask task;
    task.id = QUuid::createUuid();
    task.title = QStringLiteral("Long job");
    task.state = State::waitingForUser;
    controller.noteTaskChange(task, State::running);
    ASSERT_TRUE(waitUntil([&] { return service->checks.size() == 1; }));
    service->checks.takeFirst()({StatisticsNotificationPermission::allowed, true});
    // The check had to be waited for, but the delivery starts inside its answer, so it is already
    // there.
    ASSERT_EQ(service->deliveries.size(), 1);

    // The task moves on while its notice is being posted: once accepted, it is withdrawn.
    task.state = State::running;
    controller.noteTaskChange(task, State::waitingForUser);
    // Held back until the task is running again. A removal made only at that change could come
    // before the notice is on the desktop, and the notice would then stay.
    service->deliveries.takeFirst()({});
    ASSERT_FALSE(service->removed.isEmpty());
    EXPECT_TRUE(service->removed.back().contains(identifierOf(task.id)));
    EXPECT_TRUE(waitUntil([&] { return !controller.isWorking(); }));

    // Both calls come before any answer. They share one entry in checks, and its single answer
    // ends the checking for both.
    controller.refreshPermission(false);
    controller.refreshPermission(true);
    EXPECT_TRUE(controller.isCheckingPermission());
    EXPECT_EQ(service->checks.size(), 1) << "a second check joins the running one";
    service->checks.takeFirst()({StatisticsNotificationPermission::allowed, true});
    EXPECT_FALSE(controller.isCheckingPermission());
    EXPECT_EQ(controller.permission(), StatisticsNotificationPermission::allowed);
}

} // namespace
} // namespace talvorn
