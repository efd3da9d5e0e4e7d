#pragma once

#include "TALVORN/capture/motion/CaptureMotionSettings.h"
#include "TALVORN/capture/motion/MotionMedia.h"

#include <QColor>
#include <QImage>
#include <QTransform>
#include <expected>

namespace talvorn {

// Where the picture of a recording lies on the canvas of an edit, and for how long: worked out from the
// recording's properties alone, before any frame is decoded. The preview and the export both draw
// with composeMotionFrame from this one value, so the preview shows what is written.
struct MotionComposition {
    QString path;
    CaptureMotionSettings settings;
    MotionRecordingInfo recording;
    // The upright picture.
    int width = 0;
    int height = 0;
    int renderWidth = 0;
    int renderHeight = 0;
    double fit = 0;
    // The picture's placement at the first and at the last frame; frames in between interpolate linearly.
    QTransform first;
    QTransform last;
    // The kept range of the recording, and the output's length after the speed.
    double keptStart = 0;
    double keptEnd = 0;
    double outputSeconds = 0;
    int framesPerSecond = 30;
    double fadeSeconds = 0;
    QColor background;

    // Whole frames of the output.
    qint64 frameCount() const;
    // The time of the recording shown at `outputSeconds` of the output.
    double sourceTime(double outputSeconds) const;
};

// Invalid settings: `selection`. An end past the recording by more than 0.05 s, a recording of no
// size or duration: `decode`. An empty or negative kept range is refused with `decode`, never divided by.
std::expected<MotionComposition, ScreenshotError> makeMotionComposition(const QString& path,
                                                                        const MotionRecordingInfo& recording,
                                                                        const CaptureMotionSettings& settings);
// The canvas at `outputSeconds`, with `picture` (as stored) placed, zoomed and faded.
QImage composeMotionFrame(const MotionComposition& composition, const QImage& picture, double outputSeconds);

} // namespace talvorn
