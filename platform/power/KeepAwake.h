#pragma once

#include "platform/PlatformError.h"

#include <expected>

namespace talvorn::platform {

// The one lock that keeps the machine from sleeping while the user asked for it: idle system sleep
// always, idle display sleep too when asked. Main thread only; `begin` answers before it returns,
// because the caller shows a session as running only once the lock is really held.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;

    // Takes a new lock and only then lets go of the held one, so the machine is never unguarded in
    // between. When the system refuses, the held lock (if any) stays exactly as it was and the error
    // says why.
    virtual std::expected<void, PlatformError> begin(bool keepDisplayAwake) = 0;
    // Lets go of the held lock; nothing when none is held.
    virtual void end() = 0;
    virtual bool isActive() const = 0;
};

} // namespace talvorn::platform
