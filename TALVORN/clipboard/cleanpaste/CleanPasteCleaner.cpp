/*
 * Cleans pasted text in a chain of optional steps, each taking a string and returning a new one.
 * cleanText runs them: stray characters go first, then odd spaces and line ends are made plain,
 * then lines, lists, wrapped paragraphs, quotes and links are handled, and the user's rules come
 * last. The order matters, because the list and join steps know only line feeds as line ends and
 * rely on blanks already being plain. Work is done on UTF-32 scalars or whole graphemes wherever a
 * surrogate pair or combining mark could be split. The constant bullet table is shared by the list
 * and join steps.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteCleaner.h"

#include "TALVORN/clipboard/snippets/TextSnippet.h"
#include "TALVORN/shortcuts/TextLength.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace talvorn {

namespace {

// The last range stops at U+FEFE, so a byte order mark (U+FEFF) does not make a text count as
// right-to-left.
bool isRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

// Unicode space separators and tab, as the join step trims them.
bool isHorizontalBlank(char32_t c) {
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

QString trimmedBlanks(const QString& line) {
    const QList<uint> scalars = line.toUcs4();
    qsizetype start = 0;
    qsizetype end = scalars.size();
    while (start < end && isHorizontalBlank(scalars.at(start)))
        ++start;
    while (end > start && isHorizontalBlank(scalars.at(end - 1)))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + start, end - start);
}

// Only space and tab go, so a no-break space at the start of an item's content stays.
QString stripLeadingSpacesAndTabs(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && isSpaceOrTab(text.at(i)))
        ++i;
    return text.mid(i);
}

// The first user-perceived character of `text`.
QString firstCharacter(const QString& text) {
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end < 0 ? text.size() : end);
}

QString lastCharacter(const QString& text) {
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return text.mid(start < 0 ? 0 : start);
}

// Gives 0 for empty text, which is neither a bullet nor a lower-case letter, so joinLines can test
// the result without a check of its own.
char32_t firstScalar(const QString& text) {
    return text.isEmpty() ? 0 : text.toUcs4().first();
}

QString literalReplace(const QString& text, const QString& find, const QString& replace) {
    // Canonically equivalent sequences match each other: compare in composed form.
    const QString haystack = text.normalized(QString::NormalizationForm_C);
    // Composing both sides lets "e" followed by U+0301 match a typed U+00E9.
    const QString needle = find.normalized(QString::NormalizationForm_C);
    if (needle.isEmpty())
        return text;
    // Without a match the caller's text comes back as it was. With one, the whole result is in
    // composed form, not just the replaced places.
    if (!haystack.contains(needle))
        return text;
    QString result = haystack;
    result.replace(needle, replace);
    return result;
}

// Nothing means that the pattern did not compile or its run failed; applyReplacements then keeps
// the text it had.
std::optional<QString> patternReplace(const QString& text, const QString& find, const QString& replace) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern(reinterpret_cast<const UChar*>(find.utf16()), int32_t(find.size()));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, 0, status));
    if (U_FAILURE(status) || !compiled)
        return std::nullopt;
    // The matcher refers to this string and to the compiled pattern without copying them. Both are
    // declared before it and so outlive it; passing a temporary here would leave it dangling.
    const icu::UnicodeString input(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return std::nullopt;
    // A pattern that backtracks without end must not hang whoever cleans: past the limit the rule is
    // skipped.
    matcher->setTimeLimit(CleanPasteCleaner::patternTimeLimitMs, status);
    const icu::UnicodeString replacement(reinterpret_cast<const UChar*>(replace.utf16()), int32_t(replace.size()));
    // ICU reads "$1" in the replacement as a capture group and a backslash as an escape, unlike
    // literalReplace. ICU calls do nothing once status holds a failure, so the check below covers
    // setTimeLimit too.
    const icu::UnicodeString result = matcher->replaceAll(replacement, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

} // namespace

const QSet<char32_t>& CleanPasteCleaner::listBullets() {
    static const QSet<char32_t> bullets{0x2022, 0x25E6, 0x25AA, 0x25AB, 0x25CF, 0x25CB, 0x25A0, 0x25A1, 0x2023, 0x2043, 0x2219,
                                        0x00B7, 0xF0B7, 0xF0A7, 0xF076, 0xF0D8, 0x27A2, 0x27A4, 0x25BA, 0x2013, 0x2014};
    return bullets;
}

// Returns the kept text and the number of scalars dropped. A first pass looks for right-to-left
// characters, since a direction mark may stand before the first of them and is kept only in such
// text.
std::pair<QString, int> CleanPasteCleaner::removeInvisible(const QString& text) {
    const QList<uint> scalars = text.toUcs4();
    bool rightToLeft = false;
    for (const uint c : scalars)
        if (isRightToLeft(c)) {
            rightToLeft = true;
            break;
        }
    QList<uint> kept;
    kept.reserve(scalars.size());
    int removed = 0;
    bool inTagSequence = false;
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars.at(i);
        // Neighbours are read from the input, not from what was kept, so a character that is
        // itself dropped still counts as one.
        const char32_t previous = i > 0 ? scalars.at(i - 1) : 0;
        const bool hasPrevious = i > 0;
        const bool hasNext = i + 1 < scalars.size();
        const char32_t next = hasNext ? scalars.at(i + 1) : 0;
        bool drop = false;
        // Tab (0x09), line feed (0x0A) and carriage return (0x0D) are left out of these ranges
        // because the later steps need them.
        if ((c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F))
            drop = true;
        else if (c == 0x00AD || c == 0x180E || c == 0x200B || (c >= 0x2060 && c <= 0x2064) || (c >= 0x206A && c <= 0x206F)
                 || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB))
            drop = true;
        else if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            drop = !rightToLeft;
        else if (c == 0x200C || c == 0x200D)
            drop = !((hasPrevious && previous > 0x7F) || (hasNext && next > 0x7F));
        else if (c >= 0xE0000 && c <= 0xE007F) {
            // Tag characters survive only as part of a flag emoji: U+1F3F4 directly before the
            // first one opens the sequence and U+E007F closes it. The closing tag is kept because
            // drop is set before the flag is cleared. Tags without the black flag in front are
            // dropped.
            if (previous == 0x1F3F4 && hasPrevious)
                inTagSequence = true;
            drop = !inTagSequence;
            if (inTagSequence && c == 0xE007F)
                inTagSequence = false;
        } else {
            inTagSequence = false;
        }
        if (drop)
            ++removed;
        else
            kept.append(c);
    }
    return {QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()), removed};
}

QString CleanPasteCleaner::normalizeSpaces(const QString& text) {
    QList<uint> scalars = text.toUcs4();
    for (uint& c : scalars) {
        // Replaces one scalar with one, so runs of blanks keep their length. tidyLines and
        // tidyListLine see only space and tab, so they trim a no-break space only if this step ran
        // first.
        if (c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F)
            c = U' ';
        else if (c == 0x0085 || c == 0x2028 || c == 0x2029)
            c = U'\n';
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()), scalars.size());
}

QString CleanPasteCleaner::tidyLines(const QString& text) {
    QString result = text;
    // Pairs must go before single carriage returns, or each CR LF would become two line feeds and
    // show as a blank line.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    QStringList lines = result.split(u'\n');
    for (QString& line : lines) {
        qsizetype end = line.size();
        while (end > 0 && isSpaceOrTab(line.at(end - 1)))
            --end;
        line.truncate(end);
    }
    result = lines.join(u'\n');
    // One pass is not enough: five line feeds become four, then three, then two. At most one blank
    // line is left between paragraphs.
    while (result.contains(QStringLiteral("\n\n\n")))
        result.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    // Only line feeds are removed at the start, so the first line keeps its indentation.
    while (result.startsWith(u'\n'))
        result.remove(0, 1);
    while (!result.isEmpty()) {
        // Trims whole graphemes, and only if every scalar in them is white space: a space carrying
        // a combining accent stays.
        const QString last = lastCharacter(result);
        bool white = true;
        for (const char32_t c : last.toUcs4())
            white = white && QChar::isSpace(c);
        if (!white)
            break;
        result.chop(last.size());
    }
    return result;
}

// Rewrites one line as a bullet or numbered item with two spaces of indentation per level. A line
// that does not qualify is returned untouched, with its original blanks.
QString CleanPasteCleaner::tidyListLine(const QString& line) {
    qsizetype blanks = 0;
    int width = 0;
    while (blanks < line.size() && isSpaceOrTab(line.at(blanks))) {
        width += line.at(blanks) == u'\t' ? 2 : 1;
        ++blanks;
    }
    const QString rest = line.mid(blanks);
    if (rest.isEmpty())
        return line;
    // Two columns make a level, with a tab counting as two: a tab and two spaces give width 4 and
    // level 2. Deeper lines stop at level 6.
    int level = std::min(width / 2, 6);
    const QString marker = firstCharacter(rest);
    const QString tail = rest.mid(marker.size());
    const QList<uint> markerScalars = marker.toUcs4();
    // Stays 0 when the marker is several scalars, such as a bullet with a variation selector, so
    // that it is not looked up as a plain bullet.
    const char32_t markerScalar = markerScalars.size() == 1 ? markerScalars.first() : 0;
    const bool tailTab = tail.startsWith(u'\t');
    if (tailTab) {
        // Here the marker, not just the indentation, sets the level: "o", a tab and "Milk" with no
        // indentation gets level 1 and becomes two spaces, U+25E6, a space and "Milk".
        if ((marker == QStringLiteral("o") || markerScalar == 0xF0A7) && width < 4)
            level = 1;
        if ((marker == QStringLiteral("\u00A7") || markerScalar == 0xF0D8) && level < 3)
            level = 2;
    }
    const QString indentation(2 * level, u' ');
    const auto asBullet = [&]() -> QString {
        const QString content = stripLeadingSpacesAndTabs(tail);
        // A marker counts only with a blank after it and content behind that, so a bullet glued to
        // its word is left alone.
        if (content.isEmpty() || tail.isEmpty() || !isSpaceOrTab(tail.at(0)))
            return line;
        // A dash followed by a space is ordinary punctuation or dialogue as often as a list, so
        // dashes need a tab.
        if ((markerScalar == 0x2013 || markerScalar == 0x2014) && !tailTab)
            return line;
        const QString bullet = level == 0 ? QStringLiteral("\u2022 ") : level == 1 ? QStringLiteral("\u25E6 ") : QStringLiteral("\u25AA ");
        return indentation + bullet + content;
    };
    if (markerScalar && listBullets().contains(markerScalar))
        return asBullet();
    if ((marker == QStringLiteral("o") || marker == QStringLiteral("\u00A7")) && tailTab)
        return asBullet();
    // Numbered item: a label of letters and digits, "." or ")", a tab, then content.
    qsizetype labelEnd = 0;
    qsizetype labelCharacters = 0;
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
        qsizetype start = 0;
        qsizetype next;
        while ((next = finder.toNextBoundary()) != -1) {
            const char32_t c = firstScalar(rest.mid(start, next - start));
            if (!QChar::isLetterOrNumber(c))
                break;
            labelEnd = next;
            ++labelCharacters;
            start = next;
        }
    }
    // The last test also keeps the two reads below in range. For "12.", a tab and "Eggs", labelEnd
    // is 2, the dot is at 2, the tab at 3, and the result is "12. Eggs". A label of five
    // characters is taken for a word.
    if (labelCharacters < 1 || labelCharacters > 4 || labelEnd + 1 >= rest.size())
        return line;
    const QChar punctuation = rest.at(labelEnd);
    if ((punctuation != u'.' && punctuation != u')') || rest.at(labelEnd + 1) != u'\t')
        return line;
    const QString content = stripLeadingSpacesAndTabs(rest.mid(labelEnd + 2));
    if (content.isEmpty())
        return line;
    return indentation + rest.left(labelEnd) + punctuation + u' ' + content;
}

QString CleanPasteCleaner::tidyLists(const QString& text) {
    // A CR LF pair is one line end for this step and does not split.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\n' || (i > 0 && text.at(i - 1) == u'\r'))
            continue;
        lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    // The piece after the last line feed is added even when empty, so a trailing line feed
    // survives the join.
    lines.append(text.mid(start));
    for (QString& line : lines)
        line = tidyListLine(line);
    return lines.join(u'\n');
}

// Undoes hard wrapping by joining a line to the one before, unless something suggests that the
// break was meant.
QString CleanPasteCleaner::joinLines(const QString& text) {
    static const QRegularExpression numbered(QStringLiteral("^\\d{1,3}[.)]\\s"));
    const QStringList lines = text.split(u'\n');
    QString result = lines.first();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString current = trimmedBlanks(lines.at(i));
        // Taken from the input lines, not from result, so the length and ending tested are those
        // of one line and not of the paragraph joined so far.
        const QString previous = trimmedBlanks(lines.at(i - 1));
        const char32_t first = firstScalar(current);
        const bool listItem = !current.isEmpty()
                              && (listBullets().contains(first) || first == U'-' || first == U'*' || numbered.match(current).hasMatch());
        const QString previousLast = lastCharacter(previous);
        // The empty test must come before contains, which is true for an empty string. A previous
        // line under 30 characters is taken to be short on purpose, like a heading or an address
        // line.
        if (current.isEmpty() || previous.isEmpty() || QStringLiteral(".!?:;").contains(previousLast) || listItem
            || userPerceivedLength(previous) < 30) {
            result += u'\n' + lines.at(i);
            continue;
        }
        // A word split at the line end is put together: "exam-" and "ple" give "example". If the
        // next line starts with a capital, the hyphen stays and a space follows it.
        const QString beforeHyphen = previous.size() >= 2 ? lastCharacter(previous.chopped(1)) : QString();
        if (previous.endsWith(u'-') && !beforeHyphen.isEmpty() && QChar::isLetter(firstScalar(beforeHyphen))
            && QChar::isLower(first)) {
            // Lines are appended with their own blanks, so a space or tab after the hyphen would
            // otherwise be what the next chop removes.
            while (!result.isEmpty() && isSpaceOrTab(result.back()))
                result.chop(1);
            result.chop(1);
            result += current;
            continue;
        }
        result = trimmedBlanks(result) + u' ' + current;
    }
    return result;
}

QString CleanPasteCleaner::straightenQuotes(const QString& text) {
    QString result = text;
    // Each character replaced, primes included, is a single UTF-16 unit, so this can work in place
    // without touching surrogate pairs.
    for (QChar& c : result) {
        switch (c.unicode()) {
        case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
            c = u'"';
            break;
        case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
            c = u'\'';
            break;
        default:
            break;
        }
    }
    return result;
}

// Rules run in list order, each on the result of the one before: "a" to "b" followed by "b" to "c"
// turns "a" into "c". Reordering the list can change the outcome.
QString CleanPasteCleaner::applyReplacements(const QString& text, const QList<CleanPasteReplacement>& replacements) {
    QString result = text;
    for (const CleanPasteReplacement& rule : replacements) {
        if (!rule.isOn || rule.find.isEmpty())
            continue;
        if (!rule.isPattern) {
            result = literalReplace(result, rule.find, rule.replace);
            continue;
        }
        if (const auto replaced = patternReplace(result, rule.find, rule.replace))
            result = *replaced;
    }
    return result;
}

// Counts are added to report and changedText is only ever set, so one report can gather several
// texts.
QString CleanPasteCleaner::cleanText(const QString& text, const CleanPasteOptions& options, CleanPasteReport& report) {
    QString result = text;
    if (options.removesInvisible) {
        const auto [cleaned, removed] = removeInvisible(result);
        result = cleaned;
        report.invisible += removed;
    }
    if (options.plainSpaces)
        result = normalizeSpaces(result);
    if (options.tidiesLines)
        result = tidyLines(result);
    // Must precede joining: an "o" marker with a tab becomes a real bullet here, which joinLines
    // recognizes and keeps on its own line.
    if (options.tidiesLists)
        result = tidyLists(result);
    if (options.joinsLines)
        result = joinLines(result);
    if (options.straightQuotes)
        result = straightenQuotes(result);
    if (options.removesTracking) {
        const LinkCleaning links = cleanLinks(result);
        result = links.text;
        report.trackers += links.removed;
        report.unwrappedLinks += links.hops;
    }
    // Runs whatever the other switches say, so rules see the text after the chosen steps, for
    // example with straight quotes.
    result = applyReplacements(result, options.replacements);
    if (result != text)
        report.changedText = true;
    return result;
}

QFuture<CleanPasteCleaner::Cleaned> CleanPasteCleaner::cleanTextAsync(const QString& text, const CleanPasteOptions& options) {
    // Text and options are captured by value, so the caller's objects may go before the pool gets
    // to run this.
    return QtConcurrent::run([text, options] {
        Cleaned cleaned;
        cleaned.text = cleanText(text, options, cleaned.report);
        return cleaned;
    });
}

} // namespace talvorn
