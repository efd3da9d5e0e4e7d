#pragma once

#include <chrono>
#include <functional>

namespace talvorn {

// A one-shot deadline on the continuous clock, which keeps counting while the machine sleeps.
// Main thread only.
class ContinuousTimer {
public:
    virtual ~ContinuousTimer() = default;

    // Calls `fired` once, on the main thread, when `delay` has passed; starting again replaces the
    // earlier deadline. Destroying the timer cancels it without a call.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fired) = 0;
};

} // namespace talvorn
