#pragma once

#include "TALVORN/capture/editor/CaptureLookKinds.h"

#include <QByteArray>
#include <QJsonObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// The look a capture is shown and saved in: background, padding, corners, shadow, bar, tilt, scene
// shadow and watermark. A plain value; stored as JSON with one member per field.
struct ScreenshotFrame {
    static constexpr qint64 backgroundImageLimit = 12582912;
    static constexpr qint64 watermarkImageLimit = 4194304;

    qint64 background = 0;
    qint64 padding = 8;
    qint64 cornerRadius = 16;
    bool shadow = true;
    qint64 aspect = 0;
    bool window = false;
    CaptureBackgroundFill fill = CaptureBackgroundFill::palette;
    quint32 color = 0xF4F2FC;
    quint32 secondColor = 0xB5A6E8;
    std::optional<QByteArray> backgroundImage;
    qint64 backgroundBlur = 0;
    qint64 noise = 0;
    qint64 borderWidth = 0;
    quint32 borderColor = 0xFFFFFF;
    qint64 shadowOpacity = 40;
    qint64 shadowBlur = 40;
    qint64 shadowX = 0;
    qint64 shadowY = 12;
    CaptureBrowserFrame browser = CaptureBrowserFrame::none;
    QString browserURL;
    QString browserTitle;
    qint64 imageScale = 100;
    qint64 positionX = 50;
    qint64 positionY = 50;
    qint64 rotationX = 0;
    qint64 rotationY = 0;
    qint64 rotationZ = 0;
    QString watermark;
    std::optional<QByteArray> watermarkImage;
    qint64 watermarkSize = 12;
    qint64 watermarkOpacity = 70;
    qint64 watermarkPosition = 8;
    CaptureSceneShadow sceneShadow = CaptureSceneShadow::none;
    qint64 sceneOpacity = 20;
    bool sceneOverlay = false;

    // The canvas of a look around a picture of w × h pixels.
    struct Layout {
        qint64 width = 0;
        qint64 height = 0;
        double pictureWidth = 0;
        double pictureHeight = 0;
        qint64 bar = 0;
    };

    // Every field within its limits; texts counted in UTF-8 bytes, pictures in stored bytes.
    bool isValid() const;
    // The look adds nothing to the picture.
    bool isPlain() const;
    // The look a capture opens with when it has none of its own: the picture as it was taken. (The
    // defaults above are what a background swatch brings.)
    static ScreenshotFrame plain();
    // The window bar's height above a picture `width` pixels wide; 0 without a bar.
    qint64 barHeight(qint64 width) const;
    Layout layout(qint64 width, qint64 height) const;
    // Where the picture is drawn on the canvas, top-left origin.
    QRectF pictureRect(const Layout& layout) const;

    QByteArray toJson() const;
    QJsonObject toJsonObject() const;
    // Every member but the two pictures is required; whole numbers are read exactly, never through a
    // double; ranges are not checked here.
    static std::expected<ScreenshotFrame, QString> fromJson(const QByteArray& data);
    static std::expected<ScreenshotFrame, QString> fromJsonObject(const QJsonObject& object);

    friend bool operator==(const ScreenshotFrame&, const ScreenshotFrame&) = default;
};

} // namespace talvorn
