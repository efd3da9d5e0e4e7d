// The number and hash recipes: sums, timestamps and dates, bases, counts, new UUIDs and digests.
#include "TALVORN/launcher/textactions/TextRecipeConversions.h"

#include "TALVORN/launcher/textactions/TextRecipeCharacters.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace talvorn::textrecipe {

// ---- numbers

QList<double> extractNumbers(const QString& text) {
    static const QRegularExpression number(u"-?\\d+(?:[ \u00A0\u202F]\\d{3})*(?:[.,]\\d+)?"_qs,
                                           QRegularExpression::UseUnicodePropertiesOption);
    QList<double> out;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        QString match = it.next().captured();
        match.remove(u' ').remove(u'\u00A0').remove(u'\u202F').replace(u',', u'.');
        bool ok = false;
        const double value = match.toDouble(&ok);
        if (ok)
            out.append(value);
    }
    return out;
}

QString formatNumber(double value) {
    const QLocale locale;
    QString out = locale.toString(value, 'f', 6);
    if (const qsizetype point = out.indexOf(locale.decimalPoint()); point >= 0) {
        while (out.endsWith(locale.zeroDigit()))
            out.chop(locale.zeroDigit().size());
        if (out.endsWith(locale.decimalPoint()))
            out.chop(locale.decimalPoint().size());
    }
    return out == u"-0" ? u"0"_qs : out;
}

TextRecipeResult sumNumbers(const QString& text) {
    const QList<double> numbers = extractNumbers(text);
    if (numbers.isEmpty())
        return std::unexpected(failure(u"There are no numbers here."_qs));
    double sum = 0;
    for (const double n : numbers)
        sum += n;
    return u"Sum: "_qs + formatNumber(sum) + u"\nCount: "_qs + QString::number(numbers.size()) + u"\nAverage: "_qs +
           formatNumber(sum / double(numbers.size())) + u"\nSmallest: "_qs +
           formatNumber(*std::min_element(numbers.begin(), numbers.end())) + u"\nLargest: "_qs +
           formatNumber(*std::max_element(numbers.begin(), numbers.end()));
}

TextRecipeResult describeTimestamp(const QString& line) {
    static const QRegularExpression decimal(u"^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"_qs);
    const QString refusal = u"\u201C"_qs + line + u"\u201D isn't a timestamp."_qs;
    bool ok = false;
    double value = decimal.match(line).hasMatch() ? line.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value))
        return std::unexpected(failure(refusal));
    if (value > 99'999'999'999.0)
        value /= 1000.0;
    // Past about ±292 million years the milliseconds no longer fit a 64-bit count.
    if (std::abs(value) > 9.0e12)
        return std::unexpected(failure(refusal));
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(value * 1000.0)), Qt::UTC);
    const QDateTime utcSeconds = instant.addMSecs(-(instant.time().msec()));
    return QLocale().toString(instant.toLocalTime(), QLocale::LongFormat) + u" \u00B7 "_qs +
           utcSeconds.toString(Qt::ISODate);
}

TextRecipeResult timestampsToDates(const QString& text) {
    QStringList out;
    for (const QString& raw : lines(text)) {
        const QString line = trimmedBy(raw, [](char32_t c) { return c == U' ' || c == U'\t'; });
        if (line.isEmpty())
            continue;
        auto described = describeTimestamp(line);
        if (!described)
            return std::unexpected(described.error());
        out.append(*described);
    }
    return out.join(u'\n');
}

TextRecipeResult dateToTimestamp(const QString& text) {
    const QString body = trimWhitespaceAndNewlines(text);
    QDateTime date = QDateTime::fromString(body, Qt::ISODate);
    static const QRegularExpression zoned(u"(Z|[+-]\\d{2}:?\\d{2})$"_qs);
    if (!date.isValid() || !zoned.match(body).hasMatch()) {
        // No natural-language date reader on Linux: the first date written as digits, with an optional
        // time of day, in local time.
        static const QRegularExpression found(
            u"(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?"_qs);
        const QRegularExpressionMatch match = found.match(body);
        date = {};
        if (match.hasMatch()) {
            const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
            const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
            if (day.isValid() && time.isValid())
                date = QDateTime(day, time);
        }
    }
    if (!date.isValid())
        return std::unexpected(failure(u"No date found. Try something like 2026-09-28 18:30."_qs));
    return QString::number(date.toMSecsSinceEpoch() / 1000);
}

TextRecipeResult convertBase(const QString& text, int from, int to) {
    static const QRegularExpression separators(u"[\\s,]+"_qs, QRegularExpression::UseUnicodePropertiesOption);
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return std::unexpected(failure(u"There's no number here."_qs));
    QStringList out;
    for (const QString& token : tokens) {
        QString digits = token.toLower();
        if (from == 16 && digits.startsWith(u"0x"))
            digits = digits.mid(2);
        const QString body = digits.startsWith(u'+') || digits.startsWith(u'-') ? digits.mid(1) : digits;
        const bool allDigits = !body.isEmpty() && std::all_of(body.begin(), body.end(), [from](QChar c) {
            return (c >= u'0' && c <= u'9') || (from == 16 && c >= u'a' && c <= u'f');
        });
        bool ok = false;
        const qint64 value = allDigits ? digits.toLongLong(&ok, from) : 0;
        if (!ok)
            return std::unexpected(failure(u"\u201C"_qs + token + u"\u201D isn't a "_qs +
                                           (from == 16 ? u"hex"_qs : u"whole"_qs) + u" number."_qs));
        const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
        const QString written = (value < 0 ? u"-"_qs : QString()) + QString::number(magnitude, to).toUpper();
        out.append(to == 16 ? u"0x"_qs + written : written);
    }
    return out.join(u'\n');
}

TextRecipeResult countText(const QString& text) {
    const QStringList chars = characters(text);
    const qsizetype nonBlank = std::count_if(chars.begin(), chars.end(), [](const QString& c) {
        return !isWhitespaceOrNewline(firstScalar(c)) && c != u"\r\n";
    });
    qsizetype words = 0;
    bool inWord = false;
    for (const uint s : text.toUcs4()) {
        const bool blank = isWhitespaceOrNewline(s);
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    static const QRegularExpression enders(u"[.!?]"_qs);
    qsizetype sentences = 0;
    for (const QString& piece : text.split(enders))
        if (!trimWhitespaceAndNewlines(piece).isEmpty())
            ++sentences;
    const qsizetype minutes = std::max<qsizetype>(1, (words + 229) / 230);
    return u"Characters: %1\nWithout spaces: %2\nWords: %3\nSentences: %4\nLines: %5\nReading time: about %6 min"_qs
        .arg(chars.size())
        .arg(nonBlank)
        .arg(words)
        .arg(sentences)
        .arg(lines(text).size())
        .arg(minutes);
}

// ---- numbers and hash

TextRecipeResult newUUID(const QString&) {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

TextRecipeResult digest(const QString& text, QCryptographicHash::Algorithm algorithm) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), algorithm).toHex());
}

} // namespace talvorn::textrecipe
