/*
 * Turns recognised speech into the text to be typed through a chain of regular-expression passes,
 * each taking a string and returning a new one; nothing but fixed patterns and the filler list
 * outlives a call. Live dictation runs the spoken commands, fillers, vocabulary, tidy-up and then
 * the application's style, while a file transcript skips the first and the last. The order
 * matters: the early passes leave doubled spaces and stray leading marks behind, which the tidy-up
 * clears, and the style step inspects the first and last characters of the tidied text.
 */
#include "TALVORN/capture/dictation/DictatedTextShaping.h"

#include <QRegularExpression>
#include <algorithm>

namespace talvorn {

namespace {

constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

// Every match replaced in one pass from the start; "$1" in `replacement` stands for the first group.
QString replaceAll(const QString& text, const QRegularExpression& pattern, const QString& replacement,
                   bool literal = false) {
    QString out;
    qsizetype last = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        // Literal mode keeps a "$1" that a user typed in a vocabulary entry as plain characters.
        if (literal) {
            out += replacement;
        } else {
            for (qsizetype i = 0; i < replacement.size(); ++i) {
                // One digit is read, so "$12" means the first group followed by "2"; a "$" at the
                // end or before anything but a digit is copied as it stands.
                if (replacement[i] == QLatin1Char('$') && i + 1 < replacement.size() && replacement[i + 1].isDigit()) {
                    out += match.captured(replacement[i + 1].digitValue());
                    ++i;
                } else {
                    out += replacement[i];
                }
            }
        }
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

const QRegularExpression& scratchPattern() {
    static const QRegularExpression p(QStringLiteral(R"((?i)[,.]?\s*\b(scratch that|delete that)\b[.,!]?)"), unicode);
    return p;
}

const QStringList& dictationFillers() {
    // The entries go into the pattern unescaped, so they must hold no regular-expression
    // characters. A short spelling may stand before a longer one: white space or the end must
    // follow, so "umm" fails on "um" and moves on to the next entry.
    static const QStringList fillers{QStringLiteral("um"),  QStringLiteral("umm"), QStringLiteral("uh"),
                                     QStringLiteral("uhh"), QStringLiteral("uhm"), QStringLiteral("erm"),
                                     QStringLiteral("er"),  QStringLiteral("hmm"), QStringLiteral("hm"),
                                     QStringLiteral("mm"),  QStringLiteral("ehm"), QStringLiteral("eh"),
                                     QStringLiteral("ehh")};
    return fillers;
}

bool isSentenceEnd(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') || c == QLatin1Char('\n');
}

// The first character in upper case (which may be more than one character).
QString capitalisedFirst(const QString& text) {
    if (text.isEmpty() || !text[0].isLower())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

QString applySpokenCommands(const QString& text) {
    QString out = text;
    // Each round removes at least the phrase itself, so the loop ends. "Hello there. Call Bob,
    // scratch that. Call Ann" matches from the comma, finds the full stop at index 11 and removes
    // from 12 through "that.", leaving "Hello there. Call Ann".
    for (;;) {
        const QRegularExpressionMatch match = scratchPattern().match(out);
        if (!match.hasMatch())
            break;
        qsizetype from = 0;
        // The search begins before the match because the match may include the full stop that
        // closes the sentence to be erased: in "Done. Scratch that" it is not taken as the
        // boundary, and "Done" goes too.
        for (qsizetype i = match.capturedStart() - 1; i >= 0; --i) {
            if (isSentenceEnd(out[i])) {
                from = i + 1;
                break;
            }
        }
        out.remove(from, match.capturedEnd() - from);
    }
    static const QRegularExpression paragraph(QStringLiteral(R"((?i)[,.]?\s*\bnew paragraph\b[.,]?\s*)"), unicode);
    static const QRegularExpression line(QStringLiteral(R"((?i)[,.]?\s*\bnew line\b[.,]?\s*)"), unicode);
    out = replaceAll(out, paragraph, QStringLiteral("\n\n"), true);
    return replaceAll(out, line, QStringLiteral("\n"), true);
}

QString removeFillers(const QString& text) {
    static const QRegularExpression fillers(
        QStringLiteral(R"((?i)(^|[\s,])()") + dictationFillers().join(QLatin1Char('|')) + QStringLiteral(R"()[,.]?(?=\s|$))"),
        unicode);
    return replaceAll(text, fillers, QStringLiteral("$1"));
}

QString applyVocabulary(const QString& text, const QList<DictationWord>& words) {
    QList<DictationWord> ordered = words;
    // Longer entries go first so that a phrase is replaced before a shorter entry can change a
    // word inside it; equal lengths keep the user's order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const DictationWord& a, const DictationWord& b) {
        return userPerceivedLength(a.heard) > userPerceivedLength(b.heard);
    });
    QString out = text;
    for (const DictationWord& word : ordered) {
        const QString escaped = QRegularExpression::escape(trimmedHorizontally(word.heard));
        // A blank entry would leave a pattern of bare word boundaries, which would insert the
        // written form at the edges of each word.
        if (escaped.isEmpty())
            continue;
        const QRegularExpression pattern(QStringLiteral(R"((?i)\b)") + escaped + QStringLiteral(R"(\b)"), unicode);
        out = replaceAll(out, pattern, word.written, true);
    }
    return out;
}

QString tidyDictatedText(const QString& text) {
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    static const QRegularExpression beforePunctuation(QStringLiteral(" +([,.!?;:])"));
    static const QRegularExpression aroundBreaks(QStringLiteral(" *\\n *"));
    static const QRegularExpression leading(QStringLiteral("^[,.\\s]+"), unicode);
    // Tabs become spaces here, so the next two patterns need to look for spaces only. " hello
    // there ." turns into " hello there .", then " hello there.", then loses its leading space and
    // gains a capital: "Hello there."
    QString out = replaceAll(text, spaces, QStringLiteral(" "), true);
    out = replaceAll(out, beforePunctuation, QStringLiteral("$1"));
    // Each break is replaced on its own, so the two that make a new paragraph stay two.
    out = replaceAll(out, aroundBreaks, QStringLiteral("\n"), true);
    out = replaceAll(out, leading, QString(), true);
    return capitalisedFirst(trimmedHorizontally(out));
}

QString shapeDictatedText(const QString& text, const DictationPreferences& preferences,
                          const std::optional<DictationAppRule>& rule) {
    QString out = text;
    if (preferences.spokenCommands)
        out = applySpokenCommands(out);
    if (preferences.removesFillers)
        out = removeFillers(out);
    out = tidyDictatedText(applyVocabulary(out, preferences.words));
    if (!rule)
        return out;
    if (rule->noFinalPeriod && out.endsWith(QLatin1Char('.')) && !out.endsWith(QStringLiteral("...")))
        out.chop(1);
    if (rule->lowercase && !out.isEmpty() && out[0].isUpper()) {
        qsizetype end = 0;
        while (end < out.size() && !out[end].isSpace())
            ++end;
        const QStringView first = QStringView(out).left(end);
        // The text starts with an upper-case letter, so the first word has at least one character
        // and begin() + 1 is valid. "NASA" keeps its capitals because of the later ones; "Hello"
        // becomes "hello".
        const bool keep = first == QStringLiteral("I") ||
                          std::any_of(first.begin() + 1, first.end(), [](QChar c) { return c.isUpper(); });
        if (!keep)
            out = out.left(1).toLower() + out.mid(1);
    }
    return out;
}

QString shapeTranscribedText(const QString& text, const DictationPreferences& preferences) {
    const QString withoutFillers = preferences.removesFillers ? removeFillers(text) : text;
    return tidyDictatedText(applyVocabulary(withoutFillers, preferences.words));
}

int dictatedWordCount(const QString& text) {
    // Skipping empty parts keeps white space at either end from counting, so " one  two " gives 2
    // and an empty text gives 0.
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

} // namespace talvorn
