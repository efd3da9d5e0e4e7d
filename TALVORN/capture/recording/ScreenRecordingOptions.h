#pragma once

#include "TALVORN/capture/recording/ScreenRecordingError.h"
#include "TALVORN/capture/screenshots/ScreenshotEdit.h"

#include <QList>
#include <QString>

#include <expected>
#include <optional>
#include <utility>

namespace talvorn {

// The options of one recording. A plain value: the controller owns the current one and hands copies
// to the engine, which checks the region against its target.
struct ScreenRecordingOptions {
    // Output size class and codec preference: `high` records with HEVC where the encoder is present.
    enum class Quality { high, standard };

    static constexpr int maximumHiddenWindows = 16;
    static constexpr int maximumKeptWindows = 8;

    bool showsCursor = true;
    bool systemAudio = false;
    bool microphone = false;
    int framesPerSecond = 30;
    int maximumMinutes = 5;
    // In pixels of the preview image of the target it was chosen on; none records the whole target.
    std::optional<ScreenshotRegion> region;
    qint64 regionImageWidth = 0;
    qint64 regionImageHeight = 0;
    Quality quality = Quality::standard;
    // Takes effect only together with `showsCursor`.
    bool showsClicks = false;
    QList<quint32> hiddenWindowIDs;
    bool includesOwnWindows = true;
    // Own windows that stay visible while `includesOwnWindows` is off.
    QList<quint32> keptWindowIDs;

    // The frame rate, the duration and the window lists; the region is the engine's to check.
    bool isValid() const;

    // The output pixel size of a source of `width` × `height` pixels: fitted into the quality's box,
    // never enlarged, each side even and at least 2. A side outside 2…24,000 is `invalidOptions`.
    static std::expected<std::pair<int, int>, ScreenRecordingError> outputSize(Quality quality, double width, double height);

    friend bool operator==(const ScreenRecordingOptions&, const ScreenRecordingOptions&) = default;
};

QString qualityRawValue(ScreenRecordingOptions::Quality quality);
std::optional<ScreenRecordingOptions::Quality> qualityFromRawValue(const QString& raw);

// The live state of a running recording. NaN seconds never compare equal, as floating point has it.
struct ScreenRecordingMetrics {
    double seconds = 0;
    qint64 bytes = 0;

    friend bool operator==(const ScreenRecordingMetrics&, const ScreenRecordingMetrics&) = default;
};

// The name a recording is saved under: trimmed, 1 to 180 UTF-8 bytes before ".mp4" is added when the
// name (in any letter case) does not end so, and exactly one safe path component. An unsafe name is
// refused, never repaired.
std::expected<QString, ArchiveError> validatedRecordingFileName(const QString& typed);

} // namespace talvorn
