/*
 * Runs one callback after a delay by a boot-time timer descriptor: `arm` stores the callback and
 * sets the timer, and the notifier then leads to `expired`, which calls it once.
 */
#include "TALVORN/files/rules/FileRuleWatchClock.h"

#include <QSocketNotifier>

#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace talvorn::files {

BootClockWatchClock::BootClockWatchClock() {
    m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { expired(); });
    }
}

BootClockWatchClock::~BootClockWatchClock() {
    // The notifier goes first, so it never watches a closed descriptor.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void BootClockWatchClock::arm(std::chrono::milliseconds delay, std::function<void()> fire) {
    m_fire = std::move(fire);
    if (m_fd < 0)
        return;
    itimerspec due{};
    // A zero time would switch the timer off, so the least delay is 1 ms; 1500 ms becomes 1 s and
    // 500,000,000 ns.
    const auto total = std::max<std::int64_t>(delay.count(), 1);
    due.it_value.tv_sec = time_t(total / 1000);
    due.it_value.tv_nsec = long(total % 1000) * 1'000'000L;
    ::timerfd_settime(m_fd, 0, &due, nullptr);
}

void BootClockWatchClock::disarm() {
    m_fire = nullptr;
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
    }
}

void BootClockWatchClock::expired() {
    std::uint64_t count = 0;
    if (::read(m_fd, &count, sizeof count) != sizeof count)
        return;
    // Emptied before the call, so the callback can arm the clock again.
    auto fire = std::exchange(m_fire, nullptr);
    if (fire)
        fire();
}

} // namespace talvorn::files
