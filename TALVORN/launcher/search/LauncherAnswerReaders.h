#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <utility>

namespace talvorn {

// A place asked for by time: "time in tokyo", "tokyo time", "what time is it in los angeles",
// "time nyc". A bare place name ("tokyo") is not a time question. Nothing for an unknown place.
std::optional<QTimeZone> parseTimeZoneQuery(const QString& query);

// (title, subtitle) for a zone at a moment: "14:05 in Prague", "Monday · +1 h from here". The offset
// is counted from `here` (the user's own zone unless a caller names another).
std::pair<QString, QString> describeTimeZone(const QTimeZone& zone, const QDateTime& at,
                                             const QTimeZone& here = QTimeZone::systemTimeZone());

struct ColourForms {
    QString hex;
    QString rgb;
    QString hsl;
    bool operator==(const ColourForms&) const = default;
};

// "#abc", "#aabbcc" or "rgb(r, g, b)" as its hex, rgb and hsl forms; nothing for anything else.
std::optional<ColourForms> parseColourQuery(const QString& query);

struct HslComponents {
    double hue = 0;        // degrees
    double saturation = 0; // 0…1
    double lightness = 0;  // 0…1
};
// Red, green and blue in 0…1.
HslComponents hslComponents(double red, double green, double blue);

struct CurrencyQuery {
    double amount = 0;
    QString source;
    QString target;
    bool operator==(const CurrencyQuery&) const = default;
};

// "100 usd to eur", "100usd in eur", "100 $ = €", "1,5 eur" (to `localCode`, or to USD/EUR when the
// amount is already in it): the amount and the two ISO codes. Nothing for an unknown currency or the
// same currency twice.
std::optional<CurrencyQuery> parseCurrencyQuery(const QString& query, const QString& localCode);

// What copying a value answer carries: the number alone ("1.60934 km" → "1.60934", "1 234,50 CZK" →
// "1234,50"); a one-word value unchanged.
QString answerCopyText(const QString& title);

// An amount in a currency in the user's locale: at most 4 fraction digits below 1, else 2.
QString formatMoney(const QString& code, double amount);

// "port 8080", "localhost:8080" or ":8080" as a port from 1 to 65535.
std::optional<int> parsePortQuery(const QString& query);

} // namespace talvorn
