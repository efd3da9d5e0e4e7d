#pragma once

#include "platform/switcherinput/SwitcherInput.h"

#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// The switcher's input on the shared X connection. Shortcuts are passive key grabs on the root window
// in every CapsLock and NumLock variant (command is Super, option Alt). When one fires, the keyboard is
// grabbed actively on the root window at the time of that very key press, so the key's release and the
// modifiers' release come to us, and the modifier state is read from the server right after. The
// active window and the current desktop are the window manager's _NET_ACTIVE_WINDOW and
// _NET_CURRENT_DESKTOP on the root window.
class SwitcherInputXcb final : public SwitcherInput {
public:
    // Main thread, after QCoreApplication exists.
    explicit SwitcherInputXcb(std::shared_ptr<XcbEventDispatcher> x);
    ~SwitcherInputXcb() override;

    bool isSupported() const override;
    void setHandlers(Handlers handlers) override;
    std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> grabShortcut(int id,
                                                                          HotKeyCombination combination) override;
    bool holdKeyboard() override;
    void releaseKeyboard() override;
    bool isHoldingKeyboard() const override;
    quint32 heldModifiers() const override;
    std::function<void()> emergencyRelease() const override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace talvorn::platform
