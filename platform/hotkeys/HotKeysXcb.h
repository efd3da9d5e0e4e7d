#pragma once

#include "platform/hotkeys/HotKeys.h"

#include <QString>
#include <expected>
#include <memory>

namespace talvorn::platform {

// Hot keys as passive key grabs on the X root window, over an xcb connection of our own whose events
// are read on the main thread. command is Super (Mod4), option Alt (Mod1), control Control, shift
// Shift; every grab also covers the CapsLock and NumLock states. A combination another X client holds
// comes back BadAccess and is a conflict; the X server does not refuse the same client twice, so a
// combination this process holds already is refused here.
class HotKeysXcb final : public HotKeys {
public:
    // Connects to `displayName` (empty: $DISPLAY). Main thread only, after QCoreApplication exists.
    static std::expected<std::unique_ptr<HotKeysXcb>, PlatformError> connect(const QString& displayName = {});
    ~HotKeysXcb() override;

    bool isSupported() const override { return true; }
    std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> grab(HotKeyCombination combination,
                                                                   std::function<void()> onPressed,
                                                                   std::function<void()> onReleased) override;

    // Whether the X server suppresses the release/press pairs of a held key (XKB detectable
    // auto-repeat); without it such pairs are recognised by their equal timestamps and dropped.
    bool hasDetectableAutoRepeat() const;

    struct State;

private:
    explicit HotKeysXcb(std::shared_ptr<State> state);

    // Shared with the grabs, which may outlive this object.
    std::shared_ptr<State> m_state;
};

} // namespace talvorn::platform
