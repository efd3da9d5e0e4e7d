#pragma once

#include "TALVORN/shortcuts/ShortcutModifiers.h"

#include <QString>
#include <Qt>
#include <optional>

namespace talvorn {

namespace platform {
class KeyPosition;
} // namespace platform

// How a key typed into the application becomes a recorded shortcut: the stored virtual key code (the
// numbering the records keep: 0 A, 36 Return, 123 Left Arrow…), the label shown for the key, and the
// modifier set. Codes come from the platform's one table of virtual keys, reached through the X
// keysym that each Qt key stands for, so the recorder and the hot-key backend agree on every key.
class ShortcutKeys final {
public:
    ShortcutKeys() = delete;

    // A key as the recorder stores it.
    struct RecordedKey {
        quint32 virtualKeyCode = 0;
        QString label;
        friend bool operator==(const RecordedKey&, const RecordedKey&) = default;
    };

    // The key at X keycode `keycode` by its position, whatever the modifiers make it type: the keysym
    // at level 0 of the first group, or, where the table names no such key (a Cyrillic letter,
    // AZERTY's "&"), the US layout's keysym on the same keycode. Labelled by that keysym, so
    // Ctrl+Shift+1 is "1" and Alt on the Russian "ф" is "A". None where neither names a key of the
    // table (keypad keys without Num Lock, keys a PC keyboard lacks): the caller falls back to the Qt key.
    static std::optional<RecordedKey> keyAtPosition(const platform::KeyPosition& keyboard, quint32 keycode);
    // The virtual key code of an X keysym; none for keysyms the table does not name.
    static std::optional<quint32> virtualKeyCodeOfKeysym(quint32 keysym);

    // The virtual key code of a Qt key; `keypad` for keys of the numeric keypad. None for keys the
    // records cannot name (modifier keys, characters of other scripts, keys a PC keyboard lacks).
    static std::optional<quint32> virtualKeyCode(int qtKey, bool keypad);
    // The label stored with a recorded key: a readable symbol for keys that type nothing printable
    // (↩ ⇥ Space ⌫ ⌦ ⌤ ⎋ ← → ↓ ↑, the function keys' and other named keys' names), otherwise the
    // character the key types, upper-cased. None when the key has neither.
    static std::optional<QString> keyLabel(quint32 virtualKeyCode, int qtKey);
    // A stored key label as shown to the user: the records keep the glyphs of keys that type nothing
    // ("↩", "⇥", "⌫"), a Linux desktop names those keys in words ("Return", "Tab", "Backspace").
    static QString displayLabel(const QString& keyLabel);
    // Super is command, Alt option, Control control and Shift shift; other modifiers are dropped.
    static ShortcutModifiers modifiers(Qt::KeyboardModifiers modifiers);
    // Modifier and lock keys, which start a combination rather than end it.
    static bool isModifierKey(int qtKey);
};

} // namespace talvorn
