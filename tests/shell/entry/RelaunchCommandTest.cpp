/*
 * Runs the real relaunch command through /bin/sh and checks what it leaves on disk, after a first
 * test of the bare argument list. The other tests write a small shell program that logs its start
 * and arguments to a marker file, build a command with an old pid to wait for, run it to its end
 * and read the marker back. The exit status is 0 once the program stays up and 1 after three
 * failed tries, when a failure note is written as well.
 */
#include "TALVORN/shell/entry/RelaunchCommand.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/wait.h>
#include <unistd.h>

namespace talvorn {
namespace {

// A program to relaunch: writes the arguments it got, one per line, to "marker" beside itself
// (appending "started" first), then stays alive for a while unless told to exit at once.
QString makeRelaunchedProgram(const QString& folder, bool exitsAtOnce = false) {
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/relaunched program");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n"
               "dir=$(dirname \"$0\")\n"
               "echo started >> \"$dir/marker\"\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$dir/marker\"\n");
    // exec puts sleep in the shell's place, so the started pid itself stays alive for 2 seconds.
    // In the other branch, leaving early counts as a failed start even though the status is 0.
    file.write(exitsAtOnce ? "exit 0\n" : "exec /bin/sleep 2\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList markerLines(const QString& folder) {
    QFile file(folder + QStringLiteral("/marker"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The file ends in a newline, so the split leaves an empty last element: "started" plus a
    // newline gives "started" and "".
    lines.removeLast();
    return lines;
}

// Runs the command as the detached shell would, and answers its exit status.
int runCommand(const RelaunchCommand& command, int timeoutMilliseconds = 15'000) {
    QProcess shell;
    shell.start(command.program, command.arguments);
    EXPECT_TRUE(shell.waitForFinished(timeoutMilliseconds)) << "the relaunch did not end in time";
    return shell.exitCode();
}

// A child that has exited but is not reaped: a zombie until waitForZombie.
pid_t makeZombie() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the flushing of buffered output, both of which the child
    // inherited from the test process and would otherwise run a second time.
    if (child == 0)
        ::_exit(0);
    ::usleep(50'000);
    return child;
}

TEST(RelaunchCommandTest, IsTheShellWithEveryValueAsAPositionalParameter) {
    const RelaunchCommand command =
        makeRelaunchCommand(QStringLiteral("/opt/TALVORN/TALVORN"), 4711, {QStringLiteral("--safe-mode")});
    EXPECT_EQ(command.program, QStringLiteral("/bin/sh"));
    // After -c and the script, sh takes the next argument as $0, so the pid is $1, the program $2,
    // the note path $3, and the program's own arguments start at $4. Without a note its slot holds
    // an empty string, which keeps the later positions fixed; it is index 5 in the list.
    EXPECT_EQ(command.arguments, (QStringList{QStringLiteral("-c"), RelaunchCommand::script(),
                                              QStringLiteral("talvorn-relaunch"), QStringLiteral("4711"),
                                              QStringLiteral("/opt/TALVORN/TALVORN"), QString(),
                                              QStringLiteral("--safe-mode")}));
    EXPECT_EQ(makeRelaunchCommand(QStringLiteral("/opt/TALVORN/TALVORN"), 4711, {},
                                  QStringLiteral("/home/a b/.config/TALVORN/restart-failure"))
                  .arguments.at(5),
              QStringLiteral("/home/a b/.config/TALVORN/restart-failure"));
    EXPECT_FALSE(RelaunchCommand::script().contains(QStringLiteral("TALVORN/TALVORN")));
}

TEST(RelaunchCommandTest, WaitsForTheOldProcessThenStartsTheProgramWithItsArgumentsIntact) {
    const QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/with space");
    const QString program = makeRelaunchedProgram(folder);
    const QString injected = folder + QStringLiteral("/injected");
    // All but the first would be split, expanded or run if the shell parsed them again; "*" for
    // one would turn into file names.
    const QStringList arguments{QStringLiteral("--safe-mode"),
                                QStringLiteral("two words"),
                                QStringLiteral("it's \"quoted\""),
                                QStringLiteral("$(touch '%1')").arg(injected),
                                QStringLiteral("`touch '%1'`; touch '%1'").arg(injected),
                                QStringLiteral("*")};

    QProcess old;
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.6")});
    ASSERT_TRUE(old.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    const QString note = folder + QStringLiteral("/failure note");
    EXPECT_EQ(runCommand(makeRelaunchCommand(program, old.processId(), arguments, note)), 0);
    // The old process sleeps 600 ms and the clock starts slightly after it, so the bound is 500.
    EXPECT_GE(clock.elapsed(), 500) << "the program started before the old process ended";
    old.waitForFinished();

    EXPECT_EQ(markerLines(folder), QStringList{QStringLiteral("started")} + arguments);
    EXPECT_FALSE(QFileInfo::exists(injected)) << "an argument was run as a command";
    EXPECT_FALSE(QFileInfo::exists(note)) << "a restart that worked leaves no failure note";
}

TEST(RelaunchCommandTest, AZombieDoesNotHoldTheRelaunch) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString program = makeRelaunchedProgram(folder);
    // A signal-0 check still succeeds on a zombie, so a wait that relied on it alone would go on
    // until the process is reaped, which happens here only after the command has ended.
    const pid_t zombie = makeZombie();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runCommand(makeRelaunchCommand(program, zombie, {})), 0);
    EXPECT_LT(clock.elapsed(), 5'000);
    EXPECT_EQ(markerLines(folder), QStringList{QStringLiteral("started")}) << "no arguments, none added";
    ::waitpid(zombie, nullptr, 0);

    // The same pid, now gone altogether.
    const QString again = talvorn::testing::temporaryFolder();
    EXPECT_EQ(runCommand(makeRelaunchCommand(makeRelaunchedProgram(again), zombie, {})), 0);
    EXPECT_EQ(markerLines(again), QStringList{QStringLiteral("started")});
}

TEST(RelaunchCommandTest, AProgramThatDoesNotStayUpIsTriedThreeTimesThenLeavesAFailureNote) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString note = folder + QStringLiteral("/it's a \"note\"");
    const pid_t gone = makeZombie();
    ::waitpid(gone, nullptr, 0);
    EXPECT_EQ(runCommand(makeRelaunchCommand(makeRelaunchedProgram(folder, true), gone, {}, note)), 1);
    // One line for each try and no argument lines, as none were passed.
    EXPECT_EQ(markerLines(folder), QStringList(3, QStringLiteral("started")));
    QFile written(note);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), RelaunchCommand::failureStart + u'\n');
}

} // namespace
} // namespace talvorn
