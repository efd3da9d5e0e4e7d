#include "TALVORN/files/video/VideoQuickMedia.h"

#include "TALVORN/files/video/VideoBoxReader.h"
#include "platform/libraries/FFmpegLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace talvorn {

namespace {

constexpr auto& ff = platform::ffmpeg;

QString tr(const char* text) { return QCoreApplication::translate("VideoQuickMedia", text); }

using Failure = VideoQuickFailure;
std::unexpected<Failure> fail(Failure::Kind kind, QString detail = {}) { return std::unexpected(Failure{kind, std::move(detail)}); }

int interrupted(void* opaque)
{
    return isCancelled(*static_cast<const ArchiveCancellation*>(opaque)) ? 1 : 0;
}

// One opened media file with its best picture and sound streams. Cover art is not a picture.
struct Source {
    AVFormatContext* context = nullptr;
    int video = -1;
    int audio = -1;
    ArchiveCancellation cancellation;

    ~Source()
    {
        if (context)
            ff().avformat_close_input(&context);
    }

    AVStream* videoStream() const { return video >= 0 ? context->streams[video] : nullptr; }
    AVStream* audioStream() const { return audio >= 0 ? context->streams[audio] : nullptr; }
};

// As many threads as the machine has, as the command line asks for: the libraries' default is one.
int openWithThreads(AVCodecContext* context, const AVCodec* codec, AVDictionary** options = nullptr)
{
    AVDictionary* own = nullptr;
    AVDictionary** used = options ? options : &own;
    ff().av_dict_set(used, "threads", "auto", 0);
    const int opened = ff().avcodec_open2(context, codec, used);
    ff().av_dict_free(&own);
    return opened;
}

bool decodable(const AVStream* stream) { return ff().avcodec_find_decoder(stream->codecpar->codec_id) != nullptr; }

// Opens a plain file with container demuxers only, through the file protocol only and without following
// a QuickTime file's references to other files: what we read is the file the user gave, nothing else.
std::expected<void, Failure> openSource(Source& source, const QString& path, const ArchiveCancellation& cancellation)
{
    if (!platform::ffmpegLibrary())
        return fail(Failure::Kind::other, platform::ffmpegReady().error());
    if (!QFileInfo(path).isFile())
        return fail(Failure::Kind::cantExport);
    source.cancellation = cancellation;
    source.context = ff().avformat_alloc_context();
    if (!source.context)
        return fail(Failure::Kind::cantExport);
    source.context->interrupt_callback = AVIOInterruptCB{interrupted, &source.cancellation};
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    ff().av_dict_set(&options, "format_whitelist", VideoQuickMedia::containerWhitelist(), 0);
    ff().av_dict_set(&options, "enable_drefs", "0", 0);
    ff().av_dict_set(&options, "use_absolute_path", "0", 0);
    const QByteArray name = QFile::encodeName(path);
    const int opened = ff().avformat_open_input(&source.context, name.constData(), nullptr, &options);
    ff().av_dict_free(&options);
    if (opened < 0) {
        // The failed open has freed the context.
        source.context = nullptr;
        return fail(Failure::Kind::cantExport);
    }
    if (ff().avformat_find_stream_info(source.context, nullptr) < 0)
        return fail(isCancelled(cancellation) ? Failure::Kind::cancelled : Failure::Kind::cantExport);
    // The demuxer skips a track kept in another file without a word; such a file is not self-contained.
    if (QByteArray(source.context->iformat->name).startsWith("mov")) {
        const std::optional<VideoBoxFacts> boxes = VideoBoxReader::readFile(path);
        if (!boxes || boxes->outsideReference || boxes->encrypted)
            return fail(Failure::Kind::cantExport);
    }
    for (unsigned i = 0; i < source.context->nb_streams; ++i) {
        const AVStream* stream = source.context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            source.video < 0 && decodable(stream))
            source.video = int(i);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && source.audio < 0 && decodable(stream))
            source.audio = int(i);
    }
    if (source.video < 0 && source.audio < 0)
        return fail(Failure::Kind::cantExport);
    return {};
}

