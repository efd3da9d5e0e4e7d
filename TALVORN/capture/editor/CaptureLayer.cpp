/*
 * Converts one capture edit to and from JSON, leaving the operation to ScreenshotEdit and passing
 * its error on unchanged. Reading checks the member types first, then the id, then the operation,
 * so a failure yields an error text and never a partly filled layer.
 */
#include "TALVORN/capture/editor/CaptureLayer.h"

#include <QJsonValue>

namespace talvorn {

std::expected<QJsonObject, QString> CaptureLayer::toJsonObject() const {
    auto operationObject = operation.toJsonObject();
    if (!operationObject)
        return std::unexpected(operationObject.error());
    return QJsonObject{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("title"), title},
        {QStringLiteral("operation"), *operationObject},
        {QStringLiteral("visible"), visible},
    };
}

std::expected<CaptureLayer, QString> CaptureLayer::fromJsonObject(const QJsonObject& object) {
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue operation = object.value(QStringLiteral("operation"));
    const QJsonValue visible = object.value(QStringLiteral("visible"));
    // A missing member reads as undefined, which fails its type test, so absence needs no test of
    // its own.
    if (!id.isString() || !title.isString() || !operation.isObject() || !visible.isBool())
        return std::unexpected(QStringLiteral("An edit of the project lacks its id, title, operation or visibility."));
    const QUuid uuid = QUuid::fromString(id.toString());
    // Malformed text parses to the null id, so this refuses both that and an all-zero id.
    if (uuid.isNull())
        return std::unexpected(QStringLiteral("An edit of the project has no valid id."));
    auto edit = ScreenshotEdit::fromJsonObject(operation.toObject());
    if (!edit)
        return std::unexpected(edit.error());
    return CaptureLayer{uuid, title.toString(), *edit, visible.toBool()};
}

} // namespace talvorn
