#pragma once

#include "platform/input/KeyGuard.h"

namespace talvorn::platform {

// The guard as synchronous passive grabs of the Q and W keys under Control (with and without Caps
// Lock and Num Lock) on the root window, on a private connection served by a thread of its own: a
// pass replays the frozen press to the focused window, a swallow keeps the keyboard's next event
// coming to us, so that a later auto-repeat can still be handed on. Core key grabs, not XInput 2
// ones: the X server (Xorg 21) drops a replayed XInput 2 key press instead of delivering it.
class KeyGuardXcb final : public KeyGuard {
public:
    // An empty display name means $DISPLAY.
    explicit KeyGuardXcb(QString display = {});
    std::expected<std::unique_ptr<Guarding>, PlatformError> guard(Keys keys, Handler handler) override;

private:
    QString m_display;
};

} // namespace talvorn::platform
