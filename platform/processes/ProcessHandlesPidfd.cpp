#include "platform/processes/ProcessHandlesPidfd.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

QString describe(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

class PidfdHandle final : public ProcessHandles::Handle {
public:
    PidfdHandle(qint64 pid, int descriptor)
        : m_pid(pid)
        , m_descriptor(descriptor) {}
    ~PidfdHandle() override { ::close(m_descriptor); }

    qint64 pid() const override { return m_pid; }

    // A pidfd polls readable once its process has ended.
    bool hasExited() const override {
        pollfd descriptor{m_descriptor, POLLIN, 0};
        return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLIN | POLLHUP | POLLERR));
    }

    std::expected<void, PlatformError> requestQuit() override { return send(SIGTERM); }
    std::expected<void, PlatformError> forceQuit() override { return send(SIGKILL); }

private:
    std::expected<void, PlatformError> send(int signal) {
        // Through syscall: the glibc wrapper is newer than some systems this runs on.
        if (::syscall(SYS_pidfd_send_signal, m_descriptor, signal, nullptr, 0) == 0)
            return {};
        const int error = errno;
        if (error == ESRCH)
            return std::unexpected(PlatformError{QStringLiteral("The application has already quit.")});
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN could not ask process %1 to quit (%2).").arg(m_pid).arg(describe(error))});
    }

    qint64 m_pid;
    int m_descriptor;
};

} // namespace

std::expected<std::unique_ptr<ProcessHandles::Handle>, PlatformError> ProcessHandlesPidfd::open(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::unexpected(PlatformError{QStringLiteral("There is no process %1.").arg(pid)});
    const long descriptor = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
    if (descriptor < 0) {
        const int error = errno;
        return std::unexpected(
            PlatformError{QStringLiteral("TALVORN cannot reach process %1 (%2).").arg(pid).arg(describe(error))});
    }
    auto handle = std::make_unique<PidfdHandle>(pid, int(descriptor));
    if (handle->hasExited())
        return std::unexpected(PlatformError{QStringLiteral("Process %1 has already ended.").arg(pid)});
    // Signal 0 checks the permission without delivering anything: a process of another user is not
    // ours to quit, and saying so now beats failing at the moment it should quit.
    if (::syscall(SYS_pidfd_send_signal, int(descriptor), 0, nullptr, 0) != 0) {
        const int error = errno;
        return std::unexpected(
            PlatformError{QStringLiteral("TALVORN may not signal process %1 (%2).").arg(pid).arg(describe(error))});
    }
    return handle;
}

} // namespace talvorn::platform
