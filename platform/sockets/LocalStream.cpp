#include "platform/sockets/LocalStream.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// Bounds one turn of the event loop, so a peer that writes without pause cannot starve the others.
constexpr qsizetype readChunk = 64 * 1024;
constexpr int chunksPerTurn = 16;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

PlatformError connectError(const QString& path, int error) {
    switch (error) {
    case ENOENT:
        return {QStringLiteral("There is no socket at %1; the program that serves it is not running.").arg(path)};
    case ECONNREFUSED:
        return {QStringLiteral("Nothing listens on %1; the program that served it has ended.").arg(path)};
    case EAGAIN:
        return {QStringLiteral("The program listening on %1 is too busy to take another connection; try again in "
                               "a moment.")
                    .arg(path)};
    case EACCES:
    case EPERM:
        return {QStringLiteral("You are not allowed to connect to %1.").arg(path)};
    default:
        return {QStringLiteral("TALVORN could not connect to %1 (%2).").arg(path, systemReason(error))};
    }
}

// Connects `fd` to the address, again after a signal; on failure the descriptor is closed.
std::expected<void, PlatformError> connectOrClose(int fd, const sockaddr_un& address, const QString& path) {
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return {};
    const int error = errno;
    ::close(fd);
    return std::unexpected(connectError(path, error));
}

QString streamError(int error) {
    switch (error) {
    case ECONNRESET:
        return QStringLiteral("The other end broke the connection off.");
    case EPIPE:
        return QStringLiteral("The other end closed the connection before it took everything sent to it.");
    default:
        return QStringLiteral("The connection failed (%1).").arg(systemReason(error));
    }
}

} // namespace

std::expected<sockaddr_un, PlatformError> LocalStream::addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // The kernel wants room for the terminating zero.
    if (bytes.isEmpty() || bytes.size() >= qsizetype(sizeof address.sun_path))
        return std::unexpected(PlatformError{
            QStringLiteral("The path %1 is too long for a socket, or empty.").arg(path)});
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return address;
}

std::optional<ucred> LocalStream::peerCredentials(int descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials;
}

std::expected<std::unique_ptr<LocalStream>, PlatformError> LocalStream::connectTo(const QString& path,
                                                                                QObject* parent) {
    const auto address = addressOf(path);
    if (!address)
        return std::unexpected(address.error());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::unexpected(
            PlatformError{QStringLiteral("TALVORN could not open a socket (%1).").arg(systemReason(errno))});
    if (const auto connected = connectOrClose(fd, *address, path); !connected)
        return std::unexpected(connected.error());
    return std::make_unique<LocalStream>(fd, parent);
}

std::expected<int, PlatformError> LocalStream::connectWaiting(const QString& path, std::chrono::milliseconds limit) {
    const auto address = addressOf(path);
    if (!address)
        return std::unexpected(address.error());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::unexpected(
            PlatformError{QStringLiteral("TALVORN could not open a socket (%1).").arg(systemReason(errno))});
    // A blocking connect to a full queue sleeps for at most the send timeout, then fails with EAGAIN.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    const timeval timeout{time_t(seconds.count()),
                          suseconds_t(std::chrono::duration_cast<std::chrono::microseconds>(limit - seconds).count())};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (const auto connected = connectOrClose(fd, *address, path); !connected)
        return std::unexpected(connected.error());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

LocalStream::LocalStream(int descriptor, QObject* parent)
    : QObject(parent)
    , m_fd(descriptor) {
    if (m_fd < 0)
        return;
    if (const int flags = ::fcntl(m_fd, F_GETFL); flags >= 0 && (flags & O_NONBLOCK) == 0)
        ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LocalStream::readable);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &LocalStream::writable);
}

LocalStream::~LocalStream() {
    close();
}

QByteArray LocalStream::read(qsizetype most) {
    if (most <= 0)
        return {};
    if (most >= m_readBuffer.size())
        return std::exchange(m_readBuffer, {});
    QByteArray head = m_readBuffer.left(most);
    m_readBuffer.remove(0, most);
    return head;
}

QByteArray LocalStream::readAll() {
    return std::exchange(m_readBuffer, {});
}

void LocalStream::write(const QByteArray& bytes) {
    if (m_fd < 0 || m_closing || bytes.isEmpty())
        return;
    m_writeBuffer.append(bytes);
    m_writeNotifier->setEnabled(true);
}

void LocalStream::closeAfterWriting() {
    if (m_fd < 0)
        return;
    m_closing = true;
    // The notifier fires at once on a socket with room, so an empty queue closes from the event loop too.
    m_writeNotifier->setEnabled(true);
}

void LocalStream::abort() {
    m_writeBuffer.clear();
    m_written = 0;
    close();
}

void LocalStream::close() {
    if (m_fd < 0)
        return;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    ::close(std::exchange(m_fd, -1));
}

void LocalStream::readable() {
    if (m_fd < 0)
        return;
    bool arrived = false;
    bool ended = false;
    int error = 0;
    char chunk[readChunk];
    for (int turn = 0; turn < chunksPerTurn;) {
        const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (count > 0) {
            m_readBuffer.append(chunk, qsizetype(count));
            arrived = true;
            ++turn;
            continue;
        }
        if (count == 0)
            ended = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            error = errno;
        break;
    }
    const QPointer<LocalStream> self(this);
    if (arrived) {
        emit readyRead();
        if (!self || m_fd < 0)
            return;
    }
    if (error != 0)
        fail(error);
    else if (ended) {
        close();
        emit disconnected();
    }
}

void LocalStream::writable() {
    if (m_fd < 0)
        return;
    while (m_written < m_writeBuffer.size()) {
        const ssize_t count = ::send(m_fd, m_writeBuffer.constData() + m_written,
                                     size_t(m_writeBuffer.size() - m_written), MSG_NOSIGNAL);
        if (count > 0) {
            m_written += qsizetype(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer reads slowly: let go of what it took, so a long stream does not hold it all.
            if (m_written >= readChunk && m_written * 2 >= m_writeBuffer.size()) {
                m_writeBuffer.remove(0, m_written);
                m_written = 0;
            }
            return;
        }
        fail(count < 0 ? errno : EPIPE);
        return;
    }
    m_writeBuffer.clear();
    m_written = 0;
    m_writeNotifier->setEnabled(false);
    if (m_closing) {
        close();
        emit disconnected();
    }
}

void LocalStream::fail(int error) {
    m_error = streamError(error);
    m_writeBuffer.clear();
    m_written = 0;
    close();
    const QPointer<LocalStream> self(this);
    emit failed(m_error);
    if (self)
        emit disconnected();
}

} // namespace talvorn::platform
