/*
 * Drives the controller from both of its ends: a test writes report files into the inbox folder as
 * the wrapper would, moves the virtual clock on, waits for the worker to sleep again, and then
 * reads the acknowledgement files and the monitor's tasks. The worker runs on its own, so a check
 * on files or tasks that skips the wait would race with it. The folder, the stored defaults and
 * the monitor outlive a controller that is replaced during a test. A session has to be open before
 * a report can be built, because every report carries its id.
 */
#include "TALVORN/automation/taskbridge/TaskCommandController.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/automation/taskbridge/TaskCommandTestReports.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::WrapperReport;
using S = TrackedTaskState;
using C = TaskCommandController;

// The real controller and task monitor on a virtual clock, over a private inbox in a fresh folder.
struct TaskCommandControllerTest : ::testing::Test {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    std::unique_ptr<TaskMonitorController> monitor;
    std::unique_ptr<TaskCommandController> controller;
    // Member initialisers run in order of declaration, so root has to stay above folder and
    // wrapper, which are built from it.
    QString root = talvorn::testing::temporaryFolder();
    QString folder = root + QStringLiteral("/TaskReports");
    // The apostrophe and the space in this path make the copied shell prefix depend on correct
    // quoting.
    QString wrapper = root + QStringLiteral("/it's here/talvorn-task.sh");
    QStringList revealed;

