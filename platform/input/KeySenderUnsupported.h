#pragma once

#include "platform/input/KeySender.h"

namespace talvorn::platform {

// Where keys cannot be sent to other applications: posts nothing and says so through canPostKeys.
class KeySenderUnsupported final : public KeySender {
public:
    bool canPostKeys() const override { return false; }
    std::optional<quint32> keyCodeForCharacter(const QString&) const override { return std::nullopt; }
    void postKeyPress(quint32, KeyModifiers, InjectionMark) override {}
    void postBackspaces(int, InjectionMark) override {}
    Chord pasteChord() const override { return {}; }
    KeyModifiers heldModifiers() const override { return {}; }
    bool nonModifierKeyHeld() const override { return false; }
    quint32 focusedWindow() const override { return 0; }
};

} // namespace talvorn::platform
