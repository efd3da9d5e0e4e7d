/*
 * Follows typed text one user-perceived character at a time and decides whether a colon and the
 * name after it are being typed. apply takes a key and splits its text for feed, which starts,
 * extends or ends the capture. A fresh state counts as a boundary, so a colon typed first can
 * start a name.
 */
#include "TALVORN/clipboard/snippets/EmojiTypingState.h"

#include "TALVORN/clipboard/snippets/TextSnippet.h"
#include "TALVORN/shortcuts/TextLength.h"

#include <QTextBoundaryFinder>

namespace talvorn {

void EmojiTypingState::apply(const TypingKey& key) {
    switch (key.kind) {
    case TypingKey::Kind::reset:
        *this = EmojiTypingState();
        return;
    case TypingKey::Kind::remove:
        // Outside a capture the character now before the caret is unknown, so no colon may start a
        // name. Inside one, ":sm" shrinks to ":s", then ":", and removing the colon brings back
        // the boundary it needed.
        if (!capturing) {
            lastWasBoundary = false;
        } else if (!query.isEmpty()) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, query);
            finder.toEnd();
            query.truncate(finder.toPreviousBoundary());
        } else {
            capturing = false;
            lastWasBoundary = true;
        }
        return;
    case TypingKey::Kind::text: {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, key.text);
        qsizetype start = 0;
        qsizetype next;
        while ((next = finder.toNextBoundary()) != -1) {
            feed(key.text.mid(start, next - start));
            start = next;
        }
        return;
    }
    }
}

void EmojiTypingState::feed(const QString& character) {
    const char32_t c = character.toUcs4().value(0);
    if (capturing) {
        if (QChar::isLetterOrNumber(c) || c == U'_' || c == U'-' || c == U'+') {
            query += character.toLower();
            if (userPerceivedLength(query) > maximumQuery) {
                capturing = false;
                query.clear();
                lastWasBoundary = false;
            }
            return;
        }
        capturing = false;
        query.clear();
    } else if (c == U':' && lastWasBoundary) {
        capturing = true;
        query.clear();
        return;
    }
    // Also reached by the character that ended a capture: after ":sm " a new colon starts a name,
    // after ":sm:" it doesn't.
    lastWasBoundary = QChar::isSpace(c) || c == U'(' || c == U'[' || c == U'{' || c == U'"' || c == U'\'' || c == 0x201C
                      || c == 0x2018;
}

} // namespace talvorn
