/*
 * Converts one normalized setting to a type tag and bytes for its database row, and back again.
 * Scalars are written here, while lists and maps go through DefaultsJsonCodec. DefaultsSqlite also
 * compares encoded forms to skip unchanged values, so a change to encode affects which rows get
 * rewritten as well as how they read. When decode returns nothing, the store treats the row as
 * undecodable and uses knownType to word its report.
 */
#include "platform/defaults/DefaultsRowCodec.h"

#include "platform/defaults/DefaultsJsonCodec.h"

#include <QStringDecoder>
#include <charconv>

namespace talvorn::platform {

namespace {

// from_chars stops at the first character it cannot use, so the end check is what refuses trailing
// text: "12x" parses as 12 but stops at "x". A number out of range sets ec and is refused too.
template <typename Number> std::optional<Number> wholeNumber(QByteArrayView bytes) {
    Number number{};
    const char* end = bytes.data() + bytes.size();
    const auto result = std::from_chars(bytes.data(), end, number);
    if (bytes.isEmpty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return number;
}

} // namespace

DefaultsRowCodec::Encoded DefaultsRowCodec::encode(const QVariant& normal) {
    switch (normal.typeId()) {
    case QMetaType::QByteArray:
        return {"data", normal.toByteArray(), false};
    case QMetaType::QString:
        return {"string", normal.toString().toUtf8()};
    case QMetaType::Bool:
        return {"bool", normal.toBool() ? QByteArray("true") : QByteArray("false")};
    case QMetaType::LongLong:
        return {"integer", QByteArray::number(normal.toLongLong())};
    case QMetaType::Double: {
        // The shortest form that reads back to the same double, in the C locale; "nan", "inf",
        // "-inf" and "-0" included.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, normal.toDouble());
        // to_chars writes no terminating zero, so the length comes from the end pointer it
        // returns.
        return {"double", QByteArray(buffer, result.ptr - buffer)};
    }
    case QMetaType::QVariantList:
        return {"array", DefaultsJsonCodec::encodeContainer(normal)};
    case QMetaType::QVariantMap:
        return {"dictionary", DefaultsJsonCodec::encodeContainer(normal)};
    default:
        // Callers hand only normalized values.
        Q_ASSERT_X(false, "DefaultsRowCodec", "value of a kind the defaults do not store");
        return {"string", normal.toString().toUtf8()};
    }
}

// The list must match the tags of encode and decode, or a damaged value would be reported as an
// unknown type.
bool DefaultsRowCodec::knownType(QByteArrayView type) {
    for (const char* known : {"data", "string", "bool", "integer", "double", "array", "dictionary"})
        if (type == QByteArrayView(known))
            return true;
    return false;
}

std::optional<QVariant> DefaultsRowCodec::decode(QByteArrayView type, QByteArrayView bytes) {
    if (type == "data")
        return QVariant(bytes.toByteArray());
    if (type == "string") {
        // Stateless makes a multi-byte character cut off at the end count as an error instead of
        // being held for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return QVariant(text);
    }
    if (type == "bool") {
        // Only the exact lowercase words pass; "1" or "TRUE" gives nothing, not false.
        if (bytes == "true" || bytes == "false")
            return QVariant(bytes == "true");
        return std::nullopt;
    }
    if (type == "integer") {
        if (auto number = wholeNumber<qint64>(bytes))
            return QVariant(*number);
        return std::nullopt;
    }
    if (type == "double") {
        if (auto number = wholeNumber<double>(bytes))
            return QVariant(*number);
        return std::nullopt;
    }
    if (type == "array")
        return DefaultsJsonCodec::decodeContainer(bytes.toByteArray(), QMetaType::QVariantList);
    if (type == "dictionary")
        return DefaultsJsonCodec::decodeContainer(bytes.toByteArray(), QMetaType::QVariantMap);
    return std::nullopt;
}

} // namespace talvorn::platform
