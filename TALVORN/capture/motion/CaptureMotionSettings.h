#pragma once

#include "TALVORN/output/ScreenshotError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <expected>
#include <optional>

namespace talvorn {

// The choices of one recording's edit: which part is kept, how fast it plays, its sound, and the canvas
// around the picture. A plain value; every range includes its bounds and a NaN fails each one.
struct CaptureMotionSettings {
    double start = 0;
    double end = 1;
    double speed = 1;
    bool muted = false;
    qint64 aspect = 0;
    double padding = 0;
    quint32 background = 0x18191D;
    double zoomStart = 1;
    double zoomEnd = 1;
    double focusX = 0.5;
    double focusY = 0.5;
    bool fade = false;

    bool isValid() const;
    // Doubles compare numerically, so a NaN field never equals anything.
    friend bool operator==(const CaptureMotionSettings&, const CaptureMotionSettings&) = default;
};

// The draft of one recording, tied to the exact file by its size and modification time, so a recording
// that was touched since opens with the defaults instead of choices made for other content.
struct CaptureMotionDraft {
    static constexpr qint64 currentVersion = 1;
    // A draft this large is never read: it is no draft of ours.
    static constexpr qint64 sizeLimit = 16384;

    qint64 version = currentVersion;
    qint64 bytes = 0;
    // Milliseconds since the Unix epoch; the far-past sentinel when the recording's time was unknown.
    qint64 modifiedMilliseconds = 0;
    CaptureMotionSettings settings;

    static qint64 farPastMilliseconds();

    QByteArray encode() const;
    // Every key is required and each value must fit its field; unknown keys are ignored.
    static std::expected<CaptureMotionDraft, ScreenshotError> decode(const QByteArray& data);

    // Beside the recording's project: ".talvorn-projects/<digest>.motion.json".
    static QString fileFor(const QString& recordingPath);
    // The matching draft of the recording; nothing when there is none or it belongs to other content.
    // Reads no link, no FIFO and nothing of 16 KiB or more; a failure is an error the caller treats as
    // no draft.
    static std::expected<std::optional<CaptureMotionDraft>, ScreenshotError> load(const QString& recordingPath);
    // Invalid settings are refused with `selection` and write nothing; the file is replaced in one step.
    static std::expected<void, ScreenshotError> save(const CaptureMotionSettings& settings,
                                                     const QString& recordingPath);
};

} // namespace talvorn
