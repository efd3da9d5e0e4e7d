#pragma once

#include "platform/power/PowerEvent.h"

#include <functional>

namespace talvorn::platform {

// Tells its owner when keep-awake safety and timing must be looked at again. It reads no values: the
// owner reads them when told. Main thread only; events arrive on the main thread, one call each, in
// the order they happened, neither merged nor delayed.
class PowerEvents {
public:
    using Handler = std::function<void(PowerEvent)>;

    virtual ~PowerEvents() = default;

    // Kept across stop and start, so a later start reports to the same owner.
    virtual void setOnEvent(Handler handler) = 0;
    // Registers everything (a second start replaces the first's registrations); false, with nothing
    // registered, when the power source cannot be watched at all.
    virtual bool start() = 0;
    // Removes every registration; harmless when nothing runs.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // While held, a coming sleep waits for the owner's work that the sleep event started on another
    // thread, up to the system's own delay limit; releasing it (or stopping) lets the sleep go on. A
    // facility that cannot delay a sleep ignores it.
    virtual void holdSleep(bool held) { static_cast<void>(held); }
    // Called on the main thread, while running, when this login session stops being the active one
    // (another user's session or a text console took the seat). Kept across stop and start. A
    // facility that cannot tell ignores it.
    virtual void setOnSessionInactive(std::function<void()> handler) { static_cast<void>(handler); }
};

} // namespace talvorn::platform
