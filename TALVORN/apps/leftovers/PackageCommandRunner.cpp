/*
 * Runs one program to its end or its limit and hands back status and text in a Result. The loop in
 * run alternates short waits with draining both pipes, and checks the deadline and the stop flag
 * between waits. Ending goes in two stages: SIGTERM to the group, then SIGKILL once the grace has
 * passed. Both streams stay bytes until the end, so a character split between two reads still
 * decodes whole.
 */
#include "TALVORN/apps/leftovers/PackageCommandRunner.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Trims from the front: with 16 MiB held, 10 new bytes push out the oldest 10.
void keepTail(QByteArray& stream, const QByteArray& more) {
    stream += more;
    if (stream.size() > PackageCommandRunner::keptBytes)
        stream = stream.right(PackageCommandRunner::keptBytes);
}

} // namespace

PackageCommandRunner::Result PackageCommandRunner::run(const QString& program, const QStringList& arguments,
                                                       const QStringList& environment, Limits limits,
                                                       const std::atomic<bool>* stop) {
    Result result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Split at the first '=' only: "A=b=c" sets A to "b=c". The pairs come after LC_ALL, so one of
    // them can replace it.
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own: at the limit everything it started ends with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        result.errors = process.errorString();
        return result;
    }
    const pid_t group = static_cast<pid_t>(process.processId());
    QByteArray out, err;
    QDeadlineTimer deadline(limits.time);
    std::optional<QDeadlineTimer> killAt;
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(50);
        keepTail(out, process.readAllStandardOutput());
        keepTail(err, process.readAllStandardError());
        // A stop request takes the same path as the deadline, so it reports timedOut too. Setting
        // killAt closes this branch, and SIGTERM goes out once.
        if (!killAt && (deadline.hasExpired() || (stop && stop->load()))) {
            result.timedOut = true;
            ::kill(-group, SIGTERM);
            killAt = QDeadlineTimer(limits.grace);
        } else if (killAt && killAt->hasExpired()) {
            ::kill(-group, SIGKILL);
            process.waitForFinished(5000);
            break;
        }
    }
    keepTail(out, process.readAllStandardOutput());
    keepTail(err, process.readAllStandardError());
    // What it left behind after a time-out goes too.
    if (result.timedOut)
        ::kill(-group, SIGKILL);
    // Ended by a signal: its number, which is never 0.
    result.status = process.exitCode();
    if (process.exitStatus() == QProcess::CrashExit && result.status == 0)
        result.status = SIGKILL;
    result.output = QString::fromUtf8(out);
    result.errors = QString::fromUtf8(err);
    return result;
}

} // namespace talvorn
