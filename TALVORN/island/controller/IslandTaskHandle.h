#pragma once

#include "platform/power/ContinuousClock.h"

#include <memory>

namespace talvorn {

// A pending wait of the island controller; dropping it cancels the wait.
class IslandTaskHandle {
public:
    explicit IslandTaskHandle(std::unique_ptr<platform::ContinuousClock::Wakeup> wakeup)
        : m_wakeup(std::move(wakeup)) {}

private:
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_wakeup;
};

} // namespace talvorn
