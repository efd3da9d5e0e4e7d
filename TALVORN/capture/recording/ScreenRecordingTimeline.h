#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace talvorn {

class RecordingSerialQueue;

// The finishing step of a kept recording re-writes its draft and holds the last picture up to the
// recording's end, so a screen that stopped changing still lasts until the stop. This is the copying
// core of that step: the reader outputs and writer inputs it moves samples between are the step's own
// (FFmpeg's demuxer and decoder behind an output, its encoder and muxer behind an input).
struct ScreenRecordingTimeline {
    // A point on a track's timeline: `value` / `timescale` seconds.
    struct MediaTime {
        qint64 value = 0;
        qint32 timescale = 600;

        double seconds() const { return timescale > 0 ? double(value) / timescale : 0; }
        friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }
        friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b)
        {
            return __int128(a.value) * b.timescale <=> __int128(b.value) * a.timescale;
        }
        // One tick of a 60-per-second timescale earlier: where a held last picture goes.
        MediaTime minusOneSixtieth() const { return MediaTime{value * 60 - timescale, timescale * 60}; }
    };

    // A decoded picture, owned by whoever decoded it; the pumps only pass it on.
    class Picture {
    public:
        virtual ~Picture() = default;
    };

    struct Sample {
        MediaTime presentationTime;
        std::shared_ptr<const Picture> picture; // absent for a sample that carries no image
        std::shared_ptr<const void> payload;     // a sound sample's data, passed on unchanged
    };

    // A reader's output of one track. Called from the pump's queue only.
    class TrackOutput {
    public:
        virtual ~TrackOutput() = default;
        // The next sample, or none at the end of the track (or when reading failed: the step reads the
        // reader's status afterwards).
        virtual std::optional<Sample> copyNextSampleBuffer() = 0;
    };

    // A writer's input of one track. It asks for data by running `request` on `queue`, again whenever
    // it can take more, until it is marked finished.
    class WriterInput {
    public:
        virtual ~WriterInput() = default;
        virtual bool isReadyForMoreMediaData() const = 0;
        virtual void requestMediaDataWhenReady(std::shared_ptr<RecordingSerialQueue> queue, std::function<void()> request) = 0;
        virtual bool append(const Sample& sample) = 0;
        virtual void markAsFinished() = 0;
    };

    // Appends pictures to the video input at a chosen time.
    class PictureAdaptor {
    public:
        virtual ~PictureAdaptor() = default;
        virtual bool append(const std::shared_ptr<const Picture>& picture, MediaTime time) = 0;
    };

    // The two pumps. Neither reports failure: a failed append ends that pump early with its input left
    // open, and the finishing step learns of it from the writer's and reader's status.
    class Copier final {
    public:
        static constexpr const char* picturesQueueLabel = "app.talvorn.recording.hold-pictures";
        static constexpr const char* soundQueueLabel = "app.talvorn.recording.hold-sound";

        // Moves every picture, then appends the last one once more at `end` − 1/60 s when that is later
        // than the last picture. Returns when the pump has ended.
        void pictures(TrackOutput& output, PictureAdaptor& adaptor, WriterInput& input, MediaTime end);
        // Moves every sound sample unchanged. Returns when the pump has ended.
        void sound(TrackOutput& output, WriterInput& input);
    };

    using SoundPair = std::pair<TrackOutput*, WriterInput*>;

    // The copy step: the pictures pump and one pump per sound pair, in that order, all at the same
    // time, each on its own queue; returns once every pump has ended.
    static void copy(Copier& copier, TrackOutput& video, PictureAdaptor& adaptor, WriterInput& videoInput, MediaTime end,
                     const std::vector<SoundPair>& sounds);

    // The finishing step on a finished draft file. Blocking; run it off the main thread.
    //
    // The time to which the draft's pictures must be held: its duration, when its first picture track
    // ends more than a quarter of a second before it; otherwise (or when it cannot be read) none.
    static std::optional<MediaTime> heldEnd(const QString& file);
    // Writes a new MP4 at `destination` (a name that must not exist yet): the first picture track of
    // `source` decoded and encoded again (HEVC stays HEVC, anything else becomes H.264, at the same
    // size and rotation), the last picture held from its own time to `end` − 1/60 s, every sound track's
    // packets copied unchanged, and nothing else. Failures are full sentences.
    static std::expected<void, QString> copy(const QString& source, MediaTime end, const QString& destination);
    using CopyFile = std::function<std::expected<void, QString>(const QString& source, MediaTime end, const QString& destination)>;
    // Replaces the draft by a copy whose pictures reach its end, when they stop early: the copy goes to
    // a hidden ".held-<UUID>.mp4" beside it and is renamed over it. False when nothing needed doing or
    // anything failed; the draft is then exactly as it was and the hidden copy removed.
    static bool holdPictures(const QString& file, const CopyFile& copyFile = {});
    // The recording controller's finishing step: holds the pictures of every kept draft.
    static std::function<void(const QString& file)> finishFile();
};

} // namespace talvorn
