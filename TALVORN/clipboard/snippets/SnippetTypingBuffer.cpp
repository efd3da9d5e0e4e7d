/*
 * Keeps the most recently typed characters and reports when they end in an abbreviation. Each key
 * edits the buffer first, then the trigger decides whether the ending is tested at once or only
 * after a space. Lengths and cuts go by grapheme, so an emoji or an accented letter counts as one
 * character however many UTF-16 units it takes. A match empties the buffer, so the same typing
 * cannot match twice.
 */
#include "TALVORN/clipboard/snippets/SnippetTypingBuffer.h"

#include "TALVORN/clipboard/snippets/TextSnippet.h"
#include "TALVORN/shortcuts/TextLength.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace talvorn {

namespace {

// The grapheme boundaries of `text`, from 0 to its length.
QList<qsizetype> boundaries(const QString& text) {
    // Even an empty text yields the boundary 0, so callers can take the size less one as the
    // character count.
    QList<qsizetype> positions{0};
    if (text.isEmpty())
        return positions;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype next;
    while ((next = finder.toNextBoundary()) != -1)
        positions.append(next);
    return positions;
}

bool isPunctuation(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category >= QChar::Punctuation_Connector && category <= QChar::Punctuation_Other;
}

} // namespace

std::optional<QString> SnippetTypingBuffer::longestMatch(const QString& text, const QStringList& abbreviations) {
    QList<std::pair<qsizetype, QString>> ordered;
    for (const QString& abbreviation : abbreviations)
        ordered.append({userPerceivedLength(abbreviation), abbreviation});
    // Longest first, so with "sig" and "esig" the text "esig" gives "esig". Equal lengths keep the
    // order of the list.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const QList<qsizetype> cuts = boundaries(text);
    const qsizetype characters = cuts.size() - 1;
    for (const auto& [length, abbreviation] : ordered) {
        // An empty abbreviation would match any text, and a longer one than the text would make
        // the index below negative.
        if (length == 0 || length > characters)
            continue;
        // Compared as characters: the ending must start on a character boundary.
        const qsizetype start = cuts.at(characters - length);
        if (QStringView(text).mid(start) != abbreviation)
            continue;
        if (start == 0)
            return abbreviation;
        const qsizetype previousStart = cuts.at(characters - length - 1);
        const char32_t before = QStringView(text).mid(previousStart, start - previousStart).toUcs4().value(0);
        const char32_t first = QStringView(abbreviation).toUcs4().value(0);
        // The abbreviation must start a word. "sig" matches after a space or in "(sig", but not in
        // "xsig"; ";sig" does not match in "(;sig", where both characters are punctuation.
        if (QChar::isSpace(before) || (isPunctuation(before) && !isPunctuation(first)))
            return abbreviation;
    }
    return std::nullopt;
}

std::optional<SnippetTypingBuffer::Match> SnippetTypingBuffer::consume(const TypingKey& key, const QStringList& abbreviations,
                                                                        SnippetExpansionTrigger trigger) {
    switch (key.kind) {
    case TypingKey::Kind::remove: {
        const QList<qsizetype> cuts = boundaries(typed);
        // With one character the boundaries are 0 and its end, so the cut at 0 empties the buffer.
        // An empty buffer has only 0 and is left alone.
        if (cuts.size() > 1)
            typed.truncate(cuts.at(cuts.size() - 2));
        return std::nullopt;
    }
    case TypingKey::Kind::reset:
        typed.clear();
        return std::nullopt;
    case TypingKey::Kind::text:
        break;
    }
    if (key.text.isEmpty())
        return std::nullopt;
    typed += key.text;
    const QList<qsizetype> cuts = boundaries(typed);
    // Drops the oldest characters so that exactly capacity of them remain, cutting on a boundary.
    if (cuts.size() - 1 > capacity)
        typed = typed.mid(cuts.at(cuts.size() - 1 - capacity));
    if (trigger == SnippetExpansionTrigger::immediately) {
        if (const auto found = longestMatch(typed, abbreviations)) {
            typed.clear();
            return Match{*found, int(userPerceivedLength(*found)), {}};
        }
        return std::nullopt;
    }
    // Without a closing space the buffer is kept, so the word can go on growing with the next key.
    if (!typed.endsWith(QLatin1Char(' ')))
        return std::nullopt;
    if (const auto found = longestMatch(typed.chopped(1), abbreviations)) {
        typed.clear();
        // The space is left out of the comparison but counted in the length: ";sig" and a space
        // give 4 + 1 = 5, and the match carries the space along.
        return Match{*found, int(userPerceivedLength(*found)) + 1, QStringLiteral(" ")};
    }
    return std::nullopt;
}

} // namespace talvorn