    void SetUp() override {
        QDir().mkpath(QFileInfo(wrapper).path());
        // The temporary QFile creates an empty file and closes it at the end of the statement. Its
        // content plays no part, as the tests write the reports themselves.
        QFile(wrapper).open(QIODevice::WriteOnly);
        monitor = std::make_unique<TaskMonitorController>(
            TaskMonitorController::Dependencies{&defaults, nullptr, &clock, false});
        monitor->setEnabled(true);
        make();
    }
    // Shutting down finishes later, through the callback. The wait comes before the reset and the
    // folder check, because the worker removes its files while closing and the callback writes to
    // a local variable of this function.
    void TearDown() override {
        bool closed = false;
        controller->shutDown([&] { closed = true; });
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return closed; })) << "the worker closes its session";
        controller.reset();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList()) << "the inbox is left empty";
    }
    // Replaces the controller but keeps the defaults and the monitor, so the new one starts from
    // whatever is stored by then. The old one has to close its session first, since both use the
    // same folder. On the first call, from SetUp, there is nothing to close.
    void make() {
        if (controller) {
            bool closed = false;
            controller->shutDown([&] { closed = true; });
            ASSERT_TRUE(talvorn::testing::waitUntil([&] { return closed; }));
        }
        controller = std::make_unique<C>(C::Dependencies{
            &defaults, monitor.get(), &clock, folder, wrapper, [this](const QString& path) { revealed << path; }});
    }
    // Waits until the worker has finished its step and sleeps again.
    void idle() {
        ASSERT_TRUE(talvorn::testing::waitUntil([&] { return clock.pendingWakeups() == 1; })) << "the worker went to sleep";
    }
    // Two switches have to be on for a session: the stored preference and setEnabled(). The third
    // preference is the one for working folders.
    void connect(bool folders = false) {
        controller->savePreferences(true, false, folders);
        controller->setEnabled(true);
        idle();
        ASSERT_TRUE(controller->isReady());
    }
    void poll() {
        // Advancing the clock releases the sleeping worker, and idle() returns once it sleeps
        // again, so its pass over the inbox is over when a test looks at the results.
        clock.advance(1s);
        idle();
    }
    QString path(const QString& name) const { return folder + u'/' + name; }
    void place(const WrapperReport& report) { ASSERT_TRUE(report.writeInto(folder)); }
    // Dereferences the session, so it may be called only after connect() or while a session is
    // otherwise open.
    WrapperReport report(const QUuid& invocation = QUuid::createUuid()) { return WrapperReport(*controller->session(), invocation); }
    // The acknowledgement's second and third lines.
    std::pair<QString, QString> ack(const WrapperReport& r) const {
        // A file that is missing gives two empty strings, and task() then finds nothing for the
        // empty id.
        QFile file(path(QString::fromLatin1(r.invocation) + QStringLiteral(".ack")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().split('\n');
        EXPECT_EQ(lines.value(0), taskIdText(*controller->session()).toLatin1());
        return {QString::fromUtf8(lines.value(1)), QString::fromUtf8(lines.value(2))};
    }
    // The pointer leads into the list the monitor hands out. Look the task up again after a poll
    // instead of keeping the pointer, as the tests below do.
    const TrackedTask* task(const QString& id) const {
        for (const TrackedTask& t : monitor->tasks())
            if (taskIdText(t.id) == id)
                return &t;
        return nullptr;
    }
};

TEST_F(TaskCommandControllerTest, StoredPreferencesAreReadOnlyWhenWholeAndOfThisVersion) {
    const QByteArray valid = TaskCommandPreferences{1, true, true, false}.toJson();
    // Trailing spaces keep the JSON valid, so the two padded rows differ in length alone: 4096
    // bytes are taken and 4097 are refused. The last row holds the valid text as a string, which
    // is refused for its type. Having nothing stored is a normal start and raises no issue.
    const struct {
        const char* what;
        std::optional<QVariant> stored;
        bool accepted;
        bool issue;
    } cases[] = {
        {"nothing stored", std::nullopt, false, false},
        {"4096 bytes of valid JSON", valid + QByteArray(4096 - valid.size(), ' '), true, false},
        {"4097 bytes", valid + QByteArray(4097 - valid.size(), ' '), false, true},
        {"version 2", QByteArray(valid).replace("\"version\":1", "\"version\":2"), false, true},
        {"a key missing", QByteArrayLiteral("{\"version\":1,\"enabled\":true,\"keepAwake\":true}"), false, true},
        {"text instead of data", QVariant(QString::fromLatin1(valid)), false, true},
    };
    for (const auto& c : cases) {
        if (c.stored)
            (void)defaults.setValue(TaskCommandPreferences::key, *c.stored);
        else
            (void)defaults.remove(TaskCommandPreferences::key);
        // Stored preferences are picked up by a new controller, so each row needs one made after
        // its value is in place.
        make();
        EXPECT_EQ(controller->preferences().enabled, c.accepted) << c.what;
        EXPECT_EQ(controller->issue().has_value(), c.issue) << c.what;
        if (c.issue) {
            EXPECT_EQ(*controller->issue(), C::preferencesUnreadable);
        }
    }
    // The last row left the preferences at their defaults, with working folders off. The save
    // below asks for them to be on, so a change that slipped through despite the failed write
    // would show.
    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    controller->savePreferences(false, false, true);
    EXPECT_EQ(controller->issue(), C::preferencesNotSaved);
    EXPECT_FALSE(controller->preferences().includesWorkingFolder) << "a failed save changes nothing";
}

TEST_F(TaskCommandControllerTest, APrefixIsOfferedOnlyWhileReadyForBuildsAndCommands) {
    platform::FakePasteboard pasteboard;
    // This switch alone opens no session, because the stored preference is still off.
    controller->setEnabled(true);
    controller->copyPrefix(TrackedTaskKind::build, pasteboard);
    EXPECT_EQ(controller->issue(), C::wrapperUnavailable) << "the connection is off";
    EXPECT_FALSE(controller->session()) << "no session while the user has not switched it on";
    connect();
    // A render task has no prefix even on a working connection. It gives the same issue as a
    // closed connection, and since nothing was copied there is no message.
    controller->copyPrefix(TrackedTaskKind::render, pasteboard);
    EXPECT_EQ(controller->issue(), C::wrapperUnavailable);
    EXPECT_EQ(controller->message(), std::nullopt);
    controller->copyPrefix(TrackedTaskKind::build, pasteboard);
    EXPECT_EQ(controller->message(), C::prefixCopied);
    // Inside single quotes the shell has no escape for an apostrophe, so the quoting is closed, an
    // escaped apostrophe is added and the quoting is opened again: it's becomes it'\''s. The space
    // at the end lets the command follow directly after the two dashes.
    const QString expected = QStringLiteral("/bin/sh '") + root + QStringLiteral("/it'\\''s here/talvorn-task.sh' --kind build -- ");
    EXPECT_EQ(pasteboard.string(), expected);
    // A refused pasteboard is reported through message(), not through issue(), as the connection
    // itself still works.
    pasteboard.refuseWrites(true);
    controller->copyPrefix(TrackedTaskKind::terminal, pasteboard);
    EXPECT_EQ(controller->message(), C::prefixNotCopied);
}

TEST_F(TaskCommandControllerTest, StartsBecomeTasksAndEndsBecomeTheirOutcomes) {
    connect();
    // Exit code 130 appears twice: with signal 2 the run was cancelled, with no signal the command
    // itself returned 130 and the task failed.
    const struct {
        int exitCode;
        int signal;
        S state;
    } cases[] = {{0, 0, S::completed}, {130, 2, S::cancelled}, {130, 0, S::failed}, {1, 0, S::failed}};
    for (const auto& c : cases) {
        WrapperReport start = report();
        start.kind = "terminal";
        place(start);
        poll();
        const auto [taskId, message] = ack(start);
        const TrackedTask* started = task(taskId);
        ASSERT_NE(started, nullptr) << "the acknowledgement names the new task";
        EXPECT_EQ(message, QString());
        EXPECT_EQ(started->title, QStringLiteral("Compile the app"));
        EXPECT_EQ(started->kind, TrackedTaskKind::terminal);
        EXPECT_EQ(started->reporter, TrackedTask::Reporter::terminalCommand);
        EXPECT_EQ(controller->connectedCommands(), 1);

        // The same invocation gives the same file name, so this is one run reporting its start
        // twice. It must not create a second task, or the later end would leave one of them
        // running.
        place(start);
        poll();
        EXPECT_EQ(ack(start).first, taskId) << "a repeated start gets the same task";
        EXPECT_EQ(monitor->runningTasks(), 1);

        // The copy keeps the invocation, which is what links the end to the task that its start
        // created.
        WrapperReport end = start;
        place(end.ended(c.exitCode, c.signal));
        poll();
        EXPECT_EQ(task(taskId)->state, c.state) << c.exitCode;
        // The detail names the exit code for every outcome in the table, including the cancelled
        // one.
        EXPECT_EQ(task(taskId)->detail, QStringLiteral("The terminal command returned exit code %1.").arg(c.exitCode));
        EXPECT_EQ(controller->connectedCommands(), 0);
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(start.invocation) + QStringLiteral(".ack"))))
            << "the run's files are discarded";
    }
    const qsizetype tasks = monitor->tasks().size();
    // A new invocation whose first report is already its end, so there is no task to finish.
    WrapperReport stray = report();
    place(stray.ended(0));
    poll();
    EXPECT_EQ(monitor->tasks().size(), tasks) << "an end without an accepted start changes no task";

    WrapperReport left = report();
    place(left);
    poll();
    const QString leftId = ack(left).first;
    // Tracking stops but the state stays open, because nobody knows how the command ended.
    left.state = "abandoned";
    place(left);
    poll();
    EXPECT_TRUE(task(leftId)->trackingEnded);
    EXPECT_FALSE(trackedtask::isFinal(task(leftId)->state)) << "an abandoned run records no outcome";
    EXPECT_EQ(task(leftId)->detail, C::stoppedNote);
}

