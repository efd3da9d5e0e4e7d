/*
 * Brings a script and a transcription into the same form and finds how far the speaker has got.
 * index and lastHeard cut and normalise words through the same two helpers, so matchHeardWords can
 * compare by plain equality. Nothing is stored between calls.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterWords.h"

#include <algorithm>

namespace talvorn::TeleprompterWords {

namespace {

bool separates(QChar c) {
    const char16_t u = c.unicode();
    return c.isSpace() || (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Calls `word(start, length)` for every maximal run of non-separating characters.
template <typename Word>
void forEachWord(const QString& text, Word word) {
    qsizetype start = -1;
    // Runs one step past the end, which counts as a separator, so a word that ends the text is
    // still reported.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool sep = i == text.size() || separates(text.at(i));
        if (sep && start >= 0) {
            word(start, i - start);
            start = -1;
        } else if (!sep && start < 0) {
            start = i;
        }
    }
}

} // namespace

QStringList split(const QString& text) {
    QStringList words;
    forEachWord(text, [&](qsizetype start, qsizetype length) { words.append(text.mid(start, length)); });
    return words;
}

QString normalized(const QString& word) {
    // Decomposition splits an accent from its letter, and the filter below then drops the mark:
    // "Café!" becomes "cafe".
    const QString decomposed = word.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString kept;
    kept.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        // A letter outside the 16-bit range takes two units and is judged as a whole; the low half
        // is then skipped.
        if (c.isHighSurrogate() && i + 1 < decomposed.size()) {
            const char32_t u = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (QChar::isLetterOrNumber(u))
                kept.append(decomposed.mid(i, 2));
            ++i;
        } else if (c.isLetterOrNumber()) {
            kept.append(c);
        }
    }
    return kept;
}

Index index(const QString& text) {
    Index result;
    // At least 1, so the division is defined. In "one two" the second word starts at 4 / 7, about
    // 0.57.
    const double length = double(std::max<qsizetype>(text.size(), 1));
    forEachWord(text, [&](qsizetype start, qsizetype count) {
        result.words.append(normalized(text.mid(start, count)));
        result.places.append(double(start) / length);
    });
    return result;
}

QStringList lastHeard(const QString& transcription, int count) {
    QStringList words = split(transcription);
    if (words.size() > count)
        words = words.mid(words.size() - count);
    for (QString& word : words)
        word = normalized(word);
    return words;
}

std::optional<int> matchHeardWords(const QStringList& heard, const QStringList& script, int expected,
                                   int behind, int ahead) {
    constexpr int tailLength = 4;
    QStringList tail;
    // Empty words still use up one of the four slots, so the tail can be shorter than four.
    for (qsizetype i = std::max<qsizetype>(0, heard.size() - tailLength); i < heard.size(); ++i) {
        if (!heard.at(i).isEmpty())
            tail.append(heard.at(i));
    }
    const int count = int(script.size());
    // Two words must agree, or one when the script has a single word.
    const int needed = std::min(2, count);
    if (count == 0 || tail.size() < needed)
        return std::nullopt;
    const int from = std::max(0, expected - behind);
    // Added in 64 bits so a large ahead cannot overflow; the end is exclusive.
    const int to = int(std::min<qint64>(qint64(expected) + ahead, count));
    std::optional<int> best;
    int bestScore = 0;
    for (int j = from; j < to; ++j) {
        int score = 0;
        // Lines the last heard word up with script word j and steps back through both, so one
        // misheard word costs a point without ending the match. Heard "quick brown box jumps"
        // against "the quick brown fox jumps over" scores 3 at j = 4, and the result is 5, "over".
        for (int t = int(tail.size()) - 1, s = j; t >= 0 && s >= 0; --t, --s) {
            if (tail.at(t) == script.at(s))
                ++score;
        }
        if (score < needed)
            continue;
        // A tie goes to the place nearer expected; at equal distance the earlier one stays.
        if (!best || score > bestScore ||
            (score == bestScore && std::abs(j - expected) < std::abs(*best - expected))) {
            best = j;
            bestScore = score;
        }
    }
    if (!best)
        return std::nullopt;
    // Equals the script's size once its last word is matched, so callers must not use it as an
    // index unchecked.
    return std::min(*best + 1, count);
}

} // namespace talvorn::TeleprompterWords
