/*
 * Sends request lines to one helper process and matches each line it prints to the oldest request
 * still waiting. request() queues an entry and writes its line, readReplies() pops the front entry
 * for each finished line, and one timer watches that front entry. Replies carry no identifier, so
 * entries must be queued in the order their lines are written. failAll() drops the process and
 * empties the queue.
 */
#include "TALVORN/devices/media/NowPlayingHelperChannel.h"

#include "TALVORN/devices/media/NowPlayingHelperRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>

namespace talvorn {

namespace {

// Words are joined with spaces and ended by a newline, so a line break inside one would make two
// requests and shift later replies onto the wrong callers.
bool plainWord(const QString& word) {
    return !word.isEmpty() && std::none_of(word.cbegin(), word.cend(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

} // namespace

NowPlayingHelperChannel::NowPlayingHelperChannel(QString program, QObject* parent)
    : QObject(parent), m_program(std::move(program)) {
    m_clock.start();
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (!m_pending.empty() && m_clock.elapsed() >= m_pending.front().deadlineMs)
            failAll();
        else
            armDeadline();
    });
}

NowPlayingHelperChannel::~NowPlayingHelperChannel() {
    // Callers may be mid-destruction themselves: nothing is answered from here.
    m_pending.clear();
    if (m_process) {
        // Disconnected first, because waiting for the process can emit finished, which would run
        // the callbacks from here.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
        delete m_process;
    }
}

qint64 NowPlayingHelperChannel::processId() const {
    return m_process ? m_process->processId() : 0;
}

bool NowPlayingHelperChannel::start() {
    if (m_process)
        return true;
    auto* process = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments({QStringLiteral("serve")});
    process->setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(NowPlayingHelperRun::parentVariable),
                       QString::number(QCoreApplication::applicationPid()));
    process->setProcessEnvironment(environment);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            readReplies();
    });
    connect(process, &QProcess::finished, this, [this, process] {
        if (process != m_process)
            return;
        // Replies printed just before the end are still delivered; only what then remains queued
        // fails.
        readReplies();
        failAll();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A process that never started emits no finished signal; a crash does, and is handled
        // there.
        if (process == m_process && error == QProcess::FailedToStart)
            failAll();
    });
    m_process = process;
    m_buffer.clear();
    process->start();
    return true;
}

void NowPlayingHelperChannel::request(const QStringList& words, qint64 byteLimit,
                                      std::function<void(std::optional<QByteArray>)> done, int timeLimitMs) {
    if (words.isEmpty() || !std::all_of(words.cbegin(), words.cend(), plainWord)) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    start();
    // The deadline counts time spent queued: asked at 5000 with a limit of 3000, the entry is due
    // at 8000 whatever is ahead of it.
    m_pending.push_back(Pending{byteLimit, m_clock.elapsed() + timeLimitMs, std::move(done)});
    m_process->write(words.join(QLatin1Char(' ')).toUtf8() + '\n');
    if (m_pending.size() == 1)
        armDeadline();
}

void NowPlayingHelperChannel::readReplies() {
    if (!m_process)
        return;
    m_buffer += m_process->readAllStandardOutput();
    while (!m_pending.empty()) {
        const qsizetype end = m_buffer.indexOf('\n');
        // An unfinished line already over the limit can't come back under it, so there is no point
        // waiting for its end.
        if (end < 0) {
            if (m_buffer.size() > m_pending.front().byteLimit)
                failAll();
            return;
        }
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        // The entry leaves the queue and the timer moves on before the callback runs, since the
        // callback may call request().
        Pending answered = std::move(m_pending.front());
        m_pending.pop_front();
        armDeadline();
        if (line.size() > answered.byteLimit) {
            answered.done(std::nullopt);
            failAll();
            return;
        }
        answered.done(std::move(line));
    }
}

void NowPlayingHelperChannel::failAll() {
    m_deadline.stop();
    if (QProcess* process = std::exchange(m_process, nullptr)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
        } else {
            process->deleteLater();
        }
    }
    m_buffer.clear();
    // Swapped out before the callbacks run, so a request made by one of them joins a new queue and
    // is not failed with the old ones.
    std::deque<Pending> failed = std::exchange(m_pending, {});
    for (Pending& pending : failed)
        pending.done(std::nullopt);
}

void NowPlayingHelperChannel::armDeadline() {
    if (m_pending.empty()) {
        m_deadline.stop();
        return;
    }
    m_deadline.start(int(std::max<qint64>(0, m_pending.front().deadlineMs - m_clock.elapsed())));
}

} // namespace talvorn
