#pragma once

#include "platform/PlatformError.h"

#include <expected>

namespace talvorn::platform {

// Whether the desktop opens TALVORN when the user logs in. Main thread only; no call waits for more
// than one small local file.
class LaunchAtLogin {
public:
    virtual ~LaunchAtLogin() = default;

    // Read afresh on every call: the desktop's own settings may have changed it meanwhile.
    virtual bool isEnabled() const = 0;
    // Asking for the state it already has succeeds without touching anything.
    virtual std::expected<void, PlatformError> setEnabled(bool enabled) = 0;
};

} // namespace talvorn::platform
