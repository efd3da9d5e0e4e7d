/*
 * Reads facts, single stills and whole-file sample counts from a media file through FFmpeg, and
 * words the converter's failures and omissions for the user. Each reader opens its own Source with
 * openSource and leaves the release to the destructors of Source, Decoder, Graph and Frames, so an
 * early return needs no cleanup. A still goes from packet to decoder to filter graph and ends as a
 * QImage that owns its pixels. Failures come back as an empty optional or as a VideoQuickFailure,
 * which message() turns into a sentence.
 */
#include "TALVORN/files/video/VideoQuickMedia.h"

#include "TALVORN/files/video/VideoQuickSource.h"
#include "TALVORN/output/FileJobCause.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace talvorn {

using namespace videoquick;

namespace {

// The context string is part of the lookup key, so changing it would lose the translations of
// these sentences.
QString tr(const char* text) { return QCoreApplication::translate("VideoQuickMedia", text); }

// The first picture from `at` seconds after the picture track's start on, upright, within 320 × 320.
std::optional<QImage> stillOf(Source& source, QSizeF displayed, double at)
{
    const AVStream* stream = source.videoStream();
    if (!stream)
        return std::nullopt;
    Decoder decoder;
    if (!decoder.open(stream))
        return std::nullopt;
    // The seek lands on a keyframe at or before the target, and the timestamp check in the loop
    // below drops the pictures in between. Stream timestamps need not begin at zero, so the
    // track's start is added: with a time base of 1/1000, a start of 500 and `at` = 1, the target
    // is about 1500.
    if (at > 0) {
        const int64_t target = (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time) +
                               int64_t(at / av_q2d(stream->time_base));
        // A file that cannot seek gives its still from the start.
        [[maybe_unused]] const int sought = ff().av_seek_frame(source.context, stream->index, target, AVSEEK_FLAG_BACKWARD);
    }
    // gifFrameSize lets the height reach four times the width limit, so both sides are clamped to
    // 320 here. The scale filter then keeps the proportions inside that box: 1080 × 1920 in a 320
    // × 320 box becomes 180 × 320.
    const QSize still = VideoQuickMedia::gifFrameSize(displayed, VideoQuickMedia::thumbnailSide);
    const QSize fitted(std::min(still.width(), VideoQuickMedia::thumbnailSide), std::min(still.height(), VideoQuickMedia::thumbnailSide));
    Graph graph;
    // The turn comes before the scale because the box was measured on the displayed, already
    // turned size. The rgb24 output has to match the QImage format used below.
    if (!graph.build("buffer", videoSourceArguments(decoder.codec, stream->time_base), "buffersink",
                     turnFilters(quarterTurns(stream)) +
                         QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease,format=rgb24")
                             .arg(fitted.width())
                             .arg(fitted.height())))
        return std::nullopt;
    Frames frames;
    if (!frames.ready())
        return std::nullopt;
    QImage image;
    // A picture up to 0.05 seconds before `at` is accepted too, so a timestamp that falls just
    // short is not skipped. For `at` = 1 the earliest one taken lies about 0.95 seconds after the
    // track's start.
    const int64_t wanted = (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time) +
                           int64_t(std::max(0.0, at - 0.05) / av_q2d(stream->time_base));
    bool sent = false;
    // Packets of all streams count towards the 2000, which bounds the work on a file that yields
    // no usable picture.
    for (int packets = 0; packets < 2000 && image.isNull(); ++packets) {
        const int read = ff().av_read_frame(source.context, frames.packet);
        if (read < 0) {
            // A failed read, whether at the end or on an error, starts draining: the null packet
            // makes the decoder hand out the pictures it still holds. With `sent` set, even one
            // earlier than `wanted` will do, so a short clip can still give a still.
            [[maybe_unused]] const int flushed = ff().avcodec_send_packet(decoder.codec, nullptr);
            sent = true;
        } else if (frames.packet->stream_index == stream->index) {
            // A damaged packet costs its picture; the next one may do.
            [[maybe_unused]] const int taken = ff().avcodec_send_packet(decoder.codec, frames.packet);
        }
        if (read >= 0)
            ff().av_packet_unref(frames.packet);
        // One packet can release no picture or several, so the decoder is asked until it has none
        // left or a still is made.
        while (image.isNull() && ff().avcodec_receive_frame(decoder.codec, frames.decoded) == 0) {
            const int64_t pts = frames.decoded->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE && pts < wanted && !sent) {
                ff().av_frame_unref(frames.decoded);
                continue;
            }
            frames.decoded->pts = pts;
            if (ff().av_buffersrc_add_frame(graph.source, frames.decoded) >= 0 &&
                ff().av_buffersink_get_frame(graph.sink, frames.filtered) >= 0) {
                // The view only borrows the filtered frame's buffer, which the unref below gives
                // up, so copy() has to come first. The line size is passed on because FFmpeg may
                // pad its rows.
                const QImage view(frames.filtered->data[0], frames.filtered->width, frames.filtered->height,
                                  frames.filtered->linesize[0], QImage::Format_RGB888);
                image = view.copy();
                ff().av_frame_unref(frames.filtered);
            }
            ff().av_frame_unref(frames.decoded);
        }
        if (sent)
            break;
    }
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

// Builds the list from the parts that apply, then puts the kept sound track in front where that
// holds. For an MP4 that is not muted, with 2 other sound tracks and 1 subtitle track, it gives
// "The default sound track is kept; 2 more sound tracks and 1 subtitle track are left out."
QString VideoQuickFacts::leftOut(VideoQuickFormat format, bool muted) const
{
    // A GIF is silent, and a file of sound alone keeps its sound whatever `muted` says.
    const bool soundOut = hasAudio && format != VideoQuickFormat::gif && (format == VideoQuickFormat::audio || !muted);
    const bool pictureOut = format != VideoQuickFormat::audio;
    QStringList parts;
    const auto count = [](int n, const QString& one, const QString& many) {
        return n == 1 ? one : QStringLiteral("%1 %2").arg(n).arg(many);
    };
    if (otherSound > 0)
        parts << count(otherSound, QStringLiteral("1 more sound track"), QStringLiteral("more sound tracks"));
    // A file of sound alone has no picture at all, which its format already says.
    if (otherPictures > 0 && pictureOut)
        parts << count(otherPictures, QStringLiteral("1 more picture track"), QStringLiteral("more picture tracks"));
    if (subtitles > 0)
        parts << count(subtitles, QStringLiteral("1 subtitle track"), QStringLiteral("subtitle tracks"));
    if (parts.isEmpty())
        return {};
    // Commas join all parts but the last, which follows "and": three parts read "a, b and c".
    const QString list = parts.size() == 1 ? parts.first()
                                           : parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
                                                 + parts.last();
    // The verb follows the number of tracks, not of parts: a single part of 2 subtitle tracks
    // still takes "are". Other picture tracks are counted under the same condition as they are
    // listed, or the verb could disagree with the list.
    const int total = otherSound + (pictureOut ? otherPictures : 0) + subtitles;
    return (soundOut && otherSound > 0 ? QStringLiteral("The default sound track is kept; ") : QString()) + list
        + (total == 1 ? QStringLiteral(" is left out.") : QStringLiteral(" are left out."));
}

VideoQuickFailure VideoQuickFailure::ofWrite(int error)
{
    // An error without a known cause is mapped to unreadableInput just to reach the `break`, so a
    // failed write is never reported as an input that couldn't be read.
    switch (fileJobCauseOfWrite(error).value_or(FileJobCause::unreadableInput)) {
    case FileJobCause::diskFull: return {Kind::diskFull, {}};
    case FileJobCause::folderRefuses: return {Kind::folderRefuses, {}};
    case FileJobCause::unreadableInput: break;
    }
    return {Kind::unwritable, {}};
}

QString VideoQuickFailure::message() const
{
    switch (kind) {
    case Kind::cantExport: return tr("This video couldn't be converted to that format.");
    case Kind::noSound: return tr("This video has no sound to keep.");
    case Kind::noPicture: return tr("This file has no picture to make a GIF from.");
    case Kind::cancelled: return tr("The conversion was stopped.");
    case Kind::unwritable: return tr("The new file couldn't be written in that folder.");
    case Kind::tooLarge: return tr("The new file would be larger than the tool allows.");
    case Kind::diskFull: return fileJobCauseSentence(FileJobCause::diskFull);
    case Kind::folderRefuses: return fileJobCauseSentence(FileJobCause::folderRefuses);
    case Kind::unreadableInput: return fileJobCauseSentence(FileJobCause::unreadableInput);
    // The detail carries a ready sentence, such as the one openSource passes on when the FFmpeg
    // libraries are not available; without it the general sentence stands in.
    case Kind::other: return detail.isEmpty() ? tr("This video couldn't be converted to that format.") : detail;
    }
    return {};
}

namespace VideoQuickMedia {

// Only a file that openSource refuses gives no facts. A still that cannot be made just leaves the
// thumbnail null, and an unknown length gives 0, so the still is then taken from the start without
// a seek.
std::optional<VideoQuickFacts> readFacts(const QString& path)
{
    Source source;
    if (!openSource(source, path, {}))
        return std::nullopt;
    VideoQuickFacts facts;
    facts.duration = durationOf(source);
    facts.bytes = QFileInfo(path).size();
    facts.hasAudio = source.audio >= 0;
    facts.hasVideo = source.video >= 0;
    if (const AVStream* sound = source.audioStream())
        facts.soundChannels = sound->codecpar->ch_layout.nb_channels;
    facts.otherSound = source.otherSound;
    facts.otherPictures = source.otherPictures;
    facts.subtitles = source.subtitles;
    // A file of sound alone ends here, with its size, frame rate and thumbnail at their defaults.
    const AVStream* stream = source.videoStream();
    if (!stream)
        return facts;
    facts.size = displayedSize(stream);
    facts.frameRate = frameRateOf(stream);

    // The still: the first picture from min(half the length, one second) on, upright, within 320 × 320.
    if (std::optional<QImage> image = stillOf(source, facts.size, std::min(facts.duration * 0.5, 1.0)))
        facts.thumbnail = std::move(*image);
    return facts;
}

std::optional<QImage> still(const QString& path, double seconds)
{
    Source source;
    if (!openSource(source, path, {}) || !source.videoStream())
        return std::nullopt;
    // A negative time is taken as 0, the start of the picture track.
    return stillOf(source, displayedSize(source.videoStream()), std::max(0.0, seconds));
}

// Walks every packet once. Picture packets are only counted and checked for being empty, while
// sound packets are decoded, so damaged sound shows up as a failure.
std::expected<SampleCounts, VideoQuickFailure> readEverySample(const QString& path, const ArchiveCancellation& cancellation)
{
    // Caps past anything a ten-minute clip holds, so a crafted file cannot keep us reading.
    constexpr qint64 packetCap = 150000;
    constexpr qint64 videoSampleCap = 73000;
    constexpr qint64 audioSampleCap = 115392000;
    Source source;
    if (auto opened = openSource(source, path, cancellation); !opened)
        return std::unexpected(opened.error());
    SampleCounts counts;
    Decoder sound;
    // Without a sound track the decoder stays unopened. Nothing below touches it then, because no
    // packet has the stream index -1 and the last flush asks hasAudio first.
    if (source.audioStream()) {
        counts.hasAudio = true;
        if (!sound.open(source.audioStream()))
            return fail(Failure::Kind::cantExport);
    }
    Frames frames;
    if (!frames.ready())
        return fail(Failure::Kind::cantExport);
    // Takes out all the sound the decoder has ready. EAGAIN means it wants another packet and EOF
    // that it is fully flushed, so both are good ends. Emptying it after each packet keeps the
    // next send from being refused for a full decoder. nb_samples counts per channel: a stereo
    // frame of 1024 adds 1024, not 2048.
    const auto drain = [&]() -> bool {
        for (;;) {
            const int got = ff().avcodec_receive_frame(sound.codec, frames.decoded);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            counts.audioSamples += frames.decoded->nb_samples;
            ff().av_frame_unref(frames.decoded);
        }
    };
    for (;;) {
        if (isCancelled(cancellation))
            return fail(Failure::Kind::cancelled);
        const int read = ff().av_read_frame(source.context, frames.packet);
        if (read == AVERROR_EOF)
            break;
        // A cancel during a blocking read also comes back as a read error, so the cancellation is
        // asked again to tell the two apart.
        if (read < 0)
            return fail(isCancelled(cancellation) ? Failure::Kind::cancelled : Failure::Kind::cantExport);
        const int index = frames.packet->stream_index;
        const bool empty = frames.packet->size <= 0;
        if (index == source.video) {
            if (++counts.videoPackets > packetCap || counts.videoPackets > videoSampleCap)
                return fail(Failure::Kind::tooLarge);
            if (empty) {
                ff().av_packet_unref(frames.packet);
                return fail(Failure::Kind::cantExport);
            }
        } else if (index == source.audio) {
            if (++counts.audioPackets > packetCap)
                return fail(Failure::Kind::tooLarge);
            const int sent = ff().avcodec_send_packet(sound.codec, frames.packet);
            if (sent < 0 || !drain()) {
                ff().av_packet_unref(frames.packet);
                return fail(Failure::Kind::cantExport);
            }
            if (counts.audioSamples > audioSampleCap) {
                ff().av_packet_unref(frames.packet);
                return fail(Failure::Kind::tooLarge);
            }
        }
        ff().av_packet_unref(frames.packet);
    }
    // The decoder may hold back its last samples until it gets a null packet; without this flush
    // they would be missing from the count.
    if (counts.hasAudio && (ff().avcodec_send_packet(sound.codec, nullptr) < 0 || !drain()))
        return fail(Failure::Kind::cantExport);
    return counts;
}

} // namespace VideoQuickMedia

} // namespace talvorn