double durationOf(const Source& source)
{
    if (source.context->duration != AV_NOPTS_VALUE && source.context->duration > 0)
        return double(source.context->duration) / AV_TIME_BASE;
    double longest = 0;
    for (const AVStream* stream : {source.videoStream(), source.audioStream()}) {
        if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max(longest, double(stream->duration) * av_q2d(stream->time_base));
    }
    return std::isfinite(longest) ? longest : 0;
}

// The picture's turn as the player shows it, in quarter turns clockwise.
int quarterTurns(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = ff().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = ff().av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(counterClockwise))
        return 0;
    const long degrees = std::lround(-counterClockwise / 90.0) * 90;
    return int(((degrees % 360) + 360) % 360 / 90);
}

QString turnFilters(int turns)
{
    switch (turns) {
    case 1: return QStringLiteral("transpose=clock,");
    case 2: return QStringLiteral("hflip,vflip,");
    case 3: return QStringLiteral("transpose=cclock,");
    default: return {};
    }
}

QSizeF displayedSize(const AVStream* stream)
{
    const AVCodecParameters* par = stream->codecpar;
    double width = std::abs(par->width);
    const double height = std::abs(par->height);
    const AVRational aspect = par->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0)
        width = width * aspect.num / aspect.den;
    if (quarterTurns(stream) % 2 == 1)
        return {height, width};
    return {width, height};
}

double frameRateOf(const AVStream* stream)
{
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            const double value = av_q2d(rate);
            if (value > 0 && value <= 1000)
                return value;
        }
    }
    return 0;
}

struct Decoder {
    AVCodecContext* codec = nullptr;
    ~Decoder() { ff().avcodec_free_context(&codec); }

    bool open(const AVStream* stream)
    {
        const AVCodec* found = ff().avcodec_find_decoder(stream->codecpar->codec_id);
        codec = found ? ff().avcodec_alloc_context3(found) : nullptr;
        if (!codec || ff().avcodec_parameters_to_context(codec, stream->codecpar) < 0)
            return false;
        codec->pkt_timebase = stream->time_base;
        return openWithThreads(codec, found) >= 0;
    }
};

struct Graph {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    ~Graph() { ff().avfilter_graph_free(&graph); }

    // "source → chain → sink", the chain written as the command line's filter text.
    bool build(const char* sourceName, const QByteArray& sourceArguments, const char* sinkName, const QString& chain)
    {
        graph = ff().avfilter_graph_alloc();
        if (!graph)
            return false;
        if (ff().avfilter_graph_create_filter(&source, ff().avfilter_get_by_name(sourceName), "in", sourceArguments.constData(),
                                              nullptr, graph) < 0 ||
            ff().avfilter_graph_create_filter(&sink, ff().avfilter_get_by_name(sinkName), "out", nullptr, nullptr, graph) < 0)
            return false;
        AVFilterInOut* outputs = ff().avfilter_inout_alloc();
        AVFilterInOut* inputs = ff().avfilter_inout_alloc();
        bool made = outputs && inputs;
        if (made) {
            outputs->name = ff().av_strdup("in");
            outputs->filter_ctx = source;
            inputs->name = ff().av_strdup("out");
            inputs->filter_ctx = sink;
            made = ff().avfilter_graph_parse_ptr(graph, chain.toUtf8().constData(), &inputs, &outputs, nullptr) >= 0 &&
                   ff().avfilter_graph_config(graph, nullptr) >= 0;
        }
        ff().avfilter_inout_free(&inputs);
        ff().avfilter_inout_free(&outputs);
        return made;
    }
};

QByteArray videoSourceArguments(const AVCodecContext* decoder, AVRational timeBase)
{
    AVRational aspect = decoder->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = AVRational{1, 1};
    return QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
        .arg(decoder->width)
        .arg(decoder->height)
        .arg(int(decoder->pix_fmt))
        .arg(timeBase.num)
        .arg(timeBase.den)
        .arg(aspect.num)
        .arg(aspect.den)
        .toLatin1();
}

