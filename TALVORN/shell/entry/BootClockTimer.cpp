/*
 * Runs one callback after a delay that keeps counting through suspend, or through a plain QTimer
 * when no timerfd can be made. Both paths end in expire(), and a new start() replaces the pending
 * callback and deadline.
 */
#include "TALVORN/shell/entry/BootClockTimer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

namespace talvorn {

BootClockTimer::BootClockTimer(QObject* parent)
    : QObject(parent) {
    m_descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_descriptor < 0) {
        qWarning("The continuous clock is not available (%s); a deadline may count only time awake.",
                 std::strerror(errno));
        m_fallback = std::make_unique<QTimer>();
        m_fallback->setSingleShot(true);
        m_fallback->setTimerType(Qt::PreciseTimer);
        connect(m_fallback.get(), &QTimer::timeout, this, &BootClockTimer::expire);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    m_notifier->setEnabled(false);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        // The descriptor is non-blocking, so an early read returns -1 instead of stalling the
        // event loop; a successful one also clears its readiness.
        if (::read(m_descriptor, &expirations, sizeof expirations) != sizeof expirations)
            return; // a spurious wake-up: the deadline has not passed
        expire();
    });
}

BootClockTimer::~BootClockTimer() {
    // The notifier goes first, so it never watches a closed descriptor.
    m_notifier.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void BootClockTimer::start(std::chrono::milliseconds delay, std::function<void()> fired) {
    m_fired = std::move(fired);
    if (m_fallback) {
        m_fallback->start(delay);
        return;
    }
    // A zero it_value would disarm the timer: the shortest deadline is one nanosecond.
    const auto nanoseconds = std::max<std::int64_t>(std::chrono::nanoseconds(delay).count(), 1);
    // The zeroed it_interval makes this one-shot; 1500 ms becomes 1 s plus 500,000,000 ns, as
    // tv_nsec must stay below a second.
    itimerspec deadline{};
    deadline.it_value.tv_sec = time_t(nanoseconds / 1'000'000'000);
    deadline.it_value.tv_nsec = long(nanoseconds % 1'000'000'000);
    ::timerfd_settime(m_descriptor, 0, &deadline, nullptr);
    m_notifier->setEnabled(true);
}

void BootClockTimer::expire() {
    if (m_notifier)
        m_notifier->setEnabled(false);
    // Emptying m_fired and disabling the notifier before the call lets the callback start() again
    // without losing the new deadline.
    if (auto fired = std::exchange(m_fired, nullptr))
        fired();
}

} // namespace talvorn
