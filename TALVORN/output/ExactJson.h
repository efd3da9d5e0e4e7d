#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace talvorn {

// A JSON reader that keeps every number as its text, so 64-bit fields (inodes up to 2^64 − 1) read back
// exactly; Qt's reader turns every number into a double and rounds them above 2^53.
struct ExactJson {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    QByteArray number; // the literal as written
    QString string;
    QList<ExactJson> array;
    std::map<QString, ExactJson> object; // a repeated key keeps its last value

    // The whole text must be one JSON value with only white space around it.
    static std::optional<ExactJson> parse(const QByteArray& text);

    // The number as a whole integer within the range, when it is one: no fraction or exponent.
    std::optional<qint64> signedInteger() const;
    std::optional<quint64> unsignedInteger() const;

    // A string as JSON text, quoted and escaped.
    static QByteArray quoted(const QString& text);
};

} // namespace talvorn
