#include "Quorvel/PeerVerifier.h"

#include "shared/ProcStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// SO_PEERPIDFD came with Linux 6.5; Debian 12's headers do not name it, and older kernels answer
// ENOPROTOOPT.
#ifdef SO_PEERPIDFD
constexpr int peerPidfdOption = SO_PEERPIDFD;
#else
constexpr int peerPidfdOption = 77;
#endif

// Whether the process behind a pidfd is still running: an ended one no longer takes signal 0. The
// helper holds no right to signal other users' processes (its unit keeps CAP_SYS_PTRACE alone), so
// the kernel answers a living peer of another user with EPERM; only ESRCH says it has gone.
bool alive(const PeerVerifier::ProcessHandle& process) {
    return ::syscall(SYS_pidfd_send_signal, *process, 0, nullptr, 0) == 0 || errno == EPERM;
}

} // namespace

std::expected<PeerVerifier, QString> PeerVerifier::fromConfiguration(const QString& path, uid_t owner,
                                                                     const QString& procRoot) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(QStringLiteral("The helper's client list %1 cannot be opened.").arg(path));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != owner ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 || status.st_size > 65536) {
        ::close(fd);
        return std::unexpected(QStringLiteral("The helper's client list %1 is not a protected file of its owner.").arg(path));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::unexpected(QStringLiteral("The helper's client list %1 cannot be read.").arg(path));
    }
    QStringList allowed;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!line.startsWith(QLatin1String("AllowedClient=")))
            continue;
        const QString client = line.mid(14).trimmed();
        if (!QDir::isAbsolutePath(client))
            return std::unexpected(QStringLiteral("The allowed client \u201c%1\u201d is not an absolute path.").arg(client));
        allowed.append(client);
    }
    if (allowed.isEmpty())
        return std::unexpected(QStringLiteral("The helper's client list %1 names no client.").arg(path));
    return PeerVerifier(allowed, owner, procRoot);
}

PeerVerifier::PeerVerifier(QStringList allowedClients, uid_t owner, QString procRoot, CredentialsReader credentials)
    : m_allowed(std::move(allowedClients))
    , m_owner(owner)
    , m_procRoot(std::move(procRoot))
    , m_credentials(std::move(credentials)) {
    if (!m_credentials)
        m_credentials = [root = m_procRoot](int socket) { return socketCredentials(socket, root); };
}

std::optional<uid_t> PeerVerifier::effectiveUserFromStatus(const QByteArray& text) {
    const auto user = talvorn::procStatusUser(text, talvorn::ProcStatusUser::effective);
    return user ? std::optional(uid_t(*user)) : std::nullopt;
}

std::optional<PeerVerifier::Credentials> PeerVerifier::socketCredentials(int socket, const QString& procRoot) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return std::nullopt;
    // SO_PEERPIDFD names the very process that connected. pidfd_open names the process behind the pid
    // now, which may already be another one; the checks that follow then judge that other process.
    int pidfd = -1;
    socklen_t pidfdLength = sizeof pidfd;
    if (::getsockopt(socket, SOL_SOCKET, peerPidfdOption, &pidfd, &pidfdLength) != 0)
        pidfd = int(::syscall(SYS_pidfd_open, credentials.pid, 0));
    ProcessHandle process;
    if (pidfd >= 0)
        process = ProcessHandle(new int(pidfd), [](const int* fd) {
            ::close(*fd);
            delete fd;
        });
    // The one file read before the caps: the user that the places are counted for must be the process's own.
    QFile status(QStringLiteral("%1/%2/status").arg(procRoot).arg(credentials.pid));
    if (!status.open(QIODevice::ReadOnly) || effectiveUserFromStatus(status.read(8192)) != credentials.uid)
        return std::nullopt;
    return Credentials{credentials.pid, credentials.uid, std::move(process)};
}

std::optional<unsigned long long> PeerVerifier::startTimeFromStat(const QByteArray& text) {
    // The command name may hold spaces and parentheses: fields start after the last ")".
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || close + 2 > text.size())
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 of the whole line is the 20th after the name (state is field 3).
    if (fields.size() < 20)
        return std::nullopt;
    const QByteArray& field = fields[19];
    if (field.isEmpty() || field.front() < '0' || field.front() > '9')
        return std::nullopt;
    bool ok = false;
    const unsigned long long value = field.trimmed().toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<unsigned long long> PeerVerifier::startTime(pid_t pid) const {
    QFile file(QStringLiteral("%1/%2/stat").arg(m_procRoot).arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return startTimeFromStat(file.read(4096));
}

bool PeerVerifier::clientTrusted(const QString& path) const {
    // The client and every folder above it must belong to the owner (or root) and be writable by no one
    // else; otherwise anyone could put another program in its place.
    QString current = QFileInfo(path).canonicalFilePath();
    if (current.isEmpty())
        return false;
    while (true) {
        struct stat status {};
        if (::lstat(QFile::encodeName(current).constData(), &status) != 0)
            return false;
        if (status.st_uid != m_owner && status.st_uid != 0)
            return false;
        // A root-owned sticky folder (/tmp) lets others add entries but never replace or rename one they
        // do not own, so it cannot be used to swap the client; any other shared write access can.
        const bool stickyRootFolder = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) && status.st_uid == 0;
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !stickyRootFolder)
            return false;
        if (current == QLatin1String("/"))
            return true;
        current = QFileInfo(current).path();
    }
}

bool PeerVerifier::executableAllowed(pid_t pid) const {
    struct stat running {};
    const QByteArray exe = QFile::encodeName(QStringLiteral("%1/%2/exe").arg(m_procRoot).arg(pid));
    if (::stat(exe.constData(), &running) != 0)
        return false;
    for (const QString& client : m_allowed) {
        struct stat allowed {};
        if (::stat(QFile::encodeName(client).constData(), &allowed) != 0)
            continue;
        if (allowed.st_dev == running.st_dev && allowed.st_ino == running.st_ino && clientTrusted(client))
            return true;
    }
    return false;
}

std::optional<PeerVerifier::Peer> PeerVerifier::verify(const Credentials& credentials) const {
    if (credentials.pid <= 0)
        return std::nullopt;
    const auto before = startTime(credentials.pid);
    if (!before || !executableAllowed(credentials.pid))
        return std::nullopt;
    // Alive after every file was read, the pinned process is the one they described; without a pin, an
    // unchanged start time says the same.
    if (credentials.process ? !alive(credentials.process) : startTime(credentials.pid) != before)
        return std::nullopt;
    return Peer{credentials.pid, credentials.uid, *before, credentials.process};
}

bool PeerVerifier::stillValid(const Peer& peer) const {
    if (peer.process)
        return alive(peer.process) && executableAllowed(peer.pid) && alive(peer.process);
    const auto now = startTime(peer.pid);
    return now && *now == peer.startTime && executableAllowed(peer.pid) && startTime(peer.pid) == now;
}

} // namespace quorvel