TEST_F(TaskCommandControllerTest, TheThirtyThirdCommandIsRefusedUntilOneEndsOrIsPruned) {
    connect();
    QList<WrapperReport> runs;
    // All 32 reports are waiting before the single poll, and one pass takes them all.
    for (int n = 0; n < 32; ++n) {
        runs << report();
        place(runs.back());
    }
    poll();
    EXPECT_EQ(controller->connectedCommands(), 32);
    const WrapperReport extra = report();
    place(extra);
    poll();
    EXPECT_EQ(ack(extra), std::make_pair(QStringLiteral("rejected"), C::tooManyCommands));

    // The monitor is called directly, behind the controller's back. The controller notices on its
    // next pass, drops the run from its count, 32 to 31, and removes the acknowledgement.
    monitor->stopTracking(*taskIdFromText(ack(runs[0]).first), QStringLiteral("Stopped by hand."));
    poll();
    EXPECT_EQ(controller->connectedCommands(), 31) << "a task the user stopped is pruned";
    EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(runs[0].invocation) + QStringLiteral(".ack"))));
    // A refusal is not final: the same invocation may ask again and now takes the free place,
    // which brings the count back to 32.
    place(extra);
    poll();
    EXPECT_NE(ack(extra).first, QStringLiteral("rejected"));
    EXPECT_EQ(controller->connectedCommands(), 32);

    // Switching the preference off takes effect within the call, so no poll is needed before the
    // checks. The task stopped by hand has ended already and must keep its own note.
    controller->savePreferences(false, false, false);
    EXPECT_EQ(controller->connectedCommands(), 0);
    EXPECT_EQ(monitor->runningTasks(), 0);
    for (const TrackedTask& t : monitor->tasks()) {
        if (t.reporter == TrackedTask::Reporter::terminalCommand && t.detail != QStringLiteral("Stopped by hand.")) {
            EXPECT_EQ(t.detail, C::stoppedNote);
        }
    }
}

