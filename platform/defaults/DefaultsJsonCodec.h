#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QVariantMap>
#include <expected>
#include <optional>

namespace talvorn::platform {

// The file form of a defaults domain: a JSON object whose every value carries its kind, so that a
// bool, an integer, a double, a string and data stay apart on the way back:
//
//   { "format": 1, "values": { "<key>": { "type": "integer", "value": 3 }, ... } }
//
// Types: "data" (with "text" when the bytes are UTF-8 that reads back byte-identical, else
// "base64"), "string", "bool", "integer" (a JSON integer, exact over the whole qint64 range),
// "double" (a JSON number; "nan", "inf", "-inf" and "-0" as strings), "array" (a list of tagged
// values) and "dictionary" (an object of tagged values).
struct DefaultsJsonCodec {
    static constexpr int formatVersion = 1;

    // `values` must hold only normalized values (Defaults::normalized).
    static QByteArray encode(const QVariantMap& values);
    // Fails with a sentence when the bytes are not such a document, or any value in it is malformed:
    // nothing of a damaged document is taken, so nothing of it can be written back half-read.
    static std::expected<QVariantMap, PlatformError> decode(const QByteArray& bytes);

    // The contents of one array (a JSON array of tagged values) or dictionary (a JSON object of
    // them), compact, as the database keeps a container's bytes. `container` must be a normalized
    // QVariantList or QVariantMap.
    static QByteArray encodeContainer(const QVariant& container);
    // Nothing when the bytes are not such a container of the kind asked (QVariantList or
    // QVariantMap) or any element in it is malformed.
    static std::optional<QVariant> decodeContainer(const QByteArray& bytes, QMetaType::Type kind);
};

} // namespace talvorn::platform
