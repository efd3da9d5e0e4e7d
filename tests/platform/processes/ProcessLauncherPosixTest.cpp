/*
 * Starts real /bin/sh children through ProcessLauncherPosix and checks what they report about
 * themselves, then checks the refusals and the scripted fake launcher. A detached child has no
 * pipe back to the test, so a file is its only channel: the script writes to a name ending in
 * .part and renames it when done, while waitForLines polls for the final name. A report is
 * therefore either absent or whole.
 */
#include "platform/processes/ProcessLauncherPosix.h"

#include "platform/testing/FakeProcessLauncher.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <unistd.h>

using talvorn::platform::FakeProcessLauncher;
using talvorn::platform::PlatformError;
using talvorn::platform::ProcessLauncherPosix;

namespace {

// Reports what the child sees, without command substitution (whose pipe would show up as an open
// descriptor of the shell itself). Every path and value arrives as a positional parameter.
const QString reportScript = QStringLiteral(
    "out=$1; probe=$2; odd=$3; "
    "for fd in 0 1 2; do if [ /proc/$$/fd/$fd -ef /dev/null ]; then null=\"$null $fd\"; fi; done; "
    "if [ -e /proc/$$/fd/$probe ]; then leaked=yes; else leaked=no; fi; "
    "if read line; then input=data; else input=eof; fi; "
    "read -r stat < /proc/$$/stat; "
    "set -- $stat; "
    "printf '%s\\n' \"null=$null\" \"pid=$$\" \"sid=$6\" \"leaked=$leaked\" \"input=$input\" \"odd=$odd\" "
    "\"home=$XDG_CONFIG_HOME\" > \"$out.part\"; "
    "mv \"$out.part\" \"$out\"");

// Looks every 20 ms for at most 10 s, so a child that never reports yields an empty list and a
// failed comparison instead of a hang. Skipping empty parts drops the piece after the last
// newline; a line such as "home=" with no value still counts.
QStringList waitForLines(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path) && timer.elapsed() < 10000)
        QThread::msleep(20);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ProcessLauncherPosixTest, startsADetachedChildInItsOwnSessionWithNullDescriptors) {
    const QString out = talvorn::testing::temporaryFolder() + QStringLiteral("/report");
    // A descriptor that a careless spawn would hand down: no close-on-exec, far above 2.
    const int probe = ::fcntl(STDERR_FILENO, F_DUPFD, 57);
    // F_DUPFD gives the lowest free descriptor from 57 up, or -1 on failure, so the number
    // actually received is what the child is told to look for.
    ASSERT_GE(probe, 57);
    // Reading this as shell text anywhere on the way would alter it: the spaces would split it,
    // the substitution would create /tmp/never and the star would expand.
    const QString odd = QStringLiteral("two words; $(touch /tmp/never) `id` \"quoted\" 'single' *");

    ProcessLauncherPosix launcher;
    // With sh -c, the first argument after the script becomes $0, so out, probe and odd land in
    // $1, $2 and $3. The script saves them first because its later "set --" overwrites them.
    const auto pid = launcher.spawnDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), reportScript,
                                                                        QStringLiteral("talvorn-test"), out,
                                                                        QString::number(probe), odd});
    ::close(probe);
    // Checked after the probe is closed, so a failed start does not leave it open for later tests.
    ASSERT_OK(pid);

    const QStringList lines = waitForLines(out);
    // printf writes one line for each of its seven values. A shorter list must end the test here,
    // since the indexes below would run past it.
    ASSERT_EQ(lines.size(), 7) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("null= 0 1 2")) << "standard descriptors are on /dev/null";
    // The shell's own $$ must match, so the launcher may not return the pid of an intermediate
    // process.
    EXPECT_EQ(lines[1], QStringLiteral("pid=%1").arg(*pid));
    // $6 is the sixth field of /proc/PID/stat, the session id; it equals the pid only for a
    // session leader.
    EXPECT_EQ(lines[2], QStringLiteral("sid=%1").arg(*pid)) << "the child leads a new session";
    EXPECT_EQ(lines[3], QStringLiteral("leaked=no"));
    // read fails at once on /dev/null. On an inherited terminal it could block, and the report
    // would never appear.
    EXPECT_EQ(lines[4], QStringLiteral("input=eof"));
    EXPECT_EQ(lines[5], QStringLiteral("odd=") + odd) << "arguments arrive unchanged, never as shell text";
    EXPECT_EQ(lines[6], QStringLiteral("home=") + qEnvironmentVariable("XDG_CONFIG_HOME"))
        << "the current environment is passed on";
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/never")));
}

