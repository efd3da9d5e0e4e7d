#pragma once

#include "platform/PlatformError.h"
#include "platform/hotkeys/HotKeys.h"

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// A key pressed while the keyboard is held for a switcher session. Only the keys a switcher acts on
// are named; every other key is `text` (what it types) or `other`.
struct HeldKey {
    enum class Kind { escape, returnKey, keypadEnter, left, right, up, down, backspace, find, text, other };
    Kind kind = Kind::other;
    // The modifiers held with it: command 1 (Super), option 2 (Alt), control 4, shift 8.
    quint32 modifiers = 0;
    // What the key types, for `text`.
    QString text;

    friend bool operator==(const HeldKey&, const HeldKey&) = default;
};

// The input of a held-shortcut window switcher. A shortcut is grabbed on the whole session twice, as
// itself (forward) and with Shift (backward), all or nothing. When it fires, the backend holds the
// whole keyboard at once, before the key's release can slip past, and reads the modifiers right after
// taking it: a quick tap can end before the hold starts. While the keyboard is held every key comes
// here: the shortcut again (auto-repeat included) as a step, modifier changes, and the other keys for
// the switcher to act on; nothing reaches other applications.
//
// A hold ends when the owner releases it, after `holdTimeLimit` without a key, when another client
// takes the keyboard, or through emergencyRelease(); the last three report onHoldLost. A hang of the
// main thread must never leave the user's keyboard locked: emergencyRelease() works from any thread.
//
// It also reports which window became active and when the desktop switched, both as the window
// manager publishes them. Main thread only, except emergencyRelease().
class SwitcherInput {
public:
    static constexpr std::chrono::seconds holdTimeLimit{30};

    struct Handlers {
        // A grabbed shortcut was pressed: `id` as given to grabShortcut, `backward` when Shift was held.
        std::function<void(int id, bool backward)> onShortcut;
        // While the keyboard is held: a key other than a grabbed shortcut.
        std::function<void(const HeldKey& key)> onKey;
        // While the keyboard is held: the modifiers after a change (bits as in HeldKey).
        std::function<void(quint32 modifiers)> onModifiers;
        // The hold ended without the owner asking.
        std::function<void()> onHoldLost;
        // Another window became active (its X id; 0 when none is).
        std::function<void(quint32 window)> onActiveWindowChanged;
        // The current desktop changed.
        std::function<void()> onDesktopChanged;
    };

    virtual ~SwitcherInput() = default;

    virtual bool isSupported() const = 0;
    virtual void setHandlers(Handlers handlers) = 0;

    // Grabs the combination (which must not hold Shift) and the same with Shift. When either is taken
    // by another client, neither stays grabbed and the sentence says so.
    virtual std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> grabShortcut(int id,
                                                                                  HotKeyCombination combination) = 0;

    // Holds the keyboard for a switcher opened without its shortcut (a menu or a button). True when
    // it is held, now or already.
    virtual bool holdKeyboard() = 0;
    virtual void releaseKeyboard() = 0;
    virtual bool isHoldingKeyboard() const = 0;
    // The modifiers held now as last seen: read right after taking the keyboard and followed since.
    virtual quint32 heldModifiers() const = 0;

    // Releases the keyboard from any thread, for the hang watchdog. The function stays safe to call
    // after this object is gone.
    virtual std::function<void()> emergencyRelease() const = 0;
};

} // namespace talvorn::platform
