/*
 * Runs one child process for as long as the stream is wanted and turns each JSON line it prints
 * into a state for onState. start() leads to launch(), whose process feeds consumeOutput(); when
 * that process ends or cannot start, scheduleRestart() books the next launch() through m_after.
 * launch() and stop() raise m_generation, and callbacks that carry an older number are dropped, so
 * late output or a late end does not touch the current run.
 */
#include "TALVORN/devices/media/NowPlayingStream.h"

#include "TALVORN/devices/media/NowPlayingHelperRun.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace talvorn {

NowPlayingStream::NowPlayingStream(QString program, QStringList arguments, MediaSchedule::After after, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)),
      m_after(after ? std::move(after) : MediaSchedule::system().after) {}

NowPlayingStream::~NowPlayingStream() {
    if (m_cancelRestart)
        m_cancelRestart();
    endProcess();
}

qint64 NowPlayingStream::processId() const {
    return m_process ? m_process->processId() : 0;
}

void NowPlayingStream::start() {
    if (m_wanted)
        return;
    m_wanted = true;
    launch();
}

void NowPlayingStream::stop() {
    m_wanted = false;
    // The canceller is moved out before it is called, so restartPending() is already false while
    // it runs.
    if (m_cancelRestart)
        std::exchange(m_cancelRestart, {})();
    // If stop() is called from onState, the new number makes the consumeOutput() loop underneath
    // return instead of reading on.
    ++m_generation;
    endProcess();
    m_live = false;
    m_buffer.clear();
}

void NowPlayingStream::endProcess() {
    QProcess* process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    // Late output and the end of this watcher must reach nothing of ours.
    process->disconnect(this);
    // A process that is not running will emit no further finished signal, so its deletion cannot
    // wait for one.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Reparented so it outlives the stream until it has ended and been reaped.
    process->setParent(qApp);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->terminate();
    // A watcher that ignores the request is killed shortly after.
    QTimer::singleShot(2000, process, [process] { process->kill(); });
}

void NowPlayingStream::launch() {
    if (!m_wanted)
        return;
    const qint64 generation = ++m_generation;
    m_buffer.clear();
    auto* process = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments(m_arguments);
    // Nothing here reads standard error; the null device keeps it from piling up in QProcess.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(NowPlayingHelperRun::parentVariable),
                       QString::number(QCoreApplication::applicationPid()));
    process->setProcessEnvironment(environment);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process, generation] {
        consumeOutput(process->readAllStandardOutput(), generation);
    });
    connect(process, &QProcess::finished, this, [this, generation] { scheduleRestart(generation); });
    // A crash is followed by finished, but a failed start is not, so only that error needs its own
    // way to the restart.
    connect(process, &QProcess::errorOccurred, this, [this, generation](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            scheduleRestart(generation);
    });
    if (m_process) {
        // A watcher of an earlier launch that is still held is let go, not ended: its end no longer counts.
        m_process->disconnect(this);
        m_process->setParent(qApp);
        connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    }
    m_process = process;
    process->start();
}

void NowPlayingStream::consumeOutput(const QByteArray& bytes, qint64 generation) {
    if (generation != m_generation || bytes.isEmpty())
        return;
    m_buffer += bytes;
    // The limit is tested before lines are split off, so whatever the buffer holds is dropped as a
    // whole and reading resumes with the next chunk.
    if (m_buffer.size() > bufferLimit) {
        m_buffer.clear();
        return;
    }
    // A chunk may hold several lines or part of one: the text after the last newline stays in
    // m_buffer until the next chunk completes it.
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0)
            return;
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        m_live = true;
        // A readable line shows that the watcher works, so the next restart waits 1 s again.
        m_restartDelay = 1.0;
        if (onState) {
            QPointer<NowPlayingStream> self(this);
            onState(NowPlayingState::decode(document.object(), QDateTime::currentDateTimeUtc()));
            // The owner may have stopped or released the stream from its callback.
            if (!self || generation != m_generation)
                return;
        }
    }
}

void NowPlayingStream::scheduleRestart(qint64 generation) {
    if (generation != m_generation)
        return;
    // This runs inside a signal of the process itself, hence deleteLater() and not delete.
    if (m_process) {
        QProcess* ended = std::exchange(m_process, nullptr);
        ended->disconnect(this);
        ended->deleteLater();
    }
    m_live = false;
    if (!m_wanted)
        return;
    const double delay = m_restartDelay;
    // Without a readable line in between, the waits are 1, 2, 4, 8 and 16 s, then 30 s, since 32
    // is over the maximum.
    m_restartDelay = std::min(maximumRestartDelay, 2 * delay);
    QPointer<NowPlayingStream> self(this);
    m_cancelRestart = m_after(int(delay * 1000), [self] {
        if (!self)
            return;
        self->m_cancelRestart = {};
        self->launch();
    });
}

} // namespace talvorn
