#pragma once

#include "TALVORN/output/ScreenshotError.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/VideoToolError.h"

#include <QString>

#include <variant>

namespace talvorn {

// The one error of screen recording. `message` is the sentence shown unchanged; `capture` and
// `recordingFailed` complete theirs with the cause they carry.
struct ScreenRecordingError {
    enum class Kind {
        capture,
        recordingFailed,
        unsupported,
        permission,
        microphonePermission,
        sourceChanged,
        invalidOptions,
        busy,
        storage,
        tooManyDrafts,
        invalidMedia,
        tooLarge,
        changed,
    };

    Kind kind = Kind::capture;
    QString detail; // the payload of `capture` and `recordingFailed`, empty for the others
    QString message;

    static ScreenRecordingError capture(const QString& detail) { return make(Kind::capture, detail); }
    static ScreenRecordingError recordingFailed(const QString& detail) { return make(Kind::recordingFailed, detail); }
    static ScreenRecordingError unsupported() { return make(Kind::unsupported); }
    static ScreenRecordingError permission() { return make(Kind::permission); }
    static ScreenRecordingError microphonePermission() { return make(Kind::microphonePermission); }
    static ScreenRecordingError sourceChanged() { return make(Kind::sourceChanged); }
    static ScreenRecordingError invalidOptions() { return make(Kind::invalidOptions); }
    static ScreenRecordingError busy() { return make(Kind::busy); }
    static ScreenRecordingError storage() { return make(Kind::storage); }
    static ScreenRecordingError tooManyDrafts() { return make(Kind::tooManyDrafts); }
    static ScreenRecordingError invalidMedia() { return make(Kind::invalidMedia); }
    static ScreenRecordingError tooLarge() { return make(Kind::tooLarge); }
    static ScreenRecordingError changed() { return make(Kind::changed); }

    static ScreenRecordingError make(Kind kind, const QString& detail = {});

    friend bool operator==(const ScreenRecordingError& a, const ScreenRecordingError& b)
    {
        return a.kind == b.kind && a.detail == b.detail;
    }
};

// What recording's calls fail with: its own error, or the errors that pass through unchanged — the
// output layer's and the video tools' (a name already taken, a scratch folder that changed) and the
// screenshot capture's (a target list that could not be read). A cancellation is
// `ArchiveError::cancelled`.
using ScreenRecordingFailure = std::variant<ScreenRecordingError, ArchiveError, VideoToolError, ScreenshotError>;

bool isCancellation(const ScreenRecordingFailure& failure);

QString messageOf(const ScreenRecordingFailure& failure);

} // namespace talvorn
