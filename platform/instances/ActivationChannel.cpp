#include "platform/instances/ActivationChannel.h"

#include "platform/files/FileDescriptor.h"
#include "platform/sockets/LocalListener.h"
#include "platform/sockets/LocalStream.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace talvorn::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char accepted = 'A';
constexpr char refused = 'R';
// How often a waiting copy looks whether the running one still holds the lock.
constexpr std::chrono::milliseconds lockProbeInterval{100};

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A request with a command is a script's task verb: it has no files to speak of.
PlatformError notAnswering(bool command) {
    if (command)
        return {QStringLiteral("The running copy of TALVORN did not answer, so the task request may not have been "
                               "performed. Try again in a moment; if it still doesn't answer, quit it and start "
                               "TALVORN again.")};
    return {QStringLiteral("The running copy of TALVORN did not answer, so it could not open your files or come "
                           "forward. Try again in a moment; if it still doesn't answer, quit it and start "
                           "TALVORN again.")};
}

// The folder must be a real folder of ours that nobody else can enter, in a runtime folder nobody else
// can rename it out of: anyone who could would be able to hold the lock or put a socket of their own
// in our place.
std::expected<void, PlatformError> ensurePrivateFolder(const QString& runtimeFolder, const QString& folder) {
    if (!QDir::isAbsolutePath(runtimeFolder))
        return std::unexpected(PlatformError{QStringLiteral(
            "TALVORN has no private runtime folder to make sure it runs only once; set XDG_RUNTIME_DIR.")});
    QDir().mkpath(runtimeFolder);
    struct stat parent {};
    if (::stat(QFile::encodeName(runtimeFolder).constData(), &parent) != 0 || !S_ISDIR(parent.st_mode) ||
        (parent.st_uid != ::getuid() && parent.st_uid != 0) ||
        ((parent.st_mode & 022) != 0 && (parent.st_mode & S_ISVTX) == 0))
        return std::unexpected(PlatformError{
            QStringLiteral("The runtime folder %1 is not private to you, so TALVORN cannot make sure it runs "
                           "only once; set XDG_RUNTIME_DIR to a folder of yours.")
                .arg(runtimeFolder)});
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not create the folder %1 (%2), so it cannot make sure it runs only once.")
                .arg(folder, systemReason(errno))});
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return std::unexpected(PlatformError{
            QStringLiteral("%1 is not a folder of yours, so TALVORN does not use it; remove it and start TALVORN "
                           "again.")
                .arg(folder)});
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not make the folder %1 private, so it does not use it.").arg(folder)});
    return {};
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for `events` on `fd` for at most one probe interval; true when they came.
bool waitBriefly(int fd, short events, Clock::time_point deadline) {
    const int slice = std::min<int>(millisecondsUntil(deadline), int(lockProbeInterval.count()));
    pollfd entry{fd, events, 0};
    return ::poll(&entry, 1, slice) > 0;
}

} // namespace

QString ActivationChannel::folder(const QString& runtimeFolder) {
    return runtimeFolder + QStringLiteral("/TALVORN");
}

QString ActivationChannel::lockPath(const QString& runtimeFolder) {
    return folder(runtimeFolder) + QStringLiteral("/instance.lock");
}

QString ActivationChannel::socketPath(const QString& runtimeFolder) {
    return folder(runtimeFolder) + QStringLiteral("/activation.socket");
}

ActivationChannel::ActivationChannel(QString runtimeFolder, std::chrono::milliseconds answerTimeout)
    : m_runtimeFolder(std::move(runtimeFolder))
    , m_answerTimeout(answerTimeout) {}

ActivationChannel::~ActivationChannel() {
    // The listener removes its socket file as it goes; only then may a later copy take the lock.
    m_server.reset();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool ActivationChannel::isListening() const {
    return m_server != nullptr;
}

std::expected<bool, PlatformError> ActivationChannel::openLock() {
    if (m_lock >= 0)
        return true;
    const QString path = lockPath(m_runtimeFolder);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not use its lock file %1 (%2), so it cannot make sure it runs only once.")
                .arg(path, fd < 0 ? systemReason(error) : QStringLiteral("it is not a file of yours"))});
    }
    m_lock = fd;
    return true;
}

