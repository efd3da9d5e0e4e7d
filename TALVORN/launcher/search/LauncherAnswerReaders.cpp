/*
 * Reads text typed into the launcher as a question about a time zone, colour, currency or port,
 * and formats answers for display and copying. Each parser lowers the text, strips what frames the
 * question, checks the rest against a table or a strict shape, and returns nullopt as soon as
 * something does not fit, so a caller can try them one after another on the same text. The lookup
 * tables are function-local statics, built on first use and only read afterwards. No exchange rate
 * is needed here: the currency parser yields an amount and two codes, and formatMoney shows an
 * amount already converted.
 */
#include "TALVORN/launcher/search/LauncherAnswerReaders.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// Only spaces and tabs count as the query's edges: other white space is part of what was typed.
QString trimmedLower(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto edge = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && edge(text.at(begin)))
        ++begin;
    // Stopping at begin lets a text of nothing but spaces end as an empty string instead of a
    // negative length.
    while (end > begin && edge(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toLower();
}

// Short names, nicknames and cities that share a bigger city's zone, tried before the database's
// own names: "boston" gives America/New_York although no zone is named after Boston. Keys must be
// lower case, because the query is lowered before the lookup.
const QHash<QString, QByteArray>& cityTimeZones() {
    static const QHash<QString, QByteArray> table = [] {
        QHash<QString, QByteArray> cities;
        const auto add = [&](std::initializer_list<const char*> keys, const char* zone) {
            for (const char* key : keys)
                cities.insert(QString::fromUtf8(key), QByteArray(zone));
        };
        add({"nyc", "new york", "washington", "boston", "miami"}, "America/New_York");
        add({"sf", "san francisco", "la", "silicon valley", "seattle"}, "America/Los_Angeles");
        add({"texas", "dallas", "austin"}, "America/Chicago");
        add({"praha", "prague"}, "Europe/Prague");
        add({"beijing", "peking"}, "Asia/Shanghai");
        add({"delhi", "mumbai", "bangalore"}, "Asia/Kolkata");
        add({"utc"}, "UTC");
        add({"gmt"}, "GMT");
        return cities;
    }();
    return table;
}

// Every zone of the time-zone database that names a place, by that place's lower-cased name, in the
// database's order (the first of two zones with one name wins).
const QList<std::pair<QString, QByteArray>>& timeZoneNames() {
    static const QList<std::pair<QString, QByteArray>> names = [] {
        QList<std::pair<QString, QByteArray>> list;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
            const qsizetype slash = id.lastIndexOf('/');
            // An id without a slash names no place and is left out; the city table carries UTC and
            // GMT under their bare names.
            if (slash < 0)
                continue;
            // Only the last part counts, so America/Argentina/Buenos_Aires is listed as "buenos
            // aires".
            QString name = QString::fromUtf8(id.mid(slash + 1)).replace(u'_', u' ').toLower();
            list.append({std::move(name), id});
        }
        return list;
    }();
    return names;
}

// Maps the words and signs people type to ISO codes. A new key must be lower case and, to be
// reachable, at most 8 characters from the set that the pattern in parseCurrencyQuery admits.
const QHash<QString, QString>& currencyAliases() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> aliases;
        const auto add = [&](const char* code, std::initializer_list<const char*> keys) {
            // A key added twice would keep the later code, so a word can stand for one currency
            // only.
            for (const char* key : keys)
                aliases.insert(QString::fromUtf8(key), QString::fromLatin1(code));
        };
        add("EUR", {"€", "eur", "euro", "euros", "eura"});
        add("USD", {"$", "usd", "dollar", "dollars", "dolar", "dolary", "dolaru"});
        add("GBP", {"£", "gbp", "pound", "pounds", "libra", "liber"});
        add("JPY", {"¥", "jpy", "yen"});
        add("CZK", {"kč", "kc", "czk", "koruna", "koruny", "korun"});
        add("CHF", {"chf", "franc", "francs"});
        add("PLN", {"pln", "zł", "zloty"});
        add("HUF", {"huf", "forint"});
        add("CNY", {"cny", "yuan"});
        add("INR", {"inr", "rupee"});
        add("KRW", {"krw", "won"});
        add("TRY", {"try", "lira"});
        // These currencies are known by their code alone, typed in either case.
        for (const char* code : {"SEK", "NOK", "DKK", "CAD", "AUD", "NZD", "BRL", "MXN", "RON", "BGN", "ISK", "ILS", "SGD",
                                 "HKD", "THB", "ZAR", "IDR", "MYR", "PHP"})
            aliases.insert(QString::fromLatin1(code).toLower(), QString::fromLatin1(code));
        return aliases;
    }();
    return table;
}

