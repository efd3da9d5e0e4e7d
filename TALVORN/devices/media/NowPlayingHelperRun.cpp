/*
 * Runs a program once, gathers its output and hands the result to a callback, and works out where
 * the helper program lies. The signal handlers of one run share a Run object and report through
 * the same finish function, where the first to arrive takes the callback and the later ones do
 * nothing.
 */
#include "TALVORN/devices/media/NowPlayingHelperRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace talvorn {

void NowPlayingHelperRun::run(const QString& program, const QStringList& arguments, qint64 byteLimit,
                              std::function<void(std::optional<QByteArray>)> done, int timeLimitMs) {
    // The run owns itself: it lives on qApp until the first of the helper's end, a failed start and
    // the time limit, which decides the result; the others then find it finished.
    struct Run {
        // Plain pointers, because the handlers connected to the process hold this object: deleting
        // the process frees the handlers, and the last of them frees the Run.
        QProcess* process = nullptr;
        QTimer* limit = nullptr;
        QByteArray output;
        bool overLimit = false;
        std::function<void(std::optional<QByteArray>)> done;
    };
    auto state = std::make_shared<Run>();
    state->done = std::move(done);
    auto* process = new QProcess(qApp);
    auto* limit = new QTimer(process);
    state->process = process;
    state->limit = limit;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(parentVariable), QString::number(QCoreApplication::applicationPid()));
    process->setProcessEnvironment(environment);

    auto finish = [state](std::optional<QByteArray> result) {
        if (!state->done)
            return;
        // Taken out before the kill and the call, so an empty `done` marks the run as finished for
        // signals that still follow.
        auto done = std::exchange(state->done, {});
        state->limit->stop();
        if (state->process->state() != QProcess::NotRunning) {
            state->process->kill();
            // Reaped when it ends, then gone.
            QObject::connect(state->process, &QProcess::finished, state->process, &QObject::deleteLater);
        } else {
            state->process->deleteLater();
        }
        done(std::move(result));
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [state, byteLimit, finish] {
        state->output += state->process->readAllStandardOutput();
        // Checked on each chunk, so a program that prints without end is stopped at the limit
        // instead of filling memory.
        if (state->output.size() > byteLimit) {
            state->overLimit = true;
            finish(std::nullopt);
        }
    });
    QObject::connect(process, &QProcess::finished, process, [state, byteLimit, finish](int code, QProcess::ExitStatus status) {
        state->output += state->process->readAllStandardOutput();
        // The last bytes are read before judging. With a limit of 10, output of 10 bytes passes
        // and 11 fails.
        if (status != QProcess::NormalExit || code != 0 || state->overLimit || state->output.size() > byteLimit)
            finish(std::nullopt);
        else
            finish(state->output);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // A failed start emits no finished signal, so it is reported here; a crash comes through
        // finished.
        if (error == QProcess::FailedToStart)
            finish(std::nullopt);
    });
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer);
    QObject::connect(limit, &QTimer::timeout, process, [finish] { finish(std::nullopt); });
    limit->start(timeLimitMs);
    process->start();
}

QString NowPlayingHelperRun::defaultProgram() {
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QStringLiteral("talvorn-nowplaying"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Returned without a check, so a missing helper shows up as a failed start in run(). From
    // /usr/bin this gives /usr/libexec/talvorn/talvorn-nowplaying.
    return QDir::cleanPath(folder.filePath(QStringLiteral("../libexec/talvorn/talvorn-nowplaying")));
}

} // namespace talvorn
