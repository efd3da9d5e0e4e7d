#pragma once

#include <QString>

namespace talvorn {

// Why a screenshot failed, with the sentence the capture notice shows.
struct ScreenshotError {
    enum class Kind { capturePermission, captureUnavailable, selection, limit, decode, platform };

    Kind kind = Kind::platform;
    // The facility's own sentence for `platform`; the fixed sentence of the kind otherwise.
    QString message;

    static ScreenshotError make(Kind kind);
    static ScreenshotError fromPlatform(const QString& message) { return {Kind::platform, message}; }
};

} // namespace talvorn
