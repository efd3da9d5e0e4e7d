#include "platform/sockets/LocalListener.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

constexpr mode_t ownerOnly = 0600;
constexpr int backlog = 16;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

PlatformError cannotListen(const QString& path, int error) {
    return {QStringLiteral("TALVORN could not listen on %1 (%2).").arg(path, systemReason(error))};
}

// Clears the way for binding: what lies at the path goes when `existing` lets it.
std::expected<void, PlatformError> clearPath(const QString& path, const sockaddr_un& address,
                                             LocalListener::Existing existing) {
    struct stat info {};
    if (::lstat(address.sun_path, &info) != 0)
        return errno == ENOENT ? std::expected<void, PlatformError>{}
                               : std::unexpected(cannotListen(path, errno));
    if (existing == LocalListener::Existing::replaceStale) {
        if (!S_ISSOCK(info.st_mode))
            return std::unexpected(PlatformError{
                QStringLiteral("%1 is in the way of a socket and is not one, so TALVORN leaves it alone; remove it "
                               "and try again.")
                    .arg(path)});
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe < 0)
            return std::unexpected(cannotListen(path, errno));
        const int answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const int error = errno;
        ::close(probe);
        // EAGAIN: someone listens there and its queue is full.
        if (answered == 0 || error == EAGAIN)
            return std::unexpected(
                PlatformError{QStringLiteral("Another program already listens on %1.").arg(path)});
        if (error != ECONNREFUSED)
            return std::unexpected(cannotListen(path, error));
    }
    if (::unlink(address.sun_path) != 0 && errno != ENOENT)
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not remove %1 to listen there (%2).").arg(path, systemReason(errno))});
    return {};
}

} // namespace

std::expected<std::unique_ptr<LocalListener>, PlatformError> LocalListener::listen(const QString& path,
                                                                                 Existing existing,
                                                                                 QObject* parent) {
    const auto address = LocalStream::addressOf(path);
    if (!address)
        return std::unexpected(address.error());
    if (auto cleared = clearPath(path, *address, existing); !cleared)
        return std::unexpected(cleared.error());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::unexpected(cannotListen(path, errno));
    // Linux gives the socket file the mode of the socket's own inode (less the umask) when it binds, so
    // the file is never open to others, not even between bind and the chmod below.
    ::fchmod(fd, ownerOnly);
    struct stat info {};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EADDRINUSE)
            return std::unexpected(
                PlatformError{QStringLiteral("Another program already listens on %1.").arg(path)});
        return std::unexpected(cannotListen(path, error));
    }
    // The umask may have taken more than the group's and others' rights; set exactly the owner's.
    errno = 0;
    if (::chmod(address->sun_path, ownerOnly) != 0 || ::lstat(address->sun_path, &info) != 0 ||
        !S_ISSOCK(info.st_mode) || (info.st_mode & 07777) != ownerOnly || ::listen(fd, backlog) != 0) {
        const int error = errno;
        ::unlink(address->sun_path);
        ::close(fd);
        return std::unexpected(cannotListen(path, error != 0 ? error : EPERM));
    }
    return std::unique_ptr<LocalListener>(new LocalListener(fd, path, info.st_dev, info.st_ino, parent));
}

LocalListener::LocalListener(int descriptor, QString path, dev_t device, ino_t inode, QObject* parent)
    : QObject(parent)
    , m_fd(descriptor)
    , m_path(std::move(path))
    , m_device(device)
    , m_inode(inode) {
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalListener::newConnection);
}

LocalListener::~LocalListener() {
    m_notifier->setEnabled(false);
    const QByteArray path = QFile::encodeName(m_path);
    // A later listener may have replaced the file: its socket is not ours to remove.
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode)
        ::unlink(path.constData());
    ::close(m_fd);
}

std::unique_ptr<LocalStream> LocalListener::nextPendingConnection() {
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0)
            return std::make_unique<LocalStream>(fd);
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // EAGAIN: none waits. EMFILE and the like: the connection stays queued until there is room, and
        // the notifier comes again.
        return nullptr;
    }
}

} // namespace talvorn::platform
