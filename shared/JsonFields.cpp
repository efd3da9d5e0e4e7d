/*
 * Reads and writes the single JSON fields that the record types are built from. Each optional
 * reader separates three outcomes: an error for a bad value, success holding nothing for an absent
 * field, and success holding the value. Each required reader calls its optional partner and turns
 * the empty success into a "missing" error, so the type rules live in one place. Dates build on
 * the number reader, and objectFrom supplies the object that the readers work on.
 */
#include "shared/JsonFields.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>
#include <cmath>

namespace talvorn::json {

namespace {

// Built once on first use; both date conversions measure from it, so they stay inverse to each
// other to the millisecond.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

RecordError wrongType(const QString& key, const char* expected) {
    return {QStringLiteral("The field \u201c%1\u201d is not %2.").arg(key, QLatin1String(expected))};
}

RecordError missing(const QString& key) {
    return {QStringLiteral("The field \u201c%1\u201d is missing.").arg(key)};
}

// A null value counts as absent, so a required field set to null is reported as missing rather
// than as the wrong type.
bool present(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    return it != object.constEnd() && !it->isNull() && !it->isUndefined();
}

} // namespace

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// The length test admits only the plain 36-character form, as fromString would also take text in
// braces. Lower-case digits are accepted, though uuidText writes upper case.
std::optional<QUuid> uuidFrom(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString reports bad text by returning the null id, so the one text that really means that
    // id has to be told apart here.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

// Dates before the reference give negative seconds.
double referenceSeconds(const QDateTime& date) { return double(referenceDate().msecsTo(date)) / 1000.0; }

// Rounds to the nearest millisecond: 1.2346 seconds becomes 1235 ms. Plain truncation could lose a
// millisecond when a fraction such as 0.001 is not exact in binary. The caller must keep the value
// within the range of qint64, as optionalDate does.
QDateTime dateFromReferenceSeconds(double seconds) {
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

std::expected<std::optional<qint64>, RecordError> optionalInteger(const QJsonObject& object, const QString& key) {
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::unexpected(wrongType(key, "a whole number"));
    const double number = value.toDouble();
    // Tests the value, not its spelling: 3.0 is accepted as 3, while 3.5 is refused.
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::unexpected(wrongType(key, "a whole number"));
    // Past 2^53 a stored number no longer reads back as itself: a whole number, but not one to keep.
    if (std::fabs(number) > 9.0e15)
        return std::unexpected(
            RecordError{QStringLiteral("The field \u201c%1\u201d is a whole number too large to keep.").arg(key)});
    return qint64(number);
}

// The outer test is for an error, the inner one for an absent field; only after both is the double
// dereference valid.
std::expected<qint64, RecordError> requiredInteger(const QJsonObject& object, const QString& key) {
    auto value = optionalInteger(object, key);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(key));
    return **value;
}

std::expected<std::optional<double>, RecordError> optionalDouble(const QJsonObject& object, const QString& key) {
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::unexpected(wrongType(key, "a number"));
    return value.toDouble();
}

std::expected<double, RecordError> requiredDouble(const QJsonObject& object, const QString& key) {
    auto value = optionalDouble(object, key);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(key));
    return **value;
}

// Only a JSON true or false is accepted; the number 1 or the text "true" is an error.
std::expected<std::optional<bool>, RecordError> optionalBool(const QJsonObject& object, const QString& key) {
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::unexpected(wrongType(key, "true or false"));
    return value.toBool();
}

std::expected<bool, RecordError> requiredBool(const QJsonObject& object, const QString& key) {
    auto value = optionalBool(object, key);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(key));
    return **value;
}

// Empty text is a present value, so requiredString accepts it too.
std::expected<std::optional<QString>, RecordError> optionalString(const QJsonObject& object, const QString& key) {
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::unexpected(wrongType(key, "text"));
    return value.toString();
}

std::expected<QString, RecordError> requiredString(const QJsonObject& object, const QString& key) {
    auto value = optionalString(object, key);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(key));
    return **value;
}

// Text that is not a valid identifier gets the same error as a value of another type.
std::expected<std::optional<QUuid>, RecordError> optionalUuid(const QJsonObject& object, const QString& key) {
    if (!present(object, key))
        return std::nullopt;
    const auto id = uuidFrom(object.value(key));
    if (!id)
        return std::unexpected(wrongType(key, "an identifier"));
    return *id;
}

std::expected<QUuid, RecordError> requiredUuid(const QJsonObject& object, const QString& key) {
    auto value = optionalUuid(object, key);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(key));
    return **value;
}

// An error from the number reader is passed on, so a text value here is reported as "not a number"
// rather than "not a date".
std::expected<std::optional<QDateTime>, RecordError> optionalDate(const QJsonObject& object, const QString& key) {
    auto seconds = optionalDouble(object, key);
    if (!seconds)
        return std::unexpected(seconds.error());
    if (!*seconds)
        return std::nullopt;
    // The limit keeps the later conversion in range: 1e12 seconds is 1e15 milliseconds, well
    // within qint64.
    if (!std::isfinite(**seconds) || std::fabs(**seconds) > 1.0e12)
        return std::unexpected(wrongType(key, "a date"));
    return dateFromReferenceSeconds(**seconds);
}

std::expected<QDateTime, RecordError> requiredDate(const QJsonObject& object, const QString& key) {
    auto value = optionalDate(object, key);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(key));
    return **value;
}

// A valid document whose top level is a list is refused just like malformed or empty input, and
// the message does not tell them apart.
std::expected<QJsonObject, RecordError> objectFrom(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(RecordError{QStringLiteral("The bytes are not one JSON object.")});
    return document.object();
}

} // namespace talvorn::json
