#pragma once

namespace talvorn::platform {

// The keyboard as it is right now, before any window of ours exists.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;

    // Whether Shift is held at this moment; false where the session cannot tell.
    virtual bool isShiftHeld() const = 0;
};

} // namespace talvorn::platform
