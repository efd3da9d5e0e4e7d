#include "platform/power/ContinuousClockLinux.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <ctime>
#include <map>
#include <sys/timerfd.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

ContinuousClock::Instant boottimeNow() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Where the shared timer cannot be made: a QTimer, which stops counting while the machine sleeps.
class FallbackWakeup final : public ContinuousClock::Wakeup {
public:
    FallbackWakeup(ContinuousClock::Instant deadline, std::function<void()> fired)
        : m_fired(std::move(fired)) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (auto fired = std::exchange(m_fired, nullptr))
                fired();
        });
        m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(deadline - boottimeNow(), std::chrono::nanoseconds(0))));
    }

private:
    QTimer m_timer;
    std::function<void()> m_fired;
};

} // namespace

struct ContinuousClockLinux::Timer : std::enable_shared_from_this<Timer> {
    struct Pending {
        std::function<void()> fired;
    };
    using Queue = std::multimap<Instant, Pending>;

    // Both made on the first wake-up, the watch in its thread.
    int descriptor = -1;
    QSocketNotifier* notifier = nullptr;
    Queue queue;
    // The deadline the descriptor is set to; zero when it is disarmed.
    Instant armed{0};
    bool warned = false;

    ~Timer() {
        if (notifier) {
            // Possibly inside its own signal, when a wake-up's owner ends the clock: deleted later.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        if (descriptor >= 0)
            ::close(descriptor);
    }

    bool arm(Instant deadline) {
        if (deadline == armed)
            return true;
        itimerspec when{};
        // A zero it_value disarms the timer: the earliest deadline is one nanosecond after boot.
        const std::int64_t nanoseconds = deadline.count() == 0 ? 0 : std::max<std::int64_t>(deadline.count(), 1);
        when.it_value.tv_sec = time_t(nanoseconds / 1'000'000'000);
        when.it_value.tv_nsec = long(nanoseconds % 1'000'000'000);
        if (::timerfd_settime(descriptor, TFD_TIMER_ABSTIME, &when, nullptr) != 0)
            return false;
        armed = Instant(nanoseconds);
        return true;
    }

    void rearm() { arm(queue.empty() ? Instant(0) : queue.begin()->first); }

    bool watch() {
        if (notifier)
            return true;
        if (descriptor < 0)
            descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (descriptor < 0)
            return false;
        notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->expired();
        });
        return true;
    }

    void expired() {
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto got = ::read(descriptor, &expirations, sizeof expirations);
        // The descriptor fired for the deadline it was set to: it is disarmed now.
        armed = Instant(0);
        // One at a time, each looked up again: a wake-up may cancel or add others.
        const auto self = shared_from_this();
        const Instant now = boottimeNow();
        while (!queue.empty() && queue.begin()->first <= now) {
            auto fired = std::move(queue.begin()->second.fired);
            queue.erase(queue.begin());
            if (fired)
                fired();
        }
        rearm();
    }
};

namespace {

class SharedWakeup final : public ContinuousClock::Wakeup {
public:
    SharedWakeup(std::function<void()> cancel)
        : m_cancel(std::move(cancel)) {}
    ~SharedWakeup() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

} // namespace

ContinuousClockLinux::ContinuousClockLinux()
    : m_timer(std::make_shared<Timer>()) {}

ContinuousClockLinux::~ContinuousClockLinux() = default;

QDateTime ContinuousClockLinux::wallNow() const {
    return QDateTime::currentDateTimeUtc();
}

ContinuousClock::Instant ContinuousClockLinux::continuousNow() const {
    return boottimeNow();
}

std::size_t ContinuousClockLinux::pendingCount() const {
    return m_timer->queue.size();
}

std::unique_ptr<ContinuousClock::Wakeup> ContinuousClockLinux::wakeAt(Instant deadline, std::function<void()> fired) {
    Timer& timer = *m_timer;
    deadline = std::max(deadline, Instant(1));
    if (!timer.watch()) {
        if (!std::exchange(timer.warned, true))
            qWarning("The continuous clock cannot wake TALVORN; a deadline now counts only time awake.");
        return std::make_unique<FallbackWakeup>(deadline, std::move(fired));
    }
    const auto entry = timer.queue.emplace(deadline, Timer::Pending{std::move(fired)});
    if (entry == timer.queue.begin() && !timer.arm(deadline)) {
        auto pending = std::move(entry->second.fired);
        timer.queue.erase(entry);
        if (!std::exchange(timer.warned, true))
            qWarning("The continuous clock cannot wake TALVORN; a deadline now counts only time awake.");
        return std::make_unique<FallbackWakeup>(deadline, std::move(pending));
    }
    // The entry is found again by its place in the queue: a multimap keeps its iterators until erased,
    // and a fired entry is erased before its callback runs, which leaves the wake-up nothing to cancel.
    auto token = std::make_shared<bool>(true);
    const auto id = entry;
    entry->second.fired = [token, inner = std::move(entry->second.fired)]() mutable {
        *token = false;
        inner();
    };
    return std::make_unique<SharedWakeup>([weak = std::weak_ptr<Timer>(m_timer), token, id] {
        const auto timer = weak.lock();
        if (!timer || !*token)
            return;
        const bool first = id == timer->queue.begin();
        timer->queue.erase(id);
        if (first)
            timer->rearm();
    });
}

} // namespace talvorn::platform
