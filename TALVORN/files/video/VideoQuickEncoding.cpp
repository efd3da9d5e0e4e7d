// Converting a video: the output file and its muxer, one lane a stream from packets through filters
// to the encoder, and the loop that drives them to the end or to the byte limit.
#include "TALVORN/files/video/VideoQuickMedia.h"

#include "TALVORN/files/video/VideoQuickSource.h"
#include "TALVORN/output/FileJobCause.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace talvorn {

using namespace videoquick;

namespace {

// The muxer writes through the descriptor made for it, never by name, so no other file can be
// truncated in its place; the end of what was written is kept for the size.
struct Sink {
    int fd = -1;
    qint64 end = 0;
    // No write reaches past this many bytes; 0: no limit.
    qint64 limit = 0;
    bool overLimit = false;
    // Told too, as the write that passed the limit ends the muxer's work wherever it was.
    bool* reached = nullptr;
    // The errno of the first write that failed: the muxer only hears "error", and the user must hear why.
    int writeError = 0;
};

int writeSink(void* opaque, uint8_t* data, int size)
{
    auto* sink = static_cast<Sink*>(opaque);
    if (sink->limit > 0) {
        const off_t at = ::lseek(sink->fd, 0, SEEK_CUR);
        if (at < 0 || qint64(at) + size > sink->limit) {
            sink->overLimit = true;
            if (sink->reached)
                *sink->reached = true;
            return AVERROR(EFBIG);
        }
    }
    for (int done = 0; done < size;) {
        const ssize_t wrote = ::write(sink->fd, data + done, size_t(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : ENOSPC;
            if (sink->writeError == 0)
                sink->writeError = error;
            return AVERROR(error);
        }
        done += int(wrote);
    }
    sink->end = std::max<qint64>(sink->end, qint64(::lseek(sink->fd, 0, SEEK_CUR)));
    return size;
}

int64_t seekSink(void* opaque, int64_t offset, int whence)
{
    auto* sink = static_cast<Sink*>(opaque);
    if (whence == AVSEEK_SIZE)
        return sink->end;
    const off_t moved = ::lseek(sink->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return moved < 0 ? AVERROR(errno) : int64_t(moved);
}

struct Encoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { ff().avcodec_free_context(&codec); }
};

struct Output {
    AVFormatContext* context = nullptr;
    AVIOContext* io = nullptr;
    Sink sink;
    bool started = false;

    ~Output()
    {
        if (context)
            ff().avformat_free_context(context);
        if (io) {
            ff().av_free(io->buffer);
            ff().avio_context_free(&io);
        }
    }

    bool open(int fd, const char* muxer)
    {
        sink.fd = fd;
        // The fast-start pass reads back what was written: through this descriptor, not the name.
        const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
        if (ff().avformat_alloc_output_context2(&context, nullptr, muxer, self.constData()) < 0 || !context)
            return false;
        constexpr int ioBuffer = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(ff().av_malloc(ioBuffer));
        io = buffer ? ff().avio_alloc_context(buffer, ioBuffer, 1, &sink, nullptr, writeSink, seekSink) : nullptr;
        if (!io) {
            ff().av_free(buffer);
            return false;
        }
        io->seekable = AVIO_SEEKABLE_NORMAL;
        context->pb = io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        return true;
    }

    // `step`, in the encoder's clock, is the length of a picture the encoder gave none: without it
    // the last picture has no length and an MP4's edit list leaves it out.
    bool write(Encoder& encoder, AVPacket* packet, int64_t step = 0)
    {
        for (;;) {
            const int got = ff().avcodec_receive_packet(encoder.codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            if (packet->duration <= 0 && step > 0)
                packet->duration = step;
            ff().av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
            packet->stream_index = encoder.stream->index;
            if (ff().av_interleaved_write_frame(context, packet) < 0)
                return false;
        }
    }
};

// One stream's way from packets to the output: decoder, filters and encoder.
struct Lane {
    int index = -1;
    Decoder decoder;
    Graph graph;
    Encoder encoder;
    bool video = false;
    // GIF lanes stop after their frames.
    qint64 frameBudget = -1;
    qint64 framesOut = 0;
    double lastSeconds = 0;
    bool ended = false;
    // Where the last picture given to the filters ends, so the frame-rate filter keeps it too.
    int64_t endPts = AV_NOPTS_VALUE;
    // The last frame's start and the step to it, for frames that come without a duration.
    int64_t lastPts = AV_NOPTS_VALUE;
    int64_t lastStep = 0;
    // The same for the pictures the filters give the encoder, in the encoder's clock.
    int64_t filteredPts = AV_NOPTS_VALUE;
    int64_t filteredStep = 0;

    int64_t pictureStep() const { return video ? filteredStep : 0; }
};

void noteEnd(Lane& lane, const AVFrame* frame)
{
    if (frame->pts == AV_NOPTS_VALUE)
        return;
    // WebM blocks carry no duration: a frame without one lasts as long as the step before it, so the
    // last picture still has a length and is not cut off the end of the new file's time line.
    if (lane.lastPts != AV_NOPTS_VALUE && frame->pts > lane.lastPts)
        lane.lastStep = frame->pts - lane.lastPts;
    lane.lastPts = frame->pts;
    const int64_t duration = frame->pkt_duration > 0 ? frame->pkt_duration : lane.lastStep;
    const int64_t end = frame->pts + std::max<int64_t>(0, duration);
    lane.endPts = lane.endPts == AV_NOPTS_VALUE ? end : std::max(lane.endPts, end);
}

QString fitFilter(QSize size) { return QStringLiteral("scale=%1:%2,setsar=1").arg(size.width()).arg(size.height()); }

// The lane's encoder context for `codec`, freed with the lane; null without such an encoder.
AVCodecContext* newEncoder(Lane& lane, const AVCodec* codec)
{
    lane.encoder.codec = codec ? ff().avcodec_alloc_context3(codec) : nullptr;
    return lane.encoder.codec;
}

// A picture encoder takes the size, pixel format and clock of the frames the lane's filters give it.
void takeSinkPictures(AVCodecContext* enc, const Lane& lane)
{
    enc->width = ff().av_buffersink_get_w(lane.graph.sink);
    enc->height = ff().av_buffersink_get_h(lane.graph.sink);
    enc->pix_fmt = AVPixelFormat(ff().av_buffersink_get_format(lane.graph.sink));
    enc->time_base = ff().av_buffersink_get_time_base(lane.graph.sink);
}

// The output stream that the lane's opened encoder writes, described by that encoder.
bool addEncoderStream(Lane& lane, Output& output, AVRational timeBase)
{
    lane.encoder.stream = ff().avformat_new_stream(output.context, nullptr);
    if (!lane.encoder.stream || ff().avcodec_parameters_from_context(lane.encoder.stream->codecpar, lane.encoder.codec) < 0)
        return false;
    lane.encoder.stream->time_base = timeBase;
    return true;
}

bool openVideoEncoder(Lane& lane, Output& output, bool hevc, int crf, const AVStream* input)
{
    const AVCodec* codec = ff().avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    AVCodecContext* enc = newEncoder(lane, codec);
    if (!enc)
        return false;
    takeSinkPictures(enc, lane);
    enc->sample_aspect_ratio = AVRational{1, 1};
    AVRational rate = input->avg_frame_rate.num > 0 ? input->avg_frame_rate : input->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        enc->framerate = rate;
    if (output.context->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "preset", "medium", 0);
    ff().av_dict_set_int(&options, "crf", crf, 0);
    if (hevc)
        ff().av_dict_set(&options, "x265-params", "log-level=error", 0);
    else
        ff().av_dict_set(&options, "profile", "high", 0);
    const int opened = openWithThreads(enc, codec, &options);
    ff().av_dict_free(&options);
    if (opened < 0 || !addEncoderStream(lane, output, enc->time_base))
        return false;
    // Players on other systems, and our own strict reading, want HEVC tagged as "hvc1".
    if (hevc)
        lane.encoder.stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    return true;
}

bool openGIFEncoder(Lane& lane, Output& output)
{
    const AVCodec* codec = ff().avcodec_find_encoder(AV_CODEC_ID_GIF);
    AVCodecContext* enc = newEncoder(lane, codec);
    if (!enc)
        return false;
    takeSinkPictures(enc, lane);
    return openWithThreads(enc, codec) >= 0 && addEncoderStream(lane, output, AVRational{1, 100});
}

// AAC keeps the channels; rates the encoder has no table for become 48 kHz.
bool openAudioEncoder(Lane& lane, Output& output)
{
    const AVCodec* codec = ff().avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* enc = newEncoder(lane, codec);
    if (!enc)
        return false;
    enc->sample_rate = ff().av_buffersink_get_sample_rate(lane.graph.sink);
    enc->sample_fmt = AVSampleFormat(ff().av_buffersink_get_format(lane.graph.sink));
    if (ff().av_buffersink_get_ch_layout(lane.graph.sink, &enc->ch_layout) < 0)
        return false;
    enc->time_base = AVRational{1, enc->sample_rate};
    enc->bit_rate = std::min<int64_t>(96000LL * enc->ch_layout.nb_channels, 512000);
    if (output.context->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (openWithThreads(enc, codec) < 0)
        return false;
    ff().av_buffersink_set_frame_size(lane.graph.sink, unsigned(enc->frame_size > 0 ? enc->frame_size : 1024));
    return addEncoderStream(lane, output, enc->time_base);
}

constexpr int aacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};

int aacRate(int rate) { return std::find(std::begin(aacRates), std::end(aacRates), rate) != std::end(aacRates) ? rate : 48000; }

// Pulls every frame the lane's filters have ready into its encoder and the output.
bool drainFilters(Lane& lane, Output& output, Frames& frames, bool& gifFull)
{
    for (;;) {
        const int got = ff().av_buffersink_get_frame(lane.graph.sink, frames.filtered);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        if (lane.frameBudget >= 0 && lane.framesOut >= lane.frameBudget) {
            ff().av_frame_unref(frames.filtered);
            gifFull = true;
            continue;
        }
        frames.filtered->pict_type = AV_PICTURE_TYPE_NONE;
        const AVRational base = ff().av_buffersink_get_time_base(lane.graph.sink);
        if (frames.filtered->pts != AV_NOPTS_VALUE) {
            lane.lastSeconds = double(frames.filtered->pts) * av_q2d(base);
            // Stamped in the encoder's clock, whichever clock the filters ended on.
            const AVRational clock = lane.encoder.codec->time_base;
            if (av_cmp_q(base, clock) != 0)
                frames.filtered->pts = ff().av_rescale_q(frames.filtered->pts, base, clock);
            if (lane.filteredPts != AV_NOPTS_VALUE && frames.filtered->pts > lane.filteredPts)
                lane.filteredStep = frames.filtered->pts - lane.filteredPts;
            lane.filteredPts = frames.filtered->pts;
        }
        const int sent = ff().avcodec_send_frame(lane.encoder.codec, frames.filtered);
        ff().av_frame_unref(frames.filtered);
        if (sent < 0 || !output.write(lane.encoder, frames.encoded, lane.pictureStep()))
            return false;
        ++lane.framesOut;
    }
}

// Where a conversion stops on the file's own time line (the GIF's first minute, wherever its picture
// starts); a stop of 0 takes everything.
struct TimeLimit {
    double stopSeconds = 0;
    double fileStart = 0;
    const AVStream* stream = nullptr;

    bool past(const AVFrame* frame) const
    {
        return stopSeconds > 0 && frame->pts != AV_NOPTS_VALUE &&
               double(frame->pts) * av_q2d(stream->time_base) - fileStart >= stopSeconds;
    }
};

bool feedDecoded(Lane& lane, Output& output, Frames& frames, bool& gifFull, const TimeLimit& limit)
{
    for (;;) {
        const int got = ff().avcodec_receive_frame(lane.decoder.codec, frames.decoded);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        frames.decoded->pts = frames.decoded->best_effort_timestamp;
        if (limit.past(frames.decoded) || gifFull) {
            ff().av_frame_unref(frames.decoded);
            lane.ended = true;
            continue;
        }
        noteEnd(lane, frames.decoded);
        const int added = ff().av_buffersrc_add_frame_flags(lane.graph.source, frames.decoded, AV_BUFFERSRC_FLAG_KEEP_REF);
        ff().av_frame_unref(frames.decoded);
        if (added < 0 || !drainFilters(lane, output, frames, gifFull))
            return false;
    }
}

bool finishLane(Lane& lane, Output& output, Frames& frames, bool& gifFull, const TimeLimit& limit)
{
    // A decoder that takes no end of stream has nothing more to give either way.
    [[maybe_unused]] const int flushed = ff().avcodec_send_packet(lane.decoder.codec, nullptr);
    for (;;) {
        const int got = ff().avcodec_receive_frame(lane.decoder.codec, frames.decoded);
        if (got < 0)
            break;
        frames.decoded->pts = frames.decoded->best_effort_timestamp;
        // A threaded decoder may hold back every picture of a short track until now, so the end of
        // the time line is checked here as well as while reading.
        if (limit.past(frames.decoded))
            lane.ended = true;
        if (!lane.ended && !gifFull)
            noteEnd(lane, frames.decoded);
        const bool added = lane.ended || gifFull ||
                           ff().av_buffersrc_add_frame_flags(lane.graph.source, frames.decoded, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
        ff().av_frame_unref(frames.decoded);
        if (!added || !drainFilters(lane, output, frames, gifFull))
            return false;
    }
    const int closed = lane.endPts == AV_NOPTS_VALUE ? ff().av_buffersrc_add_frame(lane.graph.source, nullptr)
                                                     : ff().av_buffersrc_close(lane.graph.source, lane.endPts, AV_BUFFERSRC_FLAG_PUSH);
    if (closed < 0 || !drainFilters(lane, output, frames, gifFull))
        return false;
    return ff().avcodec_send_frame(lane.encoder.codec, nullptr) >= 0
        && output.write(lane.encoder, frames.encoded, lane.pictureStep());
}


const char* muxerOf(VideoQuickFormat format)
{
    switch (format) {
    case VideoQuickFormat::mov: return "mov";
    case VideoQuickFormat::audio: return "ipod";
    case VideoQuickFormat::gif: return "gif";
    case VideoQuickFormat::mp4:
    case VideoQuickFormat::hevc: break;
    }
    return "mp4";
}

// What one conversion makes: the kind of file, the picture's box, encoder and quality, the muxer and
// the most bytes it may write.
struct Plan {
    VideoQuickFormat format = VideoQuickFormat::mp4;
    bool muted = false;
    int gifRate = 12;
    std::optional<QSize> box;
    bool hevc = false;
    int crf = 21;
    const char* muxer = "mp4";
    bool faststart = true;
    qint64 byteLimit = 0;
    bool* limitReached = nullptr;
};

// A step that failed after the output was opened: when a write failed first, that is the cause.
std::unexpected<Failure> failOr(const Output& output, Failure::Kind kind)
{
    if (output.sink.writeError != 0)
        if (const auto cause = fileJobCauseOfWrite(output.sink.writeError))
            return fail(*cause == FileJobCause::diskFull ? Failure::Kind::diskFull : Failure::Kind::folderRefuses);
    return fail(kind);
}

std::expected<void, VideoQuickFailure> convertWith(const QString& path, int fd, const Plan& plan,
                                                   const ArchiveCancellation& cancellation,
                                                   const VideoQuickMedia::Progress& progress)
{
    const VideoQuickFormat format = plan.format;
    const bool muted = plan.muted;
    const int gifRate = plan.gifRate;
    using namespace VideoQuickMedia;
    Source source;
    if (auto opened = openSource(source, path, cancellation); !opened)
        return std::unexpected(opened.error());
    const bool gif = format == VideoQuickFormat::gif;
    const bool audioOnly = format == VideoQuickFormat::audio;
    if (gif && source.video < 0)
        return fail(Failure::Kind::noPicture);
    if (audioOnly && source.audio < 0)
        return fail(Failure::Kind::noSound);
    // The sound-only file keeps its sound whatever the switch says; a GIF has none.
    const bool keepAudio = source.audio >= 0 && !gif && (audioOnly || !muted);
    const bool keepVideo = source.video >= 0 && !audioOnly;
    if (!keepAudio && !keepVideo)
        return fail(Failure::Kind::cantExport);
    const double duration = durationOf(source);
    const int rate = std::clamp(gifRate, 1, 60);

    Output output;
    Frames frames;
    if (!frames.ready() || !output.open(fd, plan.muxer))
        return failOr(output, Failure::Kind::cantExport);
    output.sink.limit = plan.byteLimit;
    output.sink.reached = plan.limitReached;

    Lane picture;
    Lane sound;
    if (keepVideo) {
        AVStream* stream = source.videoStream();
        picture.index = stream->index;
        picture.video = true;
        if (!picture.decoder.open(stream))
            return failOr(output, Failure::Kind::cantExport);
        const QSizeF displayed = displayedSize(stream);
        QString chain = turnFilters(quarterTurns(stream));
        if (gif) {
            const QSize frame = gifFrameSize(displayed, plan.box ? plan.box->width() : 1920);
            chain += QStringLiteral("fps=%1:round=near,scale=%2:%3:flags=lanczos,setsar=1,split[a][b];"
                                    "[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1")
                         .arg(rate)
                         .arg(frame.width())
                         .arg(frame.height());
            picture.frameBudget = gifFrameCount(duration, rate);
        } else {
            chain += fitFilter(fittedSize(displayed, plan.box)) + QStringLiteral(",format=yuv420p");
        }
        if (!picture.graph.build("buffer", videoSourceArguments(picture.decoder.codec, stream->time_base), "buffersink", chain))
            return failOr(output, Failure::Kind::cantExport);
    }
    if (keepAudio) {
        AVStream* stream = source.audioStream();
        sound.index = stream->index;
        if (!sound.decoder.open(stream) || sound.decoder.codec->sample_rate <= 0 || sound.decoder.codec->ch_layout.nb_channels <= 0)
            return failOr(output, Failure::Kind::cantExport);
        const QString chain = QStringLiteral("aresample=%1,aformat=sample_fmts=fltp").arg(aacRate(sound.decoder.codec->sample_rate));
        if (!sound.graph.build("abuffer", audioSourceArguments(sound.decoder.codec, stream->time_base), "abuffersink", chain))
            return failOr(output, Failure::Kind::cantExport);
    }

    // The encoders want the filters' output format, known once the graphs are configured.
    if (keepVideo && !(gif ? openGIFEncoder(picture, output)
                           : openVideoEncoder(picture, output, plan.hevc, plan.crf, source.videoStream())))
        return failOr(output, Failure::Kind::cantExport);
    if (keepAudio && !openAudioEncoder(sound, output))
        return failOr(output, Failure::Kind::cantExport);

    // No title, date, place or chapters of the source travel into the new file.
    AVDictionary* muxing = nullptr;
    if (plan.faststart)
        ff().av_dict_set(&muxing, "movflags", "+faststart", 0);
    if (gif)
        ff().av_dict_set(&muxing, "loop", "0", 0);
    const int header = ff().avformat_write_header(output.context, &muxing);
    ff().av_dict_free(&muxing);
    if (header < 0)
        return failOr(output, Failure::Kind::cantExport);
    output.started = true;

    const double stopSeconds = gif ? VideoQuickMedia::gifSeconds : 0;
    const double fileStart = source.context->start_time == AV_NOPTS_VALUE ? 0 : double(source.context->start_time) / AV_TIME_BASE;
    const TimeLimit pictureLimit{stopSeconds, fileStart, source.videoStream()};
    const TimeLimit soundLimit{stopSeconds, fileStart, source.audioStream()};
    bool gifFull = false;
    double reported = -1;
    const auto report = [&] {
        if (!progress || duration <= 0)
            return;
        const Lane& lead = keepVideo ? picture : sound;
        double fraction = lead.lastSeconds / (gif ? std::min(duration, VideoQuickMedia::gifSeconds) : duration);
        fraction = std::clamp(fraction, 0.0, 1.0);
        if (fraction - reported >= 0.01) {
            reported = fraction;
            progress(fraction);
        }
    };
    for (;;) {
        if (isCancelled(cancellation))
            return fail(Failure::Kind::cancelled);
        const int read = ff().av_read_frame(source.context, frames.packet);
        if (read == AVERROR_EOF)
            break;
        if (read < 0) {
            if (isCancelled(cancellation))
                return fail(Failure::Kind::cancelled);
            if (read == AVERROR(EAGAIN))
                continue;
            if (read == AVERROR(EIO))
                return fail(Failure::Kind::unreadableInput);
            return fail(Failure::Kind::other, platform::ffmpegSentence(read));
        }
        Lane* lane = frames.packet->stream_index == picture.index && keepVideo ? &picture
                     : frames.packet->stream_index == sound.index && keepAudio  ? &sound
                                                                               : nullptr;
        if (lane && !lane->ended) {
            const int sent = ff().avcodec_send_packet(lane->decoder.codec, frames.packet);
            ff().av_packet_unref(frames.packet);
            // A damaged packet costs its frame, not the file.
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN))
                return failOr(output, Failure::Kind::cantExport);
            if (!feedDecoded(*lane, output, frames, gifFull, lane == &picture ? pictureLimit : soundLimit))
                return failOr(output, Failure::Kind::cantExport);
            report();
        } else {
            ff().av_packet_unref(frames.packet);
        }
        // A GIF needs nothing past its first minute.
        if (gif && (picture.ended || gifFull))
            break;
    }
    if (keepVideo && !finishLane(picture, output, frames, gifFull, pictureLimit))
        return failOr(output, Failure::Kind::cantExport);
    if (keepAudio && !finishLane(sound, output, frames, gifFull, soundLimit))
        return failOr(output, Failure::Kind::cantExport);
    if (isCancelled(cancellation))
        return fail(Failure::Kind::cancelled);
    // A GIF to which no frame was added is not a GIF, whatever the muxer would write.
    if (keepVideo && picture.framesOut == 0)
        return failOr(output, Failure::Kind::cantExport);
    if (ff().av_write_trailer(output.context) < 0)
        return failOr(output, Failure::Kind::cantExport);
    ff().avio_flush(output.io);
    if (output.sink.overLimit)
        return fail(Failure::Kind::tooLarge);
    if (output.io->error < 0)
        return failOr(output, Failure::Kind::cantExport);
    if (progress)
        progress(1.0);
    return {};
}

} // namespace

namespace VideoQuickMedia {

std::expected<void, VideoQuickFailure> convert(const QString& path, int fd, VideoQuickFormat format, VideoQuickSize size,
                                               bool muted, int gifRate, const ArchiveCancellation& cancellation,
                                               const Progress& progress)
{
    Plan plan;
    plan.format = format;
    plan.muted = muted;
    plan.gifRate = gifRate;
    plan.hevc = format == VideoQuickFormat::hevc || format == VideoQuickFormat::mov;
    plan.crf = qualityValue(format, size);
    plan.muxer = muxerOf(format);
    plan.faststart = format == VideoQuickFormat::mp4 || format == VideoQuickFormat::hevc || format == VideoQuickFormat::audio;
    if (format == VideoQuickFormat::gif)
        plan.box = QSize(gifWidthLimit(size), 4 * gifWidthLimit(size));
    else
        plan.box = videoBox(size);
    return convertWith(path, fd, plan, cancellation, progress);
}

std::expected<void, VideoQuickFailure> convertClassic(const QString& path, int fd, const ClassicEncode& encode,
                                                      const ArchiveCancellation& cancellation, const Progress& progress)
{
    Plan plan;
    plan.format = encode.quickTime ? VideoQuickFormat::mov : VideoQuickFormat::mp4;
    plan.box = encode.box;
    plan.hevc = false;
    plan.crf = encode.crf;
    plan.muxer = encode.quickTime ? "mov" : "mp4";
    // Both containers start with their index, so a player can begin before the whole file is read.
    plan.faststart = true;
    plan.byteLimit = encode.byteLimit;
    bool reached = false;
    plan.limitReached = &reached;
    auto made = convertWith(path, fd, plan, cancellation, progress);
    if (!made && reached)
        return fail(Failure::Kind::tooLarge);
    return made;
}

} // namespace VideoQuickMedia

} // namespace talvorn
