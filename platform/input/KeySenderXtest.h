#pragma once

#include "platform/input/KeySender.h"

#include <QList>
#include <array>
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
    void releaseHeldKeys(int presses) override;

    // How a window of this WM_CLASS pastes by default: whether it is a terminal, and then whether its
    // paste key is Shift+Insert (reading PRIMARY) rather than Control+Shift+V.
    // `none` for the Xaw applications, whose text binds no paste key.
    enum class PasteKeys { controlV, controlShiftV, shiftInsert, none };
    static PasteKeys pasteKeysOf(const QString& windowClass);
    // The process holds the master side of a pseudo-terminal open: it is a terminal emulator,
    // whatever its name. `procRoot` is the folder /proc is under.
    static bool holdsTerminalMaster(qint64 pid, const QString& procRoot = {});

    // One key event the hold took: a press or release, its key code and the X modifier mask (Shift 0x1,
    // Control 0x4, Mod1…Mod5 0x8…0x80) in force as it came.
    struct HeldKey {
        bool press = false;
        quint32 keyCode = 0;
        quint16 state = 0;
        bool operator==(const HeldKey&) const = default;
    };
    // The keyboard's modifiers: for each of the eight X modifiers its keys, the first pressed for it.
    using ModifierMap = std::array<QList<quint32>, 8>;
    // The key events (with no state) that type the held keys again, each as it was typed: a key whose modifiers are
    // not all down now (`stateNow`) gets the missing ones pressed around it. The user's own modifier
    // presses are not typed again (each key carries what they did), except a modifier tapped alone.
    // Every other press the hold swallowed is typed whole, in order, whether its key is still down or
    // its release came while the keyboard was let go: programs type on the press, and the user's own
    // release of a key already up again is dropped by the server. A key still down now (`downNow`) is
    // let up first: the server drops a synthetic press of a key its device holds down (another
    // program's synthetic typing, as xdotool's, shares that device).
    static QList<HeldKey> replayOf(const QList<HeldKey>& held, const ModifierMap& modifiers, quint16 stateNow,
                                   const std::function<bool(quint32)>& downNow);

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
