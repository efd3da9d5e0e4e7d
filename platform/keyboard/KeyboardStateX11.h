#pragma once

#include "platform/keyboard/KeyboardState.h"

#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// Asks the X server, on the shared X connection, for the modifier state of the core keyboard.
class KeyboardStateX11 final : public KeyboardState {
public:
    // Without a connection (null), or once it is lost, every answer is false.
    explicit KeyboardStateX11(std::shared_ptr<XcbEventDispatcher> x);
    ~KeyboardStateX11() override;

    bool isConnected() const;
    bool isShiftHeld() const override;
    // From the keyboard extension's locked modifiers; its state notifications tell of changes.
    bool isCapsLockOn() const override;
    std::unique_ptr<Watch> watchCapsLock(std::function<void(bool on)> changed) override;

private:
    std::shared_ptr<XcbEventDispatcher> m_x;
};

} // namespace talvorn::platform
