#pragma once

#include "platform/power/DisplayAwake.h"

#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// The X server's screen saver held through MIT-SCREEN-SAVER's Suspend, on the shared connection. The
// server counts the suspends of each client and drops them when the client's connection closes, so a
// crash or a kill never leaves the screen held on; while suspended, the server runs neither the screen
// saver's timer nor DPMS's. A hold also resets the idle timer, so a screen already blanked comes back
// as a session that keeps it on begins.
class DisplayAwakeXcb final : public DisplayAwake {
public:
    // `x` may be null (no X server): nothing is held then.
    explicit DisplayAwakeXcb(std::shared_ptr<XcbEventDispatcher> x);
    ~DisplayAwakeXcb() override;

    std::unique_ptr<Hold> hold() override;

private:
    class SuspendHold;

    std::shared_ptr<XcbEventDispatcher> m_x;
};

} // namespace talvorn::platform
