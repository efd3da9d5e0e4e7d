/*
 * Turns a map of settings into tagged JSON and back, for a whole document or for the contents of
 * one container. encodeValue and decodeValue do the work in both cases and recurse through lists
 * and maps, while the public functions add or strip the layer around them. One bad value makes
 * decodeValue return nothing, and that passes up through each enclosing container. A new tag needs
 * a branch in both encodeValue and decodeValue.
 */
#include "platform/defaults/DefaultsJsonCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace talvorn::platform {

namespace {

QJsonObject tagged(const QString& type, const QJsonValue& value) {
    return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("value"), value}};
}

// JSON cannot write NaN or an infinity as a number, so they become strings that decodeDouble
// matches by exact spelling. Change a spelling in both functions or not at all.
QJsonValue encodeDouble(double number) {
    if (std::isnan(number))
        return QStringLiteral("nan");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // JSON has a negative zero, but Qt writes it as 0.
    if (number == 0 && std::signbit(number))
        return QStringLiteral("-0");
    return number;
}

// The switch goes by exact type id, so an int or a float would land in the default branch although
// it converts: integers must arrive as qlonglong, fractions as double.
QJsonObject encodeValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        const QString text = QString::fromUtf8(bytes);
        // Invalid UTF-8 turns into replacement characters and a leading byte-order mark is dropped:
        // only bytes that survive the round trip unchanged may be kept as readable text.
        if (text.toUtf8() == bytes)
            return QJsonObject{{QStringLiteral("type"), QStringLiteral("data")},
                               {QStringLiteral("text"), text}};
        // The bytes C3 A9 read as “é” and stay text; a lone FF would come back as EF BF BD, so it
        // goes out as base64, “/w==”.
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("data")},
                           {QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}};
    }
    case QMetaType::QString:
        return tagged(QStringLiteral("string"), value.toString());
    case QMetaType::Bool:
        return tagged(QStringLiteral("bool"), value.toBool());
    case QMetaType::LongLong:
        // Held as a 64-bit integer and not as a double, so 9007199254740993 is not rounded to
        // 9007199254740992.
        return tagged(QStringLiteral("integer"), QJsonValue(value.toLongLong()));
    case QMetaType::Double:
        return tagged(QStringLiteral("double"), encodeDouble(value.toDouble()));
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(encodeValue(element));
        return tagged(QStringLiteral("array"), array);
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), encodeValue(it.value()));
        return tagged(QStringLiteral("dictionary"), object);
    }
    default:
        // Callers hand only normalized values; an unknown kind has no tag to be read back by.
        Q_ASSERT_X(false, "DefaultsJsonCodec", "value of a kind the defaults do not store");
        return tagged(QStringLiteral("string"), value.toString());
    }
}

std::optional<qint64> exactInteger(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    // toInteger answers its fallback for a fraction or a number outside qint64; two different
    // fallbacks tell that apart from a stored value that happens to equal one of them.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    const qint64 high = value.toInteger(std::numeric_limits<qint64>::max());
    // For 1.5 the two calls give the two limits, which differ; for 3 both give 3. The lowest
    // qint64 comes back as itself from both calls and is accepted.
    if (low != high)
        return std::nullopt;
    return low;
}

