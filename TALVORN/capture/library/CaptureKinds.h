#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// What a capture makes: a picture, a recording or the text read from the screen.
enum class CaptureMode { screenshot, video, text };
// What a capture is of.
enum class CaptureTarget { area, window, screen };

QString rawValue(CaptureMode mode);
std::optional<CaptureMode> captureModeFrom(const QString& raw);
QString rawValue(CaptureTarget target);

enum class CaptureVideoQuality { high, standard };
QString rawValue(CaptureVideoQuality quality);
std::optional<CaptureVideoQuality> captureVideoQualityFrom(const QString& raw);

} // namespace talvorn
