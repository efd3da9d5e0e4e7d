/*
 * Lets the Qt event loop wait for a process to exit. watch() checks the pid, opens a pidfd and
 * hands it with the callback to a PidfdWatch, which owns both; destroying the watch closes the
 * descriptor.
 */
#include "platform/power/ProcessExitsPidfd.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/syscall.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

class PidfdWatch final : public ProcessExits::Watch {
public:
    PidfdWatch(int descriptor, std::function<void()> exited)
        : m_descriptor(descriptor)
        , m_exited(std::move(exited))
        , m_notifier(descriptor, QSocketNotifier::Read) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this] {
            // A pidfd stays readable after the exit, so an enabled notifier would fire again on
            // each pass of the loop.
            m_notifier.setEnabled(false);
            if (auto exited = std::exchange(m_exited, nullptr))
                exited();
        });
    }
    ~PidfdWatch() override {
        // The notifier member outlives this body, so it must stop watching before its descriptor
        // is closed.
        m_notifier.setEnabled(false);
        ::close(m_descriptor);
    }

private:
    int m_descriptor;
    std::function<void()> m_exited;
    QSocketNotifier m_notifier;
};

} // namespace

std::expected<std::unique_ptr<ProcessExits::Watch>, PlatformError>
ProcessExitsPidfd::watch(qint64 pid, std::function<void()> exited) {
    // Checked before the narrowing to pid_t, which could turn a large number into another
    // process's pid.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::unexpected(PlatformError{QStringLiteral("There is no process %1 to watch.").arg(pid)});
    // Through syscall: the glibc wrapper is newer than some systems this runs on.
    const long descriptor = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
    if (descriptor < 0) {
        const int error = errno;
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN cannot watch process %1 (%2).").arg(pid).arg(QString::fromLocal8Bit(std::strerror(error)))});
    }
    return std::make_unique<PidfdWatch>(int(descriptor), std::move(exited));
}

} // namespace talvorn::platform