// America/New_York becomes "New York"; an id without a slash, such as UTC, is shown whole.
QString placeOf(const QByteArray& id) {
    const qsizetype slash = id.lastIndexOf('/');
    return QString::fromUtf8(slash < 0 ? id : id.mid(slash + 1)).replace(u'_', u' ');
}

// The locale's short time pattern without its seconds (some, such as C's, carry them): hours and
// minutes, on the locale's own 12- or 24-hour clock.
QString hourAndMinute(const QLocale& locale) {
    // Takes a run of s together with the one separator before it: "HH:mm:ss" becomes "HH:mm" and
    // "h:mm:ss AP" becomes "h:mm AP". A letter or quote before the run is left in place, so the
    // minutes are not eaten.
    static const QRegularExpression seconds(QStringLiteral("[^A-Za-z']?s+"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

// Lower case only, which is enough because parseColourQuery lowers its text first.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

std::optional<QTimeZone> parseTimeZoneQuery(const QString& query) {
    // Kept whole because the loop below may remove the word "time" from t, and the test after it
    // still needs to know that the word was typed.
    const QString lowered = query.toLower();
    QString t = trimmedLower(query);
    // The longer prefixes come first: with "time " ahead of "time in ", the text "time in tokyo"
    // would be cut to "in tokyo", which is no place.
    for (const QLatin1String prefix : {QLatin1String("what time is it in "), QLatin1String("time in "),
                                       QLatin1String("time at "), QLatin1String("time ")}) {
        if (t.startsWith(prefix))
            t.remove(0, prefix.size());
    }
    // "tokyo time" loses its last five characters here. "time in tokyo" is already down to "tokyo"
    // and passes because the query held "time", while a bare "tokyo" ends here.
    if (t.endsWith(QLatin1String(" time")))
        t.chop(5);
    else if (!lowered.contains(QLatin1String("time")))
        return std::nullopt;
    // Trimmed again because extra spaces may have stood between the place and the words just
    // removed.
    t = trimmedLower(t);
    if (t.size() < 2)
        return std::nullopt;

    QByteArray id;
    if (const auto city = cityTimeZones().constFind(t); city != cityTimeZones().cend()) {
        id = *city;
    } else {
        const auto& names = timeZoneNames();
        // The whole name must match, so a half-typed place gives no answer. The scan takes the
        // first hit, which is what makes the database's order decide between equal names.
        const auto found = std::ranges::find(names, t, &std::pair<QString, QByteArray>::first);
        if (found == names.cend())
            return std::nullopt;
        id = found->second;
    }
    // The city table's ids are fixed text, so the system's own database has to confirm that the
    // zone exists.
    QTimeZone zone(id);
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

std::pair<QString, QString> describeTimeZone(const QTimeZone& zone, const QDateTime& at, const QTimeZone& here) {
    const QLocale locale;
    // The same instant on the other zone's calendar, so the weekday is the one over there and may
    // differ from today's.
    const QDateTime there = at.toTimeZone(zone);
    const QString time = locale.toString(there.time(), hourAndMinute(locale));
    const QString weekday = locale.dayName(there.date().dayOfWeek(), QLocale::LongFormat);

    // Both offsets are taken at the same moment, so daylight saving counts on either side.
    // Dividing by a double keeps part hours: 19800 s against 3600 s is 16200 / 3600 = 4.5, shown
    // as "+4.5 h from here".
    const double hours = (zone.offsetFromUtc(at) - here.offsetFromUtc(at)) / 3600.0;
    QString offset;
    if (hours == 0) {
        offset = QStringLiteral("same time as here");
    } else {
        // The sign is written by hand to get a true minus sign, hence the absolute value; the 'g'
        // format drops trailing zeros, so one hour reads "1".
        offset = (hours > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
                 QString::number(std::abs(hours), 'g', 6) + QStringLiteral(" h from here");
    }
    return {time + QStringLiteral(" in ") + placeOf(zone.id()), weekday + QStringLiteral(" · ") + offset};
}

HslComponents hslComponents(double red, double green, double blue) {
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    HslComponents hsl;
    hsl.lightness = (max + min) / 2;
    // A grey has no hue or saturation, and leaving with both at zero also avoids dividing by a
    // zero spread below.
    if (max == min)
        return hsl;
    const double d = max - min;
    // The divisor is the widest spread possible at this lightness, which keeps saturation within 0
    // to 1. Neither divisor can be zero once max and min differ.
    hsl.saturation = hsl.lightness > 0.5 ? d / (2 - max - min) : d / (max + min);
    double hue = 0;
    // The strongest channel picks the sector of the colour wheel and the other two the place
    // within it. Adding 6 keeps reds that lean to blue from going negative: (1, 0, 0.5) gives -0.5
    // + 6 = 5.5, which is 330 degrees.
    if (red == max)
        hue = (green - blue) / d + (green < blue ? 6 : 0);
    else if (green == max)
        hue = (blue - red) / d + 2;
    else
        hue = (red - green) / d + 4;
    hsl.hue = hue * 60;
    return hsl;
}

std::optional<ColourForms> parseColourQuery(const QString& query) {
    const QString t = trimmedLower(query);
    double rgb[3] = {0, 0, 0};
    if (t.startsWith(u'#')) {
        QString digits = t.mid(1);
        // Each short digit is doubled, so "abc" becomes "aabbcc".
        if (digits.size() == 3)
            digits = QString(2, digits[0]) + QString(2, digits[1]) + QString(2, digits[2]);
        // Checked by hand: the number reader would also take a "0x" in front.
        if (digits.size() != 6 || !std::ranges::all_of(digits, isHexDigit))
            return std::nullopt;
        const uint value = digits.toUInt(nullptr, 16);
        rgb[0] = (value >> 16) & 0xFF;
        rgb[1] = (value >> 8) & 0xFF;
        rgb[2] = value & 0xFF;
    } else if (t.startsWith(QLatin1String("rgb(")) && t.endsWith(u')')) {
        QList<double> numbers;
        // The two markers take 4 characters in front and 1 behind, so the inner text is the size
        // less 5. Each piece is trimmed because a space may follow the comma.
        for (const QString& piece : t.mid(4, t.size() - 5).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const double number = trimmedLower(piece).toDouble(&ok);
            if (ok)
                numbers.append(number);
        }
        if (numbers.size() != 3)
            return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            // Written as a negated range so that a NaN, for which both comparisons are false, is
            // turned away as well.
            if (!(numbers[i] >= 0 && numbers[i] <= 255))
                return std::nullopt;
            rgb[i] = numbers[i];
        }
    } else {
        return std::nullopt;
    }

    // The hex and rgb forms drop any fraction, while the hsl form is computed from the numbers as
    // typed. For "#abc" the channels are 170, 187 and 204, giving #AABBCC and hsl(210, 25%, 73%).
    const int r = static_cast<int>(rgb[0]);
    const int g = static_cast<int>(rgb[1]);
    const int b = static_cast<int>(rgb[2]);
    const HslComponents hsl = hslComponents(rgb[0] / 255, rgb[1] / 255, rgb[2] / 255);
    const auto whole = [](double value) { return QString::number(static_cast<long long>(std::round(value))); };
    return ColourForms{
        QStringLiteral("#%1%2%3")
            .arg(r, 2, 16, QLatin1Char('0'))
            .arg(g, 2, 16, QLatin1Char('0'))
            .arg(b, 2, 16, QLatin1Char('0'))
            .toUpper(),
        QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b),
        QStringLiteral("hsl(") + whole(hsl.hue) + QStringLiteral(", ") + whole(hsl.saturation * 100) +
            QStringLiteral("%, ") + whole(hsl.lightness * 100) + QStringLiteral("%)"),
    };
}

std::optional<CurrencyQuery> parseCurrencyQuery(const QString& query, const QString& localCode) {
    // A decimal comma becomes a point, the only mark the pattern and the number reader accept:
    // "1,5 eur" is read as 1.5.
    QString t = query.toLower().replace(u',', u'.');
    // A number, a currency that may touch it, then optionally a space, a linking word and a second
    // currency. The anchors at both ends keep longer sentences from matching.
    static const QRegularExpression shape(QString::fromUtf8(
        "^([0-9]+(?:\\.[0-9]+)?)\\s*([a-zčł€$£¥]{1,8})(?:\\s+(?:to|in|na|v|→|=)?\\s*([a-zčł€$£¥]{1,8}))?\\s*$"));
    const QRegularExpressionMatch match = shape.match(t);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double amount = match.captured(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    static const QStringList separators{QStringLiteral("to"), QStringLiteral("in"), QStringLiteral("na"), QStringLiteral("v"),
                                        QStringLiteral("→"), QStringLiteral("=")};
    QStringList words;
    // The words are split afresh instead of taken from the captures, because in the unfinished
    // "100 usd to" the pattern captures "to" as the second currency. Dropping the separators
    // leaves one word, and the default target applies.
    for (const QString& word : t.mid(match.capturedEnd(1)).split(u' ', Qt::SkipEmptyParts)) {
        if (!separators.contains(word))
            words.append(word);
    }
    if (words.isEmpty())
        return std::nullopt;
    const auto& aliases = currencyAliases();
    const auto source = aliases.constFind(words.first());
    if (source == aliases.cend())
        return std::nullopt;
    QString target;
    if (words.size() >= 2) {
        const auto second = aliases.constFind(words.at(1));
        if (second == aliases.cend())
            return std::nullopt;
        target = *second;
    } else {
        // With CZK as the local code, "5 eur" goes to CZK and "5 czk" to EUR; with EUR as the
        // local code, "5 eur" goes to USD.
        target = *source != localCode ? localCode : (localCode == QLatin1String("EUR") ? QStringLiteral("USD") : QStringLiteral("EUR"));
    }
    if (*source == target)
        return std::nullopt;
    return CurrencyQuery{amount, *source, target};
}

QString answerCopyText(const QString& title) {
    const QStringList pieces = title.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() <= 1)
        return title;
    QString joined;
    for (const QString& piece : pieces) {
        // Only pieces holding a digit are kept, so "1 234,50 CZK" gives "1" and "234,50", joined
        // without the space, and the code drops out.
        if (std::ranges::any_of(piece, [](QChar c) { return c.isDigit(); }))
            joined += piece;
    }
    if (joined.isEmpty())
        return title;
    // Some locales group digits with a no-break space, which the split on plain spaces leaves
    // inside a piece.
    joined.removeIf([](QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); });
    return joined;
}

QString formatMoney(const QString& code, double amount) {
    const QLocale locale;
    // The locale's own symbol for its own currency; any other currency shows its code.
    const QString symbol = locale.currencySymbol(QLocale::CurrencyIsoCode) == code ? locale.currencySymbol() : code;
    // Small amounts get two more digits, since 0.0432 would otherwise read 0.04.
    const QString text = locale.toCurrencyString(amount, symbol, std::abs(amount) < 1 ? 4 : 2);
    return text.isEmpty() ? QString::number(amount) + u' ' + code : text;
}

std::optional<int> parsePortQuery(const QString& query) {
    QString t = trimmedLower(query);
    if (t.startsWith(QLatin1String("port ")))
        t.remove(0, 5);
    else if (t.startsWith(QLatin1String("localhost:")))
        t.remove(0, 10);
    else if (t.startsWith(u':'))
        t.remove(0, 1);
    else
        return std::nullopt;
    // Allows for extra spaces between the prefix and the number.
    t = trimmedLower(t);
    // Digits only, after at most one sign: the number reader alone would also let white space through.
    const QStringView digits = t.startsWith(u'+') || t.startsWith(u'-') ? QStringView(t).mid(1) : QStringView(t);
    if (digits.isEmpty() || !std::ranges::all_of(digits, [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // A number too large for an int clears ok, and a negative one, let through by the sign test,
    // fails the range.
    const int port = t.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace talvorn
