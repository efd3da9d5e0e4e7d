#pragma once

#include "TALVORN/output/ScreenshotError.h"

#include <QImage>
#include <QString>
#include <expected>
#include <memory>
#include <stop_token>

namespace talvorn {

// What the editor needs to know of a recording before any frame is decoded.
struct MotionRecordingInfo {
    double seconds = 0;
    // The picture as stored, before its display rotation.
    int naturalWidth = 0;
    int naturalHeight = 0;
    // Clockwise quarter turns that make the stored picture upright: 0, 90, 180 or 270.
    int rotation = 0;
    double frameRate = 30;
    int soundTracks = 0;
};

// Recordings are read through the file protocol only and as MP4 or QuickTime only: a name ending in
// .mov that holds anything else, a link or a special file is refused before a byte is parsed.
std::expected<MotionRecordingInfo, ScreenshotError> probeRecording(const QString& path);

// Decodes the pictures of one recording in order. Not thread-safe; one per reader thread.
class MotionFrameReader {
public:
    static std::expected<std::unique_ptr<MotionFrameReader>, ScreenshotError> open(const QString& path);
    ~MotionFrameReader();
    // The picture shown at `seconds` (the last one starting at or before it), as stored. Later times are
    // read on from the current position; an earlier time seeks back first.
    std::expected<QImage, ScreenshotError> frameAt(double seconds);

private:
    MotionFrameReader();
    struct State;
    std::unique_ptr<State> m_state;
};

// Writes an MP4 of one H.264 picture track and an optional AAC sound track, with its index at the front.
// The caller writes into a file of its own (a hidden name) and renames it once `finish` succeeded.
class MotionEncoder {
public:
    struct Options {
        int width = 2;
        int height = 2;
        int framesPerSecond = 30;
        // Constant quality when set; otherwise the average bit rate.
        int crf = -1;
        qint64 bitRate = 8000000;
        bool sound = false;
        // Encoder threads; 0 lets the encoder choose (one and a half per core).
        int threads = 0;
    };
    static constexpr int soundSampleRate = 48000;

    static std::expected<std::unique_ptr<MotionEncoder>, ScreenshotError> create(const QString& path,
                                                                                  const Options& options);
    ~MotionEncoder();
    // One picture of width × height at frame number `frame`.
    std::expected<void, ScreenshotError> writeFrame(const QImage& picture, qint64 frame);
    // Samples per channel of one sound block the encoder takes.
    int soundBlockSize() const;
    // Planar float stereo at 48 kHz; `firstSample` counts from the start of the output.
    std::expected<void, ScreenshotError> writeSound(const float* left, const float* right, int samples,
                                                    qint64 firstSample);
    std::expected<void, ScreenshotError> finish();

private:
    MotionEncoder();
    struct State;
    std::unique_ptr<State> m_state;
};

// Reads the first sound track of a recording from `start` to `end` seconds, played `speed` times as fast
// with its pitch kept (atempo), as planar float stereo at 48 kHz, in blocks of `blockSize` samples.
class MotionSoundReader {
public:
    static std::expected<std::unique_ptr<MotionSoundReader>, ScreenshotError> open(const QString& path, double start,
                                                                                    double end, double speed,
                                                                                    int blockSize);
    ~MotionSoundReader();
    // The next block (the last one may be shorter); false at the end.
    std::expected<bool, ScreenshotError> next(std::vector<float>& left, std::vector<float>& right);

private:
    MotionSoundReader();
    struct State;
    std::unique_ptr<State> m_state;
};

// The system's sentence for an FFmpeg error code, as a platform ScreenshotError.
ScreenshotError mediaError(int code);

} // namespace talvorn
