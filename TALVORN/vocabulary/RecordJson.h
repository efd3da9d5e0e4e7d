#pragma once

#include "TALVORN/vocabulary/WindowRecordError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

// Strict field reads shared by the window records' decoders: a required field must be present, not
// null and of its kind; an optional one may be missing or null and is otherwise held to its kind.
namespace talvorn::recordjson {

std::expected<double, WindowRecordError> number(const QJsonObject& object, const QString& key,
                                                const QString& record);
// A whole number in [0, upperBound).
std::expected<quint64, WindowRecordError> wholeNumber(const QJsonObject& object, const QString& key,
                                                      const QString& record, double upperBound);
std::expected<bool, WindowRecordError> boolean(const QJsonObject& object, const QString& key,
                                               const QString& record);
std::expected<std::optional<bool>, WindowRecordError>
optionalBoolean(const QJsonObject& object, const QString& key, const QString& record);
std::expected<QString, WindowRecordError> string(const QJsonObject& object, const QString& key,
                                                 const QString& record);
std::expected<QJsonObject, WindowRecordError> object(const QJsonObject& object, const QString& key,
                                                     const QString& record);
std::expected<QJsonArray, WindowRecordError> array(const QJsonObject& object, const QString& key,
                                                   const QString& record);

// The standard 36-character form, in either letter case; braces or other forms are refused.
std::optional<QUuid> uuidFromText(const QString& text);
// The standard 36-character form in upper case, as the records have always been written.
QString uuidText(const QUuid& uuid);

bool isPresent(const QJsonObject& object, const QString& key);

} // namespace talvorn::recordjson
