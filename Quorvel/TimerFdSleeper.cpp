/*
 * Turns each wait into a one-shot timer descriptor whose expiry reaches the Qt event loop as a
 * read event. A wait's record stays in the shared list until it fires and reports true, or until
 * the destructor cancels it and reports false; both paths free the notifier, the descriptor and
 * the record.
 */
#include "Quorvel/TimerFdSleeper.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cmath>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quorvel {

struct TimerFdSleeper::Wait {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    std::function<void(bool)> done;
};

TimerFdSleeper::TimerFdSleeper(QObject* parent)
    : QObject(parent) {}

TimerFdSleeper::~TimerFdSleeper() {
    const auto waits = std::move(m_waits);
    for (Wait* wait : waits) {
        delete wait->notifier;
        ::close(wait->fd);
        if (wait->done)
            wait->done(false);
        delete wait;
    }
}

void TimerFdSleeper::after(double seconds, std::function<void(bool completed)> done) {
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        // Here the callback runs before `after` returns, so callers must be ready for a
        // synchronous false.
        done(false);
        return;
    }
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    itimerspec timer{};
    const double whole = std::floor(seconds);
    timer.it_value.tv_sec = time_t(whole);
    // A wait of 1.25 s becomes 1 s and 250000000 ns.
    timer.it_value.tv_nsec = long((seconds - whole) * 1.0e9);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0)
        timer.it_value.tv_nsec = 1; // zero would disarm the timer
    ::timerfd_settime(fd, 0, &timer, nullptr);
    auto* wait = new Wait{fd, new QSocketNotifier(fd, QSocketNotifier::Read), std::move(done)};
    m_waits.push_back(wait);
    connect(wait->notifier, &QSocketNotifier::activated, this, [this, wait] {
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto count = ::read(wait->fd, &expirations, sizeof expirations);
        m_waits.erase(std::remove(m_waits.begin(), m_waits.end(), wait), m_waits.end());
        wait->notifier->setEnabled(false);
        // The notifier is still emitting its signal, so it can't be deleted directly here.
        wait->notifier->deleteLater();
        ::close(wait->fd);
        auto done = std::move(wait->done);
        delete wait;
        done(true);
    });
}

} // namespace quorvel
