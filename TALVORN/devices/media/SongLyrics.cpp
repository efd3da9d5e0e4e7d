/*
 * Parses time-stamped lyrics text into sorted lines and converts a SongLyrics record to and from
 * JSON. parseSyncedLyrics() splits the text, reads leading tags with parseTimeTag() and cuts the
 * words with firstGraphemes(). Text it cannot read is skipped, whereas fromJson() gives up the
 * whole record on one bad value.
 */
#include "TALVORN/devices/media/SongLyrics.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace talvorn {

namespace {

// Counted in graphemes, not in UTF-16 units.
constexpr qsizetype lineTextLimit = 300;

// A number in the C locale, the whole text and nothing else, whatever the user's locale.
std::optional<double> cNumber(QStringView text) {
    const QByteArray bytes = text.toLatin1();
    // toLatin1() replaces characters it cannot hold, so comparing the text with its round trip
    // refuses them.
    if (bytes.isEmpty() || text.toString() != QString::fromLatin1(bytes))
        return std::nullopt;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // strtod takes a leading "+", from_chars does not.
    if (*begin == '+' && bytes.size() > 1 && begin[1] != '-')
        ++begin;
    // "+5" has lost its plus by now, while "+-5" has kept it and fails below instead of reading as
    // -5.
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The parse must reach the end, so "12x" is refused although it starts with a number.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

bool isHorizontalSpace(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimHorizontal(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace

// Cuts only at grapheme boundaries, so a letter and its combining accent stay together; a shorter
// text comes back whole.
QString firstGraphemes(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() >= 0)
        if (++seen == count)
            return text.left(finder.position());
    return text;
}

std::optional<double> parseTimeTag(QStringView tag) {
    QList<QStringView> pieces;
    // Empty pieces do not count: ":01:30" still has two, while "1:02:03" has three and is refused.
    for (QStringView piece : tag.split(QLatin1Char(':')))
        if (!piece.isEmpty())
            pieces.append(piece);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto minutes = cNumber(pieces[0]);
    const auto seconds = cNumber(pieces[1]);
    // The comparisons are negated so that NaN, which from_chars can return, fails too: it compares
    // false with everything.
    if (!minutes || !seconds || !(*minutes >= 0) || !(*seconds >= 0) || !(*seconds < 60))
        return std::nullopt;
    // "01:02.50" gives 1 * 60 + 2.5 = 62.5 seconds; the check after it refuses infinite minutes.
    const double time = *minutes * 60 + *seconds;
    return std::isfinite(time) ? std::optional(time) : std::nullopt;
}

QList<LyricLine> parseSyncedLyrics(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    QList<LyricLine> lines;
    for (const QString& line : text.split(breaks, Qt::SkipEmptyParts)) {
        QStringView rest(line);
        QList<double> times;
        // "[00:10][00:40]Hey" gives the same words at 10 and at 40 seconds. A closed tag that is
        // no time is stripped and adds nothing.
        while (rest.startsWith(QLatin1Char('['))) {
            const qsizetype close = rest.indexOf(QLatin1Char(']'));
            if (close < 0)
                break;
            if (const auto time = parseTimeTag(rest.mid(1, close - 1)))
                times.append(*time);
            rest = rest.mid(close + 1);
        }
        const QString words = trimHorizontal(rest);
        if (times.isEmpty() || words.isEmpty())
            continue;
        const QString cut = firstGraphemes(words, lineTextLimit);
        for (const double time : std::as_const(times))
            lines.append(LyricLine{time, cut});
    }
    // Stable, so lines with the same time keep their order in the text.
    std::stable_sort(lines.begin(), lines.end(), [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; });
    return lines;
}

QJsonObject SongLyrics::toJson() const {
    QJsonArray array;
    for (const LyricLine& line : lines)
        array.append(QJsonObject{{QStringLiteral("time"), line.time}, {QStringLiteral("text"), line.text}});
    QJsonObject object{{QStringLiteral("lines"), array}};
    // The key is left out when there is no plain text, which keeps that case apart from an empty
    // text.
    if (plain)
        object.insert(QStringLiteral("plain"), *plain);
    return object;
}

std::optional<SongLyrics> SongLyrics::fromJson(const QJsonObject& object) {
    const QJsonValue lines = object.value(QStringLiteral("lines"));
    if (!lines.isArray())
        return std::nullopt;
    SongLyrics lyrics;
    for (const QJsonValue& value : lines.toArray()) {
        const QJsonObject line = value.toObject();
        const QJsonValue time = line.value(QStringLiteral("time"));
        const QJsonValue words = line.value(QStringLiteral("text"));
        if (!value.isObject() || !time.isDouble() || !words.isString())
            return std::nullopt;
        lyrics.lines.append(LyricLine{time.toDouble(), words.toString()});
    }
    const QJsonValue plain = object.value(QStringLiteral("plain"));
    // Only an absent key is accepted as no plain text; a JSON null is not undefined and fails the
    // record.
    if (!plain.isUndefined()) {
        if (!plain.isString())
            return std::nullopt;
        lyrics.plain = plain.toString();
    }
    return lyrics;
}

} // namespace talvorn
