#pragma once

#include "platform/hotkeys/HotKeys.h"

#include <QList>
#include <QString>
#include <memory>

namespace talvorn::platform {

// In-memory hot keys for tests. Grabs follow the real backend's contract: a combination marked as
// taken by another application, or one already grabbed here, fails with the backend's sentence; an
// unknown key code fails too. press() and release() play the user's keys: a press of a held key is
// an auto-repeat and calls nothing, and a release reaches the grab that took the press.
class FakeHotKeys final : public HotKeys {
public:
    FakeHotKeys();
    ~FakeHotKeys() override;

    bool isSupported() const override;
    std::expected<std::unique_ptr<HotKeyGrab>, PlatformError> grab(HotKeyCombination combination,
                                                                   std::function<void()> onPressed,
                                                                   std::function<void()> onReleased) override;
    // A hold, unless the keyboard is marked as held by another client (or unsupported). Its bound is
    // kept for the test to read; it never runs out by itself.
    std::unique_ptr<KeyboardHold> holdKeyboard(std::function<void(const HoldKeyPress&)> onPressed,
                                               std::chrono::milliseconds bound) override;

    void setOnWindowManagerReplaced(std::function<void()> replaced) override;
    // Another window manager took over: calls the function set, at once.
    void replaceWindowManager();

    // Unsupported: every grab fails as HotKeysUnsupported's do.
    void setSupported(bool supported);
    // Another application holds (or gives up) the combination.
    void markTaken(HotKeyCombination combination);
    void markFree(HotKeyCombination combination);

    // Every grab asked for, in order, whatever came of it.
    QList<HotKeyCombination> requestedGrabs() const;
    // The combinations grabbed now, in the order taken.
    QList<HotKeyCombination> grabbed() const;
    bool isGrabbed(HotKeyCombination combination) const;

    void setKeyboardTaken(bool taken);
    // Whether a hold has the keyboard now, and the bound the last one was taken with.
    bool isKeyboardHeld() const;
    std::chrono::milliseconds lastHoldBound() const;
    // A key pressed while the keyboard is held; answers whether a hold received it.
    bool typeHeld(const HoldKeyPress& key);

    // Answers whether a grab received the event.
    bool press(HotKeyCombination combination);
    bool release(HotKeyCombination combination);
    bool isHeld(HotKeyCombination combination) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace talvorn::platform
