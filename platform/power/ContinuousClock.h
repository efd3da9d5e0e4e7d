#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace talvorn::platform {

// The clocks keep-awake measures with: the wall clock, which the user may set, and the continuous
// clock, which keeps counting while the machine sleeps and never jumps. A QTimer stops while the
// machine is suspended, so every deadline that must count time asleep waits here. Main thread only.
class ContinuousClock {
public:
    using Instant = std::chrono::nanoseconds;

    // A pending wake-up; destroying it cancels it.
    class Wakeup {
    public:
        virtual ~Wakeup() = default;
    };

    virtual ~ContinuousClock() = default;

    virtual QDateTime wallNow() const = 0;
    // Time since boot, sleep included.
    virtual Instant continuousNow() const = 0;
    // Calls `fired` once on the main thread when the continuous clock reaches `deadline` (at once,
    // from the event loop, when it has passed). Never calls it from within this call.
    virtual std::unique_ptr<Wakeup> wakeAt(Instant deadline, std::function<void()> fired) = 0;
};

} // namespace talvorn::platform
