/*
 * Looks up key codes in fixed tables and appends each post to a list instead of sending it. An
 * entry also copies the held modifiers and the focused window of that moment, so later changes by
 * the test don't alter it. Two countdowns, moved on by the reads themselves, let code that polls
 * the keyboard see keys come up.
 */
#include "platform/testing/FakeKeySender.h"

namespace talvorn::platform {

FakeKeySender::FakeKeySender() {
    // Codes run on from the first key of each row: "q" is 24 and "p" is 33.
    const QString row = QStringLiteral("qwertyuiop");
    for (int i = 0; i < row.size(); ++i)
        m_keys.insert(row.mid(i, 1), quint32(24 + i));
    const QString middle = QStringLiteral("asdfghjkl");
    for (int i = 0; i < middle.size(); ++i)
        m_keys.insert(middle.mid(i, 1), quint32(38 + i));
    const QString bottom = QStringLiteral("zxcvbnm");
    for (int i = 0; i < bottom.size(); ++i)
        m_keys.insert(bottom.mid(i, 1), quint32(52 + i));
    // Matches "v", the fourth key of the bottom row (52 + 3). setLayout() leaves the chord as it
    // is.
    m_pasteChord = Chord{55, KeyModifier::control};
}

std::optional<quint32> FakeKeySender::keyCodeForCharacter(const QString& character) const {
    // Looked up in lower case, so "V" gives 55 as "v" does.
    const auto found = m_keys.constFind(character.toLower());
    if (found == m_keys.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<quint32> FakeKeySender::keyCodeForSymbol(quint32 keysym) const {
    static const QMap<quint32, quint32> keys{{0xff51, 113}, {0xff52, 111}, {0xff53, 114}, {0xff54, 116},
                                              {0xff0d, 36},  {0xff1b, 9},   {0xff09, 23},  {0xff08, 22},
                                              // The media keys of a pc105 keyboard.
                                              {0x1008ff14, 172}, {0x1008ff17, 171}, {0x1008ff16, 173},
                                              {0x1008ff13, 123}, {0x1008ff11, 122}, {0x1008ff12, 121}};
    const auto found = keys.constFind(keysym);
    if (found == keys.constEnd())
        return std::nullopt;
    return *found;
}

void FakeKeySender::postKeyPress(quint32 keyCode, KeyModifiers modifiers, InjectionMark mark) {
    m_sent.append(Sent{Sent::Kind::keyPress, keyCode, modifiers, 0, mark, m_held, m_window});
}

void FakeKeySender::postBackspaces(int count, InjectionMark mark) {
    m_sent.append(Sent{Sent::Kind::backspaces, 0, {}, count, mark, m_held, m_window});
}

bool FakeKeySender::nonModifierKeyHeld() const {
    // Each true answer uses up one read: set to 2, it answers true, true, then false.
    if (m_heldKeyReads <= 0)
        return false;
    --m_heldKeyReads;
    return true;
}

KeyModifiers FakeKeySender::heldModifiers() const {
    ++m_modifierReads;
    if (m_releaseAfter >= 0) {
        // Set to 2, two reads still see the modifiers and the third clears them. The countdown
        // then goes back to -1, so modifiers set later stay held.
        if (m_releaseAfter == 0) {
            const_cast<FakeKeySender*>(this)->m_held = {};
            m_releaseAfter = -1;
        } else
            --m_releaseAfter;
    }
    return m_held;
}

} // namespace talvorn::platform
