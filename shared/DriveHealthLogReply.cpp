/*
 * Writes and reads a reply that holds either a log page or a message in its place. encode chooses
 * the form by whether `log` is set, so a message beside a log is not written.
 */
#include "shared/DriveHealthLogReply.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

QByteArray DriveHealthLogReply::encode() const {
    QJsonObject object;
    if (log)
        object.insert(QStringLiteral("log"), QString::fromLatin1(log->toBase64()));
    else
        object = {{QStringLiteral("message"), message}, {QStringLiteral("unsupported"), unsupported}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::expected<DriveHealthLogReply, RecordError> DriveHealthLogReply::decode(const QByteArray& bytes) {
    const auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    DriveHealthLogReply reply;
    const QJsonValue log = object->value(QStringLiteral("log"));
    // A "log" that is absent or not a string leads on to the message form, where "message" is
    // required.
    if (log.isString()) {
        // Decoding stops at any invalid Base64, and the size test refuses shorter or longer pages;
        // 512 bytes take 684 characters.
        const auto page = QByteArray::fromBase64Encoding(log.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!page || page.decoded.size() != pageBytes)
            return std::unexpected(RecordError{QStringLiteral("The field \u201clog\u201d is not a 512-byte page.")});
        reply.log = page.decoded;
        return reply;
    }
    TALVORN_JSON_FIELD(message, json::requiredString(*object, QStringLiteral("message")));
    TALVORN_JSON_FIELD(unsupported, json::optionalBool(*object, QStringLiteral("unsupported")));
    reply.message = message;
    reply.unsupported = unsupported.value_or(false);
    return reply;
}

} // namespace talvorn
