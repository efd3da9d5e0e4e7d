#pragma once

#include "TALVORN/output/ArchiveCancellation.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// What the quick converter makes and at which size, in the order the studio lists them. The raw
// values are stored.
enum class VideoQuickFormat { mp4, hevc, mov, audio, gif };
enum class VideoQuickSize { original, uhd, fullHD, hd, small };

// The facts of one media file, read once when it is added.
struct VideoQuickFacts {
    double duration = 0;
    // As shown: rotation and pixel shape applied; 0 × 0 without a picture.
    QSizeF size{0, 0};
    qint64 bytes = 0;
    bool hasAudio = false;
    bool hasVideo = false;
    // Of the default sound track: the AAC it becomes gets 96 kbit/s a channel.
    int soundChannels = 0;
    // Frames a second of the picture; 0 without one.
    double frameRate = 0;
    QImage thumbnail;
    // The tracks besides the default sound and picture, which no conversion keeps.
    int otherSound = 0;
    int otherPictures = 0;
    int subtitles = 0;

    // What a conversion to `format` leaves out of the file, as a sentence; empty when nothing is. The
    // default sound track is said to be kept only where the output has sound.
    QString leftOut(VideoQuickFormat format, bool muted) const;
};

// Why one conversion failed: the converter's own cases, a cancel, or a sentence of the libraries'.
struct VideoQuickFailure {
    enum class Kind { cantExport, noSound, noPicture, cancelled, unwritable, tooLarge, diskFull, folderRefuses, unreadableInput, other };
    // The failure of a write or create that failed with `error`: the disk or the folder where that is the
    // cause, else the folder's own "couldn't be written".
    static VideoQuickFailure ofWrite(int error);
    Kind kind = Kind::cantExport;
    QString detail;
    QString message() const;
    friend bool operator==(const VideoQuickFailure&, const VideoQuickFailure&) = default;
};

namespace VideoQuickMedia {

using Progress = std::function<void(double fraction)>;

inline constexpr double gifSeconds = 60;
inline constexpr int thumbnailSide = 320;

QString rawValue(VideoQuickFormat format);
QString rawValue(VideoQuickSize size);
std::optional<VideoQuickFormat> formatFromRawValue(const QString& raw);
std::optional<VideoQuickSize> sizeFromRawValue(const QString& raw);

QString extension(VideoQuickFormat format);
// "4K", "1080p", "720p", "540p"; empty for the original size.
QString sizeLabel(VideoQuickSize size);
// The widest a GIF frame may be; its height may be four times that.
int gifWidthLimit(VideoQuickSize size);
// The box a video is fitted into, landscape; none keeps the size.
std::optional<QSize> videoBox(VideoQuickSize size);
// The encoder's constant-quality value for the format and size: x264 for MP4, x265 for HEVC and MOV.
int qualityValue(VideoQuickFormat format, VideoQuickSize size);
// The displayed size fitted into the box turned to the picture's orientation, never enlarged, even.
QSize fittedSize(QSizeF displayed, VideoQuickSize size);
QSize fittedSize(QSizeF displayed, std::optional<QSize> box);
// The GIF frame size for a displayed size: at most `limit` wide and four times that tall, never enlarged.
QSize gifFrameSize(QSizeF displayed, int limit);
// Frames in a GIF of this length at this rate: the first minute, at least one.
int gifFrameCount(double duration, int rate);

// Demuxers the quick converter opens; playlists, concat lists, image sequences and network formats are
// never among them, so a file cannot make us read other files or addresses.
const char* containerWhitelist();

// Reads a media file's facts; none when it is not a video or sound file that can be opened and read.
// Blocking.
std::optional<VideoQuickFacts> readFacts(const QString& path);

// Converts `source` into the open, empty file `fd` (which this does not close): MP4 or MOV with H.264 or
// HEVC and AAC, an M4A of the sound, or a looping GIF of the first minute. Blocking; `progress` is
// called from this thread.
std::expected<void, VideoQuickFailure> convert(const QString& source, int fd, VideoQuickFormat format, VideoQuickSize size,
                                               bool muted, int gifRate, const ArchiveCancellation& cancellation,
                                               const Progress& progress = {});

// The classic tool's H.264 and AAC encode: MP4 or QuickTime, into `box` (turned for portrait, never
// enlarged; none keeps the size), at the x264 quality `crf`; a file that would pass `byteLimit` bytes
// stops with `tooLarge`.
struct ClassicEncode {
    bool quickTime = false;
    std::optional<QSize> box;
    int crf = 21;
    qint64 byteLimit = 0;
};
std::expected<void, VideoQuickFailure> convertClassic(const QString& source, int fd, const ClassicEncode& encode,
                                                      const ArchiveCancellation& cancellation, const Progress& progress = {});

// The picture at `seconds` after the picture track's start, upright, within 320 × 320; none without one.
std::optional<QImage> still(const QString& path, double seconds);

// What reading a whole file found: per stream, the packets read and, for the sound, the samples
// decoded; `limit` when a stream passes the caps, `cantExport` when a packet cannot be read.
struct SampleCounts {
    qint64 videoPackets = 0;
    qint64 audioPackets = 0;
    qint64 audioSamples = 0;
    bool hasAudio = false;
};
std::expected<SampleCounts, VideoQuickFailure> readEverySample(const QString& path, const ArchiveCancellation& cancellation);

// The expected output size from a bitrate model by format, size, pixels, rate and length; none when
// nothing can be said.
std::optional<qint64> estimateBytes(const VideoQuickFacts& facts, VideoQuickFormat format, VideoQuickSize size, bool muted,
                                    int gifRate);

} // namespace VideoQuickMedia

} // namespace talvorn
