#pragma once

#include "platform/input/InjectionMark.h"
#include "platform/input/KeyModifiers.h"

#include <QString>
#include <QtGlobal>

namespace talvorn::platform {

// One key press or pointer press of the user, as the typed-key listener reports it. Holds typed
// characters: it is never logged, stored or kept beyond the listener's callback.
struct ObservedKey {
    enum class Kind {
        key,
        // A press of the primary or secondary pointer button: the caret may have moved.
        pointerPress,
        // The focused window changed: earlier typing no longer stands before the caret.
        focusChange,
    };
    // What the key is, by its keysym in the current layout, not by its position.
    enum class Key {
        character,
        backspace,
        returnKey,
        keypadEnter,
        tab,
        escape,
        left,
        right,
        up,
        down,
        home,
        end,
        pageUp,
        pageDown,
        forwardDelete,
        // A modifier key alone (Shift, Control …): it changes no text.
        modifier,
        // Anything else (function keys, media keys); earlier typing must be forgotten.
        other,
    };

    Kind kind = Kind::key;
    Key key = Key::other;
    // The characters the key typed in the current layout after compose; empty while a compose or dead
    // key sequence is under way, or for keys that type nothing.
    QString text;
    // A key pressed while a dead key or compose sequence is pending: no text yet, but nothing to
    // forget either.
    bool composing = false;
    // Control, Alt or Super was held: a shortcut, not typing.
    bool shortcutModifiers = false;
    // The modifiers held, as the layout reports them. AltGr (Level 3) is none of them: it only picks a
    // character, so a key typed with it is typing.
    KeyModifiers modifiers;
    // With `shortcutModifiers`: the key's own name, ignoring every modifier ("T", "F5", "space");
    // empty otherwise, so a typed character never becomes a name.
    QString name;
    // Our own synthetic key, by the feature that sent it.
    InjectionMark mark = InjectionMark::none;
    // Delivered through the navigation-key grab (captureNavigationKeys): the focused application did
    // not receive it.
    bool captured = false;
    // The window that had the focus when the key was pressed (the desktop's active window).
    quint32 window = 0;
    // That window belongs to TALVORN itself.
    bool ownApplication = false;
};

} // namespace talvorn::platform