// A desktop entry's Path: the program runs there, not in the folder TALVORN happens to run in.
TEST(ProcessLauncherPosixTest, startsTheChildInTheFolderItIsGiven) {
    // The space in the name shows that the folder, too, reaches the child as one piece.
    const QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/start here");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString out = talvorn::testing::temporaryFolder() + QStringLiteral("/where");
    ProcessLauncherPosix launcher;
    ASSERT_OK(launcher.spawnDetached(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), QStringLiteral("pwd > \"$1.part\" && mv \"$1.part\" \"$1\""),
                                      QStringLiteral("talvorn-test"), out},
                                     folder));
    EXPECT_EQ(waitForLines(out), QStringList{folder});

    // The parent exists and only the last part is absent. The resulting message names the program,
    // although it is the folder that was not found.
    const QString missing = folder + QStringLiteral("/gone");
    const auto refused = launcher.spawnDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, missing);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, QStringLiteral("TALVORN could not start /bin/sh: No such file or directory."));
    EXPECT_FALSE(launcher.spawnDetached(QStringLiteral("/bin/sh"), {}, QStringLiteral("relative/folder")).has_value());
}

TEST(ProcessLauncherPosixTest, refusesWhatItCannotStartWithASentence) {
    const QString missing = talvorn::testing::temporaryFolder() + QStringLiteral("/no-such-program");
    const QString notExecutable = talvorn::testing::temporaryFolder() + QStringLiteral("/plain.txt");
    {
        // The inner block closes the file before it is launched. It is created without execute
        // permission, so its #! line does not make it startable.
        QFile file(notExecutable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    struct Case {
        QString program;
        QString expected;
    };
    // The first two messages end in the system's error text. The last two come from rules on the
    // name itself: a bare "sh" is refused rather than searched for in PATH, and an empty name gets
    // its own sentence.
    const QList<Case> cases{
        {missing, QStringLiteral("TALVORN could not start %1: No such file or directory.").arg(missing)},
        {notExecutable, QStringLiteral("TALVORN could not start %1: Permission denied.").arg(notExecutable)},
        {QStringLiteral("sh"),
         QStringLiteral("TALVORN could not start sh: the program must be given by its full path.")},
        {QString(), QStringLiteral("TALVORN could not start a program because none was named.")},
    };
    ProcessLauncherPosix launcher;
    for (const Case& c : cases) {
        const auto result =
            launcher.spawnDetached(c.program, {QStringLiteral("-c"), QStringLiteral("exit 0")});
        ASSERT_FALSE(result.has_value()) << c.program.toStdString();
        EXPECT_EQ(result.error().message, c.expected);
    }
}

TEST(FakeProcessLauncherTest, recordsStartsAndFailsWhenScripted) {
    FakeProcessLauncher launcher;
    EXPECT_EQ(launcher.spawnDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c")}), qint64(4000));
    launcher.failWith(PlatformError{QStringLiteral("No more processes.")});
    const auto failed = launcher.spawnDetached(QStringLiteral("/bin/true"), {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, QStringLiteral("No more processes."));
    // The refused start is recorded as well, so spawns() lists attempts and not only successes.
    EXPECT_EQ(launcher.spawns(),
              (QList<FakeProcessLauncher::Spawn>{{QStringLiteral("/bin/sh"), {QStringLiteral("-c")}},
                                                 {QStringLiteral("/bin/true"), {}}}));
}

} // namespace
