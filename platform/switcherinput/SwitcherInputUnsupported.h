/*
 * Answers the whole SwitcherInput interface without touching a keyboard: handlers are dropped,
 * holds fail, and a shortcut request returns the stored reason as its error.
 */
#pragma once

#include "platform/switcherinput/SwitcherInput.h"

namespace talvorn::platform {

// Where no session-wide keyboard can be reached (Wayland, no X server): grabs nothing and says why.
class SwitcherInputUnsupported final : public SwitcherInput {
public:
    // An empty reason selects the general X11 sentence, so the error always has words.
    explicit SwitcherInputUnsupported(QString reason = {})
        : m_reason(reason.isEmpty() ? QStringLiteral("The window switcher's shortcut needs an X11 session, so it "
                                                     "cannot be used here.")
                                    : std::move(reason)) {}

    bool isSupported() const override { return false; }
    void setHandlers(Handlers) override {}
    std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> grabShortcut(int, HotKeyCombination) override {
        return std::unexpected(PlatformError{m_reason});
    }
    bool holdKeyboard() override { return false; }
    void releaseKeyboard() override {}
    bool isHoldingKeyboard() const override { return false; }
    quint32 heldModifiers() const override { return 0; }
    std::function<void()> emergencyRelease() const override {
        // An empty lambda rather than an empty std::function, which would throw when the watchdog
        // called it.
        return [] {};
    }

private:
    QString m_reason;
};

} // namespace talvorn::platform
