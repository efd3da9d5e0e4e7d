#pragma once

#include "shared/RecordError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn::json {

// The coding rules every record shared with Quorvel follows, so both programs read and write the same
// bytes: identifiers as upper-case UUID text, dates as seconds since 2001-01-01 00:00:00 UTC, absent
// optional fields left out, whole numbers refused when they carry a fraction.

QString uuidText(const QUuid& id);
std::optional<QUuid> uuidFrom(const QJsonValue& value);
double referenceSeconds(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

// Each reader gives the field's value, nothing when the key is missing or null (optional readers), or an
// error when the value has the wrong type.
std::expected<qint64, RecordError> requiredInteger(const QJsonObject& object, const QString& key);
std::expected<std::optional<qint64>, RecordError> optionalInteger(const QJsonObject& object, const QString& key);
std::expected<double, RecordError> requiredDouble(const QJsonObject& object, const QString& key);
std::expected<std::optional<double>, RecordError> optionalDouble(const QJsonObject& object, const QString& key);
std::expected<bool, RecordError> requiredBool(const QJsonObject& object, const QString& key);
std::expected<std::optional<bool>, RecordError> optionalBool(const QJsonObject& object, const QString& key);
std::expected<QString, RecordError> requiredString(const QJsonObject& object, const QString& key);
std::expected<std::optional<QString>, RecordError> optionalString(const QJsonObject& object, const QString& key);
std::expected<QUuid, RecordError> requiredUuid(const QJsonObject& object, const QString& key);
std::expected<std::optional<QUuid>, RecordError> optionalUuid(const QJsonObject& object, const QString& key);
std::expected<QDateTime, RecordError> requiredDate(const QJsonObject& object, const QString& key);
std::expected<std::optional<QDateTime>, RecordError> optionalDate(const QJsonObject& object, const QString& key);

// Parses bytes as one JSON object.
std::expected<QJsonObject, RecordError> objectFrom(const QByteArray& bytes);

} // namespace talvorn::json

// Reads one field inside a fromJson: binds `name` to the value or returns the reader's error.
#define TALVORN_JSON_FIELD(name, reader)                                                             \
    auto name##Read = (reader);                                                                      \
    if (!name##Read)                                                                                 \
        return std::unexpected(name##Read.error());                                                  \
    auto name = *name##Read
