/*
 * Works out the geometry and timing of an edit once, then paints single output frames from that
 * result. makeMotionComposition checks the settings and the recording and fills a
 * MotionComposition; composeMotionFrame just reads it, so frames can be painted in any order. Two
 * clocks run side by side: the caller asks sourceTime which moment of the recording to decode, and
 * hands the painter the output time for zoom and fade.
 */
#include "TALVORN/capture/motion/MotionCompositor.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace talvorn {
namespace {

ScreenshotError decodeError() { return ScreenshotError::make(ScreenshotError::Kind::decode); }

// The stored picture turned upright and moved so that its upright box starts at the origin.
QTransform orientation(const MotionRecordingInfo& r) {
    // A turn about the origin moves the box off it: 1920×1080 turned by 90° spans x from -1080 to
    // 0, and the shift by +1080 brings it back.
    QTransform turn;
    turn.rotate(r.rotation);
    const QRectF box = turn.mapRect(QRectF(0, 0, r.naturalWidth, r.naturalHeight));
    return turn * QTransform::fromTranslate(-box.left(), -box.top());
}

QTransform placement(const MotionComposition& c, double scale) {
    // The focus shares out the room left beside the scaled picture: 0 puts it at the left or top
    // edge, 0.5 in the middle, 1 at the far edge. Zoomed past the canvas, that room is negative
    // and the focus picks the part that stays in view.
    const double x = (c.renderWidth - c.width * scale) * c.settings.focusX;
    const double y = (c.renderHeight - c.height * scale) * c.settings.focusY;
    return orientation(c.recording) * QTransform::fromScale(scale, scale) * QTransform::fromTranslate(x, y);
}

// Mixing entry by entry gives a clean zoom because both ends carry the same rotation and differ in
// scale and shift alone.
QTransform interpolate(const QTransform& a, const QTransform& b, double t) {
    const auto mix = [t](double p, double q) { return p + (q - p) * t; };
    return QTransform(mix(a.m11(), b.m11()), mix(a.m12(), b.m12()), mix(a.m13(), b.m13()), mix(a.m21(), b.m21()),
                      mix(a.m22(), b.m22()), mix(a.m23(), b.m23()), mix(a.m31(), b.m31()), mix(a.m32(), b.m32()),
                      mix(a.m33(), b.m33()));
}

} // namespace

// A partial last frame counts whole: 2.01 s at 30 a second is 60.3, so 61 frames.
qint64 MotionComposition::frameCount() const {
    // A frame starting within a microsecond of the end is no frame of the output.
    return std::max<qint64>(1, static_cast<qint64>(std::ceil(outputSeconds * framesPerSecond - 1e-6)));
}

double MotionComposition::sourceTime(double output) const {
    // With a kept start of 3 s and speed 2, output second 1.5 shows second 6 of the recording.
    return std::min(keptEnd, keptStart + output * settings.speed);
}

std::expected<MotionComposition, ScreenshotError> makeMotionComposition(const QString& path,
                                                                        const MotionRecordingInfo& recording,
                                                                        const CaptureMotionSettings& settings) {
    if (!settings.isValid())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::selection));
    if (!std::isfinite(recording.seconds) || recording.seconds <= 0)
        return std::unexpected(decodeError());
    if (settings.end > recording.seconds + 0.05)
        return std::unexpected(decodeError());
    MotionComposition c;
    c.path = path;
    c.settings = settings;
    c.recording = recording;
    const QRectF box = QTransform().rotate(recording.rotation)
                           .mapRect(QRectF(0, 0, recording.naturalWidth, recording.naturalHeight));
    // Measured after the turn, so a quarter turn swaps width and height.
    c.width = static_cast<int>(std::lround(std::fabs(box.width())));
    c.height = static_cast<int>(std::lround(std::fabs(box.height())));
    if (c.width <= 0 || c.height <= 0)
        return std::unexpected(decodeError());
    c.keptStart = settings.start;
    c.keptEnd = std::min(settings.end, recording.seconds);
    // A start at or past the recording's end leaves nothing to play.
    if (!(c.keptEnd > c.keptStart))
        return std::unexpected(decodeError());
    c.outputSeconds = (c.keptEnd - c.keptStart) / settings.speed;

    const double w = c.width, h = c.height;
    // Entry 0 is a filler: aspect 0 takes the picture's own ratio instead.
    static constexpr double ratios[] = {0, 16.0 / 9.0, 9.0 / 16.0, 1.0, 4.0 / 3.0};
    const double ratio = settings.aspect == 0 ? w / h : ratios[settings.aspect];
    double canvas = 0;
    // Portrait canvases are bounded by height, so 9:16 is at most 1920 × 9/16 = 1080 wide; the
    // others are bounded by a width of 1920.
    if (ratio < 1)
        canvas = std::max(2.0, std::min(1920.0 * ratio, w));
    else
        canvas = w > 1920 ? 1920.0 : std::max(2.0, w);
    // Both sides are rounded down to even numbers, as MotionEncoder::create refuses odd ones.
    c.renderWidth = 2 * static_cast<int>(std::floor(canvas / 2));
    c.renderHeight = std::max(2, 2 * static_cast<int>(std::floor(canvas / ratio / 2)));
    c.fit = std::min(c.renderWidth / w, c.renderHeight / h);
    // Padding is a percentage taken from both sides: 10 leaves 80% of the fitted size.
    const double base = c.fit * (1 - 2 * settings.padding / 100);
    c.first = placement(c, base * settings.zoomStart);
    c.last = placement(c, base * settings.zoomEnd);
    c.framesPerSecond = recording.frameRate > 45 ? 60 : 30;
    // Short clips fade for a quarter of their length: 0.8 s gives 0.2 s; from 1.2 s on it is 0.3
    // s.
    c.fadeSeconds = settings.fade ? std::min(c.outputSeconds * 0.25, 0.3) : 0;
    c.background = QColor::fromRgb((settings.background >> 16) & 255, (settings.background >> 8) & 255,
                                   settings.background & 255);
    return c;
}

QImage composeMotionFrame(const MotionComposition& c, const QImage& picture, double output) {
    QImage canvas(c.renderWidth, c.renderHeight, QImage::Format_RGB32);
    canvas.fill(c.background);
    if (picture.isNull())
        return canvas;
    const double t = c.outputSeconds > 0 ? std::clamp(output / c.outputSeconds, 0.0, 1.0) : 0.0;
    double opacity = 1;
    if (c.fadeSeconds > 0) {
        // The smaller of the two ramps wins, so the picture rises out of the background colour at
        // the start and sinks back into it at the end.
        opacity = std::min({1.0, output / c.fadeSeconds, (c.outputSeconds - output) / c.fadeSeconds});
        opacity = std::clamp(opacity, 0.0, 1.0);
    }
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setTransform(interpolate(c.first, c.last, t));
    painter.drawImage(QPointF(0, 0), picture);
    return canvas;
}

} // namespace talvorn