std::expected<bool, PlatformError> ActivationChannel::tryLock() {
    if (m_holdsLock)
        return true;
    for (;;) {
        if (::flock(m_lock, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return false;
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not lock %1 (%2), so it cannot make sure it runs only once.")
                .arg(lockPath(m_runtimeFolder), systemReason(errno))});
    }
    m_holdsLock = true;
    // For the others to see who runs; the lock itself is what counts.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_lock, 0) == 0)
        (void)::pwrite(m_lock, pid.constData(), size_t(pid.size()), 0);
    return true;
}

std::expected<ActivationChannel::Claim, PlatformError> ActivationChannel::claim(const ActivationRequest& request) {
    if (m_holdsLock)
        return Claim::thisCopyRuns;
    if (auto valid = request.validate(); !valid)
        return std::unexpected(valid.error());
    const QByteArray bytes = request.encode();
    if (bytes.size() - 4 > qsizetype(ActivationRequest::maxBodyBytes))
        return std::unexpected(PlatformError{QStringLiteral(
            "The list of files is too long to hand to the running copy of TALVORN; open fewer files at a time.")});
    const QString path = socketPath(m_runtimeFolder);
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return std::unexpected(PlatformError{
            QStringLiteral("The path %1 is too long for a socket, so TALVORN cannot make sure it runs only once; "
                           "set a shorter XDG_RUNTIME_DIR.")
                .arg(path)});
    if (auto ready = ensurePrivateFolder(m_runtimeFolder, folder(m_runtimeFolder)); !ready)
        return std::unexpected(ready.error());
    if (auto opened = openLock(); !opened)
        return std::unexpected(opened.error());
    const auto locked = tryLock();
    if (!locked)
        return std::unexpected(locked.error());
    if (*locked)
        return Claim::thisCopyRuns;
    m_commandReply.reset();
    return handOver(bytes, request.command.has_value());
}

