#include "platform/instances/ActivationRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <algorithm>

namespace talvorn::platform {

std::expected<void, PlatformError> ActivationRequest::validate() const {
    if (files.size() > maxFiles)
        return std::unexpected(PlatformError{
            QStringLiteral(
                "TALVORN can hand at most %1 files to its running copy at once; open fewer files at a "
                "time.")
                .arg(maxFiles)});
    for (const QString& file : files) {
        const QByteArray bytes = file.toUtf8();
        if (!file.startsWith(QLatin1Char('/')) || bytes.contains('\0') || bytes.size() > maxPathBytes)
            return std::unexpected(PlatformError{
                QStringLiteral(
                    "“%1” is not a complete file path, so it was not handed to the running copy of "
                    "TALVORN.")
                    .arg(file.left(200))});
    }
    const QByteArray id = startupId.toUtf8();
    const bool controlCharacter = std::any_of(id.cbegin(), id.cend(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (id.size() > maxStartupIdBytes || controlCharacter)
        return std::unexpected(PlatformError{
            QStringLiteral("The startup id handed to the running copy of TALVORN is not one a launcher gives, "
                           "so it was not used.")});
    return {};
}

QJsonObject ActivationRequest::toJson() const {
    QJsonObject object{{QStringLiteral("files"), QJsonArray::fromStringList(files)}};
    if (!startupId.isEmpty())
        object.insert(QStringLiteral("startupId"), startupId);
    if (command)
        object.insert(QStringLiteral("command"), *command);
    return object;
}

std::expected<ActivationRequest, PlatformError> ActivationRequest::fromJson(const QJsonObject& object) {
    const QJsonValue list = object.value(QStringLiteral("files"));
    if (!list.isArray())
        return std::unexpected(PlatformError{
            QStringLiteral("The activation request holds no list of files, so it was refused.")});
    ActivationRequest request;
    const QJsonArray array = list.toArray();
    if (array.size() > maxFiles)
        return std::unexpected(PlatformError{
            QStringLiteral("The activation request names more than %1 files, so it was refused.")
                .arg(maxFiles)});
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return std::unexpected(PlatformError{QStringLiteral(
                "The activation request holds an entry that is not a file path, so it was refused.")});
        request.files.append(value.toString());
    }
    const QJsonValue startupId = object.value(QStringLiteral("startupId"));
    if (!startupId.isUndefined() && !startupId.isString())
        return std::unexpected(PlatformError{
            QStringLiteral("The activation request holds a startup id that is not text, so it was refused.")});
    request.startupId = startupId.toString();
    const QJsonValue command = object.value(QStringLiteral("command"));
    if (!command.isUndefined() && !command.isObject())
        return std::unexpected(PlatformError{
            QStringLiteral("The activation request holds a command that is not a record, so it was refused.")});
    if (command.isObject())
        request.command = command.toObject();
    if (auto valid = request.validate(); !valid)
        return std::unexpected(valid.error());
    return request;
}

QByteArray ActivationRequest::encode() const {
    const QByteArray body = QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(body.size()), bytes.data());
    return bytes + body;
}

std::expected<ActivationRequest, PlatformError> ActivationRequest::decodeBody(const QByteArray& body) {
    if (body.size() > qsizetype(maxBodyBytes))
        return std::unexpected(
            PlatformError{QStringLiteral("The activation request is larger than %1 bytes, so it was refused.")
                              .arg(maxBodyBytes)});
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(
            PlatformError{QStringLiteral("The activation request could not be read, so it was refused.")});
    return fromJson(document.object());
}

} // namespace talvorn::platform
