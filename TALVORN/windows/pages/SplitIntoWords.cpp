/*
 * Cuts a string into views at white space, in one pass over its grapheme clusters. Two offsets
 * drive the loop: `begin` marks the start of the current piece and `start` the current character,
 * and a separator closes the piece between them.
 */
#include "TALVORN/windows/pages/SplitIntoWords.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace talvorn {

namespace {

// Whether the character's first code point is white space.
bool separates(QStringView character) {
    const QChar first = character.at(0);
    // A code point outside the basic plane takes two units, which must be joined before the test.
    if (first.isHighSurrogate() && character.size() > 1 && character.at(1).isLowSurrogate())
        return QChar::isSpace(QChar::surrogateToUcs4(first, character.at(1)));
    return QChar::isSpace(first.unicode());
}

} // namespace

QList<QStringView> splitIntoWords(QStringView text, qint64 maxSplits, bool omitEmpty) {
    QList<QStringView> pieces;
    if (maxSplits <= 0 || text.isEmpty()) {
        if (!(text.isEmpty() && omitEmpty))
            pieces.append(text);
        return pieces;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qsizetype begin = 0;
    qsizetype start = 0;
    bool stopped = false;
    while (!stopped) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        const QStringView character = text.mid(start, end - start);
        if (separates(character)) {
            const QStringView piece = text.mid(begin, start - begin);
            if (!(piece.isEmpty() && omitEmpty)) {
                pieces.append(piece);
                // With "a b c" and a maximum of 1, "a" stops the loop, `begin` moves to 2 and the
                // rest is "b c".
                stopped = pieces.size() >= maxSplits;
            }
            begin = end;
        }
        start = end;
    }
    const QStringView rest = text.mid(begin);
    if (!(rest.isEmpty() && omitEmpty))
        pieces.append(rest);
    return pieces;
}

} // namespace talvorn
