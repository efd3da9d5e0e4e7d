#pragma once

#include "platform/input/KeySender.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

class InjectionLedger;

// Synthetic keys through the XTest extension on a connection of our own, with the keys found in the
// current XKB layout. Every press is recorded in the ledger first, so the typed-key listener knows
// it as ours.
class KeySenderXtest final : public KeySender {
public:
    // Nothing when no X server answers on `display` (empty: $DISPLAY).
    static std::unique_ptr<KeySenderXtest> open(std::shared_ptr<InjectionLedger> ledger, const QString& display = {});
    ~KeySenderXtest() override;

    bool canPostKeys() const override;
    std::optional<quint32> keyCodeForCharacter(const QString& character) const override;
    std::optional<quint32> keyCodeForSymbol(quint32 keysym) const override;
    void postKeyPress(quint32 keyCode, KeyModifiers modifiers, InjectionMark mark) override;
    void postBackspaces(int count, InjectionMark mark) override;
    Chord pasteChord() const override;
    KeyModifiers heldModifiers() const override;
    bool nonModifierKeyHeld() const override;
    quint32 focusedWindow() const override;
    // An active grab of the keyboard on our connection: the held keys queue there as events.
    bool holdTypedKeys(std::chrono::milliseconds limit) override;
    void releaseHeldKeys() override;

    // How a window of this WM_CLASS pastes by default: whether it is a terminal, and then whether its
    // paste key is Shift+Insert (reading PRIMARY) rather than Control+Shift+V.
    // `none` for the Xaw applications, whose text binds no paste key.
    enum class PasteKeys { controlV, controlShiftV, shiftInsert, none };
    static PasteKeys pasteKeysOf(const QString& windowClass);

    struct Private;

private:
    struct Hold;
    explicit KeySenderXtest(std::unique_ptr<Private> d);
    // Sends keys with the hold, if any, let go meanwhile; `send` answers the key it released last.
    // The hold's lock is taken.
    void sendFree(const std::function<quint32()>& send);
    void releaseLocked();
    // Reads the connection's queue into the held keys; with `releasedKey`, until its raw release came
    // or `until` passed (false then). The hold's lock is held.
    bool readHeld(std::optional<quint32> releasedKey, std::chrono::steady_clock::time_point until);
    std::unique_ptr<Private> d;
    std::unique_ptr<Hold> m_hold;
};

} // namespace talvorn::platform
