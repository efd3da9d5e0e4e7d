#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "platform/switcherinput/SwitcherInput.h"

#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// Turns the session's input into the few events that drive the window switcher. It owns the
// switcher's own two hot keys (not the application's shared registries): the switcher shortcut
// (identifiers 0 forward, 1 backward with Shift) and the current-application shortcut (2 and 3), each
// registered in both directions or not at all. Escape, a desktop switch and a hold that ended on its
// own cancel; the other keys pressed while the keyboard is held go to `onKey`. Main thread only; the
// owner stops it before it goes.
class SwitcherInputService final {
public:
    explicit SwitcherInputService(platform::SwitcherInput& input);
    ~SwitcherInputService();

    SwitcherInputService(const SwitcherInputService&) = delete;
    SwitcherInputService& operator=(const SwitcherInputService&) = delete;

    // +1 forward or -1 backward, and whether it was the current-application shortcut.
    std::function<void(int step, bool currentApp)> onStep;
    // The modifiers held after a change: command 1, option 2, control 4, shift 8.
    std::function<void(quint32 modifiers)> onModifiers;
    std::function<void()> onCancel;
    // Another window became active (its X id).
    std::function<void(quint32 window)> onFocus;
    // A key other than Escape while the keyboard is held.
    std::function<void(const platform::HeldKey& key)> onKey;

    // Stops first, then registers both shortcuts; answers the switcher shortcut's state and leaves
    // the current-application shortcut's in currentAppRegistrationState().
    GlobalHotKeyRegistrationState start(const std::optional<KeyboardShortcut>& shortcut,
                                        const std::optional<KeyboardShortcut>& currentAppShortcut);
    // Releases both shortcuts and the keyboard. Harmless when nothing is registered.
    void stop();
    GlobalHotKeyRegistrationState currentAppRegistrationState() const { return m_currentAppState; }

    bool holdKeyboard() { return m_input.holdKeyboard(); }
    void releaseKeyboard() { m_input.releaseKeyboard(); }
    bool isHoldingKeyboard() const { return m_input.isHoldingKeyboard(); }
    quint32 heldModifiers() const { return m_input.heldModifiers(); }

private:
    GlobalHotKeyRegistrationState registerShortcut(int id, const std::optional<KeyboardShortcut>& shortcut);

    platform::SwitcherInput& m_input;
    std::unique_ptr<platform::HotKeyGrab> m_primary;
    std::unique_ptr<platform::HotKeyGrab> m_currentApp;
    GlobalHotKeyRegistrationState m_currentAppState = GlobalHotKeyRegistrationState::inactive;
    // Lets the facility's handlers find out whether this service still exists.
    std::shared_ptr<SwitcherInputService*> m_self;
};

} // namespace talvorn
