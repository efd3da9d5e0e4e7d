#pragma once

#include "platform/hotkeys/HotKeys.h"

#include <expected>
#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// Hot keys as passive key grabs on the X root window, on the shared X connection, whose events are
// delivered on the main thread. command is Super (Mod4), option Alt (Mod1), control Control, shift
// Shift; every grab also covers the CapsLock and NumLock states. A combination another X client holds
// comes back BadAccess and is a conflict; the X server does not refuse the same client twice, so a
// combination this process holds already is refused here.
//
// A grab follows its key: after a keyboard mapping or layout change every held grab is taken again on
// the key codes and lock variants of the new mapping. After the connection is lost nothing is
// supported any more and every grab fails saying so.
class HotKeysXcb final : public HotKeys {
public:
    // Main thread only, after QCoreApplication exists.
    explicit HotKeysXcb(std::shared_ptr<XcbEventDispatcher> x);
    ~HotKeysXcb() override;

    bool isSupported() const override;
    std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> grab(HotKeyCombination combination,
                                                                   std::function<void()> onPressed,
                                                                   std::function<void()> onReleased) override;
    // An active grab of the keyboard on the shared connection, whose presses are translated with the
    // core keyboard mapping (Shift, Caps Lock and Num Lock; other levels are not typed).
    std::unique_ptr<KeyboardHold> holdKeyboard(std::function<void(const HoldKeyPress&)> onPressed,
                                               std::chrono::milliseconds bound) override;
    // Follows the root's _NET_SUPPORTING_WM_CHECK; calls once the changes have been still for a moment.
    void setOnWindowManagerReplaced(std::function<void()> replaced) override;

    struct State;

private:
    // Shared with the grabs, which may outlive this object.
    std::shared_ptr<State> m_state;
};

} // namespace talvorn::platform
