#pragma once

#include "TALVORN/power/keepawake/PowerRecordError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

// Strict member reads shared by the keep-awake records' decoders: a required member must be present
// and of its kind; an optional one may be missing or null.
namespace talvorn::powerjson {

std::expected<bool, PowerRecordError> boolean(const QJsonObject& object, const QString& key, const QString& record);
std::expected<std::optional<bool>, PowerRecordError> optionalBoolean(const QJsonObject& object, const QString& key,
                                                                     const QString& record);
// A whole number; fractions and numbers beyond 2^53 are refused.
std::expected<qint64, PowerRecordError> integer(const QJsonObject& object, const QString& key, const QString& record);
std::expected<double, PowerRecordError> number(const QJsonObject& object, const QString& key, const QString& record);
std::expected<QString, PowerRecordError> string(const QJsonObject& object, const QString& key, const QString& record);
std::expected<QJsonObject, PowerRecordError> object(const QJsonObject& object, const QString& key,
                                                    const QString& record);
std::expected<QJsonArray, PowerRecordError> array(const QJsonObject& object, const QString& key,
                                                  const QString& record);
std::expected<QUuid, PowerRecordError> uuid(const QJsonObject& object, const QString& key, const QString& record);

// Missing and null both count as absent.
bool isPresent(const QJsonObject& object, const QString& key);
// The standard 36-character form in upper case.
QString uuidText(const QUuid& uuid);
// The standard 36-character form, either letter case; other forms are refused.
std::optional<QUuid> uuidFromText(const QString& text);

} // namespace talvorn::powerjson
