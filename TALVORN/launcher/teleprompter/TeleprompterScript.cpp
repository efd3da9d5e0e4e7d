/*
 * Turns the teleprompter's library and settings into one compact JSON record and back, and works
 * out a script's title from its text. Decoding runs from the outside in: the record's shape is
 * checked first, then the settings are read leniently, then the scripts strictly in their stored
 * order. A failure travels up as the error string of a std::expected, so the caller gets either a
 * whole record or a message. Dates pass through one shared reference date in both directions.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <cmath>

namespace talvorn {

namespace {

// The reference date of the stored form: seconds are counted from 1 January 2001 UTC.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// A tab is a control character in Unicode, not a Separator_Space, so it needs its own test;
// no-break spaces fall under the category.
bool isTrimmed(QChar c) {
    return c == QLatin1Char('#') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QString firstCharacters(const QString& text, int limit) {
    // Each character takes at least one UTF-16 unit, so a text of no more than `limit` units
    // cannot hold too many characters.
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        // Cutting at a grapheme boundary keeps surrogate pairs and combining marks whole: with
        // limit 2, "e", a combining accent, "x", "y" has boundaries at 2 and 3, and the first
        // three units are returned.
        if (++count == limit)
            return text.left(finder.position());
    }
    // Reached when the units exceed the limit but the characters do not, as with 50 two-unit emoji
    // and a limit of 80.
    return text;
}

QString TeleprompterScript::title() const {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text.at(end)))
            ++end;
        if (end > start) {
            qsizetype a = start;
            qsizetype b = end;
            while (a < b && isTrimmed(text.at(a)))
                ++a;
            while (b > a && isTrimmed(text.at(b - 1)))
                --b;
            // A line of nothing but "#" and blanks still counts as the first non-empty line and
            // ends the search, even if text follows below it.
            if (a == b)
                return QStringLiteral("New Script");
            return firstCharacters(text.mid(a, b - a), 80);
        }
        // Steps over one break character; a CR LF pair therefore leaves an empty line between the
        // two, which the loop skips.
        start = end + 1;
    }
    return QStringLiteral("New Script");
}

QJsonObject TeleprompterScript::toJson() const {
    QJsonObject object;
    // Without braces the id is 36 characters long, the length fromJson insists on.
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("text"), text);
    object.insert(QStringLiteral("modified"), double(referenceDate().msecsTo(modified)) / 1000.0);
    return object;
}

std::expected<TeleprompterScript, QString> TeleprompterScript::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(QStringLiteral("A script is not a JSON object."));
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    const QJsonValue modified = object.value(QStringLiteral("modified"));
    if (!id.isString() || !text.isString() || !modified.isDouble())
        return std::unexpected(QStringLiteral("A script lacks its id, text or date."));
    const QString idText = id.toString();
    const QUuid uuid = QUuid::fromString(idText);
    // QUuid also parses the braced form, so the length test is what refuses it; a failed parse
    // gives the null id.
    if (idText.size() != 36 || uuid.isNull())
        return std::unexpected(QStringLiteral("A script's id is not a UUID."));
    const double seconds = modified.toDouble();
    // The bound keeps the milliseconds within 1e14, far inside qint64, so the rounding and the
    // date arithmetic below cannot overflow.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e11)
        return std::unexpected(QStringLiteral("A script's date is out of range."));
    // Rounding, not truncating, restores the millisecond that toJson divided by 1000, since the
    // product can fall just under the whole number.
    return TeleprompterScript{uuid, text.toString(), referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)))};
}

TeleprompterPreferences TeleprompterPreferences::clamped() const {
    TeleprompterPreferences next = *this;
    next.wordsPerMinute = std::clamp(wordsPerMinute, minimumWordsPerMinute, maximumWordsPerMinute);
    next.fontSize = std::clamp(fontSize, minimumFontSize, maximumFontSize);
    return next;
}

QJsonObject TeleprompterPreferences::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("wordsPerMinute"), wordsPerMinute);
    object.insert(QStringLiteral("fontSize"), fontSize);
    object.insert(QStringLiteral("mirrored"), mirrored);
    object.insert(QStringLiteral("countsDown"), countsDown);
    object.insert(QStringLiteral("followsVoice"), followsVoice);
    object.insert(QStringLiteral("visibleWhenSharing"), visibleWhenSharing);
    return object;
}

std::expected<TeleprompterPreferences, QString> TeleprompterPreferences::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(QStringLiteral("The teleprompter's settings are not a JSON object."));
    const QJsonObject object = value.toObject();
    TeleprompterPreferences p;
    // The field is written only on success, so it keeps its default otherwise: 140.5 leaves 140
    // words per minute. The bound lies just below 2^53, where a double still holds whole numbers
    // exactly and the cast fits.
    const auto integer = [&](const char* key, qint64& field) {
        const QJsonValue v = object.value(QLatin1String(key));
        // A JSON integer only: a fraction does not decode as a whole number.
        if (v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() == std::floor(v.toDouble()) &&
            std::abs(v.toDouble()) < 9.0e15)
            field = qint64(v.toDouble());
    };
    const auto flag = [&](const char* key, bool& field) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isBool())
            field = v.toBool();
    };
    integer("wordsPerMinute", p.wordsPerMinute);
    integer("fontSize", p.fontSize);
    flag("mirrored", p.mirrored);
    flag("countsDown", p.countsDown);
    flag("followsVoice", p.followsVoice);
    flag("visibleWhenSharing", p.visibleWhenSharing);
    // A whole number out of bounds moves to the nearest bound instead of the default: 500 words
    // per minute becomes 260, not 140.
    return p.clamped();
}

QByteArray TeleprompterStored::toJson() const {
    QJsonArray list;
    for (const TeleprompterScript& script : scripts)
        list.append(script.toJson());
    QJsonObject object;
    object.insert(QStringLiteral("preferences"), preferences.toJson());
    object.insert(QStringLiteral("scripts"), list);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::expected<TeleprompterStored, QString> TeleprompterStored::fromJson(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("The teleprompter's record is not a JSON object."));
    const QJsonObject object = document.object();
    // The array test matters because toArray() gives an empty list for any other type, which would
    // pass for an empty library. The settings need only be present here, as their own decoder
    // checks their type.
    if (!object.contains(QStringLiteral("preferences")) || !object.value(QStringLiteral("scripts")).isArray())
        return std::unexpected(QStringLiteral("The teleprompter's record lacks its settings or scripts."));
    auto preferences = TeleprompterPreferences::fromJson(object.value(QStringLiteral("preferences")));
    if (!preferences)
        return std::unexpected(preferences.error());
    TeleprompterStored stored;
    stored.preferences = *preferences;
    for (const QJsonValue& value : object.value(QStringLiteral("scripts")).toArray()) {
        auto script = TeleprompterScript::fromJson(value);
        if (!script)
            return std::unexpected(script.error());
        stored.scripts.append(*script);
    }
    return stored;
}

} // namespace talvorn
