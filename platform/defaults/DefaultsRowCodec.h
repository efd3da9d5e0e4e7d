#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <optional>

namespace talvorn::platform {

// The form of one value in a row of the settings database: a type tag and the value's bytes, so that
// a bool, an integer, a double, a string and data stay apart on the way back.
//
//   "data"        the bytes themselves (kept as a blob)
//   "string"      UTF-8
//   "bool"        "true" or "false"
//   "integer"     decimal digits, exact over the whole qint64 range
//   "double"      the shortest decimal form that reads back to the same double, C locale;
//                 "nan", "inf", "-inf" and "-0" included
//   "array"       a JSON array of tagged values (DefaultsJsonCodec's form)
//   "dictionary"  a JSON object of tagged values
//
// Every form but data is readable text, so the rows make sense in any SQLite browser.
struct DefaultsRowCodec {
    struct Encoded {
        QByteArray type;
        QByteArray bytes;
        bool text = true; // stored as TEXT, else as a BLOB
    };

    // `normal` must be a normalized value (Defaults::normalized).
    static Encoded encode(const QVariant& normal);
    // Nothing for a tag this version does not know or bytes that are not a value of its kind.
    static std::optional<QVariant> decode(QByteArrayView type, QByteArrayView bytes);
    static bool knownType(QByteArrayView type);
};

} // namespace talvorn::platform