std::optional<double> decodeDouble(const QJsonValue& value) {
    // isDouble is true for integers in the JSON too, so a double written as 3 still comes back as
    // 3.0.
    if (value.isDouble())
        return value.toDouble();
    const QString text = value.toString();
    if (text == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-0"))
        return -0.0;
    return std::nullopt;
}

// The tag picks the branch, and a value of another JSON kind is refused there rather than
// converted: Qt's toBool or toArray would quietly turn a mismatch into a default. An unknown or
// missing tag reaches the last return.
std::optional<QVariant> decodeValue(const QJsonValue& json) {
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    const QJsonValue value = object.value(QLatin1String("value"));

    if (type == QLatin1String("data")) {
        const QJsonValue text = object.value(QLatin1String("text"));
        if (text.isString())
            return QVariant(text.toString().toUtf8());
        const QJsonValue base64 = object.value(QLatin1String("base64"));
        if (!base64.isString())
            return std::nullopt;
        // The abort option makes a stray character an error; by default Qt skips it and would hand
        // back altered bytes.
        auto decoded = QByteArray::fromBase64Encoding(base64.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return QVariant(decoded.decoded);
    }
    if (type == QLatin1String("string")) {
        if (!value.isString())
            return std::nullopt;
        return QVariant(value.toString());
    }
    if (type == QLatin1String("bool")) {
        if (!value.isBool())
            return std::nullopt;
        return QVariant(value.toBool());
    }
    if (type == QLatin1String("integer")) {
        const auto integer = exactInteger(value);
        if (!integer)
            return std::nullopt;
        return QVariant(*integer);
    }
    if (type == QLatin1String("double")) {
        const auto number = decodeDouble(value);
        if (!number)
            return std::nullopt;
        return QVariant(*number);
    }
    if (type == QLatin1String("array")) {
        if (!value.isArray())
            return std::nullopt;
        QVariantList list;
        for (const QJsonValue& element : value.toArray()) {
            auto decoded = decodeValue(element);
            // One bad element discards the list, because dropping it alone would shift the ones
            // after it.
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (type == QLatin1String("dictionary")) {
        if (!value.isObject())
            return std::nullopt;
        QVariantMap map;
        const QJsonObject entries = value.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            auto decoded = decodeValue(it.value());
            if (!decoded)
                return std::nullopt;
            map.insert(it.key(), *decoded);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// The reason is put in after the colon and the full stop is added here, so pass a bare clause such
// as “it has no values”.
PlatformError failure(const QString& reason) {
    return PlatformError{QStringLiteral("The settings file is damaged: %1.").arg(reason)};
}

} // namespace

// Only the values are tagged; keys go in untouched. An empty map still gives a document with an
// empty “values” object, which decode accepts as a domain without settings.
QByteArray DefaultsJsonCodec::encode(const QVariantMap& values) {
    QJsonObject entries;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.insert(it.key(), encodeValue(it.value()));
    const QJsonObject document{{QStringLiteral("format"), formatVersion},
                               {QStringLiteral("values"), entries}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

std::expected<QVariantMap, PlatformError> DefaultsJsonCodec::decode(const QByteArray& bytes) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(
            failure(QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset)));
    if (!document.isObject())
        return std::unexpected(failure(QStringLiteral("it does not hold a JSON object")));
    const QJsonObject root = document.object();
    const auto format = exactInteger(root.value(QLatin1String("format")));
    // Checked before the values are looked at, so a file in another layout is refused whole. A
    // format that is missing, a string or a fraction fails in exactInteger.
    if (!format || *format != formatVersion)
        return std::unexpected(
            failure(QStringLiteral("its format is not one this version of TALVORN reads")));
    const QJsonValue entries = root.value(QLatin1String("values"));
    if (!entries.isObject())
        return std::unexpected(failure(QStringLiteral("it has no values")));

    QVariantMap values;
    const QJsonObject object = entries.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The error names the top-level key only: a fault deep inside a list or dictionary is
        // reported under the setting that holds it.
        auto decoded = decodeValue(it.value());
        if (!decoded)
            return std::unexpected(failure(QStringLiteral("the value of “%1” cannot be read").arg(it.key())));
        values.insert(it.key(), *decoded);
    }
    return values;
}

// encodeValue wraps the container in its tag, and only the value part is kept: the list [3] gives
// [{"type":"integer","value":3}]. The container's own kind is not in the bytes, so the caller has
// to supply it to decodeContainer.
QByteArray DefaultsJsonCodec::encodeContainer(const QVariant& container) {
    const QJsonValue elements = encodeValue(container).value(QLatin1String("value"));
    const QJsonDocument document =
        elements.isArray() ? QJsonDocument(elements.toArray()) : QJsonDocument(elements.toObject());
    return document.toJson(QJsonDocument::Compact);
}

std::optional<QVariant> DefaultsJsonCodec::decodeContainer(const QByteArray& bytes, QMetaType::Type kind) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::nullopt;
    // Puts back the tag that encodeContainer stripped, so decodeValue checks the elements just as
    // in a full document. An array asked for as a map matches neither test and gives nothing.
    if (kind == QMetaType::QVariantList && document.isArray())
        return decodeValue(tagged(QStringLiteral("array"), document.array()));
    if (kind == QMetaType::QVariantMap && document.isObject())
        return decodeValue(tagged(QStringLiteral("dictionary"), document.object()));
    return std::nullopt;
}

} // namespace talvorn::platform
