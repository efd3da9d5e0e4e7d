#pragma once

#include <QImage>
#include <QString>

#include <expected>
#include <memory>

struct AVCodecContext;

namespace talvorn {

// Writes the pictures of one recording into a fragmented MP4: each key frame starts a fragment and the
// header goes first, so a recording cut off by a crash or a lost display still leaves a readable file
// up to its last fragment. Pictures are scaled to the output size and encoded with libx264 (H.264) or
// libx265 (HEVC). One writer belongs to one thread.
class ScreenRecordingVideoWriter final {
public:
    enum class Codec { h264, hevc };
    struct Settings {
        QString path;
        int width = 0;
        int height = 0;
        int framesPerSecond = 30;
        Codec codec = Codec::h264;
        // AAC tracks at 48 kHz stereo, at most two: system audio, then the microphone.
        int soundTracks = 0;
    };

    static constexpr int soundRate = 48000;
    static constexpr int soundChannels = 2;

    // How a recording's pictures are encoded: the recorder's own settings, shared by every writer of
    // recording pictures. Times count in `timeBaseDenominator`ths of a second.
    struct Encoding {
        Codec codec = Codec::h264;
        int width = 0;
        int height = 0;
        int timeBaseDenominator = 30;
        int framesPerSecond = 30;
        // Bits per second; 0 keeps the recorder's constant quality.
        qint64 averageBitRate = 0;
        bool globalHeader = true;
        // A live recording's encoder hands each picture on at once, on a few threads, so the capture
        // never waits for it; the copy of a finished draft keeps pictures in flight on every core.
        bool live = true;
    };
    // An opened encoder for `encoding`, to be freed with `avcodec_free_context`; failures are full
    // sentences.
    static std::expected<AVCodecContext*, QString> openEncoder(const Encoding& encoding);
    // FFmpeg's text for an error code, as a sentence.
    static QString failureSentence(int code);

    // Whether the encoder of `codec` is present in this system's FFmpeg.
    static bool offers(Codec codec);
    // Creates the file (it must not exist) and writes the header. Failures are full sentences.
    static std::expected<std::unique_ptr<ScreenRecordingVideoWriter>, QString> open(const Settings& settings);
    ~ScreenRecordingVideoWriter();
    ScreenRecordingVideoWriter(const ScreenRecordingVideoWriter&) = delete;
    ScreenRecordingVideoWriter& operator=(const ScreenRecordingVideoWriter&) = delete;

    // One picture at `frameIndex` / fps seconds; indices must rise. Any 32-bit image is converted.
    std::expected<void, QString> append(const QImage& picture, qint64 frameIndex);
    // Interleaved stereo samples for one sound track, continuing where its last ones ended.
    std::expected<void, QString> appendSound(int track, const float* interleaved, qint64 frames);
    // Samples written to a sound track so far (in sample frames), including those waiting for a block.
    qint64 soundFrames(int track) const;
    // Flushes the encoders and writes the last fragment; the file is complete afterwards.
    std::expected<void, QString> finish();
    // Whether a packet reached the file yet.
    bool hasWritten() const;
    qint64 bytesWritten() const;

private:
    struct State;
    explicit ScreenRecordingVideoWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace talvorn
