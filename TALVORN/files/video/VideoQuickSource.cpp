/*
 * Opens a local media file with FFmpeg, picks the picture and sound track to work with, and
 * derives from them the length, turn, size and frame rate. It also opens decoders and builds the
 * filter graphs that decoded frames are pushed through. openSource comes first, since the other
 * functions read the context or the streams it fills in; a Decoder is then opened on a stream, and
 * the source arguments for Graph::build are taken from that opened decoder. The structs own their
 * FFmpeg objects and free them on destruction, also after a failed open or build.
 */
#include "TALVORN/files/video/VideoQuickSource.h"

#include "TALVORN/files/video/VideoBoxReader.h"
#include "TALVORN/files/video/VideoLocalInput.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace talvorn::videoquick {

namespace {

// FFmpeg calls this during blocking reads, and a result other than 0 makes it give up with an
// error. `opaque` is the address of the Source's own cancellation.
int interrupted(void* opaque)
{
    return isCancelled(*static_cast<const ArchiveCancellation*>(opaque)) ? 1 : 0;
}

// Asks only whether a decoder exists for the codec; opening it can still fail later, in
// Decoder::open.
bool decodable(const AVStream* stream) { return ff().avcodec_find_decoder(stream->codecpar->codec_id) != nullptr; }

} // namespace

// Fits any function that returns a std::expected with this failure type, whatever its value type.
std::unexpected<Failure> fail(Failure::Kind kind, QString detail) { return std::unexpected(Failure{kind, std::move(detail)}); }

int openWithThreads(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    // A caller's dictionary gets the "threads" entry added, or replaced if it had one, and stays
    // the caller's to free; avcodec_open2 leaves in it the options it did not use. Without one,
    // `own` serves and is freed here. Freeing it while null does nothing.
    AVDictionary* own = nullptr;
    AVDictionary** used = options ? options : &own;
    ff().av_dict_set(used, "threads", "auto", 0);
    const int opened = ff().avcodec_open2(context, codec, used);
    ff().av_dict_free(&own);
    return opened;
}

// Expects a fresh Source: the track counters are only added to, and a context already there would
// be lost. The Source must stay where it is while open, because the interrupt callback points into
// it. On success at least one of `video` and `audio` is set.
std::expected<void, Failure> openSource(Source& source, const QString& path, const ArchiveCancellation& cancellation)
{
    if (!platform::ffmpegLibrary())
        return fail(Failure::Kind::other, platform::ffmpegReady().error());
    if (!QFileInfo(path).isFile())
        return fail(Failure::Kind::cantExport);
    // The cancellation is stored before the callback is given its address, and the callback is set
    // before the input opens, so a slow open can be stopped too.
    source.cancellation = cancellation;
    source.context = ff().avformat_alloc_context();
    if (!source.context)
        return fail(Failure::Kind::cantExport);
    source.context->interrupt_callback = AVIOInterruptCB{interrupted, &source.cancellation};
    if (!openLocalInput(source.context, path, VideoQuickMedia::containerWhitelist()))
        return fail(Failure::Kind::cantExport);
    // Reads ahead to fill in codec details the container leaves out, which the track choice below
    // needs. An interrupted read looks like any other error, hence the second look at the
    // cancellation.
    if (ff().avformat_find_stream_info(source.context, nullptr) < 0)
        return fail(isCancelled(cancellation) ? Failure::Kind::cancelled : Failure::Kind::cantExport);
    // The demuxer skips a track kept in another file without a word; such a file is not self-contained.
    if (QByteArray(source.context->iformat->name).startsWith("mov")) {
        // FFmpeg's name for this demuxer is a list that begins with "mov" and also covers MP4 and
        // M4A, so these are checked as well. Boxes that cannot be read count as a refusal.
        const std::optional<VideoBoxFacts> boxes = VideoBoxReader::readFile(path);
        if (!boxes || boxes->outsideReference || boxes->encrypted)
            return fail(Failure::Kind::cantExport);
    }
    // The track a player starts with: the first one marked default, else the first one that decodes.
    const auto pick = [&](AVMediaType type) {
        // With sound tracks 1 and 2 that both decode, track 2 wins if only it is marked default;
        // with no mark, track 1 does. The result is -1 when none qualifies.
        int first = -1;
        for (unsigned i = 0; i < source.context->nb_streams; ++i) {
            const AVStream* stream = source.context->streams[i];
            if (stream->codecpar->codec_type != type || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || !decodable(stream))
                continue;
            if (stream->disposition & AV_DISPOSITION_DEFAULT)
                return int(i);
            if (first < 0)
                first = int(i);
        }
        return first;
    };
    source.video = pick(AVMEDIA_TYPE_VIDEO);
    source.audio = pick(AVMEDIA_TYPE_AUDIO);
    // Tracks that cannot be decoded are counted too, since they are also left out. Cover art is
    // not counted, and subtitles all are, because none is ever picked.
    for (unsigned i = 0; i < source.context->nb_streams; ++i) {
        const AVStream* stream = source.context->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO && int(i) != source.audio)
            ++source.otherSound;
        else if (type == AVMEDIA_TYPE_VIDEO && int(i) != source.video && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            ++source.otherPictures;
        else if (type == AVMEDIA_TYPE_SUBTITLE)
            ++source.subtitles;
    }
    if (source.video < 0 && source.audio < 0)
        return fail(Failure::Kind::cantExport);
    return {};
}

