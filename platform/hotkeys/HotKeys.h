#pragma once

#include "platform/PlatformError.h"

#include <QtGlobal>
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
};

} // namespace talvorn::platform
