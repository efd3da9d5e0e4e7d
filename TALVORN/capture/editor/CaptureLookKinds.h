#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// What fills a look's background. Stored by its raw text.
enum class CaptureBackgroundFill { palette, solid, gradient, image };
// The style of a look's window bar. Stored by its raw text.
enum class CaptureBrowserFrame { none, light, dark, minimal };
// The shape of a look's scene shadow. Stored by its raw text.
enum class CaptureSceneShadow { none, blinds, leaves };

QString rawValue(CaptureBackgroundFill fill);
QString rawValue(CaptureBrowserFrame frame);
QString rawValue(CaptureSceneShadow shadow);
// Exact case only; nothing for any other text.
std::optional<CaptureBackgroundFill> captureBackgroundFillFrom(const QString& raw);
std::optional<CaptureBrowserFrame> captureBrowserFrameFrom(const QString& raw);
std::optional<CaptureSceneShadow> captureSceneShadowFrom(const QString& raw);

} // namespace talvorn
