/*
 * Implements the casing, cleaning and line conversions, each turning a whole text into a new one.
 * The line-based ones split with lines(), change or reorder the list and join it with "\n", so CR
 * and CRLF breaks come out as LF. The character-based ones walk the user-perceived characters from
 * characters(), so an accent or a joined emoji stays in one piece. Nothing is kept between calls
 * except constant tables and patterns.
 */
#include "TALVORN/launcher/textactions/TextRecipeConversions.h"

#include "TALVORN/launcher/textactions/TextRecipe.h"
#include "TALVORN/launcher/textactions/TextRecipeCharacters.h"
#include "TALVORN/launcher/textactions/TextTransform.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

namespace talvorn::textrecipe {

namespace {

// Takes the entire first character, with its combining marks, and lowercases the rest. The cut
// uses the size of the original character because the uppercase form can be longer: "ß" becomes
// "SS".
QString capitalised(const QString& word) {
    const QStringList parts = characters(word);
    if (parts.isEmpty())
        return word;
    return parts.first().toUpper() + word.mid(parts.first().size()).toLower();
}

// The second test serves characters of several code points, such as a decomposed "É". Requiring
// that lowercase differs keeps out digits and punctuation, which equal their uppercase form too.
bool isUpperCharacter(const QString& character) {
    const QList<uint> scalars = character.toUcs4();
    if (scalars.size() == 1 && u_isUUppercase(UChar32(scalars.first())))
        return true;
    return character.toUpper() == character && character.toLower() != character;
}

bool isLowerCharacter(const QString& character) {
    const QList<uint> scalars = character.toUcs4();
    if (scalars.size() == 1 && u_isULowercase(UChar32(scalars.first())))
        return true;
    return character.toLower() == character && character.toUpper() != character;
}

bool isLetter(const QString& c) { return u_isalpha(UChar32(firstScalar(c))); }
// Judged by the first code point, so combining marks do not matter. The mask covers all number
// categories, so "²" counts as well as "2".
bool isLetterOrNumber(const QString& c) {
    const UChar32 s = UChar32(firstScalar(c));
    return u_isalpha(s) || (U_GET_GC_MASK(s) & U_GC_N_MASK) != 0;
}
bool isNumber(const QString& c) { return (U_GET_GC_MASK(UChar32(firstScalar(c))) & U_GC_N_MASK) != 0; }

} // namespace

// The pieces joined together give back the text exactly, and an empty text gives an empty list.
QStringList characters(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        out.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return out;
}

bool hasMoreCharactersThan(const QString& text, qsizetype limit) {
    // A character is at least one UTF-16 unit, so a short text needs no breaking at all.
    if (text.size() <= limit)
        return false;
    // Stops at the first character beyond the limit, so a long text is not broken up in full just
    // to answer yes.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        if (++count > limit)
            return true;
    return false;
}

QStringList lines(const QString& text) {
    QString normal = text;
    // CRLF has to be replaced first; otherwise its two halves would become two breaks with an
    // empty line between them. A final line break leaves an empty last entry, which restores the
    // break when the list is joined.
    normal.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
    return normal.split(u'\n');
}

QString trimWhitespace(const QString& text) { return trimmedBy(text, isWhitespace); }
QString trimWhitespaceAndNewlines(const QString& text) { return trimmedBy(text, isWhitespaceOrNewline); }

// ---- casing

TextRecipeResult mapCase(const QString& text, bool upper) {
    auto mapped = apply(upper ? TextTransform::uppercase : TextTransform::lowercase, text);
    if (!mapped)
        return std::unexpected(failure(errorMessage(mapped.error())));
    return *mapped;
}

TextRecipeResult swapCase(const QString& text) {
    QString out;
    // Digits and punctuation equal their uppercase form and go through toLower, which leaves them
    // unchanged.
    for (const QString& c : characters(text))
        out += c.toUpper() == c ? c.toLower() : c.toUpper();
    return out;
}

namespace {

// `text` in one of ICU's normal forms; none when ICU refuses it. ICU normalises a 256 KiB text in a
// few milliseconds where Qt's own normalisation took most of a second.
std::optional<QString> normalizedByICU(const QString& text, const UNormalizer2* form) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    // The first call has no buffer and only asks for the length. ICU then reports a buffer
    // overflow, which is the expected outcome here and not a failure.
    const int32_t length = unorm2_normalize(form, source, int32_t(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    QString out(length, Qt::Uninitialized);
    // ICU functions return at once when given a status that already holds an error, so the
    // overflow from the first call must be cleared.
    status = U_ZERO_ERROR;
    unorm2_normalize(form, source, int32_t(text.size()), reinterpret_cast<UChar*>(out.data()), length, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return out;
}

} // namespace

// Decomposes, drops the non-spacing marks and composes again: "é" becomes "e" plus U+0301, and the
// "e" remains. Letters with no decomposition, such as "ø", stay. If ICU fails, the text is
// returned unchanged.
TextRecipeResult deburr(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return text;
    const std::optional<QString> decomposed = normalizedByICU(text, nfd);
    if (!decomposed)
        return text;
    QString kept;
    kept.reserve(decomposed->size());
    const auto* units = reinterpret_cast<const UChar*>(decomposed->utf16());
    const int32_t length = int32_t(decomposed->size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 scalar = 0;
        U16_NEXT(units, i, length, scalar);
        if (u_charType(scalar) != U_NON_SPACING_MARK)
            kept.append(QStringView(decomposed->constData() + start, i - start));
    }
    // Composing puts back what the first step split without removing anything, such as Hangul
    // syllables. A text made only of marks would end up empty, so the original is returned
    // instead.
    const std::optional<QString> out = normalizedByICU(kept, nfc);
    return !out || out->isEmpty() ? text : *out;
}

// Works line by line: "the lord of the rings" becomes "The Lord of the Rings". The first and last
// word are capitalised even if they are in the small list.
TextRecipeResult titleCase(const QString& text) {
    static const QSet<QString> small{u"a"_qs,  u"an"_qs, u"and"_qs, u"as"_qs, u"at"_qs,  u"but"_qs,
                                     u"by"_qs, u"for"_qs, u"in"_qs, u"nor"_qs, u"of"_qs, u"on"_qs,
                                     u"or"_qs, u"the"_qs, u"to"_qs, u"up"_qs,  u"via"_qs, u"vs"_qs};
    QStringList out;
    for (const QString& line : lines(text)) {
        QStringList words = line.split(u' ');
        for (qsizetype i = 0; i < words.size(); ++i) {
            QString& word = words[i];
            if (word.isEmpty())
                continue;
            // Comes before the test for inner capitals, so "OF" in mid-line becomes "of".
            if (i != 0 && i != words.size() - 1 && small.contains(word.toLower())) {
                word = word.toLower();
                continue;
            }
            // Most words are ASCII, where a character is one code unit; the rest need grapheme analysis.
            const bool ascii = std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; });
            if (ascii) {
                // A capital after the first letter marks a deliberate spelling, so "iPhone" and
                // "NASA" are kept as they are.
                if (std::any_of(word.begin() + 1, word.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
                    continue;
                word = word.left(1).toUpper() + word.mid(1).toLower();
                continue;
            }
            const QStringList chars = characters(word);
            if (std::any_of(chars.begin() + 1, chars.end(), isUpperCharacter))
                continue;
            word = capitalised(word);
        }
        out.append(words.join(u' '));
    }
    return out.join(u'\n');
}

TextRecipeResult sentenceCase(const QString& text) {
    QString out;
    bool capitalise = true;
    // Lowercases everything first, so names lose their capitals too. The flag then waits for the
    // next letter and passes over blanks and brackets: "HELLO! (yes)" becomes "Hello! (Yes)".
    for (const QString& c : characters(text.toLower())) {
        if (capitalise && isLetter(c)) {
            out += c.toUpper();
            capitalise = false;
        } else {
            out += c;
        }
        if (c == u"." || c == u"!" || c == u"?" || c == u"\n")
            capitalise = true;
    }
    return out;
}

// Cuts at anything that is not a letter or number, and before a capital that follows a lowercase
// letter or a digit. "userID2Name-x" gives user, ID2, Name and x. A run of capitals is not
// divided, so "HTTPServer" remains one word.
QStringList splitWords(const QString& text) {
    QStringList words;
    QString current;
    QString previous;
    for (const QString& c : characters(text)) {
        if (!isLetterOrNumber(c)) {
            if (!current.isEmpty())
                words.append(std::exchange(current, {}));
        } else {
            if (isUpperCharacter(c) && !previous.isEmpty() && (isLowerCharacter(previous) || isNumber(previous)) &&
                !current.isEmpty())
                words.append(std::exchange(current, {}));
            current += c;
        }
        previous = c;
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

// Words are lowercased first, so their original capitals have no effect: user, ID2, Name gives
// "userId2Name" in camel style and "USER_ID2_NAME" in constant style. An empty list gives an empty
// text.
QString joinWords(QStringList words, WordCase style) {
    for (QString& word : words)
        word = word.toLower();
    switch (style) {
    case WordCase::camel:
        for (qsizetype i = 1; i < words.size(); ++i)
            words[i] = capitalised(words[i]);
        return words.join(QString());
    case WordCase::pascal:
        for (QString& word : words)
            word = capitalised(word);
        return words.join(QString());
    case WordCase::snake: return words.join(u'_');
    case WordCase::kebab: return words.join(u'-');
    case WordCase::constant: return words.join(u'_').toUpper();
    }
    return {};
}

// ---- clean

TextRecipeResult trimLines(const QString& text) {
    QStringList out = lines(text);
    for (QString& line : out)
        line = trimWhitespace(line);
    return out.join(u'\n');
}

TextRecipeResult removeEmptyLines(const QString& text) {
    QStringList out;
    for (const QString& line : lines(text))
        if (!trimWhitespace(line).isEmpty())
            out.append(line);
    return out.join(u'\n');
}

TextRecipeResult straightQuotes(const QString& text) {
    static const QRegularExpression doubles(u"[\u201C\u201D\u201E\u201F\u2033]"_qs);
    static const QRegularExpression singles(u"[\u2018\u2019\u201A\u201B\u2032]"_qs);
    QString out = text;
    out.replace(doubles, u"\""_qs).replace(singles, u"'"_qs);
    return out;
}

TextRecipeResult stripHTML(const QString& text) {
    static const QRegularExpression tag(u"<[^>]+>"_qs);
    QString out = text;
    // Tags go before entities are decoded, so "&lt;b&gt;" ends up as the visible text "<b>". In
    // the other order it would be removed as a tag.
    out.remove(tag);
    return decodeEntities(out);
}

TextRecipeResult removeEmoji(const QString& text) {
    QString out;
    for (const QString& c : characters(text)) {
        const QList<uint> scalars = c.toUcs4();
        // One emoji code point removes the entire character, including joined parts and skin
        // tones. Digits and "#" also carry the Unicode emoji property, and the lower bound keeps
        // them.
        const bool emoji = std::any_of(scalars.begin(), scalars.end(), [](uint s) {
            return u_hasBinaryProperty(UChar32(s), UCHAR_EMOJI_PRESENTATION) ||
                   (u_hasBinaryProperty(UChar32(s), UCHAR_EMOJI) && s > 0x238C);
        });
        if (!emoji)
            out += c;
    }
    return out;
}

TextRecipeResult removeHidden(const QString& text) {
    QList<uint> kept;
    for (const uint s : text.toUcs4())
        if (!isHiddenScalar(s))
            kept.append(s);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// Empty lines separate paragraphs, and each paragraph becomes one line: "exam-", "ple text" and
// "here" give "example text here". Several empty lines in a row count as one separator.
TextRecipeResult joinPDFLines(const QString& text) {
    QList<QStringList> paragraphs;
    QStringList current;
    for (const QString& line : lines(text)) {
        if (line.isEmpty()) {
            if (!current.isEmpty())
                paragraphs.append(std::exchange(current, {}));
        } else {
            current.append(line);
        }
    }
    if (!current.isEmpty())
        paragraphs.append(current);
    static const auto spaceOrTab = [](char32_t c) { return c == U' ' || c == U'\t'; };
    QStringList joined;
    for (const QStringList& paragraph : paragraphs) {
        QString result;
        for (const QString& raw : paragraph) {
            const QString line = trimmedBy(raw, spaceOrTab);
            if (result.endsWith(u'-') && result.size() >= 2) {
                const QStringList before = characters(result.chopped(1));
                // The hyphen is dropped only after a letter, so "10-" followed by "20" becomes
                // "10- 20" and keeps its dash.
                if (!before.isEmpty() && isLetter(before.last())) {
                    result.chop(1);
                    result += line;
                    continue;
                }
            }
            result += result.isEmpty() ? line : u' ' + line;
        }
        joined.append(result);
    }
    return joined.join(u"\n\n"_qs);
}

TextRecipeResult curlyQuotes(const QString& text) {
    QString out;
    // Starts as a space so that a quote at the very beginning of the text opens.
    QString previous = u" "_qs;
    for (const QString& c : characters(text)) {
        const char32_t p = firstScalar(previous);
        // A quote opens after a blank or an opening bracket and closes anywhere else, which also
        // gives the apostrophe in "don't" its closing form.
        const bool opens = isWhitespaceOrNewline(p) || previous == u"\r\n" || p == U'(' || p == U'[' || p == U'{';
        if (c == u"\"")
            out += opens ? u'\u201C' : u'\u201D';
        else if (c == u"'")
            out += opens ? u'\u2018' : u'\u2019';
        else
            out += c;
        previous = c;
    }
    return out;
}

// ---- lines

TextRecipeResult sortAlphabetically(const QString& text, bool ascending) {
    QStringList out = lines(text);
    QCollator collator{QLocale()};
    // Compares runs of digits by value, so "item 2" comes before "item 10".
    collator.setNumericMode(true);
    std::stable_sort(out.begin(), out.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        // Descending order flips the comparison instead of reversing the sorted list, so lines
        // that compare equal keep their original order both ways.
        return ascending ? order < 0 : order > 0;
    });
    return out.join(u'\n');
}

TextRecipeResult sortByLength(const QString& text) {
    // Length and normal form are computed once per line, as the sort would otherwise repeat the
    // grapheme analysis at each comparison.
    struct Line {
        QString text;
        qsizetype length;
        QString normal;
    };
    std::vector<Line> rows;
    for (const QString& line : lines(text))
        rows.push_back({line, characters(line).size(), line.normalized(QString::NormalizationForm_C)});
    std::stable_sort(rows.begin(), rows.end(), [](const Line& a, const Line& b) {
        if (a.length != b.length)
            return a.length < b.length;
        // Breaks ties by code point and not by UTF-16 unit, where surrogates would sort before
        // U+E000 and above. The composed form makes the two spellings of "é" equal.
        return a.normal.toUcs4() < b.normal.toUcs4();
    });
    QStringList out;
    for (const Line& row : rows)
        out.append(row.text);
    return out.join(u'\n');
}

TextRecipeResult reverseLines(const QString& text) {
    QStringList out = lines(text);
    std::reverse(out.begin(), out.end());
    return out.join(u'\n');
}

TextRecipeResult shuffleLines(const QString& text) {
    QStringList out = lines(text);
    QRandomGenerator* random = QRandomGenerator::system();
    // A Fisher-Yates shuffle: the bound is exclusive, so a line swaps with any position from 0 to
    // i, its own included. Leaving its own out would make some orders impossible.
    for (qsizetype i = out.size() - 1; i > 0; --i)
        out.swapItemsAt(i, qsizetype(random->bounded(quint64(i + 1))));
    return out.join(u'\n');
}

TextRecipeResult prefixLines(const QString& text, const QString& prefix, bool numbered, bool skipEmpty) {
    QStringList out = lines(text);
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (skipEmpty && out[i].isEmpty())
            continue;
        // The number is the line's position, so empty lines use up a number whether they are
        // skipped or not.
        out[i] = (numbered ? QString::number(i + 1) + prefix : prefix) + out[i];
    }
    return out.join(u'\n');
}

TextRecipeResult commaJoin(const QString& text) {
    QStringList out;
    for (const QString& line : lines(text))
        if (const QString t = trimWhitespace(line); !t.isEmpty())
            out.append(t);
    return out.join(u", "_qs);
}

TextRecipeResult commaSplit(const QString& text) {
    QStringList out;
    // "a,,b" gives two lines, as empty pieces are dropped. Trimming includes line breaks, so a
    // list wrapped over several lines gives clean items.
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts))
        out.append(trimWhitespaceAndNewlines(piece));
    return out.join(u'\n');
}

TextRecipeResult reverseText(const QString& text) {
    // Reversing whole characters keeps an accent on its letter and surrogate pairs in order.
    QStringList chars = characters(text);
    std::reverse(chars.begin(), chars.end());
    return chars.join(QString());
}

} // namespace talvorn::textrecipe
