#include "platform/power/ContinuousClockLinux.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

class TimerfdWakeup final : public ContinuousClock::Wakeup {
public:
    TimerfdWakeup(ContinuousClock::Instant deadline, std::function<void()> fired)
        : m_fired(std::move(fired)) {
        m_descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        // A zero it_value would disarm the timer: the earliest deadline is one nanosecond after boot.
        const std::int64_t nanoseconds = std::max<std::int64_t>(deadline.count(), 1);
        itimerspec when{};
        when.it_value.tv_sec = time_t(nanoseconds / 1'000'000'000);
        when.it_value.tv_nsec = long(nanoseconds % 1'000'000'000);
        if (m_descriptor < 0 || ::timerfd_settime(m_descriptor, TFD_TIMER_ABSTIME, &when, nullptr) != 0) {
            qWarning("The continuous clock cannot wake TALVORN; a deadline now counts only time awake.");
            m_fallback = std::make_unique<QTimer>();
            m_fallback->setSingleShot(true);
            const auto now = ContinuousClockLinux().continuousNow();
            m_fallback->start(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(deadline - now, std::chrono::nanoseconds(0))));
            QObject::connect(m_fallback.get(), &QTimer::timeout, m_fallback.get(), [this] { fire(); });
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            std::uint64_t expirations = 0;
            if (::read(m_descriptor, &expirations, sizeof expirations) != sizeof expirations)
                return;
            m_notifier->setEnabled(false);
            fire();
        });
    }

    ~TimerfdWakeup() override {
        m_notifier.reset();
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

private:
    void fire() {
        if (auto fired = std::exchange(m_fired, nullptr))
            fired();
    }

    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_fallback;
    std::function<void()> m_fired;
};

} // namespace

QDateTime ContinuousClockLinux::wallNow() const {
    return QDateTime::currentDateTimeUtc();
}

ContinuousClock::Instant ContinuousClockLinux::continuousNow() const {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::unique_ptr<ContinuousClock::Wakeup> ContinuousClockLinux::wakeAt(Instant deadline, std::function<void()> fired) {
    return std::make_unique<TimerfdWakeup>(deadline, std::move(fired));
}

} // namespace talvorn::platform
