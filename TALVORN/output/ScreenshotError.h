#pragma once

#include "platform/PlatformError.h"

#include <QString>

namespace talvorn {

// Why a screenshot failed, with the sentence the capture notice shows.
struct ScreenshotError {
    enum class Kind { capturePermission, captureUnavailable, selection, limit, decode, text, changed, outputName, platform };

    Kind kind = Kind::platform;
    // The facility's own sentence for `platform`; the fixed sentence of the kind otherwise.
    QString message;

    // The user ended a request the desktop put to them: nothing is told.
    bool cancelled = false;

    static ScreenshotError make(Kind kind);
    static ScreenshotError fromPlatform(const QString& message) { return {Kind::platform, message}; }
    // A refusal by the desktop is the permission's; a cancellation keeps the facility's sentence.
    static ScreenshotError fromPlatform(const platform::PlatformError& error) {
        return {error.reason == platform::PlatformError::Reason::refused ? Kind::capturePermission : Kind::platform,
                error.message, error.reason == platform::PlatformError::Reason::cancelled};
    }
};

} // namespace talvorn
