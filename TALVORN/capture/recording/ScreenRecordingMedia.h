#pragma once

#include "TALVORN/capture/recording/ScreenRecordingError.h"
#include "TALVORN/files/output/ArchiveCancellation.h"

#include <QString>

#include <expected>

struct AVFormatContext;

namespace talvorn {

struct ScreenRecordingMediaLimits {
    static constexpr double longestSeconds = 3630;
    static constexpr int smallestSide = 2;
    static constexpr int largestSide = 8192;
    static constexpr int samplesPerWindow = 100000;
    static constexpr double headSeconds = 1;
    static constexpr double tailSeconds = 3;
};

// Whether the file at `path` is a complete recording: one MP4 (the file protocol and the MP4 demuxer
// alone, so nothing inside it can reach another file, a network or another parser), unprotected,
// lasting more than 0 and at most 3,630 s, with exactly one video track of 2…8,192 pixels a side, at
// most two sound tracks (at least one with `expectsAudio`, none without) and nothing else, every track
// decoding in the first second and the last three. Every failed test is `invalidMedia`; a cancellation
// is `ArchiveError::cancelled`. Blocking; call off the main thread.
std::expected<void, ScreenRecordingFailure> verifyMedia(const QString& path, bool expectsAudio,
                                                        const ArchiveCancellation& cancellation = {});

// Opens a recording for reading under the same rules as `verifyMedia` (file protocol, MP4 demuxer, no
// data references), its streams probed. Null when it cannot be read. Blocking.
AVFormatContext* openRecordingInput(const QString& path);
void closeRecordingInput(AVFormatContext* context);

} // namespace talvorn
