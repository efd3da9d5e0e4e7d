/*
 * Turns the edits and frame of a capture into JSON and back. Writing stops at the first layer that
 * can't be encoded and passes on its error; reading checks the two members, then the number of
 * edits, then each edit in stored order, then the frame. A state is returned only when all of it
 * decoded, so a caller gets a whole state or a message, not a part of one.
 */
#include "TALVORN/capture/editor/CaptureDocumentState.h"

#include <QJsonArray>

namespace talvorn {

std::expected<QJsonObject, QString> CaptureDocumentState::toJsonObject() const {
    QJsonArray array;
    for (const CaptureLayer& layer : layers) {
        auto object = layer.toJsonObject();
        if (!object)
            return std::unexpected(object.error());
        array.append(*object);
    }
    return QJsonObject{{QStringLiteral("layers"), array}, {QStringLiteral("frame"), frame.toJsonObject()}};
}

std::expected<CaptureDocumentState, QString> CaptureDocumentState::fromJsonObject(const QJsonObject& object) {
    const QJsonValue layers = object.value(QStringLiteral("layers"));
    const QJsonValue frame = object.value(QStringLiteral("frame"));
    if (!layers.isArray() || !frame.isObject())
        return std::unexpected(QStringLiteral("The project's state lacks its edits or its frame."));
    const QJsonArray array = layers.toArray();
    // Checked before any layer is decoded, so an oversized list costs no decoding: 300 edits pass,
    // 301 are refused.
    if (array.size() > layerLimit)
        return std::unexpected(QStringLiteral("The project holds more than 300 edits."));
    CaptureDocumentState state;
    for (const QJsonValue& value : array) {
        if (!value.isObject())
            return std::unexpected(QStringLiteral("An edit of the project is not an object."));
        auto layer = CaptureLayer::fromJsonObject(value.toObject());
        if (!layer)
            return std::unexpected(layer.error());
        state.layers.append(*layer);
    }
    auto decoded = ScreenshotFrame::fromJsonObject(frame.toObject());
    if (!decoded)
        return std::unexpected(decoded.error());
    // A frame can decode and still hold values out of range, so its validity is tested apart from
    // its decoding.
    if (!decoded->isValid())
        return std::unexpected(QStringLiteral("The project's frame is out of range."));
    state.frame = *decoded;
    return state;
}

} // namespace talvorn
