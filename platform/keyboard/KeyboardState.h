#pragma once

#include <functional>
#include <memory>

namespace talvorn::platform {

// The keyboard as it is right now, before any window of ours exists, and its Caps Lock as it changes.
class KeyboardState {
public:
    // Destroying it stops the watch.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~KeyboardState() = default;

    // Whether Shift is held at this moment; false where the session cannot tell.
    virtual bool isShiftHeld() const = 0;
    // Whether Caps Lock is on at this moment; false where the session cannot tell.
    virtual bool isCapsLockOn() const = 0;
    // Calls `changed` on the main thread with Caps Lock's state each time a locked modifier is switched,
    // whichever program has the keyboard (so Num Lock's switch repeats Caps Lock's state: compare).
    // Null where the session cannot tell. Main thread.
    virtual std::unique_ptr<Watch> watchCapsLock(std::function<void(bool on)> changed) = 0;
};

} // namespace talvorn::platform
