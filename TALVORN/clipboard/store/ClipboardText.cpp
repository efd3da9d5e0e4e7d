/*
 * Measures, trims, folds and checks text without keeping any state, so calls need no order. Sizes
 * are counted in UTF-8 bytes although the strings hold UTF-16 units. Searching compares folded
 * forms of both texts, and the identifier check combines the byte count with the character scan.
 */
#include "TALVORN/clipboard/store/ClipboardText.h"

#include <QTextBoundaryFinder>

namespace talvorn {

qsizetype ClipboardText::utf8Length(const QString& text)
{
    // Every saved byte is counted on each check of the library, so the common case runs without
    // branches (and vectorises): one byte, one more from U+0080, one more from U+0800, and a pair of
    // surrogates, counted three each, makes four.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype length = 0;
    qsizetype surrogates = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        length += 1 + (unit >= 0x80) + (unit >= 0x800);
        surrogates += (unit & 0xF800) == 0xD800;
    }
    // Without surrogates the first sum is exact: "aé€" gives 1 + 2 + 3 = 6. Otherwise it is
    // discarded, since a pair would have counted six instead of four.
    if (surrogates == 0)
        return length;
    length = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80)
            length += 1;
        else if (unit < 0x800)
            length += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            // The low half is skipped here, or it would be counted again as a lone surrogate.
            length += 4;
            ++i;
        } else
            length += 3; // a lone surrogate becomes U+FFFD, three bytes
    }
    return length;
}

QString ClipboardText::trimmed(const QString& text)
{
    return text.trimmed();
}

QString ClipboardText::firstCharacters(const QString& text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    // A count of zero or less leaves the finder at 0 and gives an empty text.
    while (taken < count) {
        if (finder.toNextBoundary() < 0)
            return text;
        ++taken;
    }
    // The position is in UTF-16 units, so "e" + U+0301 + "x" with count 1 cuts at 2 and keeps the
    // accent.
    return text.left(finder.position());
}

QString ClipboardText::folded(const QString& text)
{
    // Decomposing must come first: "É" becomes "E" + U+0301, the mark is dropped, and folding
    // leaves "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            kept.append(c);
    return kept.toCaseFolded();
}

bool ClipboardText::containsFolded(const QString& haystack, const QString& needle)
{
    return folded(haystack).contains(folded(needle));
}

bool ClipboardText::containsDisallowedIdentifierCharacter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                             || u == '-' || u == '.' || u == '_';
        if (!allowed)
            return true;
    }
    return false;
}

bool ClipboardText::isValidBundleIdentifier(const QString& text)
{
    return !text.isEmpty() && utf8Length(text) <= 256 && text.contains(QLatin1Char('.'))
           && !containsDisallowedIdentifierCharacter(text);
}

// Capital A-F count as non-hex, and an empty text gives false, so length needs its own check.
bool ClipboardText::containsNonHexCharacter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return true;
    }
    return false;
}

} // namespace talvorn