std::expected<ActivationChannel::Claim, PlatformError> ActivationChannel::handOver(const QByteArray& bytes,
                                                                                 bool expectsCommandReply) {
    const QByteArray path = QFile::encodeName(socketPath(m_runtimeFolder));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const auto deadline = Clock::now() + m_answerTimeout;
    // Each round first looks whether the running copy still holds the lock: once it lets go, nobody is
    // left to answer and this copy runs instead.
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, millisecondsUntil(deadline))))) {
        const auto locked = tryLock();
        if (!locked)
            return std::unexpected(locked.error());
        if (*locked)
            return Claim::thisCopyRuns;
        if (Clock::now() >= deadline)
            return std::unexpected(notAnswering(expectsCommandReply));

        // The running copy may still be starting: its socket appears once it listens.
        FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket.get() < 0)
            return std::unexpected(notAnswering(expectsCommandReply));
        // A Unix socket connects at once or not at all (EAGAIN: the listener's queue is full).
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            continue;
        const auto peer = LocalStream::peerCredentials(socket.get());
        if (!peer)
            continue;
        if (peer->uid != ::getuid())
            return std::unexpected(PlatformError{QStringLiteral(
                "The program listening for the running copy of TALVORN is not that copy, so the files were "
                "not handed to it.")});

        Attempt attempt = Attempt::noAnswer;
        qsizetype written = 0;
        bool broken = false;
        while (written < bytes.size() && !broken) {
            if (!waitBriefly(socket.get(), POLLOUT, deadline)) {
                if (Clock::now() >= deadline || tryLock().value_or(false)) {
                    broken = true;
                    break;
                }
                continue;
            }
            const ssize_t count =
                ::send(socket.get(), bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count <= 0)
                broken = true;
            else
                written += count;
        }
        QByteArray received;
        while (!broken) {
            if (!waitBriefly(socket.get(), POLLIN, deadline)) {
                if (Clock::now() >= deadline || tryLock().value_or(false))
                    break;
                continue;
            }
            char buffer[512];
            // A plain acknowledgement is one byte: read no further than it, as before.
            const size_t wanted = received.isEmpty() || !expectsCommandReply ? 1 : sizeof buffer;
            const ssize_t count = ::recv(socket.get(), buffer, wanted, 0);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count <= 0)
                break;
            received.append(buffer, count);
            if (received[0] == accepted || received[0] == refused) {
                attempt = received[0] == accepted ? Attempt::answered : Attempt::refused;
                break;
            }
            // Only a request with a command is answered with more than a byte.
            if (!expectsCommandReply) {
                attempt = Attempt::refused;
                break;
            }
            const auto reply = ActivationReply::decode(received);
            if (!reply)
                continue;
            if (!*reply)
                return std::unexpected(reply->error());
            m_commandReply = **reply;
            attempt = Attempt::answered;
            break;
        }
        if (attempt == Attempt::answered)
            return Claim::handedToRunningCopy;
        if (expectsCommandReply && !broken && attempt == Attempt::noAnswer) {
            // The command went through whole: sending it again could perform it twice.
            if (tryLock().value_or(false))
                return Claim::thisCopyRuns;
            return std::unexpected(notAnswering(expectsCommandReply));
        }
        if (attempt == Attempt::refused)
            return std::unexpected(
                PlatformError{QStringLiteral("The running copy of TALVORN refused the files it was asked to open.")});
        // No answer on this connection: the running copy is ending, or was not listening yet.
    }
}

