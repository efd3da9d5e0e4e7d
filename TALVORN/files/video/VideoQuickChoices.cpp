// The choices a quick conversion offers (formats, sizes), their stored names and labels, and the
// sizes, quality values and byte estimates that follow from them.
#include "TALVORN/files/video/VideoQuickMedia.h"

#include "TALVORN/output/StoredChoice.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace talvorn {

namespace VideoQuickMedia {

// These strings are what saveChoices writes to the defaults and formatFromRawValue reads back, so
// changing one makes an earlier stored choice unknown. The empty string after the switch is
// reached only by a value outside the enum.
QString rawValue(VideoQuickFormat format)
{
    switch (format) {
    case VideoQuickFormat::mp4: return QStringLiteral("mp4");
    case VideoQuickFormat::hevc: return QStringLiteral("hevc");
    case VideoQuickFormat::mov: return QStringLiteral("mov");
    case VideoQuickFormat::audio: return QStringLiteral("audio");
    case VideoQuickFormat::gif: return QStringLiteral("gif");
    }
    return {};
}

QString rawValue(VideoQuickSize size)
{
    switch (size) {
    case VideoQuickSize::original: return QStringLiteral("original");
    case VideoQuickSize::uhd: return QStringLiteral("uhd");
    case VideoQuickSize::fullHD: return QStringLiteral("fullHD");
    case VideoQuickSize::hd: return QStringLiteral("hd");
    case VideoQuickSize::small: return QStringLiteral("small");
    }
    return {};
}

// Hands rawValue over as the mapping, so reading and writing share one table of names. A format
// added to the enum has to be added to this list as well.
std::optional<VideoQuickFormat> formatFromRawValue(const QString& raw)
{
    return choiceStoredAs({VideoQuickFormat::mp4, VideoQuickFormat::hevc, VideoQuickFormat::mov, VideoQuickFormat::audio,
                           VideoQuickFormat::gif},
                          rawValue, raw);
}

std::optional<VideoQuickSize> sizeFromRawValue(const QString& raw)
{
    return choiceStoredAs({VideoQuickSize::original, VideoQuickSize::uhd, VideoQuickSize::fullHD, VideoQuickSize::hd,
                           VideoQuickSize::small},
                          rawValue, raw);
}

// MP4 and HEVC share one extension, so the file name alone has to tell them apart: outputBaseName
// does that at the original size.
QString extension(VideoQuickFormat format)
{
    switch (format) {
    case VideoQuickFormat::mov: return QStringLiteral("mov");
    case VideoQuickFormat::audio: return QStringLiteral("m4a");
    case VideoQuickFormat::gif: return QStringLiteral("gif");
    case VideoQuickFormat::mp4:
    case VideoQuickFormat::hevc: break;
    }
    return QStringLiteral("mp4");
}

// The original size has no label and gives an empty string; outputBaseName rules that size out
// before it puts a label in brackets.
QString sizeLabel(VideoQuickSize size)
{
    switch (size) {
    case VideoQuickSize::uhd: return QStringLiteral("4K");
    case VideoQuickSize::fullHD: return QStringLiteral("1080p");
    case VideoQuickSize::hd: return QStringLiteral("720p");
    case VideoQuickSize::small: return QStringLiteral("540p");
    case VideoQuickSize::original: break;
    }
    return {};
}

// GIFs are limited by width alone here, and more tightly than videos: 1080p means 800 pixels. The
// original size and 4K share the widest limit, 960.
int gifWidthLimit(VideoQuickSize size)
{
    switch (size) {
    case VideoQuickSize::fullHD: return 800;
    case VideoQuickSize::hd: return 640;
    case VideoQuickSize::small: return 480;
    case VideoQuickSize::original:
    case VideoQuickSize::uhd: break;
    }
    return 960;
}

// No box means no scaling: fittedSize then only rounds the sides to even numbers.
std::optional<QSize> videoBox(VideoQuickSize size)
{
    switch (size) {
    case VideoQuickSize::uhd: return QSize(3840, 2160);
    case VideoQuickSize::fullHD: return QSize(1920, 1080);
    case VideoQuickSize::hd: return QSize(1280, 720);
    case VideoQuickSize::small: return QSize(960, 540);
    case VideoQuickSize::original: break;
    }
    return std::nullopt;
}

// Chosen beside the command line's encoder at the same settings: the smaller the box, the more each
// pixel may cost.
int qualityValue(VideoQuickFormat format, VideoQuickSize size)
{
    // MOV counts as HEVC here, as it does in estimateBytes, so the two have to change together.
    const bool hevc = format == VideoQuickFormat::hevc || format == VideoQuickFormat::mov;
    switch (size) {
    case VideoQuickSize::original: return hevc ? 22 : 18;
    case VideoQuickSize::uhd: return hevc ? 25 : 21;
    case VideoQuickSize::fullHD: return hevc ? 25 : 21;
    case VideoQuickSize::hd: return hevc ? 26 : 22;
    case VideoQuickSize::small: return hevc ? 27 : 23;
    }
    return 21;
}

QSize fittedSize(QSizeF displayed, VideoQuickSize size)
{
    return fittedSize(displayed, videoBox(size));
}

// Scales by the tighter of the two sides and never enlarges, as the factor is capped at 1. A 4000
// x 3000 picture in the 1920 x 1080 box gets min(1, 0.48, 0.36) = 0.36 and becomes 1440 x 1080.
QSize fittedSize(QSizeF displayed, std::optional<QSize> box)
{
    // At least 2 on both sides, which also keeps an empty size from dividing by zero below.
    double width = std::max(2.0, displayed.width());
    double height = std::max(2.0, displayed.height());
    if (box) {
        // A portrait picture goes into the box stood on its end.
        const QSize turned = height > width ? box->transposed() : *box;
        const double scale = std::min({1.0, turned.width() / width, turned.height() / height});
        width *= scale;
        height *= scale;
    }
    // Rounds down to an even number, so 1921 becomes 1920. The tiny addition keeps a product that
    // lands a hair under 1080 from dropping to 1078.
    const auto even = [](double value) { return std::max(2, int(std::floor(value / 2 + 1e-9)) * 2); };
    return {even(width), even(height)};
}

QSize gifFrameSize(QSizeF displayed, int limit)
{
    double width = std::max(1.0, displayed.width());
    double height = std::max(1.0, displayed.height());
    // The height may reach four times the width limit, which only matters for very tall pictures.
    // With a limit of 800, 1920 x 1080 becomes 800 x 450, while 1000 x 8000 is held by its height
    // and becomes 400 x 3200.
    const double scale = std::min({1.0, limit / width, 4.0 * limit / height});
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

int gifFrameCount(double duration, int rate)
{
    const double seconds = std::min(std::max(0.0, duration), gifSeconds);
    // Counts whole frames within the capped length: 2.55 seconds at 12 a second is 30.6, so 30. A
    // zero or negative duration still gives one frame.
    return std::max(1, int(std::floor(seconds * rate + 1e-9)));
}

const char* containerWhitelist()
{
    return "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,flv,ogg,asf,wav,mp3,aac,flac";
}

std::optional<qint64> estimateBytes(const VideoQuickFacts& facts, VideoQuickFormat format, VideoQuickSize size, bool muted,
                                    int gifRate)
{
    const double duration = facts.duration;
    // Written as a negation so that a duration that is not a number is turned away too.
    if (!(duration > 0))
        return std::nullopt;
    if (format == VideoQuickFormat::gif) {
        const int width = std::max(1, std::min(gifWidthLimit(size), int(facts.size.width())));
        const double height = facts.size.width() > 0 ? facts.size.height() * width / facts.size.width() : 9.0 * width / 16;
        // Takes 0.12 bytes a pixel a frame. A 1920 x 1080 source at the 1080p choice is 800 x 450,
        // so 12 frames a second come to 518400 bytes for each second kept.
        const auto bytes = qint64(gifRate * (width * height * 0.12) * std::min(duration, gifSeconds));
        return bytes >= 1 ? std::optional<qint64>(bytes) : std::nullopt;
    }
    double bitsPerSecond = 0;
    // Muting does not apply to the audio format, whose sound is all there is to keep. Six channels
    // would ask for 576000 bits a second and are held at 512000.
    const bool keepAudio = facts.hasAudio && (format == VideoQuickFormat::audio || !muted);
    // As the encoder is set: 96 kbit/s a channel, at most 512 kbit/s (two channels when unknown).
    if (keepAudio)
        bitsPerSecond += std::min(96000.0 * (facts.soundChannels > 0 ? facts.soundChannels : 2), 512000.0);
    if (format != VideoQuickFormat::audio && facts.hasVideo) {
        const QSize fitted = fittedSize(facts.size, size);
        const double rate = facts.frameRate > 0 ? facts.frameRate : 30;
        // Bits a pixel a frame that the encoders spent at our quality values in scripts/bench-video
        // (H.264 at the original size: 0.14; HEVC four fifths of H.264).
        const bool hevc = format != VideoQuickFormat::mp4;
        double perPixel = 0.0;
        switch (size) {
        case VideoQuickSize::original: perPixel = 0.14; break;
        case VideoQuickSize::uhd: perPixel = 0.064; break;
        case VideoQuickSize::fullHD: perPixel = 0.076; break;
        case VideoQuickSize::hd: perPixel = 0.089; break;
        case VideoQuickSize::small: perPixel = 0.1; break;
        }
        if (hevc)
            perPixel *= 0.8;
        bitsPerSecond += double(fitted.width()) * fitted.height() * rate * perPixel;
    }
    // Bits become bytes, with one percent and 4096 bytes on top. One minute of 1920 x 1080 at 30
    // frames in MP4 with stereo sound is 4727808 + 192000 bits a second, which gives 37271641
    // bytes.
    const auto bytes = qint64(bitsPerSecond * duration / 8 * 1.01 + 4096);
    // Tests the rate and not the bytes, which are never zero because of the fixed 4096. Asking for
    // audio from a silent video therefore gives no estimate.
    return bitsPerSecond > 0 ? std::optional<qint64>(bytes) : std::nullopt;
}

} // namespace VideoQuickMedia

} // namespace talvorn