TEST_F(TaskCommandControllerTest, NothingIsCollectedWhilePausedForQuitting) {
    connect();
    controller->setPausedForTermination(true);
    const WrapperReport start = report();
    place(start);
    // Fifteen steps of 100 ms make 1.5 s, more than the one second that poll() allows for a
    // collection, so only the pause can explain a report that is still there.
    for (int n = 0; n < 15; ++n) {
        clock.advance(100ms);
        idle();
    }
    EXPECT_TRUE(QFileInfo::exists(path(start.fileName()))) << "the report waits";
    controller->setPausedForTermination(false);
    // One step of 100 ms is enough once the pause is lifted.
    clock.advance(100ms);
    idle();
    EXPECT_NE(task(ack(start).first), nullptr);
}

TEST_F(TaskCommandControllerTest, AFolderThatTurnsUnsafeEndsTheSessionUntilRetried) {
    connect();
    const WrapperReport start = report();
    place(start);
    poll();
    const QString taskId = ack(start).first;
    // Mode 0750 lets the group into the folder, so it no longer counts as private.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
    // This cannot use poll(), which waits for the worker to sleep again, while here the worker
    // ends. The issue is what shows that the failure has reached the controller.
    clock.advance(1s);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller->issue().has_value(); }));
    EXPECT_EQ(controller->issue(), errorDescription(TaskCommandError::directory));
    EXPECT_FALSE(controller->isReady());
    EXPECT_EQ(task(taskId)->detail, C::stoppedNote);
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !controller->hasWorker(); }));

    // The permissions have to be right before the retry, because opening a session refuses a
    // folder that others can enter and does not repair it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    controller->stopTrackingAll();
    idle();
    EXPECT_TRUE(controller->isReady()) << "Retry Connection opens a new session";
}

TEST_F(TaskCommandControllerTest, WorkingFoldersAreKeptOnlyWhileTheSameFolderStands) {
    connect(true);
    const QString work = root + QStringLiteral("/work");
    QDir().mkpath(work);
    QFile::link(work, root + QStringLiteral("/via-link"));
    WrapperReport start = report();
    start.folder = (root + QStringLiteral("/via-link")).toUtf8().toBase64();
    place(start);
    WrapperReport missing = report();
    // The path is absolute, so the report itself is valid; only the lookup of the folder fails.
    missing.folder = QByteArray("/no/such/folder").toBase64();
    place(missing);
    poll();
    const QUuid id = *taskIdFromText(ack(start).first);
    const QUuid other = *taskIdFromText(ack(missing).first);
    EXPECT_EQ(controller->workingFolders().value(id), work) << "links resolved";
    EXPECT_FALSE(controller->workingFolders().contains(other)) << "a missing folder is not captured, the task still starts";

    controller->revealWorkingFolder(id);
    EXPECT_EQ(revealed, QStringList{work});
    EXPECT_EQ(controller->message(), C::folderShown);
    controller->revealWorkingFolder(other);
    EXPECT_EQ(controller->message(), C::folderGone);

    // The path exists again when it is revealed, so a comparison of paths alone would pass. The
    // controller has to tell the folder itself apart, and the count of revealed folders stays at
    // one.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    controller->revealWorkingFolder(id);
    EXPECT_EQ(controller->message(), C::folderMoved) << "a folder made again under the same path is another folder";
    EXPECT_EQ(revealed.size(), 1);

    // Only the second switch changes here, so the captured folders must survive. The next call
    // turns the third one off, which clears them for good.
    controller->savePreferences(true, true, true);
    EXPECT_TRUE(controller->workingFolders().contains(id)) << "another switch keeps the folders";
    controller->savePreferences(true, false, false);
    EXPECT_TRUE(controller->workingFolders().isEmpty());
    controller->savePreferences(true, false, true);
    EXPECT_TRUE(controller->workingFolders().isEmpty()) << "switching on again brings none back";
}

} // namespace
} // namespace talvorn
