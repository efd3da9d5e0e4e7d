/*
 * Turns the capture enums into fixed lower-case words and parses two of them back, with nothing
 * for an unknown word.
 */
#include "TALVORN/capture/library/CaptureKinds.h"

namespace talvorn {

QString rawValue(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::screenshot: return QStringLiteral("screenshot");
    case CaptureMode::video: return QStringLiteral("video");
    case CaptureMode::text: return QStringLiteral("text");
    }
    // Reached only by a value outside the enum, as the cases above return; its answer is the empty
    // string.
    return {};
}

// Parsing compares with rawValue's own words, so both directions stay in step; a new mode must
// also join this list, or it can't be read back.
std::optional<CaptureMode> captureModeFrom(const QString& raw) {
    for (CaptureMode mode : {CaptureMode::screenshot, CaptureMode::video, CaptureMode::text})
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

QString rawValue(CaptureTarget target) {
    switch (target) {
    case CaptureTarget::area: return QStringLiteral("area");
    case CaptureTarget::window: return QStringLiteral("window");
    case CaptureTarget::screen: return QStringLiteral("screen");
    }
    return {};
}

QString rawValue(CaptureVideoQuality quality) {
    return quality == CaptureVideoQuality::high ? QStringLiteral("high") : QStringLiteral("standard");
}

std::optional<CaptureVideoQuality> captureVideoQualityFrom(const QString& raw) {
    if (raw == QLatin1String("high"))
        return CaptureVideoQuality::high;
    if (raw == QLatin1String("standard"))
        return CaptureVideoQuality::standard;
    return std::nullopt;
}

} // namespace talvorn
