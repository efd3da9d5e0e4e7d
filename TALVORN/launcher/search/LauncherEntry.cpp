#include "TALVORN/launcher/search/LauncherEntry.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstring>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace talvorn {

namespace {

const icu::Normalizer2* normalizer(bool compatibility) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* result =
        compatibility ? icu::Normalizer2::getNFKDInstance(status) : icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? result : nullptr;
}

bool isPlainAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Characters as a reader counts them: a base letter with its marks, or an emoji sequence, is one.
qsizetype characterCount(const QString& text) {
    if (isPlainAscii(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Exact prefix test of folded texts, which need only their units compared. Most words of a catalogue
// differ from the typed text in their first unit, so that one is looked at before the rest.
bool startsWith(QStringView text, QStringView prefix) {
    if (text.size() < prefix.size())
        return false;
    if (prefix.isEmpty())
        return true;
    return text.front() == prefix.front() &&
           std::memcmp(text.utf16(), prefix.utf16(), size_t(prefix.size()) * sizeof(char16_t)) == 0;
}

bool hasWordStartingWith(const QStringList& words, const QString& prefix, qsizetype from = 0) {
    for (qsizetype i = from; i < words.size(); ++i) {
        if (startsWith(words[i], prefix))
            return true;
    }
    return false;
}

// The same over an entry's title words, asking its initials first: one short text says whether any word
// can start with the prefix, so most entries never have their scattered words read.
bool titleHasWordStartingWith(const LauncherEntry& entry, const QString& prefix, qsizetype from = 0) {
    if (!prefix.isEmpty() && !entry.initials.contains(prefix.front()))
        return false;
    return hasWordStartingWith(entry.words, prefix, from);
}

// The code point at `i`, moving `i` past it.
char32_t nextCodePoint(QStringView text, qsizetype& i) {
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i++]);
    return c.unicode();
}

// The letters of the query in order, each at or after the one before, with at most one break between
// matched runs: 40 for a contiguous run, 34 for one break. Runs on every keystroke for every short
// title, so it walks the texts in place rather than copying them.
std::optional<double> looseScore(QStringView folded, QStringView query) {
    qsizetype position = 0;
    int gaps = 0;
    bool matchedAny = false;
    for (qsizetype q = 0; q < query.size();) {
        const char32_t wanted = nextCodePoint(query, q);
        if (wanted == U' ')
            continue;
        qsizetype at = position;
        qsizetype after = position;
        bool found = false;
        while (after < folded.size()) {
            at = after;
            if (nextCodePoint(folded, after) == wanted) {
                found = true;
                break;
            }
        }
        if (!found)
            return std::nullopt;
        if (matchedAny && at != position && ++gaps > 1)
            return std::nullopt;
        matchedAny = true;
        position = after;
    }
    if (!matchedAny)
        return std::nullopt;
    return 40.0 - 6.0 * gaps;
}

} // namespace

QString foldLauncherText(const QString& text) {
    if (isPlainAscii(text))
        return text.toLower();

    const icu::Normalizer2* canonical = normalizer(false);
    const icu::Normalizer2* compatibility = normalizer(true);
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));

    // Only the width forms take their compatibility decomposition: ligatures, superscripts and the
    // like stay as they are.
    icu::UnicodeString narrowed;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        const auto type = static_cast<UDecompositionType>(u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE));
        icu::UnicodeString decomposition;
        if ((type == U_DT_WIDE || type == U_DT_NARROW) && compatibility != nullptr &&
            compatibility->getDecomposition(c, decomposition))
            narrowed.append(decomposition);
        else
            narrowed.append(c);
        i += U16_LENGTH(c);
    }
    narrowed.foldCase();

    icu::UnicodeString decomposed = narrowed;
    if (canonical != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        decomposed = canonical->normalize(narrowed, status);
        if (U_FAILURE(status))
            decomposed = narrowed;
    }

    icu::UnicodeString withoutMarks;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            withoutMarks.append(c);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString composed = withoutMarks;
    if (canonical != nullptr) {
        // Recompose what is left (Hangul, for one) so equal texts compare equal whatever their form.
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_SUCCESS(status)) {
            composed = nfc->normalize(withoutMarks, status);
            if (U_FAILURE(status))
                composed = withoutMarks;
        }
    }
    return QString(reinterpret_cast<const QChar*>(composed.getBuffer()), composed.length());
}

QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

LauncherQuery LauncherQuery::fromTyped(const QString& typed) {
    LauncherQuery query;
    query.folded = foldLauncherText(trimSpacesAndTabs(typed));
    query.words = query.folded.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    query.length = characterCount(query.folded);
    return query;
}

LauncherEntry::LauncherEntry(LauncherResult result_, const QStringList& keywords_)
    : result(std::move(result_)), folded(foldLauncherText(result.title)), length(characterCount(folded)) {
    QString word;
    uint first = 0;
    const auto endWord = [&] {
        if (!word.isEmpty()) {
            words.append(word);
            initials.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&first), 1));
            word.clear();
        }
    };
    for (uint c : folded.toUcs4()) {
        if (u_isalnum(static_cast<UChar32>(c))) {
            if (word.isEmpty())
                first = c;
            word.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
        } else {
            endWord();
        }
    }
    endWord();

    for (const QString& keyword : keywords_) {
        QString foldedKeyword = foldLauncherText(keyword);
        if (!foldedKeyword.isEmpty())
            keywords.append(std::move(foldedKeyword));
    }
}

std::optional<double> matchScore(const LauncherEntry& entry, const LauncherQuery& query) {
    const QString& typed = query.folded;
    const QString& folded = entry.folded;
    if (typed.isEmpty())
        return std::nullopt;
    if (folded == typed)
        return 100.0;
    if (startsWith(folded, typed)) {
        const auto unmatched = static_cast<double>(entry.length - query.length);
        return 92.0 - std::min(10.0, 0.2 * unmatched);
    }
    if (query.words.size() >= 2 && !entry.words.isEmpty() &&
        std::all_of(query.words.cbegin(), query.words.cend(),
                    [&](const QString& word) { return titleHasWordStartingWith(entry, word); }))
        return 80.0;
    if (titleHasWordStartingWith(entry, typed, 1))
        return 78.0;
    const qsizetype typedLength = query.length;
    if (typedLength >= 2 && !typed.contains(QLatin1Char(' ')) && startsWith(entry.initials, typed))
        return 74.0;
    if (hasWordStartingWith(entry.keywords, typed))
        return 70.0;
    if (folded.contains(typed))
        return 60.0 - std::min(8.0, 0.05 * static_cast<double>(entry.length));
    if (typedLength >= 2 && entry.length <= 32)
        return looseScore(folded, typed);
    return std::nullopt;
}

} // namespace talvorn
