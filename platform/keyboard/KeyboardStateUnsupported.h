#pragma once

#include "platform/keyboard/KeyboardState.h"

namespace talvorn::platform {

// For sessions that cannot tell what is held (Wayland, no display): Shift never counts as held, so
// safe mode is reached through "--safe-mode" there.
class KeyboardStateUnsupported final : public KeyboardState {
public:
    bool isShiftHeld() const override { return false; }
    bool isCapsLockOn() const override { return false; }
    std::unique_ptr<Watch> watchCapsLock(std::function<void(bool)>) override { return nullptr; }
};

} // namespace talvorn::platform
