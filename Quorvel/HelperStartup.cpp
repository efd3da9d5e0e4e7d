/*
 * Speaks the service manager's start-up protocols through environment variables and a datagram
 * socket, and reads the boot and executable identity from /proc. The functions share no state, but
 * activatedSocket removes its variables on success, so a second call finds nothing.
 */
#include "Quorvel/HelperStartup.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvel::HelperStartup {

std::optional<int> activatedSocket() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    // The pid must match because environment variables are inherited: a child process would
    // otherwise claim a descriptor meant for its parent.
    if (!pid || !fds || std::strtol(pid, nullptr, 10) != long(::getpid()) || std::strtol(fds, nullptr, 10) < 1)
        return std::nullopt;
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    return 3; // SD_LISTEN_FDS_START
}

void notifyReady() {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (!path || !*path)
        return;
    sockaddr_un address{};
    const size_t length = std::strlen(path);
    // A path that fills the whole field is refused too, which leaves room for the terminating
    // zero.
    if (length >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, length);
    if (address.sun_path[0] == '@')
        address.sun_path[0] = '\0'; // an abstract socket
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Sent without its terminating zero. The address length likewise counts only the name's bytes,
    // since in an abstract name further zeros would be part of it.
    static const char ready[] = "READY=1";
    ::sendto(fd, ready, sizeof ready - 1, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
             socklen_t(offsetof(sockaddr_un, sun_path) + length));
    ::close(fd);
}

QString bootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64).trimmed());
}

// Linux appends " (deleted)" to this link once the file is unlinked or replaced, so the path is
// usable only when read before an update.
QString executablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

} // namespace quorvel::HelperStartup
