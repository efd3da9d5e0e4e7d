/*
 * Reads single fields out of a JSON object and turns a failure into one sentence naming the key,
 * the record and the expected kind. The reads test the type themselves, because Qt's converters
 * answer a default for a value of the wrong type and would hide the mistake. The record's name is
 * passed in by the caller just for that sentence. The UUID pair reads either letter case and
 * writes upper case.
 */
#include "TALVORN/vocabulary/RecordJson.h"

#include <cmath>

namespace talvorn::recordjson {

namespace {

// Missing, null and wrongly typed fields share this sentence; key "id", record "rule" and kind
// "text" give: “id” in the rule is missing or is not text. The arguments go to one arg call, so a
// "%2" inside a key is not replaced in turn.
WindowRecordError missing(const QString& key, const QString& record, const char* kind) {
    return WindowRecordError{QStringLiteral("“%1” in the %2 is missing or is not %3.")
                                 .arg(key, record, QString::fromLatin1(kind))};
}

} // namespace

bool isPresent(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

std::expected<double, WindowRecordError> number(const QJsonObject& object, const QString& key,
                                                const QString& record) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::unexpected(missing(key, record, "a number"));
    return value.toDouble();
}

std::expected<quint64, WindowRecordError> wholeNumber(const QJsonObject& object, const QString& key,
                                                      const QString& record, double upperBound) {
    const QJsonValue value = object.value(key);
    const double number = value.toDouble(-1);
    // The range test is negated as a whole so that NaN, which fails every comparison, is refused
    // too. With an upperBound of 65536, 65535 passes while 65536 and 1.5 do not. The cast below
    // relies on upperBound being at most 2^64.
    if (!value.isDouble() || !(number >= 0 && number < upperBound) || std::floor(number) != number)
        return std::unexpected(missing(key, record, "a whole number in range"));
    return static_cast<quint64>(number);
}

std::expected<bool, WindowRecordError> boolean(const QJsonObject& object, const QString& key,
                                               const QString& record) {
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::unexpected(missing(key, record, "true or false"));
    return value.toBool();
}

std::expected<std::optional<bool>, WindowRecordError>
optionalBoolean(const QJsonObject& object, const QString& key, const QString& record) {
    // Absence is a success that holds an empty optional, which callers must tell apart from the
    // error for a wrong type.
    if (!isPresent(object, key))
        return std::optional<bool>{};
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::unexpected(missing(key, record, "true or false"));
    return std::optional<bool>{value.toBool()};
}

std::expected<QString, WindowRecordError> string(const QJsonObject& object, const QString& key,
                                                 const QString& record) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::unexpected(missing(key, record, "text"));
    return value.toString();
}

std::expected<QJsonObject, WindowRecordError> object(const QJsonObject& object, const QString& key,
                                                     const QString& record) {
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::unexpected(missing(key, record, "an object"));
    return value.toObject();
}

std::expected<QJsonArray, WindowRecordError> array(const QJsonObject& object, const QString& key,
                                                   const QString& record) {
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::unexpected(missing(key, record, "a list"));
    return value.toArray();
}

std::optional<QUuid> uuidFromText(const QString& text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // These places split the text into groups of 8, 4, 4, 4 and 12 hex digits. The form is
        // checked by hand because fromString answers a null UUID for unreadable text, which would
        // otherwise pass as an identifier.
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString uuidText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace talvorn::recordjson
