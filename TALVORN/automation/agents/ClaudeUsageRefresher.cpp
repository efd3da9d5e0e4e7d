#include "TALVORN/automation/agents/ClaudeUsageRefresher.h"

#include "TALVORN/automation/agents/ClaudeAccountFile.h"
#include "TALVORN/automation/taskbridge/OwnerContinuation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace talvorn::claudeusage {

const QString noTerminal = QStringLiteral("No terminal could be opened.");
const QString closedAtOnce =
    QStringLiteral("Claude Code closed right away. Open it once in a terminal and sign in.");
const QString notSignedIn =
    QStringLiteral("Claude Code isn't signed in. Open it once in a terminal and sign in.");

QStringList systemLocations() {
    // Homebrew on Linux lives under /home/linuxbrew; the npm global install lands in /usr/local/bin.
    return {QStringLiteral("/home/linuxbrew/.linuxbrew/bin/claude"), QStringLiteral("/usr/local/bin/claude")};
}

std::optional<QString> locateCommand(const QString& home, const QStringList& system) {
    QStringList candidates{home + QStringLiteral("/.local/bin/claude"),
                           home + QStringLiteral("/.claude/local/claude")};
    candidates += system;
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

QString cleanedOutput(const QString& output) {
    static const QRegularExpression control(QStringLiteral("\\x1B\\[[0-9;?]*[A-Za-z]"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = output;
    text.replace(control, QStringLiteral(" "));
    text.replace(space, QStringLiteral(" "));
    return text;
}

QStringList probeLogFolderNames(const QString& probeFolder) {
    // Claude Code names a project's log folder after its working folder, every "/" and "." (in newer
    // versions every character but a letter or digit) written as "-".
    QString every = probeFolder;
    QString slashesAndDots = probeFolder;
    for (QChar& c : every) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            c = u'-';
    }
    for (QChar& c : slashesAndDots) {
        if (c == u'/' || c == u'.')
            c = u'-';
    }
    return every == slashesAndDots ? QStringList{every} : QStringList{every, slashesAndDots};
}

void removeProbeLogs(const QString& home, const QString& probeFolder, const QDateTime& start) {
    const QDateTime from = start.addSecs(-5);
    // Only the probe's own folder: a project of the user's whose name merely ends alike keeps its logs.
    for (const QString& name : probeLogFolderNames(probeFolder)) {
        const QFileInfo folder(home + QStringLiteral("/.claude/projects/") + name);
        if (folder.isSymLink() || !folder.isDir())
            continue;
        for (const QFileInfo& log :
             QDir(folder.filePath()).entryInfoList({QStringLiteral("*.jsonl")}, QDir::Files | QDir::NoSymLinks)) {
            const QDateTime modified = log.lastModified();
            if (modified.isValid() && modified >= from)
                QFile::remove(log.filePath());
        }
    }
}

namespace {

class Session {
public:
    Session(int primary, pid_t child)
        : m_primary(primary)
        , m_child(child) {}
    ~Session() { finish(); }

    bool running() {
        if (m_exited)
            return false;
        int status = 0;
        if (::waitpid(m_child, &status, WNOHANG) == m_child)
            m_exited = true;
        return !m_exited;
    }
    void read(std::chrono::milliseconds duration) {
        QDeadlineTimer deadline(duration);
        while (!deadline.hasExpired() && running()) {
            pollfd readable{m_primary, POLLIN, 0};
            const int ready = ::poll(
                &readable, 1, int(std::min<qint64>(200, std::max<qint64>(1, deadline.remainingTime()))));
            if (ready <= 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(m_primary, buffer, sizeof buffer);
            if (got <= 0) {
                // The command closed its terminal, so it is ending: give it a moment to be gone, so that
                // "still running" is not decided while it exits.
                for (int n = 0; n < 50 && running(); ++n)
                    QThread::msleep(10);
                return;
            }
            m_output += QString::fromUtf8(buffer, qsizetype(got));
            if (m_output.size() > 200000)
                m_output = m_output.right(50000);
        }
    }
    void send(const QByteArray& bytes) { (void)::write(m_primary, bytes.constData(), size_t(bytes.size())); }
    void pause(std::chrono::milliseconds duration) { QThread::msleep(quint64(duration.count())); }
    QString cleaned() const { return cleanedOutput(m_output); }
    void quit(const Timings& timings) {
        send("\x1b");
        pause(timings.exitPause);
        send("/exit\r");
        read(timings.afterExit);
    }
    void finish() {
        if (m_primary < 0)
            return;
        if (running()) {
            ::kill(m_child, SIGTERM);
            for (int n = 0; n < 20 && running(); ++n)
                QThread::msleep(50);
            if (running()) {
                ::kill(m_child, SIGKILL);
                ::waitpid(m_child, nullptr, 0);
            }
        }
        ::close(m_primary);
        m_primary = -1;
    }

private:
    int m_primary;
    pid_t m_child;
    bool m_exited = false;
    QString m_output;
};

QString userName() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

Outcome probe(const QString& command, const QString& home, const QString& probeFolder,
              const Timings& timings) {
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const QDateTime saved = claudeaccount::savedFetchDate(home).value_or(
        QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()).addYears(-1000));
    QDir().mkpath(probeFolder);

    // Everything the child needs is prepared before the fork: after it, only async-signal-safe calls.
    const QByteArray path = QFile::encodeName(command);
    const QByteArray folder = QFile::encodeName(probeFolder);
    const QString user = userName();
    QList<QByteArray> environment{
        "HOME=" + QFile::encodeName(home),
        "USER=" + user.toLocal8Bit(),
        "LOGNAME=" + user.toLocal8Bit(),
        "TERM=xterm-256color",
        "LANG=en_US.UTF-8",
        "PATH=/usr/bin:/bin:/usr/sbin:/sbin:/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:" +
            QFile::encodeName(QFileInfo(command).path()),
        "COLUMNS=120",
        "LINES=50"};
    QList<QByteArray> arguments{path,         "--allowed-tools",
                                "",           "--strict-mcp-config",
                                "--settings", "{\"remoteControlAtStartup\":false}"};
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    winsize size{50, 120, 0, 0};
    int primary = -1;
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return {Outcome::Kind::failed, noTerminal};
    const pid_t child = ::forkpty(&primary, nullptr, nullptr, &size);
    if (child < 0) {
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return {Outcome::Kind::failed, noTerminal};
    }
    if (child == 0) {
        ::close(errorPipe[0]);
        if (::chdir(folder.constData()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        (void)::write(errorPipe[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    int startError = 0;
    const ssize_t told = ::read(errorPipe[0], &startError, sizeof startError);
    ::close(errorPipe[0]);
    if (told == ssize_t(sizeof startError)) {
        ::waitpid(child, nullptr, 0);
        ::close(primary);
        return {Outcome::Kind::failed, QString::fromLocal8Bit(std::strerror(startError))};
    }

    Outcome outcome;
    {
        Session session(primary, child);
        session.read(timings.firstRead);
        if (session.cleaned().contains(QLatin1String("trust this folder"), Qt::CaseInsensitive)) {
            session.send("\x1b[B");
            session.pause(timings.trustPause);
            session.send("\r");
            session.read(timings.afterTrust);
        }
        if (!session.running()) {
            outcome = {Outcome::Kind::failed, closedAtOnce};
        } else {
            session.send("/usage");
            session.pause(timings.usagePause);
            session.send("\r");
            QDeadlineTimer deadline(timings.waitForFigures);
            bool refreshed = false;
            while (!deadline.hasExpired() && session.running()) {
                session.read(timings.pass);
                const auto now = claudeaccount::savedFetchDate(home);
                if (now && *now > saved) {
                    refreshed = true;
                    break;
                }
            }
            session.quit(timings);
            if (refreshed) {
                outcome = {Outcome::Kind::refreshed, {}};
            } else {
                const QString text = session.cleaned();
                const bool asksLogin = text.contains(QLatin1String("log in"), Qt::CaseInsensitive) ||
                                       text.contains(QLatin1String("login"), Qt::CaseInsensitive);
                outcome = asksLogin ? Outcome{Outcome::Kind::failed, notSignedIn}
                                    : Outcome{Outcome::Kind::timedOut, {}};
            }
        }
        session.finish();
    }
    removeProbeLogs(home, probeFolder, start);
    return outcome;
}

void refresh(const QString& home, const QString& probeFolder, QObject* context,
             std::function<void(Outcome)> done, const QStringList& system, const Timings& timings) {
    const auto command = locateCommand(home, system);
    if (!command) {
        QMetaObject::invokeMethod(
            context,
            [done] {
                done({Outcome::Kind::notInstalled, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    // Its own pool: a run holds its thread for up to 40 s of fixed waits.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(2);
        return created;
    }();
    // One run at a time: a refresh asked for while one runs gets that run's outcome, since two
    // commands typing into Claude Code's account file at once would each spoil the other's wait.
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(Outcome)> done;
    };
    static bool running = false;
    static QList<Waiter> waiters;
    static QObject* keeper = new QObject;
    waiters.append({context, std::move(done)});
    if (running)
        return;
    running = true;
    const QString found = *command;
    whenFinishedOnOwner(
        QtConcurrent::run(
            pool, [found, home, probeFolder, timings] { return probe(found, home, probeFolder, timings); }),
        keeper, [](const Outcome& outcome) {
            running = false;
            const QList<Waiter> waiting = std::exchange(waiters, {});
            for (const Waiter& waiter : waiting) {
                if (waiter.context)
                    waiter.done(outcome);
            }
        });
}

} // namespace talvorn::claudeusage
