/*
 * Reads single members of a JSON object for the record decoders and returns either the typed value
 * or an error sentence naming the key and the record. A required read checks that the key exists,
 * then that the value has the right JSON kind, and converts nothing from one kind to another. The
 * integer and identifier reads build on the number and text reads, so they pass those errors on
 * unchanged and add only their own check.
 */
#include "TALVORN/power/keepawake/PowerJson.h"

#include <QRegularExpression>
#include <cmath>

namespace talvorn::powerjson {
namespace {

PowerRecordError missing(const QString& key, const QString& record) {
    return {QStringLiteral("The %1 record has no \"%2\" value.").arg(record, key)};
}

// `kind` carries its own article, as in "a number", because it completes the sentence after "is
// not".
PowerRecordError wrongKind(const QString& key, const QString& record, const QString& kind) {
    return {QStringLiteral("The \"%1\" value of the %2 record is not %3.").arg(key, record, kind)};
}

} // namespace

bool isPresent(const QJsonObject& object, const QString& key) {
    const auto it = object.find(key);
    return it != object.end() && !it->isNull() && !it->isUndefined();
}

std::expected<bool, PowerRecordError> boolean(const QJsonObject& object, const QString& key, const QString& record) {
    // A null member passes this test and fails the kind check below, so it is reported as not true
    // or false, not as missing. The other required reads treat null the same way.
    if (!object.contains(key))
        return std::unexpected(missing(key, record));
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::unexpected(wrongKind(key, record, QStringLiteral("true or false")));
    return value.toBool();
}

std::expected<std::optional<bool>, PowerRecordError> optionalBoolean(const QJsonObject& object, const QString& key,
                                                                     const QString& record) {
    // Absence is a success that holds an empty optional. A present value of the wrong kind, such
    // as the text "true", is still an error.
    if (!isPresent(object, key))
        return std::optional<bool>();
    auto value = boolean(object, key, record);
    if (!value)
        return std::unexpected(value.error());
    return std::optional<bool>(*value);
}

std::expected<double, PowerRecordError> number(const QJsonObject& object, const QString& key, const QString& record) {
    if (!object.contains(key))
        return std::unexpected(missing(key, record));
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::unexpected(wrongKind(key, record, QStringLiteral("a number")));
    return value.toDouble();
}

std::expected<qint64, PowerRecordError> integer(const QJsonObject& object, const QString& key, const QString& record) {
    auto value = number(object, key, record);
    if (!value)
        return std::unexpected(value.error());
    // 60.5 is refused because truncating it gives 60; 9007199254740992, which is 2^53, is the
    // largest value that passes. The test has to come before the cast, since converting a double
    // outside the range of qint64 is undefined.
    if (!std::isfinite(*value) || std::trunc(*value) != *value || std::fabs(*value) > 9007199254740992.0)
        return std::unexpected(wrongKind(key, record, QStringLiteral("a whole number")));
    return qint64(*value);
}

std::expected<QString, PowerRecordError> string(const QJsonObject& object, const QString& key, const QString& record) {
    if (!object.contains(key))
        return std::unexpected(missing(key, record));
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::unexpected(wrongKind(key, record, QStringLiteral("a text")));
    return value.toString();
}

std::expected<QJsonObject, PowerRecordError> object(const QJsonObject& object, const QString& key,
                                                    const QString& record) {
    if (!object.contains(key))
        return std::unexpected(missing(key, record));
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::unexpected(wrongKind(key, record, QStringLiteral("an object")));
    // Only the outer kind is checked; the caller reads the members of the returned object with
    // these same functions.
    return value.toObject();
}

std::expected<QJsonArray, PowerRecordError> array(const QJsonObject& object, const QString& key,
                                                  const QString& record) {
    if (!object.contains(key))
        return std::unexpected(missing(key, record));
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::unexpected(wrongKind(key, record, QStringLiteral("a list")));
    // The elements are not looked at and may be of any kind, so the caller has to check each one.
    return value.toArray();
}

std::expected<QUuid, PowerRecordError> uuid(const QJsonObject& object, const QString& key, const QString& record) {
    auto text = string(object, key, record);
    if (!text)
        return std::unexpected(text.error());
    // A text that is not in the accepted form is reported as not an identifier, while a number in
    // its place was already reported above as not a text.
    if (auto value = uuidFromText(*text))
        return *value;
    return std::unexpected(wrongKind(key, record, QStringLiteral("an identifier")));
}

// QUuid writes lower-case digits, hence the conversion. uuidFromText reads the result back to the
// same id.
QString uuidText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text) {
    // The form is checked before parsing because QUuid::fromString also takes text in braces and
    // signals failure only by a null id. The expression is static, so it is built once.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

} // namespace talvorn::powerjson
