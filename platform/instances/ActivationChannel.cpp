#include "platform/instances/ActivationChannel.h"

#include "platform/instances/ActivationRequest.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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

PlatformError notAnswering() {
    return {QStringLiteral("The running copy of TALVORN did not answer, so it could not be brought forward; "
                           "try again in a moment.")};
}

std::optional<ucred> peerCredentials(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return credentials;
}

// The socket folder must be a real folder of ours that nobody else can enter: anyone who could would
// be able to put a socket of their own in our place.
std::expected<void, PlatformError> ensurePrivateFolder(const QString& runtimeFolder, const QString& folder) {
    QDir().mkpath(runtimeFolder);
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(PlatformError{
            QStringLiteral(
                "TALVORN could not create the folder %1 (%2), so later copies cannot hand it their files.")
                .arg(folder, QString::fromLocal8Bit(std::strerror(errno)))});
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return std::unexpected(PlatformError{
            QStringLiteral(
                "%1 is not a folder of yours, so TALVORN does not listen there for later copies; remove "
                "it and start TALVORN again.")
                .arg(folder)});
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return std::unexpected(PlatformError{
            QStringLiteral(
                "TALVORN could not make the folder %1 private, so it does not listen there for later "
                "copies.")
                .arg(folder)});
    return {};
}

struct FileDescriptor {
    explicit FileDescriptor(int value)
        : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

} // namespace

QString ActivationChannel::socketFolder(const QString& runtimeFolder) {
    return runtimeFolder + QStringLiteral("/TALVORN");
}

QString ActivationChannel::socketPath(const QString& runtimeFolder, qint64 pid) {
    return socketFolder(runtimeFolder) + QStringLiteral("/activation-%1.socket").arg(pid);
}

ActivationChannel::ActivationChannel(QString runtimeFolder)
    : m_runtimeFolder(std::move(runtimeFolder)) {}

// Closing the server removes its socket file.
ActivationChannel::~ActivationChannel() = default;

bool ActivationChannel::isListening() const {
    return m_server && m_server->isListening();
}

std::expected<void, PlatformError> ActivationChannel::listen(Handler handler) {
    m_handler = std::move(handler);
    if (isListening())
        return {};
    if (!QDir::isAbsolutePath(m_runtimeFolder))
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN has no private runtime folder, so later copies cannot hand it their files; set "
                           "XDG_RUNTIME_DIR.")});
    const QString folder = socketFolder(m_runtimeFolder);
    if (auto ready = ensurePrivateFolder(m_runtimeFolder, folder); !ready)
        return ready;
    const QString path = socketPath(m_runtimeFolder, ::getpid());
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return std::unexpected(PlatformError{
            QStringLiteral(
                "The path %1 is too long for a socket, so later copies of TALVORN cannot hand it their "
                "files; set a shorter XDG_RUNTIME_DIR.")
                .arg(path)});
    // A file under our own process id is left from an earlier process that had it.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(path))
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not listen on %1 (%2), so later copies cannot hand it their files.")
                .arg(path, server->errorString())});
    ::chmod(QFile::encodeName(path).constData(), 0600);
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { acceptPending(); });
    m_server = std::move(server);
    return {};
}

void ActivationChannel::acceptPending() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const auto peer = peerCredentials(int(socket->socketDescriptor()));
        if (m_openConnections >= maxOpenConnections || !peer || peer->uid != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        QObject::connect(socket, &QObject::destroyed, m_server.get(), [this] { --m_openConnections; });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(requestTimeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });

        struct Progress {
            QByteArray received;
            bool answered = false;
        };
        auto progress = std::make_shared<Progress>();
        const auto answer = [socket, progress](char reply) {
            progress->answered = true;
            socket->write(&reply, 1);
            socket->flush();
            socket->disconnectFromServer();
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, progress, answer] {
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
                        answer(refused);
                        return;
                    }
                    needed = 4 + qsizetype(length);
                }
                if (progress->received.size() >= needed || socket->bytesAvailable() <= 0)
                    break;
                progress->received.append(socket->read(needed - progress->received.size()));
            }
            if (progress->received.size() < 4 || progress->received.size() < needed)
                return;
            auto request = ActivationRequest::decodeBody(progress->received.mid(4));
            if (!request) {
                answer(refused);
                return;
            }
            answer(accepted);
            if (const Handler handler = m_handler)
                handler(request->files);
        });
    }
}

std::expected<void, PlatformError> ActivationChannel::send(const QString& runtimeFolder, qint64 pid,
                                                           const QStringList& files) {
    const ActivationRequest request{files};
    if (auto valid = request.validate(); !valid)
        return std::unexpected(valid.error());
    const QByteArray bytes = request.encode();
    if (bytes.size() - 4 > qsizetype(ActivationRequest::maxBodyBytes))
        return std::unexpected(PlatformError{QStringLiteral(
            "The list of files is too long to hand to the running copy of TALVORN; open fewer files "
            "at a time.")});

    const QByteArray path = QFile::encodeName(socketPath(runtimeFolder, pid));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return std::unexpected(notAnswering());
    std::memcpy(address.sun_path, path.constData(), path.size());

    // The copy may still be starting: its socket appears once it listens.
    const auto connectDeadline = Clock::now() + connectBudget;
    std::optional<FileDescriptor> socket;
    for (;;) {
        FileDescriptor candidate(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (candidate.fd < 0)
            return std::unexpected(notAnswering());
        if (::connect(candidate.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            socket.emplace(std::exchange(candidate.fd, -1));
            break;
        }
        const int error = errno;
        const bool mayAppear = error == ENOENT || error == ECONNREFUSED || error == EAGAIN || error == EINTR;
        if (!mayAppear || Clock::now() >= connectDeadline)
            return std::unexpected(notAnswering());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    const auto peer = peerCredentials(socket->fd);
    if (!peer || peer->uid != ::getuid() || peer->pid != pid)
        return std::unexpected(PlatformError{QStringLiteral(
            "The program listening for the running copy of TALVORN is not that copy, so the files "
            "were not handed to it.")});

    const auto answerDeadline = Clock::now() + answerTimeout;
    qsizetype written = 0;
    while (written < bytes.size()) {
        if (!waitFor(socket->fd, POLLOUT, answerDeadline))
            return std::unexpected(notAnswering());
        const ssize_t count =
            ::send(socket->fd, bytes.constData() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            return std::unexpected(notAnswering());
        written += count;
    }
    char reply = 0;
    for (;;) {
        if (!waitFor(socket->fd, POLLIN, answerDeadline))
            return std::unexpected(notAnswering());
        const ssize_t count = ::recv(socket->fd, &reply, 1, 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count != 1)
            return std::unexpected(notAnswering());
        break;
    }
    if (reply != accepted)
        return std::unexpected(PlatformError{
            QStringLiteral("The running copy of TALVORN refused the files it was asked to open.")});
    return {};
}

} // namespace talvorn::platform
