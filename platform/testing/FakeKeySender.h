#pragma once

#include "platform/input/KeySender.h"

#include <QList>
#include <QMap>

namespace talvorn::platform {

// Synthetic keys recorded instead of sent, over a QWERTY layout whose "v" is key code 55. Held
// modifiers, the focused window and the paste chord are what the test sets.
class FakeKeySender final : public KeySender {
public:
    struct Sent {
        enum class Kind { keyPress, backspaces };
        Kind kind;
        quint32 keyCode = 0;
        KeyModifiers modifiers;
        int count = 0;
        InjectionMark mark = InjectionMark::none;
        // The modifiers the user held while it was sent.
        KeyModifiers held;
        quint32 window = 0;
    };

    FakeKeySender();

    bool canPostKeys() const override { return m_canPost; }
    std::optional<quint32> keyCodeForCharacter(const QString& character) const override;
    // The arrows, Return, Escape, Tab, BackSpace and the media keys at their usual key codes.
    std::optional<quint32> keyCodeForSymbol(quint32 keysym) const override;
    void postKeyPress(quint32 keyCode, KeyModifiers modifiers, InjectionMark mark) override;
    void postBackspaces(int count, InjectionMark mark) override;
    Chord pasteChord() const override { return m_pasteChord; }
    KeyModifiers heldModifiers() const override;
    // True while a key is set held, for this many more reads (setHeldKeyReads).
    bool nonModifierKeyHeld() const override;
    void setHeldKeyReads(int reads) { m_heldKeyReads = reads; }
    quint32 focusedWindow() const override { return m_window; }
    // Holds are counted, and what was sent while one lasted is marked so.
    bool holdTypedKeys(std::chrono::milliseconds) override {
        ++m_holds;
        m_holding = true;
        return true;
    }
    void releaseHeldKeys() override { m_holding = false; }
    // The hold goes on; the counts of presses typed so are kept in order.
    void releaseHeldKeys(int presses) override { m_partialReleases.append(presses); }
    const QList<int>& partialReleases() const { return m_partialReleases; }
    bool isHolding() const { return m_holding; }
    int holds() const { return m_holds; }

    void setCanPostKeys(bool can) { m_canPost = can; }
    // An empty map stands for a layout without Latin letters.
    void setLayout(QMap<QString, quint32> keys) { m_keys = std::move(keys); }
    void setPasteChord(Chord chord) { m_pasteChord = chord; }
    void setHeldModifiers(KeyModifiers held) { m_held = held; }
    // The held modifiers are released after this many more reads of heldModifiers().
    void releaseModifiersAfterReads(int reads) { m_releaseAfter = reads; }
    void setFocusedWindow(quint32 window) { m_window = window; }

    const QList<Sent>& sent() const { return m_sent; }
    void clearSent() { m_sent.clear(); }
    int modifierReads() const { return m_modifierReads; }

private:
    bool m_canPost = true;
    QMap<QString, quint32> m_keys;
    Chord m_pasteChord;
    KeyModifiers m_held;
    mutable int m_heldKeyReads = 0;
    mutable int m_releaseAfter = -1;
    mutable int m_modifierReads = 0;
    quint32 m_window = 1;
    QList<Sent> m_sent;
    bool m_holding = false;
    int m_holds = 0;
    QList<int> m_partialReleases;
};

} // namespace talvorn::platform
