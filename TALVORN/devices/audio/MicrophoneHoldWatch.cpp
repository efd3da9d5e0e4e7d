/*
 * Starts the watcher process when a line first has to be sent, and tells it over a socket pair
 * which input is held open. The process and our end of the pair belong together: start() sets both
 * and stop() clears both, after which the next arm starts a new watcher. The way back is the note
 * file, which is read and removed once.
 */
#include "TALVORN/devices/audio/MicrophoneHoldWatch.h"

#include "platform/files/SmallFileReading.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace talvorn {

namespace {

// The watcher ends at once when its input ends with nothing armed; this long is waited for that.
constexpr std::chrono::milliseconds watcherEnd{1000};

} // namespace

MicrophoneHoldWatch::MicrophoneHoldWatch(QString program, QString notePath)
    : m_program(std::move(program))
    , m_notePath(std::move(notePath)) {}

MicrophoneHoldWatch::~MicrophoneHoldWatch() {
    stop();
}

QString MicrophoneHoldWatch::defaultProgram() {
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QStringLiteral("talvorn-microphone-watch"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    // From /usr/bin this gives /usr/libexec/talvorn/talvorn-microphone-watch. It is returned
    // unchecked; if nothing is there, the spawn fails and arm() answers false.
    return QDir::cleanPath(folder.filePath(QStringLiteral("../libexec/talvorn/talvorn-microphone-watch")));
}

// True means the line was handed to the socket, not that the watcher has acted on it. A failed
// send gets one more try with a new process.
bool MicrophoneHoldWatch::arm(const QString& uid) {
    const QByteArray line = "arm " + QUrl::toPercentEncoding(uid) + '\n';
    if (send(line))
        return true;
    // The watcher ended (killed on its own): a new one takes over.
    stop();
    return send(line);
}

void MicrophoneHoldWatch::disarm() {
    // Without a socket nothing is armed, and send() would start a watcher just to tell it so.
    if (m_socket >= 0)
        send("disarm\n");
}

bool MicrophoneHoldWatch::hasMutedAgain() const {
    return !m_notePath.isEmpty() && QFileInfo::exists(m_notePath);
}

MicrophoneLeftHold MicrophoneHoldWatch::takeMutedAgain() {
    if (!hasMutedAgain())
        return {};
    const std::optional<QByteArray> note = platform::readSmallFile(m_notePath, 4096);
    // Removed even when it could not be read, so the same note is not told at each start.
    QFile::remove(m_notePath);
    if (!note)
        return {};
    // A note it could not have written whole still says it muted something: the held input, unless it
    // names another.
    const QJsonObject said = QJsonDocument::fromJson(*note).object();
    const QJsonValue held = said.value(QStringLiteral("held"));
    const QJsonValue muted = said.value(QStringLiteral("muted"));
    MicrophoneLeftHold done;
    // Held "A" and muted "B" gives B as another input; "A" and "A" gives heldMuted. Broken JSON
    // has neither value and so falls to heldMuted too.
    if (held.isString() && muted.isString() && held != muted && !muted.toString().isEmpty())
        done.addOther(muted.toString());
    else
        done.heldMuted = true;
    return done;
}

bool MicrophoneHoldWatch::send(const QByteArray& line) {
    if (m_socket < 0 && !start())
        return false;
    // A stream socket may take only part of a line, so the rest is sent from where it stopped.
    qsizetype sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL: a watcher that ended must not take the program with it through SIGPIPE.
        const ssize_t n = ::send(m_socket, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool MicrophoneHoldWatch::start() {
    if (m_program.isEmpty())
        return false;
    int ends[2];
    // Close-on-exec keeps our end out of other programs we start; a copy there would hold the pair
    // open after a crash, and the watcher would not see its input end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Only its end of the pair reaches the watcher: any other descriptor of ours it kept (a lock, the
    // single-instance socket) would outlive a crash in it.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals and the signal mask pass through exec, so both are reset to keep the watcher
    // from inheriting the program's choices.
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const QByteArray program = QFile::encodeName(m_program);
    const QByteArray note = QFile::encodeName(m_notePath);
    char* const arguments[] = {const_cast<char*>(program.constData()), const_cast<char*>(note.constData()),
                               nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned)
    // below.
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        qWarning(
            "The microphone's watcher %s could not be started (%s); a hold a crash leaves is muted again at "
            "the next start only.",
            qUtf8Printable(m_program), std::strerror(spawned));
        return false;
    }
    m_socket = ends[0];
    m_pid = pid;
    return true;
}

void MicrophoneHoldWatch::stop() {
    // Closing comes first, as the end of its input is what lets the watcher leave. A hold still
    // armed here looks like a crash to it, so disarm() must come before an orderly end.
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_pid <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + watcherEnd;
    // Zero means it is still running; its pid or an error ends the wait, which also reaps it. The
    // wait is bounded, because a watcher busy muting can take longer than a second.
    while (::waitpid(m_pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_pid = 0;
}

} // namespace talvorn