QByteArray audioSourceArguments(const AVCodecContext* decoder)
{
    AVChannelLayout layout{};
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        ff().av_channel_layout_default(&layout, decoder->ch_layout.nb_channels);
    else
        ff().av_channel_layout_copy(&layout, &decoder->ch_layout);
    char description[128] = {};
    ff().av_channel_layout_describe(&layout, description, sizeof description);
    ff().av_channel_layout_uninit(&layout);
    return QStringLiteral("time_base=1/%1:sample_rate=%1:sample_fmt=%2:channel_layout=%3")
        .arg(decoder->sample_rate)
        .arg(QString::fromLatin1(ff().av_get_sample_fmt_name(decoder->sample_fmt)))
        .arg(QString::fromLatin1(description))
        .toLatin1();
}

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
        if (wrote <= 0)
            return AVERROR(errno == ENOSPC ? ENOSPC : EIO);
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

    bool write(Encoder& encoder, AVPacket* packet)
    {
        for (;;) {
            const int got = ff().avcodec_receive_packet(encoder.codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            ff().av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
            packet->stream_index = encoder.stream->index;
            if (ff().av_interleaved_write_frame(context, packet) < 0)
                return false;
        }
    }
};

struct Frames {
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    AVFrame* filtered = nullptr;
    AVPacket* encoded = nullptr;
    Frames()
        : packet(ff().av_packet_alloc())
        , decoded(ff().av_frame_alloc())
        , filtered(ff().av_frame_alloc())
        , encoded(ff().av_packet_alloc())
    {
    }
    ~Frames()
    {
        ff().av_packet_free(&packet);
        ff().av_frame_free(&decoded);
        ff().av_frame_free(&filtered);
        ff().av_packet_free(&encoded);
    }
    bool ready() const { return packet && decoded && filtered && encoded; }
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
};

void noteEnd(Lane& lane, const AVFrame* frame)
{
    if (frame->pts == AV_NOPTS_VALUE)
        return;
    const int64_t end = frame->pts + std::max<int64_t>(0, frame->pkt_duration);
    lane.endPts = lane.endPts == AV_NOPTS_VALUE ? end : std::max(lane.endPts, end);
}

QString fitFilter(QSize size) { return QStringLiteral("scale=%1:%2,setsar=1").arg(size.width()).arg(size.height()); }

bool openVideoEncoder(Lane& lane, Output& output, bool hevc, int crf, const AVStream* input)
{
    const AVCodec* codec = ff().avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!codec)
        return false;
    AVCodecContext* enc = ff().avcodec_alloc_context3(codec);
    lane.encoder.codec = enc;
    if (!enc)
        return false;
    enc->width = ff().av_buffersink_get_w(lane.graph.sink);
    enc->height = ff().av_buffersink_get_h(lane.graph.sink);
    enc->pix_fmt = AVPixelFormat(ff().av_buffersink_get_format(lane.graph.sink));
    enc->sample_aspect_ratio = AVRational{1, 1};
    enc->time_base = ff().av_buffersink_get_time_base(lane.graph.sink);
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
    if (opened < 0)
        return false;
    lane.encoder.stream = ff().avformat_new_stream(output.context, nullptr);
    if (!lane.encoder.stream || ff().avcodec_parameters_from_context(lane.encoder.stream->codecpar, enc) < 0)
        return false;
    lane.encoder.stream->time_base = enc->time_base;
    // Players on other systems, and our own strict reading, want HEVC tagged as "hvc1".
    if (hevc)
        lane.encoder.stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    return true;
}

