#pragma once

#include "platform/hotkeys/HotKeys.h"

#include <QString>

namespace talvorn::platform {

// Hot keys in a session without an X server (Wayland, a console): nothing can be grabbed, and every
// grab says why.
class HotKeysUnsupported final : public HotKeys {
public:
    // `reason`: the sentence every grab fails with; the default says that no X11 session is there.
    explicit HotKeysUnsupported(QString reason = {});

    bool isSupported() const override { return false; }
    std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> grab(HotKeyCombination combination,
                                                                   std::function<void()> onPressed,
                                                                   std::function<void()> onReleased) override;
    std::unique_ptr<KeyboardHold> holdKeyboard(std::function<void(const HoldKeyPress&)>, std::chrono::milliseconds) override {
        return nullptr;
    }

private:
    QString m_reason;
};

} // namespace talvorn::platform
