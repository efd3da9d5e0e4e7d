#pragma once

#include "platform/input/KeySender.h"

#include <memory>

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

    // How a window of this WM_CLASS pastes by default: whether it is a terminal, and then whether its
    // paste key is Shift+Insert (reading PRIMARY) rather than Control+Shift+V.
    enum class PasteKeys { controlV, controlShiftV, shiftInsert };
    static PasteKeys pasteKeysOf(const QString& windowClass);

    struct Private;

private:
    explicit KeySenderXtest(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace talvorn::platform