bool openGIFEncoder(Lane& lane, Output& output)
{
    const AVCodec* codec = ff().avcodec_find_encoder(AV_CODEC_ID_GIF);
    AVCodecContext* enc = codec ? ff().avcodec_alloc_context3(codec) : nullptr;
    lane.encoder.codec = enc;
    if (!enc)
        return false;
    enc->width = ff().av_buffersink_get_w(lane.graph.sink);
    enc->height = ff().av_buffersink_get_h(lane.graph.sink);
    enc->pix_fmt = AVPixelFormat(ff().av_buffersink_get_format(lane.graph.sink));
    enc->time_base = ff().av_buffersink_get_time_base(lane.graph.sink);
    if (openWithThreads(enc, codec) < 0)
        return false;
    lane.encoder.stream = ff().avformat_new_stream(output.context, nullptr);
    if (!lane.encoder.stream || ff().avcodec_parameters_from_context(lane.encoder.stream->codecpar, enc) < 0)
        return false;
    lane.encoder.stream->time_base = AVRational{1, 100};
    return true;
}

// AAC keeps the channels; rates the encoder has no table for become 48 kHz.
bool openAudioEncoder(Lane& lane, Output& output)
{
    const AVCodec* codec = ff().avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* enc = codec ? ff().avcodec_alloc_context3(codec) : nullptr;
    lane.encoder.codec = enc;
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
    lane.encoder.stream = ff().avformat_new_stream(output.context, nullptr);
    if (!lane.encoder.stream || ff().avcodec_parameters_from_context(lane.encoder.stream->codecpar, enc) < 0)
        return false;
    lane.encoder.stream->time_base = enc->time_base;
    return true;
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
        if (frames.filtered->pts != AV_NOPTS_VALUE)
            lane.lastSeconds = double(frames.filtered->pts) * av_q2d(base);
        const int sent = ff().avcodec_send_frame(lane.encoder.codec, frames.filtered);
        ff().av_frame_unref(frames.filtered);
        if (sent < 0 || !output.write(lane.encoder, frames.encoded))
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
    return ff().avcodec_send_frame(lane.encoder.codec, nullptr) >= 0 && output.write(lane.encoder, frames.encoded);
}

