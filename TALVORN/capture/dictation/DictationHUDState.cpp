/*
 * Keeps what the pill draws and emits changed() for it; the text setters stay silent for an equal
 * value, so repeated ticks cause no needless signal, while each pushed level does emit.
 */
#include "TALVORN/capture/dictation/DictationHUDState.h"

#include <algorithm>

namespace talvorn {

DictationHUDState::DictationHUDState(QObject* parent)
    : QObject(parent)
    , m_levels(barCount, 0.1) {}

void DictationHUDState::pushLevel(double level) {
    // One out, one in: the list stays at barCount.
    m_levels.removeFirst();
    m_levels.append(std::clamp(level, 0.08, 1.0));
    emit changed();
}

void DictationHUDState::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void DictationHUDState::setHint(const QString& hint) {
    if (hint == m_hint)
        return;
    m_hint = hint;
    emit changed();
}

void DictationHUDState::setNote(std::optional<QString> note) {
    if (note == m_note)
        return;
    m_note = std::move(note);
    emit changed();
}

} // namespace talvorn
