#pragma once

#include "platform/power/ContinuousClock.h"

namespace talvorn::platform {

// CLOCK_BOOTTIME, with each wake-up a timerfd on it watched by the event loop.
class ContinuousClockLinux final : public ContinuousClock {
public:
    QDateTime wallNow() const override;
    Instant continuousNow() const override;
    std::unique_ptr<Wakeup> wakeAt(Instant deadline, std::function<void()> fired) override;
};

} // namespace talvorn::platform
