#pragma once

#include "platform/input/InjectionMark.h"
#include "platform/input/KeyModifiers.h"

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace talvorn::platform {

// Synthetic key presses into whatever window has the keyboard focus. Main thread.
//
// X11 cannot change the modifiers the user holds for a synthetic key: a modifier still down adds to
// it. Callers that must send plain keys wait for heldModifiers() to be empty first.
class KeySender {
public:
    // One key of a chord: its key code and the modifiers pressed around it.
    struct Chord {
        quint32 keyCode = 0;
        KeyModifiers modifiers;
        // The window is a terminal: its paste keys may read the PRIMARY selection rather than the
        // clipboard (a stock xterm's Shift+Insert), so the text must be offered on both.
        bool terminal = false;
        // A paste over a selection replaces it. Tk's paste on X11 inserts at the cursor and leaves the
        // selection beside it, so a result pasted there would stand next to the text it was made from.
        bool replacesSelection = true;
        // The window pastes with a key at all. Xaw's text (xedit) binds Control+V to the next page and
        // pastes only with the middle button: sending the chord there would move the view instead.
        bool pastes = true;
        bool operator==(const Chord&) const = default;
    };

    virtual ~KeySender() = default;

    // Whether synthetic keys reach other applications in this session.
    virtual bool canPostKeys() const = 0;
    // The key that types `character` (one character; compared lower-cased) in the current layout
    // without modifiers: the lowest such key code; nothing when no key of the layout types it.
    virtual std::optional<quint32> keyCodeForCharacter(const QString& character) const = 0;
    // The key that gives the X key symbol `keysym` (an arrow, a function key, Return…) in the current
    // layout: the lowest such key code; nothing when no key has it.
    virtual std::optional<quint32> keyCodeForSymbol(quint32 keysym) const {
        static_cast<void>(keysym);
        return std::nullopt;
    }
    // One press and release of `keyCode` with `modifiers` pressed around it, marked as `mark`'s.
    virtual void postKeyPress(quint32 keyCode, KeyModifiers modifiers, InjectionMark mark) = 0;
    // `count` presses of BackSpace (none for 0 or less), marked.
    virtual void postBackspaces(int count, InjectionMark mark) = 0;
    // The chord that pastes in the focused window as it binds it by default: Control+V in most
    // applications; in terminals, where Control+V types a control character, Shift+Insert (PRIMARY) in
    // xterm and the rxvt family, which bind no clipboard key, and Control+Shift+V (CLIPBOARD) in the
    // others (GNOME Terminal, Konsole …).
    virtual Chord pasteChord() const = 0;
    // Shift, Control, Alt and Super as the user holds them now.
    virtual KeyModifiers heldModifiers() const = 0;
    // Whether a key other than a modifier is down now: the keyboard's state, whoever grabs it. A key
    // that another client's grab took keeps that grab active until it is released, and keys sent
    // meanwhile go to the grabbing client, not to the focused window.
    virtual bool nonModifierKeyHeld() const = 0;
    // The desktop's active window; 0 when none or unknown.
    virtual quint32 focusedWindow() const = 0;

    // Holds the user's typing back: from now on the keys the user presses reach no application until
    // releaseHeldKeys, which types them again, in the order typed, into the window then in front. Keys
    // sent with postKeyPress and postBackspaces meanwhile still reach the focused window. The hold ends
    // by itself after `limit`, so a caller that never releases cannot keep the keyboard. False when
    // the keyboard cannot be held (another client grabs it): keys go on as typed. Any thread.
    virtual bool holdTypedKeys(std::chrono::milliseconds limit) {
        static_cast<void>(limit);
        return false;
    }
    // Ends a hold and types what it held; nothing without one. Any thread.
    virtual void releaseHeldKeys() {}
    // Types the first `presses` key presses the hold took (with their releases), in order, and keeps
    // holding the rest and what comes next: the keys up to an abbreviation typed during an expansion
    // go in before its own expansion, the keys after it only after that. Any thread.
    virtual void releaseHeldKeys(int presses) { static_cast<void>(presses); }
};

} // namespace talvorn::platform
