#pragma once

#include "platform/keyboard/KeyboardState.h"

#include <memory>
#include <optional>

namespace talvorn::platform {

class XcbEventDispatcher;

// Asks the X server, on the shared X connection, for the modifier state of the core keyboard.
class KeyboardStateX11 final : public KeyboardState {
public:
    // Without a connection (null), or once it is lost, every answer is false. `shiftHeldAtLaunch` is
    // the server's answer read while the connection was opened at launch: the first ask takes it
    // instead of a round trip, which on a busy machine kept the launch waiting for the server's turn.
    explicit KeyboardStateX11(std::shared_ptr<XcbEventDispatcher> x,
                              std::optional<bool> shiftHeldAtLaunch = std::nullopt);
    ~KeyboardStateX11() override;

    bool isConnected() const;
    bool isShiftHeld() const override;
    // From the keyboard extension's locked modifiers; its state notifications tell of changes.
    bool isCapsLockOn() const override;
    std::unique_ptr<Watch> watchCapsLock(std::function<void(bool on)> changed) override;

private:
    std::shared_ptr<XcbEventDispatcher> m_x;
    mutable std::optional<bool> m_shiftHeldAtLaunch;
};

} // namespace talvorn::platform
