#pragma once

#include "TALVORN/capture/recording/ScreenRecordingError.h"
#include "TALVORN/output/ArchiveCancellation.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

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

// The pictures of a recording one at a time, for a preview that scrubs and plays it. Each picture is
// decoded on demand: going forward a little decodes on from the last one, anything else seeks to the
// key frame before it. Blocking, and not for two threads at once.
class RecordingPictures {
public:
    // Null when the file is not a recording with a picture track that decodes.
    static std::unique_ptr<RecordingPictures> open(const QString& path);
    ~RecordingPictures();
    RecordingPictures(const RecordingPictures&) = delete;
    RecordingPictures& operator=(const RecordingPictures&) = delete;

    double duration() const;
    double framesPerSecond() const;
    QSize size() const;
    // The picture on the screen at `seconds`, scaled to fit `bound`; none when it does not decode.
    std::optional<QImage> pictureAt(double seconds, QSize bound);

private:
    struct State;
    explicit RecordingPictures(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Copies the part of the recording at `source` from `start` to `end` seconds into a new file at
// `destination` (QuickTime when it ends in ".mov", MP4 otherwise) with its samples as they are, never
// encoded again. A cut can only begin on a key frame, so every track is copied from the picture track's
// key frame at or before `start`, and the file's edit list starts playing at `start` itself. The file is
// created only if nothing is there, so no file is ever overwritten, and removed again when the copy
// fails or is cancelled. `progress` gets 0…1 as the copy goes on. A failure is a full sentence.
// Blocking; call off the main thread.
std::expected<void, QString> copyRecordingRange(const QString& source, double start, double end,
                                                const QString& destination,
                                                const std::function<void(double done)>& progress = {},
                                                const ArchiveCancellation& cancellation = {});

} // namespace talvorn
