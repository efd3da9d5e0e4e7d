/*
 * Runs the real wrapper script and checks that a command keeps its exit code, signal, input and
 * output while its reports become a tracked task. Script and controller meet in one folder, whose
 * path goes to the script through the environment and to the controller at construction. Tests use
 * run, or begin and finish when something must happen while the command is alive. They then wait
 * on the monitor, because reports are picked up by polling on a real clock.
 */
#include "TALVORN/automation/taskbridge/TaskCommandController.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/automation/taskbridge/TaskCommandTestReports.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using S = TrackedTaskState;
using C = TaskCommandController;

// The installed wrapper run by /bin/sh, as a pasted prefix runs it, against the real controller and
// task monitor polling at their real pace.
struct TaskCommandWrapperTest : ::testing::Test {
    platform::FakeDefaults defaults;
    platform::ContinuousClockLinux clock;
    std::unique_ptr<TaskMonitorController> monitor;
    std::unique_ptr<TaskCommandController> controller;
    QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/TaskReports");

    void SetUp() override {
        monitor = std::make_unique<TaskMonitorController>(TaskMonitorController::Dependencies{&defaults, nullptr, &clock, false});
        monitor->setEnabled(true);
        controller = std::make_unique<C>(C::Dependencies{&defaults, monitor.get(), &clock, folder,
                                                         QStringLiteral(TALVORN_TASK_WRAPPER), {}});
        controller->savePreferences(true, false, false);
        controller->setEnabled(true);
        // A command started before the controller is ready might run untracked, so no test begins
        // earlier.
        ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller->isReady(); }));
    }
    void TearDown() override { controller.reset(); }

    // For a process ended by a signal, status is CrashExit and exitCode holds the bare signal
    // number, not the shell's 128 plus that number.
    struct Run {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::NormalExit;
        QByteArray out;
        QByteArray err;
    };
    void begin(QProcess& process, const QStringList& command, const QByteArray& input = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TALVORN_TASK_REPORTS"), folder);
        process.setProcessEnvironment(environment);
        // Its own process group, as a terminal's foreground job has.
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral(TALVORN_TASK_WRAPPER), QStringLiteral("--kind"), QStringLiteral("build"),
                                  QStringLiteral("--")} + command);
        ASSERT_TRUE(process.waitForStarted(5000));
        if (!input.isEmpty())
            process.write(input);
        // Closed even when there is no input: a command that reads to the end, such as tr, would
        // otherwise never finish.
        process.closeWriteChannel();
    }
    Run finish(QProcess& process) {
        // ASSERT cannot be used in a function that returns a value, so a timeout is recorded and
        // the results are read all the same.
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000))
            << "the wrapper ended";
        return Run{process.exitCode(), process.exitStatus(), process.readAllStandardOutput(), process.readAllStandardError()};
    }
    Run run(const QStringList& command, const QByteArray& input = {}) {
        QProcess process;
        begin(process, command, input);
        return finish(process);
    }
    // Returns the first match, which relies on the monitor listing the newest task first: after a
    // failed and then a successful run, the successful one is expected here.
    const TrackedTask* lastTerminalTask() const {
        for (const TrackedTask& task : monitor->tasks())
            if (task.reporter == TrackedTask::Reporter::terminalCommand)
                return &task;
        return nullptr;
    }
    // Also false while there is no terminal task yet, so a wait can start before the first report
    // is read.
    bool settled() const { return lastTerminalTask() && lastTerminalTask()->trackingEnded; }
};

TEST_F(TaskCommandWrapperTest, ACommandsExitStatusBecomesItsTasksOutcome) {
    const Run failed = run({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exit 3")});
    EXPECT_EQ(failed.exitCode, 3) << failed.err.toStdString();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return settled(); }));
    EXPECT_EQ(lastTerminalTask()->state, S::failed);
    EXPECT_EQ(lastTerminalTask()->detail, QStringLiteral("The terminal command returned exit code 3."));
    // Only the kind was passed to the wrapper, and the title is taken from it.
    EXPECT_EQ(lastTerminalTask()->title, QStringLiteral("Build"));

    const Run quick = run({QStringLiteral("true")});
    EXPECT_EQ(quick.exitCode, 0);
    EXPECT_TRUE(quick.err.isEmpty()) << quick.err.toStdString();
    // The failed task from before already satisfies settled, so the count of two is what makes
    // this wait for the new one.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return monitor->tasks().size() == 2 && settled(); }))
        << "a command shorter than a poll is tracked";
    EXPECT_EQ(lastTerminalTask()->state, S::completed);

    const Run piped = run({QStringLiteral("tr"), QStringLiteral("a-z"), QStringLiteral("A-Z")}, "hello\n");
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, "HELLO\n") << "input and output pass through untouched";
}

TEST_F(TaskCommandWrapperTest, AnInterruptCancelsTheTaskAndEndsTheWrapperByTheSameSignal) {
    QProcess process;
    begin(process, {QStringLiteral("sleep"), QStringLiteral("20")});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return lastTerminalTask() != nullptr; }, 5000));
    // The signal is held back until the task is known and its .ack file exists, so it does not hit
    // the wrapper in the middle of starting. The negative ID in kill then reaches the whole group,
    // wrapper and sleep together, as Ctrl+C does in a terminal.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return QDir(folder).entryList({QStringLiteral("*.ack")}).size() == 1; }));
    ::kill(-pid_t(process.processId()), SIGINT);
    const Run interrupted = finish(process);
    // The wrapper has to die of SIGINT itself rather than exit normally with 130. The task's
    // detail still says 130, which is 128 plus signal 2.
    EXPECT_EQ(interrupted.status, QProcess::CrashExit);
    EXPECT_EQ(interrupted.exitCode, SIGINT);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return settled(); }));
    EXPECT_EQ(lastTerminalTask()->state, S::cancelled);
    EXPECT_EQ(lastTerminalTask()->detail, QStringLiteral("The terminal command returned exit code 130."));
}

TEST_F(TaskCommandWrapperTest, UnsafeFoldersAndRefusalsAreToldInTheTerminal) {
    // Takes up every place with running reports that have no process behind them. None reports an
    // end, so the limit is still reached when the real command arrives.
    for (int n = 0; n < C::maxConnectedCommands; ++n) {
        const testing::WrapperReport start(*controller->session(), QUuid::createUuid());
        ASSERT_TRUE(start.writeInto(folder));
    }
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller->connectedCommands() == C::maxConnectedCommands; }));
    const Run refused = run({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exit 4")});
    // The refusal concerns tracking alone: exit code 4 shows that the command ran, and the running
    // count below stays at the limit.
    EXPECT_EQ(refused.exitCode, 4);
    EXPECT_TRUE(refused.err.contains(C::tooManyCommands.toUtf8())) << refused.err.toStdString();
    EXPECT_EQ(monitor->runningTasks(), C::maxConnectedCommands);

    // Mode 0755 lets other users list and enter the folder. The wrapper must then leave reporting
    // out but still run the command, which the output and exit code 5 prove.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const qsizetype before = monitor->tasks().size();
    const Run untracked = run({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo ran; exit 5")});
    EXPECT_EQ(untracked.exitCode, 5);
    EXPECT_EQ(untracked.out, "ran\n");
    EXPECT_TRUE(untracked.err.contains("not private. The command runs untracked.")) << untracked.err.toStdString();
    EXPECT_EQ(monitor->tasks().size(), before);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

} // namespace
} // namespace talvorn
