#pragma once

#include "platform/power/ContinuousClock.h"

#include <memory>

namespace talvorn::platform {

// CLOCK_BOOTTIME. The wake-ups share one timerfd on it, watched by the event loop and set to the
// earliest of them: a controller that waits again after every read would otherwise make and close a
// descriptor and its watch each time. Wake-ups may outlive the clock; they then never fire.
class ContinuousClockLinux final : public ContinuousClock {
public:
    ContinuousClockLinux();
    ~ContinuousClockLinux() override;
    ContinuousClockLinux(const ContinuousClockLinux&) = delete;
    ContinuousClockLinux& operator=(const ContinuousClockLinux&) = delete;

    QDateTime wallNow() const override;
    Instant continuousNow() const override;
    std::unique_ptr<Wakeup> wakeAt(Instant deadline, std::function<void()> fired) override;

    // How many wake-ups wait, for tests.
    std::size_t pendingCount() const;

private:
    struct Timer;
    std::shared_ptr<Timer> m_timer;
};

} // namespace talvorn::platform