// Prefers the container's length, in microseconds: 2500000 gives 2.5. Otherwise the longer of the
// two chosen tracks counts, so 90000 ticks of 1/30000 give 3 seconds. The result is 0 when no
// length is known.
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

int quarterTurns(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = ff().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit integers; a shorter one is treated as no turn.
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = ff().av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // A matrix without a valid rotation gives NaN, which must not reach lround.
    if (!std::isfinite(counterClockwise))
        return 0;
    // FFmpeg's angle runs counterclockwise, so the sign is flipped, and it is rounded to the
    // nearest quarter. An angle of 90 becomes -90, then 270, then 3 turns; an angle of -92 becomes
    // 90, then 1.
    const long degrees = std::lround(-counterClockwise / 90.0) * 90;
    return int(((degrees % 360) + 360) % 360 / 90);
}

// Each text ends in a comma so that it can be put straight in front of another filter; no turn
// gives an empty text.
QString turnFilters(int turns)
{
    switch (turns) {
    case 1: return QStringLiteral("transpose=clock,");
    case 2: return QStringLiteral("hflip,vflip,");
    case 3: return QStringLiteral("transpose=cclock,");
    default: return {};
    }
}

// Only the width is stretched by the pixel shape: 720 × 576 with 16:15 pixels shows as 768 × 576.
// An odd number of quarter turns then swaps the sides, to 576 × 768.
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
    // The average rate is tried first, then FFmpeg's guessed base rate. A value above 1000 is
    // passed over as no believable picture rate.
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            const double value = av_q2d(rate);
            if (value > 0 && value <= 1000)
                return value;
        }
    }
    return 0;
}

// To be called once per Decoder, as a second call would lose the first context. After a failure
// the destructor frees what was allocated.
bool Decoder::open(const AVStream* stream)
{
    const AVCodec* found = ff().avcodec_find_decoder(stream->codecpar->codec_id);
    codec = found ? ff().avcodec_alloc_context3(found) : nullptr;
    if (!codec || ff().avcodec_parameters_to_context(codec, stream->codecpar) < 0)
        return false;
    codec->pkt_timebase = stream->time_base;
    return openWithThreads(codec, found) >= 0;
}

bool Graph::build(const char* sourceName, const QByteArray& sourceArguments, const char* sinkName, const QString& chain)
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
        // The names look crossed because they are seen from the chain: the source's output feeds
        // the chain's open input, "in", and the chain's open output, "out", feeds the sink. They
        // are duplicated because avfilter_inout_free frees them.
        outputs->name = ff().av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = ff().av_strdup("out");
        inputs->filter_ctx = sink;
        // Parsing may take entries off both lists and updates the pointers, so what remains is
        // freed afterwards on success and failure alike. Configuring comes last, as it checks the
        // finished links and settles the formats.
        made = ff().avfilter_graph_parse_ptr(graph, chain.toUtf8().constData(), &inputs, &outputs, nullptr) >= 0 &&
               ff().avfilter_graph_config(graph, nullptr) >= 0;
    }
    ff().avfilter_inout_free(&inputs);
    ff().avfilter_inout_free(&outputs);
    return made;
}

QByteArray videoSourceArguments(const AVCodecContext* decoder, AVRational timeBase)
{
    AVRational aspect = decoder->sample_aspect_ratio;
    // An unknown pixel shape is commonly 0/1, and is passed on as square pixels.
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

QByteArray audioSourceArguments(const AVCodecContext* decoder, AVRational timeBase)
{
    AVChannelLayout layout{};
    // A decoder may know only the number of channels. The default layout for that number is used
    // then, so 2 channels become stereo.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        ff().av_channel_layout_default(&layout, decoder->ch_layout.nb_channels);
    else
        ff().av_channel_layout_copy(&layout, &decoder->ch_layout);
    char description[128] = {};
    ff().av_channel_layout_describe(&layout, description, sizeof description);
    // The layout is released only after its description has been written, since a copied layout
    // can own memory.
    ff().av_channel_layout_uninit(&layout);
    // The frames come stamped in the stream's clock (a thousandth of a second in Matroska and WebM,
    // whatever the rate), and that is the clock the source must be told; the resampler after it
    // turns them into the encoder's.
    return QStringLiteral("time_base=%1/%2:sample_rate=%3:sample_fmt=%4:channel_layout=%5")
        .arg(timeBase.num)
        .arg(timeBase.den)
        .arg(decoder->sample_rate)
        .arg(QString::fromLatin1(ff().av_get_sample_fmt_name(decoder->sample_fmt)))
        .arg(QString::fromLatin1(description))
        .toLatin1();
}

} // namespace talvorn::videoquick