// The first picture from `at` seconds after the picture track's start on, upright, within 320 × 320.
std::optional<QImage> stillOf(Source& source, QSizeF displayed, double at)
{
    const AVStream* stream = source.videoStream();
    if (!stream)
        return std::nullopt;
    Decoder decoder;
    if (!decoder.open(stream))
        return std::nullopt;
    if (at > 0) {
        const int64_t target = (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time) +
                               int64_t(at / av_q2d(stream->time_base));
        // A file that cannot seek gives its still from the start.
        [[maybe_unused]] const int sought = ff().av_seek_frame(source.context, stream->index, target, AVSEEK_FLAG_BACKWARD);
    }
    const QSize still = VideoQuickMedia::gifFrameSize(displayed, VideoQuickMedia::thumbnailSide);
    const QSize fitted(std::min(still.width(), VideoQuickMedia::thumbnailSide), std::min(still.height(), VideoQuickMedia::thumbnailSide));
    Graph graph;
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
    const int64_t wanted = (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time) +
                           int64_t(std::max(0.0, at - 0.05) / av_q2d(stream->time_base));
    bool sent = false;
    for (int packets = 0; packets < 2000 && image.isNull(); ++packets) {
        const int read = ff().av_read_frame(source.context, frames.packet);
        if (read < 0) {
            [[maybe_unused]] const int flushed = ff().avcodec_send_packet(decoder.codec, nullptr);
            sent = true;
        } else if (frames.packet->stream_index == stream->index) {
            // A damaged packet costs its picture; the next one may do.
            [[maybe_unused]] const int taken = ff().avcodec_send_packet(decoder.codec, frames.packet);
        }
        if (read >= 0)
            ff().av_packet_unref(frames.packet);
        while (image.isNull() && ff().avcodec_receive_frame(decoder.codec, frames.decoded) == 0) {
            const int64_t pts = frames.decoded->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE && pts < wanted && !sent) {
                ff().av_frame_unref(frames.decoded);
                continue;
            }
            frames.decoded->pts = pts;
            if (ff().av_buffersrc_add_frame(graph.source, frames.decoded) >= 0 &&
                ff().av_buffersink_get_frame(graph.sink, frames.filtered) >= 0) {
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

} // namespace

QString VideoQuickFailure::message() const
{
    switch (kind) {
    case Kind::cantExport: return tr("This video couldn't be converted to that format.");
    case Kind::noSound: return tr("This video has no sound to keep.");
    case Kind::noPicture: return tr("This file has no picture to make a GIF from.");
    case Kind::cancelled: return tr("The conversion was stopped.");
    case Kind::unwritable: return tr("The new file couldn't be written in that folder.");
    case Kind::tooLarge: return tr("The new file would be larger than the tool allows.");
    case Kind::other: return detail.isEmpty() ? tr("This video couldn't be converted to that format.") : detail;
    }
    return {};
}

namespace VideoQuickMedia {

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

std::optional<VideoQuickFormat> formatFromRawValue(const QString& raw)
{
    for (const VideoQuickFormat format : {VideoQuickFormat::mp4, VideoQuickFormat::hevc, VideoQuickFormat::mov,
                                          VideoQuickFormat::audio, VideoQuickFormat::gif}) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

std::optional<VideoQuickSize> sizeFromRawValue(const QString& raw)
{
    for (const VideoQuickSize size : {VideoQuickSize::original, VideoQuickSize::uhd, VideoQuickSize::fullHD,
                                      VideoQuickSize::hd, VideoQuickSize::small}) {
        if (rawValue(size) == raw)
            return size;
    }
    return std::nullopt;
}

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

QSize fittedSize(QSizeF displayed, std::optional<QSize> box)
{
    double width = std::max(2.0, displayed.width());
    double height = std::max(2.0, displayed.height());
    if (box) {
        // A portrait picture goes into the box stood on its end.
        const QSize turned = height > width ? box->transposed() : *box;
        const double scale = std::min({1.0, turned.width() / width, turned.height() / height});
        width *= scale;
        height *= scale;
    }
    const auto even = [](double value) { return std::max(2, int(std::floor(value / 2 + 1e-9)) * 2); };
    return {even(width), even(height)};
}

QSize gifFrameSize(QSizeF displayed, int limit)
{
    double width = std::max(1.0, displayed.width());
    double height = std::max(1.0, displayed.height());
    const double scale = std::min({1.0, limit / width, 4.0 * limit / height});
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

int gifFrameCount(double duration, int rate)
{
    const double seconds = std::min(std::max(0.0, duration), gifSeconds);
    return std::max(1, int(std::floor(seconds * rate + 1e-9)));
}

const char* containerWhitelist()
{
    return "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,flv,ogg,asf,wav,mp3,aac,flac";
}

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

} // namespace VideoQuickMedia

namespace {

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
        return fail(Failure::Kind::cantExport);
    output.sink.limit = plan.byteLimit;
    output.sink.reached = plan.limitReached;

    Lane picture;
    Lane sound;
    if (keepVideo) {
        AVStream* stream = source.videoStream();
        picture.index = stream->index;
        picture.video = true;
        if (!picture.decoder.open(stream))
            return fail(Failure::Kind::cantExport);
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
            return fail(Failure::Kind::cantExport);
    }
    if (keepAudio) {
        AVStream* stream = source.audioStream();
        sound.index = stream->index;
        if (!sound.decoder.open(stream) || sound.decoder.codec->sample_rate <= 0 || sound.decoder.codec->ch_layout.nb_channels <= 0)
            return fail(Failure::Kind::cantExport);
        const QString chain = QStringLiteral("aresample=%1,aformat=sample_fmts=fltp").arg(aacRate(sound.decoder.codec->sample_rate));
        if (!sound.graph.build("abuffer", audioSourceArguments(sound.decoder.codec), "abuffersink", chain))
            return fail(Failure::Kind::cantExport);
    }

    // The encoders want the filters' output format, known once the graphs are configured.
    if (keepVideo && !(gif ? openGIFEncoder(picture, output)
                           : openVideoEncoder(picture, output, plan.hevc, plan.crf, source.videoStream())))
        return fail(Failure::Kind::cantExport);
    if (keepAudio && !openAudioEncoder(sound, output))
        return fail(Failure::Kind::cantExport);

    // No title, date, place or chapters of the source travel into the new file.
    AVDictionary* muxing = nullptr;
    if (plan.faststart)
        ff().av_dict_set(&muxing, "movflags", "+faststart", 0);
    if (gif)
        ff().av_dict_set(&muxing, "loop", "0", 0);
    const int header = ff().avformat_write_header(output.context, &muxing);
    ff().av_dict_free(&muxing);
    if (header < 0)
        return fail(Failure::Kind::cantExport);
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
                return fail(Failure::Kind::cantExport);
            if (!feedDecoded(*lane, output, frames, gifFull, lane == &picture ? pictureLimit : soundLimit))
                return fail(Failure::Kind::cantExport);
            report();
        } else {
            ff().av_packet_unref(frames.packet);
        }
        // A GIF needs nothing past its first minute.
        if (gif && (picture.ended || gifFull))
            break;
    }
    if (keepVideo && !finishLane(picture, output, frames, gifFull, pictureLimit))
        return fail(Failure::Kind::cantExport);
    if (keepAudio && !finishLane(sound, output, frames, gifFull, soundLimit))
        return fail(Failure::Kind::cantExport);
    if (isCancelled(cancellation))
        return fail(Failure::Kind::cancelled);
    // A GIF to which no frame was added is not a GIF, whatever the muxer would write.
    if (keepVideo && picture.framesOut == 0)
        return fail(Failure::Kind::cantExport);
    if (ff().av_write_trailer(output.context) < 0)
        return fail(Failure::Kind::cantExport);
    ff().avio_flush(output.io);
    if (output.sink.overLimit)
        return fail(Failure::Kind::tooLarge);
    if (output.io->error < 0)
        return fail(output.io->error == AVERROR(ENOSPC) ? Failure::Kind::unwritable : Failure::Kind::cantExport);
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

std::optional<QImage> still(const QString& path, double seconds)
{
    Source source;
    if (!openSource(source, path, {}) || !source.videoStream())
        return std::nullopt;
    return stillOf(source, displayedSize(source.videoStream()), std::max(0.0, seconds));
}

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
    if (source.audioStream()) {
        counts.hasAudio = true;
        if (!sound.open(source.audioStream()))
            return fail(Failure::Kind::cantExport);
    }
    Frames frames;
    if (!frames.ready())
        return fail(Failure::Kind::cantExport);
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
    if (counts.hasAudio && (ff().avcodec_send_packet(sound.codec, nullptr) < 0 || !drain()))
        return fail(Failure::Kind::cantExport);
    return counts;
}

std::optional<qint64> estimateBytes(const VideoQuickFacts& facts, VideoQuickFormat format, VideoQuickSize size, bool muted,
                                    int gifRate)
{
    const double duration = facts.duration;
    if (!(duration > 0))
        return std::nullopt;
    if (format == VideoQuickFormat::gif) {
        const int width = std::max(1, std::min(gifWidthLimit(size), int(facts.size.width())));
        const double height = facts.size.width() > 0 ? facts.size.height() * width / facts.size.width() : 9.0 * width / 16;
        const auto bytes = qint64(gifRate * (width * height * 0.12) * std::min(duration, gifSeconds));
        return bytes >= 1 ? std::optional<qint64>(bytes) : std::nullopt;
    }
    double bitsPerSecond = 0;
    const bool keepAudio = facts.hasAudio && (format == VideoQuickFormat::audio || !muted);
    if (keepAudio)
        bitsPerSecond += 2 * 96000.0;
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
    const auto bytes = qint64(bitsPerSecond * duration / 8 * 1.01 + 4096);
    return bitsPerSecond > 0 ? std::optional<qint64>(bytes) : std::nullopt;
}

} // namespace VideoQuickMedia

} // namespace talvorn
