/*
 * Stores the offered emoji and the highlighted row, and signals only real changes: setting an
 * equal value emits nothing.
 */
#include "TALVORN/clipboard/snippets/EmojiTypingModel.h"

namespace talvorn {

void EmojiTypingModel::setMatches(const QList<Match>& matches) {
    if (matches == m_matches)
        return;
    m_matches = matches;
    emit matchesChanged();
}

void EmojiTypingModel::setSelected(int selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit selectedChanged();
}

} // namespace talvorn
