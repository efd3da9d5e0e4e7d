#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// A system-wide key combination in the records' own terms.
struct HotKeyCombination {
    static constexpr quint32 command = 1; // Super on X11
    static constexpr quint32 option = 2;  // Alt
    static constexpr quint32 control = 4;
    static constexpr quint32 shift = 8;

    quint32 keyCode = 0;   // the stored virtual key code; the backend translates it
    quint32 modifiers = 0; // command 1, option 2, control 4, shift 8
    friend bool operator==(const HotKeyCombination&, const HotKeyCombination&) = default;
};

// One held grab; destroying it releases the key. Destroy it on the main thread; it may outlive the
// HotKeys that made it (it then holds nothing).
class HotKeyGrab {
public:
    virtual ~HotKeyGrab() = default;
};

// A key pressed while the keyboard was held, in Qt's terms: what a focused field would have been given.
struct HoldKeyPress {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text; // what the key types under the layout; empty for keys that type nothing
    friend bool operator==(const HoldKeyPress&, const HoldKeyPress&) = default;
};

// A short hold of the whole keyboard; destroying it or its bound running out lets go, but while a hot
// key is still down the keyboard stays taken until that key is up, as the key's own grab keeps it.
// Main thread.
class KeyboardHold {
public:
    virtual ~KeyboardHold() = default;
    // Lets go of the keyboard: now, or once a hot key still down is up (its release must reach the hot
    // keys, not the focused window). Keys pressed before still reach the hold's callback (from the
    // event loop, in order); none pressed after.
    virtual void release() = 0;
    virtual bool isHeld() const = 0;
};

// System-wide hot keys. Main thread only. A held key reports one press and one release: auto-repeat
// never reaches the callbacks, and the release comes even when the modifiers went up first.
class HotKeys {
public:
    virtual ~HotKeys() = default;

    virtual bool isSupported() const = 0;
    // Grabs the combination. A combination another client holds, or one this process already holds,
    // is a conflict and fails with a sentence. Callbacks run on the main thread.
    virtual std::expected<std::unique_ptr<HotKeyGrab>, PlatformError>
    grab(HotKeyCombination combination, std::function<void()> onPressed,
         std::function<void()> onReleased) = 0;

    // Takes the whole keyboard for at most `bound`, so that keys typed between a hot key and the focus
    // reaching the window it opens go to `onPressed` (main thread, in order) instead of the window
    // that had the focus. Null when the keyboard cannot be held (another client holds it, no display).
    virtual std::unique_ptr<KeyboardHold> holdKeyboard(std::function<void(const HoldKeyPress&)> onPressed,
                                                       std::chrono::milliseconds bound) = 0;

    // Calls `replaced` on the main thread a little after another window manager took over (or the
    // last one left): the keys the old one bound went with it and the new one may bind others, so an
    // owner whose grab was refused tries again, and a page naming the manager reads its name again.
    // One function at a time; an empty one stops the calls. Never called where the session cannot
    // tell.
    virtual void setOnWindowManagerReplaced(std::function<void()> replaced) { (void)replaced; }
};

} // namespace talvorn::platform