std::optional<qint64> ActivationChannel::otherHolder() const {
    if (m_holdsLock)
        return std::nullopt;
    const FileDescriptor lock(
        ::open(QFile::encodeName(lockPath(m_runtimeFolder)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (lock.get() < 0)
        return std::nullopt;
    // A lock nobody holds names nobody, whatever pid it still records.
    if (::flock(lock.get(), LOCK_SH | LOCK_NB) == 0)
        return std::nullopt;
    char buffer[32] = {};
    const ssize_t count = ::pread(lock.get(), buffer, sizeof buffer - 1, 0);
    if (count <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 pid = QByteArray(buffer, count).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? std::optional(pid) : std::nullopt;
}

std::expected<void, PlatformError> ActivationChannel::listen(Handler handler) {
    m_handler = std::move(handler);
    if (isListening())
        return {};
    if (!m_holdsLock)
        return std::unexpected(PlatformError{
            QStringLiteral("Only the running copy of TALVORN listens for later copies, and this is not it.")});
    const QString path = socketPath(m_runtimeFolder);
    // Only the lock's holder listens here: a file left behind is from a copy that ended, and anything else
    // listening there is not a copy of TALVORN.
    auto server = LocalListener::listen(path, LocalListener::Existing::replace);
    if (!server)
        return std::unexpected(PlatformError{
            server.error().message + QStringLiteral(" Later copies of TALVORN cannot hand their files to this one.")});
    QObject::connect(server->get(), &LocalListener::newConnection, server->get(), [this] { acceptPending(); });
    m_server = std::move(*server);
    return {};
}

void ActivationChannel::acceptPending() {
    // A few at a time, and the rest on the listener's next turn: between turns the connections already
    // taken are read, so a later copy, which sends as soon as it connects, is read before the
    // connections arriving after it can make it the oldest unfinished one and close it. The listener
    // comes again while any wait.
    for (int taken = 0; taken < acceptedPerTurn; ++taken) {
        std::unique_ptr<LocalStream> incoming = m_server->nextPendingConnection();
        if (!incoming)
            return;
        const auto peer = incoming->peerCredentials();
        // Dropping it closes it.
        if (!peer || peer->uid != ::getuid())
            continue;
        makeRoom();
        serve(std::move(incoming));
    }
}

void ActivationChannel::makeRoom() {
    if (m_open.size() < std::size_t(maxOpenConnections))
        return;
    const auto oldest = std::find_if(m_open.begin(), m_open.end(), [](const OpenConnection& open) {
        return !open.requestRead;
    });
    // Every open connection waits for a command it has handed over: those end by their own deadline.
    if (oldest == m_open.end())
        return;
    LocalStream* socket = oldest->socket;
    m_open.erase(oldest);
    socket->abort();
    socket->deleteLater();
}

void ActivationChannel::serve(std::unique_ptr<LocalStream> incoming) {
    LocalStream* socket = incoming.release();
    socket->setParent(m_server.get());
    m_open.push_back({socket, false});
    const auto markRead = [this, socket] {
        for (OpenConnection& open : m_open)
            if (open.socket == socket)
                open.requestRead = true;
    };
    QObject::connect(socket, &QObject::destroyed, m_server.get(), [this, socket] {
        std::erase_if(m_open, [socket](const OpenConnection& open) { return open.socket == socket; });
    });
    QObject::connect(socket, &LocalStream::disconnected, socket, &QObject::deleteLater);
    auto* expiry = new QTimer(socket);
    expiry->setSingleShot(true);
    QObject::connect(expiry, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    expiry->start(requestTimeout);

    struct Progress {
        QByteArray received;
        bool answered = false;
    };
    auto progress = std::make_shared<Progress>();
    const auto answer = [socket, progress, markRead](const QByteArray& reply) {
        progress->answered = true;
        markRead();
        socket->write(reply);
        socket->closeAfterWriting();
    };
    QObject::connect(socket, &LocalStream::readyRead, socket, [this, socket, expiry, progress, answer, markRead] {
        if (progress->answered) {
            socket->readAll();
            return;
        }
        // Read no further than the request needs: the length prefix, then the announced body.
        qsizetype needed = 4;
        for (;;) {
            if (progress->received.size() >= 4) {
                const quint32 length = qFromBigEndian<quint32>(progress->received.constData());
                if (length > ActivationRequest::maxBodyBytes) {
                    answer(QByteArray(1, refused));
                    return;
                }
                needed = 4 + qsizetype(length);
            }
            if (progress->received.size() >= needed || socket->bytesAvailable() <= 0)
                break;
            progress->received.append(socket->read(needed - progress->received.size()));
        }
        if (progress->received.size() < 4 || progress->received.size() < needed) {
            // A peer that ended the stream in the middle of its frame will send no more.
            if (!socket->isOpen())
                socket->deleteLater();
            return;
        }
        auto request = ActivationRequest::decodeBody(progress->received.mid(4));
        if (!request) {
            answer(QByteArray(1, refused));
            return;
        }
        if (request->command) {
            if (!m_commandHandler) {
                answer(ActivationReply{false, QStringLiteral("This copy of TALVORN cannot perform that request.")}
                           .encode());
                return;
            }
            // The later copy waits for the answer as long as it waits for any acknowledgement.
            progress->answered = true;
            markRead();
            expiry->start(m_answerTimeout);
            const CommandHandler handler = m_commandHandler;
            handler(*request, [target = QPointer<LocalStream>(socket), sent = std::make_shared<bool>(false)](
                                  const ActivationReply& reply) {
                if (*sent || !target)
                    return;
                *sent = true;
                target->write(reply.encode());
                target->closeAfterWriting();
            });
            return;
        }
        answer(QByteArray(1, accepted));
        if (const Handler handler = m_handler)
            handler(*request);
    });
    // The stream may have read its request, or ended, before anyone was connected to it.
    if (!socket->isOpen() && socket->bytesAvailable() == 0)
        socket->deleteLater();
    else if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, &LocalStream::readyRead, Qt::QueuedConnection);
}

} // namespace talvorn::platform
