#pragma once

#include "TALVORN/output/ScreenshotError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <stop_token>

namespace talvorn {

// Holds one picture steady as an H.264 MP4 clip of 30 frames a second, so a still capture can be
// opened in the motion editor. Keeps no state: any thread, any number of requests at once.
struct CaptureStillMovie {
    static constexpr int framesPerSecond = 30;
    static constexpr int longestEdge = 1920;
    static constexpr qint64 bitRate = 8000000;

    // Writes the clip under a hidden name beside `target` and moves it to `target` once complete (never
    // over an existing file), so a failure or a stop leaves no file at `target` and removes only what
    // this request wrote. Durations from 0.5 to 30 s; others, and bytes that are no picture: `decode`.
    static std::expected<void, ScreenshotError> write(const QByteArray& picture, const QString& target, double seconds,
                                                      std::stop_token stop = {});
    // round(seconds × 30), halves away from zero.
    static qint64 frameCount(double seconds);
};

} // namespace talvorn
