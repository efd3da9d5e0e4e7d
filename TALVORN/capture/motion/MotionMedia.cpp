/*
 * Reads and writes recordings through FFmpeg: it probes their properties, decodes pictures by
 * time, delivers the kept sound as stereo float blocks at the edit's speed, and encodes pictures
 * and sound into an MP4. The readers and the encoder each keep their FFmpeg objects in a State,
 * which releases them on any early return. Decoding runs on demand: a loop asks for output first
 * and feeds in more packets when told to. The encoder expects create, then writes with rising
 * timestamps, then one finish. The library is loaded at run time, so media() has to succeed before
 * anything touches ff(), the allocations in the State members included.
 */
#include "TALVORN/capture/motion/MotionMedia.h"

#include "platform/libraries/FFmpegLibrary.h"

#include <QCoreApplication>

#include <QFile>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace talvorn {

namespace {

// FFmpeg, opened on first use (platform/libraries/FFmpegLibrary.h).
std::expected<void, ScreenshotError> media() {
    if (auto loaded = platform::ffmpegLibrary(); !loaded)
        return std::unexpected(ScreenshotError::fromPlatform(loaded.error()));
    return {};
}

// Only reached once `media()` has loaded: every way in checks it first.
constexpr auto& ff = platform::ffmpeg;

} // namespace


ScreenshotError mediaError(int code) {
    // Wording a code needs the library too, so a failed load is reported in place of the code.
    if (auto loaded = media(); !loaded)
        return loaded.error();
    return ScreenshotError::fromPlatform(platform::ffmpegSentence(code));
}

namespace {

ScreenshotError decodeError() { return ScreenshotError::make(ScreenshotError::Kind::decode); }

// The FFmpeg release functions take the address of a pointer and null it; here that is the
// deleter's own copy. avformat_close_input also closes the file and is meant for contexts opened
// for reading, which is why the encoder keeps its output context as a plain pointer.
struct InputDeleter {
    void operator()(AVFormatContext* context) const { ff().avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { ff().avcodec_free_context(&context); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
struct FrameDeleter {
    void operator()(AVFrame* frame) const { ff().av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
struct PacketDeleter {
    void operator()(AVPacket* packet) const { ff().av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
// Frees the filters inside the graph as well, so pointers to them must not be used after it.
struct GraphDeleter {
    void operator()(AVFilterGraph* graph) const { ff().avfilter_graph_free(&graph); }
};
using Graph = std::unique_ptr<AVFilterGraph, GraphDeleter>;

// Opens a recording: a regular file (no link, no FIFO), the file protocol alone, and the MP4/QuickTime
// demuxer alone, so no name or content can reach a network protocol or another parser.
std::expected<Input, ScreenshotError> openInput(const QString& path) {
    if (!media())
        return std::unexpected(media().error());
    struct stat status {};
    // lstat judges the entry itself, so a link is refused even when it leads to a regular file.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(decodeError());
    const AVInputFormat* mov = ff().av_find_input_format("mov");
    if (!mov)
        return std::unexpected(decodeError());
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    ff().av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    AVFormatContext* context = nullptr;
    // With the explicit prefix, a colon in the file name cannot be taken for the end of a protocol
    // name.
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int opened = ff().avformat_open_input(&context, url.constData(), mov, &options);
    // avformat_open_input leaves the entries it did not use in the dictionary, so it is freed
    // whether or not the opening worked.
    ff().av_dict_free(&options);
    if (opened < 0)
        return std::unexpected(decodeError());
    // Ownership starts here: on failure avformat_open_input has already freed the context itself.
    Input input(context);
    // Reads some packets ahead to fill in stream properties that the file header leaves out.
    if (ff().avformat_find_stream_info(context, nullptr) < 0)
        return std::unexpected(decodeError());
    return input;
}

// Answers the clockwise turn that sets the picture upright, as 0, 90, 180 or 270.
int rotationOf(const AVStream* stream) {
    // The matrix belongs to the stream and is not freed here.
    const uint8_t* matrix = ff().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    // av_display_rotation_get answers counter-clockwise degrees.
    const double degrees = -ff().av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // A matrix that cannot be inverted gives NaN, which has no meaningful rounding; it counts as
    // no turn.
    if (!std::isfinite(degrees))
        return 0;
    // Snaps to the nearest quarter and brings it into 0 to 3. A matrix of 90° counter-clockwise
    // gives -90, so -1, then 3 and an answer of 270.
    int quarter = static_cast<int>(std::lround(degrees / 90.0)) % 4;
    if (quarter < 0)
        quarter += 4;
    return quarter * 90;
}

std::expected<Codec, ScreenshotError> openDecoder(const AVStream* stream) {
    const AVCodec* decoder = ff().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return std::unexpected(decodeError());
    Codec codec(ff().avcodec_alloc_context3(decoder));
    if (!codec || ff().avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return std::unexpected(decodeError());
    // Tells the decoder the unit of the packet timestamps it is about to get.
    codec->pkt_timebase = stream->time_base;
    if (ff().avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::unexpected(decodeError());
    return codec;
}

} // namespace

std::expected<MotionRecordingInfo, ScreenshotError> probeRecording(const QString& path) {
    auto input = openInput(path);
    if (!input)
        return std::unexpected(input.error());
    AVFormatContext* context = input->get();
    // Chosen with the same arguments as in MotionFrameReader::open, so the properties describe the
    // stream whose frames are later decoded.
    const int video = ff().av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return std::unexpected(decodeError());
    const AVStream* stream = context->streams[video];
    MotionRecordingInfo info;
    // The container's duration counts in units of AV_TIME_BASE, so 2500000 is 2.5 s. It covers the
    // longest track, so the video stream's own duration replaces it when known: 76800 ticks of
    // 1/15360 s are 5 s.
    info.seconds = context->duration > 0 ? static_cast<double>(context->duration) / AV_TIME_BASE : 0;
    if (stream->duration > 0)
        info.seconds = stream->duration * av_q2d(stream->time_base);
    info.naturalWidth = stream->codecpar->width;
    info.naturalHeight = stream->codecpar->height;
    info.rotation = rotationOf(stream);
    // Without a usable average the field keeps its default, and no division by zero takes place.
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        info.frameRate = av_q2d(stream->avg_frame_rate);
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ++info.soundTracks;
    return info;
}

// ---- frames ----

struct MotionFrameReader::State {
    Input input;
    Codec codec;
    int stream = -1;
    // Packet and frame are allocated once and reused for each step of decoding.
    Packet packet{ff().av_packet_alloc()};
    Frame frame{ff().av_frame_alloc()};
    SwsContext* scale = nullptr;
    // current is the picture on show and pending the one decoded after it. A frame carries its
    // start and not its end, so the time of pending is what tells how long current lasts.
    QImage current;
    double currentTime = -1;
    QImage pending;
    double pendingTime = -1;
    // Set once the decoder has given its last picture; a seek backwards clears it.
    bool ended = false;

    ~State() { ff().sws_freeContext(scale); }

    QImage convert(const AVFrame* source) {
        // The context is kept between calls and rebuilt when size or pixel format change. Width
        // and height stay the same; just the format is converted.
        scale = ff().sws_getCachedContext(scale, source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                     source->width, source->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                     nullptr);
        if (!scale)
            return {};
        // On a little-endian machine Format_RGB32 lies in memory as blue, green, red and a filler
        // byte, which is the order of AV_PIX_FMT_BGRA, so sws_scale can write straight into the
        // image.
        QImage image(source->width, source->height, QImage::Format_RGB32);
        uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        ff().sws_scale(scale, source->data, source->linesize, 0, source->height, planes, strides);
        return image;
    }

    // The next decoded picture with its time, or nothing at the end.
    std::expected<bool, ScreenshotError> decodeNext(QImage& image, double& time) {
        // Asks for a frame first and reads a packet when the decoder answers EAGAIN. One packet
        // may yield no frame or several, so packets and frames cannot be paired one to one.
        for (;;) {
            const int received = ff().avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) {
                const int64_t pts = frame->best_effort_timestamp;
                // A timestamp of 45000 with a time base of 1/90000 is 0.5 s; a frame without one
                // counts as time 0.
                time = pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(input->streams[stream]->time_base);
                image = convert(frame.get());
                ff().av_frame_unref(frame.get());
                if (image.isNull())
                    return std::unexpected(decodeError());
                return true;
            }
            if (received == AVERROR_EOF)
                return false;
            if (received != AVERROR(EAGAIN))
                return std::unexpected(mediaError(received));
            const int read = ff().av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) {
                // The empty packet starts draining: the decoder hands out the pictures it held
                // back for reordering, then answers AVERROR_EOF.
                ff().avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (read < 0)
                return std::unexpected(mediaError(read));
            if (packet->stream_index == stream)
                ff().avcodec_send_packet(codec.get(), packet.get());
            // Done for packets of other streams too, since av_read_frame hands over a new
            // reference each time.
            ff().av_packet_unref(packet.get());
        }
    }
};

// Building the State already calls FFmpeg, so open() creates the reader after openInput has loaded
// the library.
MotionFrameReader::MotionFrameReader() : m_state(std::make_unique<State>()) {}
MotionFrameReader::~MotionFrameReader() = default;

std::expected<std::unique_ptr<MotionFrameReader>, ScreenshotError> MotionFrameReader::open(const QString& path) {
    auto input = openInput(path);
    if (!input)
        return std::unexpected(input.error());
    std::unique_ptr<MotionFrameReader> reader(new MotionFrameReader);
    State& s = *reader->m_state;
    s.input = std::move(*input);
    s.stream = ff().av_find_best_stream(s.input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s.stream < 0)
        return std::unexpected(decodeError());
    auto codec = openDecoder(s.input->streams[s.stream]);
    if (!codec)
        return std::unexpected(codec.error());
    s.codec = std::move(*codec);
    return reader;
}

// Answers the last picture that starts at or before the asked time. With pictures at 0, 0.033 and
// 0.067 s, asking for 0.05 gives the second and keeps the third as pending. Rising times decode
// straight through; a step back costs a seek. A time before the first picture gives the first one,
// and a time past the end gives the last.
std::expected<QImage, ScreenshotError> MotionFrameReader::frameAt(double seconds) {
    State& s = *m_state;
    // Half a millisecond of slack: frame times come from rationals and the asked time from a product.
    const double wanted = seconds + 0.0005;
    if (!s.current.isNull() && wanted < s.currentTime) {
        const AVStream* stream = s.input->streams[s.stream];
        // Seconds become ticks of the stream: 2.5 s with a time base of 1/15360 is 38400.
        const int64_t target = static_cast<int64_t>(std::max(0.0, seconds) / av_q2d(stream->time_base));
        // Lands on a keyframe at or before the target, as decoding cannot start in between. The
        // loop below then decodes forward and drops the pictures that come too early.
        ff().av_seek_frame(s.input.get(), s.stream, target, AVSEEK_FLAG_BACKWARD);
        // Throws out frames from the old position and also ends the draining state, so the decoder
        // accepts packets again after the end was reached.
        ff().avcodec_flush_buffers(s.codec.get());
        // Cleared along with pending, so that no picture from before the seek can be answered.
        s.current = {};
        s.pending = {};
        s.ended = false;
    }
    for (;;) {
        if (!s.pending.isNull()) {
            // Without a current picture, pending is taken even if it starts later than asked; that
            // is how a time before the first picture gets an answer.
            if (s.pendingTime > wanted && !s.current.isNull())
                return s.current;
            s.current = std::move(s.pending);
            s.currentTime = s.pendingTime;
            s.pending = {};
        }
        if (s.ended) {
            // The whole stream gave no picture at all.
            if (s.current.isNull())
                return std::unexpected(decodeError());
            return s.current;
        }
        QImage next;
        double time = 0;
        auto decoded = s.decodeNext(next, time);
        if (!decoded)
            return std::unexpected(decoded.error());
        if (!*decoded) {
            // pending was used up at the top of this round, so the next one goes straight to the
            // answer for the end.
            s.ended = true;
            continue;
        }
        // A new picture goes to pending first; the next round decides whether it replaces current
        // or marks its end.
        s.pending = std::move(next);
        s.pendingTime = time;
    }
}

// ---- encoding ----

struct MotionEncoder::State {
    AVFormatContext* output = nullptr;
    // True while output->pb is open, so the destructor knows whether there is a file to close.
    bool opened = false;
    Codec video;
    Codec sound;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    Frame picture{ff().av_frame_alloc()};
    Frame block{ff().av_frame_alloc()};
    Packet packet{ff().av_packet_alloc()};
    SwsContext* scale = nullptr;
    Options options;

    // Also runs for an encoder dropped halfway: the file is closed without a trailer, and deleting
    // it is left to the caller. The file goes first because avformat_free_context does not close
    // it.
    ~State() {
        ff().sws_freeContext(scale);
        if (output) {
            if (opened)
                ff().avio_closep(&output->pb);
            ff().avformat_free_context(output);
        }
    }

    // Moves the finished packets of one codec into the file. EAGAIN means the codec wants more
    // input and AVERROR_EOF that it is fully flushed; both are a normal end here.
    std::expected<void, ScreenshotError> drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int received = ff().avcodec_receive_packet(codec, packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return {};
            if (received < 0)
                return std::unexpected(mediaError(received));
            // The codec counts in its own time base, the file in the stream's: frame 3 at 1/30
            // becomes 1536 when the stream uses 1/15360.
            ff().av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's reference and leaves it blank for reuse, so no unref
            // follows. It may hold packets back until both streams can be written in time order.
            const int written = ff().av_interleaved_write_frame(output, packet.get());
            if (written < 0)
                return std::unexpected(mediaError(written));
        }
    }
};

MotionEncoder::MotionEncoder() : m_state(std::make_unique<State>()) {}
MotionEncoder::~MotionEncoder() = default;

std::expected<std::unique_ptr<MotionEncoder>, ScreenshotError> MotionEncoder::create(const QString& path,
                                                                                      const Options& options) {
    // In YUV 4:2:0 one colour sample covers a block of 2×2 pixels, so both sides have to be even.
    if (options.width < 2 || options.height < 2 || options.width % 2 || options.height % 2)
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    if (!media())
        return std::unexpected(media().error());
    std::unique_ptr<MotionEncoder> encoder(new MotionEncoder);
    State& s = *encoder->m_state;
    s.options = options;
    const QByteArray url = "file:" + QFile::encodeName(path);
    // Stored in the State at once, so the returns below free it.
    if (ff().avformat_alloc_output_context2(&s.output, nullptr, "mp4", url.constData()) < 0 || !s.output)
        return std::unexpected(decodeError());

    const AVCodec* h264 = ff().avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return std::unexpected(ScreenshotError::fromPlatform(
            QStringLiteral("The H.264 encoder (libx264) is not available in this system's FFmpeg.")));
    s.video.reset(ff().avcodec_alloc_context3(h264));
    s.video->width = options.width;
    s.video->height = options.height;
    // One tick is one frame, which lets writeFrame use the frame's index as its timestamp.
    s.video->time_base = AVRational{1, options.framesPerSecond};
    s.video->framerate = AVRational{options.framesPerSecond, 1};
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most two seconds between keyframes, 60 frames at 30 a second, which bounds how far a seek
    // has to decode.
    s.video->gop_size = options.framesPerSecond * 2;
    s.video->color_primaries = AVCOL_PRI_BT709;
    s.video->color_trc = AVCOL_TRC_BT709;
    s.video->colorspace = AVCOL_SPC_BT709;
    s.video->color_range = AVCOL_RANGE_MPEG;
    // MP4 keeps the codec's headers once in the container rather than in the stream. The flag has
    // to be set before avcodec_open2, which produces them.
    if (s.output->oformat->flags & AVFMT_GLOBALHEADER)
        s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Zero or less leaves the number of threads to the encoder's default.
    if (options.threads > 0)
        s.video->thread_count = options.threads;
    AVDictionary* videoOptions = nullptr;
    ff().av_dict_set(&videoOptions, "preset", "medium", 0);
    // Either constant quality or a target bit rate: with a crf of 0 or more, bitRate is not used.
    if (options.crf >= 0) {
        ff().av_dict_set_int(&videoOptions, "crf", options.crf, 0);
    } else {
        s.video->bit_rate = options.bitRate;
    }
    const int videoOpened = ff().avcodec_open2(s.video.get(), h264, &videoOptions);
    ff().av_dict_free(&videoOptions);
    if (videoOpened < 0)
        return std::unexpected(mediaError(videoOpened));
    s.videoStream = ff().avformat_new_stream(s.output, nullptr);
    // Copied after the codec is open, because its headers exist from then on.
    if (!s.videoStream || ff().avcodec_parameters_from_context(s.videoStream->codecpar, s.video.get()) < 0)
        return std::unexpected(decodeError());
    s.videoStream->time_base = s.video->time_base;
    s.videoStream->avg_frame_rate = s.video->framerate;

    if (options.sound) {
        const AVCodec* aac = ff().avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return std::unexpected(decodeError());
        s.sound.reset(ff().avcodec_alloc_context3(aac));
        s.sound->sample_rate = soundSampleRate;
        // Planar floats: each channel has its own array, as writeSound fills them.
        s.sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s.sound->bit_rate = 192000;
        ff().av_channel_layout_default(&s.sound->ch_layout, 2);
        // One tick is one sample, so a block's timestamp is the index of its first sample.
        s.sound->time_base = AVRational{1, soundSampleRate};
        if (s.output->oformat->flags & AVFMT_GLOBALHEADER)
            s.sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int soundOpened = ff().avcodec_open2(s.sound.get(), aac, nullptr);
        if (soundOpened < 0)
            return std::unexpected(mediaError(soundOpened));
        s.soundStream = ff().avformat_new_stream(s.output, nullptr);
        if (!s.soundStream || ff().avcodec_parameters_from_context(s.soundStream->codecpar, s.sound.get()) < 0)
            return std::unexpected(decodeError());
        s.soundStream->time_base = s.sound->time_base;
    }

    // The file is created this late so that a missing or refused codec leaves nothing on disk.
    const int opened = ff().avio_open(&s.output->pb, url.constData(), AVIO_FLAG_WRITE);
    if (opened < 0)
        return std::unexpected(mediaError(opened));
    s.opened = true;
    AVDictionary* muxOptions = nullptr;
    // The index at the front, so a player can start before the whole file arrived.
    ff().av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    // Has to come before the first packet. The muxer may replace the time bases of the streams
    // here, which is why drain reads them afresh for each packet.
    const int header = ff().avformat_write_header(s.output, &muxOptions);
    ff().av_dict_free(&muxOptions);
    if (header < 0)
        return std::unexpected(mediaError(header));

    // One picture buffer serves all frames; writeFrame fills it anew each time.
    s.picture->format = AV_PIX_FMT_YUV420P;
    s.picture->width = options.width;
    s.picture->height = options.height;
    if (ff().av_frame_get_buffer(s.picture.get(), 0) < 0)
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    return encoder;
}

// frame is the index in the output and has to rise from call to call. The size must match the
// options exactly, as nothing is scaled here.
std::expected<void, ScreenshotError> MotionEncoder::writeFrame(const QImage& source, qint64 frame) {
    State& s = *m_state;
    // Both formats share one byte order in memory and pass without a copy of the pixels; anything
    // else is converted.
    const QImage picture = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                               ? source
                               : source.convertToFormat(QImage::Format_RGB32);
    if (picture.width() != s.options.width || picture.height() != s.options.height)
        return std::unexpected(decodeError());
    s.scale = ff().sws_getCachedContext(s.scale, picture.width(), picture.height(), AV_PIX_FMT_BGRA, s.options.width,
                                   s.options.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr,
                                   nullptr, nullptr);
    // The encoder may still hold the buffer of an earlier frame. In that case this gives the
    // picture a fresh one, so writing into it does not alter a frame that waits to be encoded.
    if (!s.scale || ff().av_frame_make_writable(s.picture.get()) < 0)
        return std::unexpected(decodeError());
    const uint8_t* planes[4] = {picture.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    ff().sws_scale(s.scale, planes, strides, 0, picture.height(), s.picture->data, s.picture->linesize);
    s.picture->pts = frame;
    const int sent = ff().avcodec_send_frame(s.video.get(), s.picture.get());
    if (sent < 0)
        return std::unexpected(mediaError(sent));
    // A frame may yield no packet yet, since the encoder looks ahead; what is left comes out in
    // finish.
    return s.drain(s.video.get(), s.videoStream);
}

int MotionEncoder::soundBlockSize() const {
    // The AAC encoder sets its frame size when opened. Without sound, or with a codec that takes
    // any size, blocks are 1024 samples.
    return m_state->sound && m_state->sound->frame_size > 0 ? m_state->sound->frame_size : 1024;
}

std::expected<void, ScreenshotError> MotionEncoder::writeSound(const float* left, const float* right, int samples,
                                                               qint64 firstSample) {
    State& s = *m_state;
    // An encoder made without sound accepts the call and writes nothing.
    if (!s.sound)
        return {};
    // Unref resets the whole frame, so format, rate, layout and length are set again and each
    // block gets its own buffer.
    ff().av_frame_unref(s.block.get());
    s.block->format = AV_SAMPLE_FMT_FLTP;
    s.block->sample_rate = soundSampleRate;
    ff().av_channel_layout_default(&s.block->ch_layout, 2);
    // A block shorter than the codec's frame size is accepted as the last one, so callers send
    // full blocks until the end.
    s.block->nb_samples = samples;
    if (ff().av_frame_get_buffer(s.block.get(), 0) < 0)
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    std::memcpy(s.block->data[0], left, sizeof(float) * static_cast<size_t>(samples));
    std::memcpy(s.block->data[1], right, sizeof(float) * static_cast<size_t>(samples));
    s.block->pts = firstSample;
    const int sent = ff().avcodec_send_frame(s.sound.get(), s.block.get());
    if (sent < 0)
        return std::unexpected(mediaError(sent));
    return s.drain(s.sound.get(), s.soundStream);
}

// Called once, after the last write. A file without this step has no trailer and cannot be played
// as an MP4.
std::expected<void, ScreenshotError> MotionEncoder::finish() {
    State& s = *m_state;
    // Without sound the second codec is null and is skipped.
    for (auto [codec, stream] : {std::pair{s.video.get(), s.videoStream}, std::pair{s.sound.get(), s.soundStream}}) {
        if (!codec)
            continue;
        // The null frame starts flushing, so drain gets the packets still held for lookahead and
        // reordering and runs until AVERROR_EOF.
        ff().avcodec_send_frame(codec, nullptr);
        if (auto drained = s.drain(codec, stream); !drained)
            return drained;
    }
    // Writes the index and, with faststart, shifts the data already written to make room at the
    // front, so the time it takes grows with the file.
    const int trailer = ff().av_write_trailer(s.output);
    if (trailer < 0)
        return std::unexpected(mediaError(trailer));
    // Closing writes out what is still buffered, so a full disk may show up here first. The flag
    // is cleared even on an error, as the file must not be closed twice.
    const int closed = ff().avio_closep(&s.output->pb);
    s.opened = false;
    if (closed < 0)
        return std::unexpected(mediaError(closed));
    return {};
}

// ---- sound ----

struct MotionSoundReader::State {
    Input input;
    Codec codec;
    int stream = -1;
    Graph graph;
    // Both filters belong to the graph and are not freed on their own.
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    Packet packet{ff().av_packet_alloc()};
    Frame decoded{ff().av_frame_alloc()};
    Frame filtered{ff().av_frame_alloc()};
    // The end travels in two steps: inputEnded when the file is read out, flushed when the decoder
    // is empty too and the graph has been told.
    bool inputEnded = false;
    bool flushed = false;

    // Hands the graph one decoded frame, or the end of the stream, and returns. next() calls it
    // again as long as the sink has too little for a block.
    std::expected<void, ScreenshotError> feed() {
        for (;;) {
            const int received = ff().avcodec_receive_frame(codec.get(), decoded.get());
            if (received == 0) {
                // With KEEP_REF the graph takes its own reference, so this one is released right
                // after.
                const int added = ff().av_buffersrc_add_frame_flags(source, decoded.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
                ff().av_frame_unref(decoded.get());
                if (added < 0)
                    return std::unexpected(mediaError(added));
                return {};
            }
            if (received == AVERROR_EOF) {
                if (!flushed) {
                    // The null frame marks the end, which makes the filters give out the samples
                    // they still hold.
                    if (const int closed = ff().av_buffersrc_add_frame(source, nullptr); closed < 0)
                        return std::unexpected(mediaError(closed));
                    flushed = true;
                }
                return {};
            }
            if (received != AVERROR(EAGAIN))
                return std::unexpected(mediaError(received));
            if (inputEnded) {
                // The file is read out, so the decoder is drained: its remaining frames follow,
                // then AVERROR_EOF.
                ff().avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            const int read = ff().av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) {
                inputEnded = true;
                continue;
            }
            if (read < 0)
                return std::unexpected(mediaError(read));
            if (packet->stream_index == stream)
                ff().avcodec_send_packet(codec.get(), packet.get());
            ff().av_packet_unref(packet.get());
        }
    }
};

MotionSoundReader::MotionSoundReader() : m_state(std::make_unique<State>()) {}
MotionSoundReader::~MotionSoundReader() = default;

std::expected<std::unique_ptr<MotionSoundReader>, ScreenshotError> MotionSoundReader::open(const QString& path,
                                                                                            double start, double end,
                                                                                            double speed,
                                                                                            int blockSize) {
    auto input = openInput(path);
    if (!input)
        return std::unexpected(input.error());
    std::unique_ptr<MotionSoundReader> reader(new MotionSoundReader);
    State& s = *reader->m_state;
    s.input = std::move(*input);
    s.stream = ff().av_find_best_stream(s.input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s.stream < 0)
        return std::unexpected(decodeError());
    const AVStream* stream = s.input->streams[s.stream];
    auto codec = openDecoder(stream);
    if (!codec)
        return std::unexpected(codec.error());
    s.codec = std::move(*codec);

    // No seek takes place: the track is decoded from its beginning and atrim drops what lies
    // before the kept start.
    s.graph.reset(ff().avfilter_graph_alloc());
    char layout[64] = {};
    // The source filter has to be told the exact form of the decoded frames, so rate, sample
    // format and layout are taken from the opened decoder.
    ff().av_channel_layout_describe(&s.codec->ch_layout, layout, sizeof layout);
    const QByteArray sourceArguments =
        QStringLiteral("time_base=%1/%2:sample_rate=%3:sample_fmt=%4:channel_layout=%5")
            .arg(stream->time_base.num)
            .arg(stream->time_base.den)
            .arg(s.codec->sample_rate)
            .arg(QString::fromLatin1(ff().av_get_sample_fmt_name(s.codec->sample_fmt)))
            .arg(QString::fromLatin1(layout))
            .toLatin1();
    if (ff().avfilter_graph_create_filter(&s.source, ff().avfilter_get_by_name("abuffer"), "in", sourceArguments.constData(),
                                     nullptr, s.graph.get()) < 0 ||
        ff().avfilter_graph_create_filter(&s.sink, ff().avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                     s.graph.get()) < 0)
        return std::unexpected(decodeError());
    // Times relative to the kept start, with silence where the track begins later than the picture.
    const QByteArray chain = QStringLiteral("atrim=start=%1:end=%2,asetpts=PTS-%1/TB,aresample=async=1:first_pts=0,"
                                            "atempo=%3,aresample=%4,aformat=sample_fmts=fltp:channel_layouts=stereo")
                                 .arg(start, 0, 'f', 6)
                                 .arg(end, 0, 'f', 6)
                                 .arg(speed, 0, 'f', 3)
                                 .arg(MotionEncoder::soundSampleRate)
                                 .toLatin1();
    // For a part from 2 to 5 s at speed 1.5, atrim keeps 3 s, asetpts restarts their clock at 0
    // and atempo shortens them to 2 s without changing the pitch. The two ends are named from
    // outside the chain: "outputs" is the source's open output, which feeds the first filter, and
    // "inputs" is the sink's open input.
    AVFilterInOut* outputs = ff().avfilter_inout_alloc();
    AVFilterInOut* inputs = ff().avfilter_inout_alloc();
    outputs->name = ff().av_strdup("in");
    outputs->filter_ctx = s.source;
    inputs->name = ff().av_strdup("out");
    inputs->filter_ctx = s.sink;
    const int parsed = ff().avfilter_graph_parse_ptr(s.graph.get(), chain.constData(), &inputs, &outputs, nullptr);
    // Parsing updates both lists to what is left unconnected, so they are freed on success and
    // failure alike.
    ff().avfilter_inout_free(&inputs);
    ff().avfilter_inout_free(&outputs);
    if (parsed < 0 || ff().avfilter_graph_config(s.graph.get(), nullptr) < 0)
        return std::unexpected(decodeError());
    // Lets the sink gather samples into blocks of the encoder's frame size, however long the
    // decoded frames are.
    ff().av_buffersink_set_frame_size(s.sink, static_cast<unsigned>(blockSize));
    return reader;
}

// Asks the sink first and decodes more when it lacks samples. True means both vectors hold a new
// block of equal length; false means the end, with the vectors left as they were.
std::expected<bool, ScreenshotError> MotionSoundReader::next(std::vector<float>& left, std::vector<float>& right) {
    State& s = *m_state;
    for (;;) {
        const int got = ff().av_buffersink_get_frame(s.sink, s.filtered.get());
        if (got == 0) {
            const int samples = s.filtered->nb_samples;
            // The chain ends in planar stereo floats, so plane 0 is the left channel and plane 1
            // the right.
            const auto* l = reinterpret_cast<const float*>(s.filtered->data[0]);
            const auto* r = reinterpret_cast<const float*>(s.filtered->data[1]);
            // Copied out because the frame's buffer is released two steps further on.
            left.assign(l, l + samples);
            right.assign(r, r + samples);
            ff().av_frame_unref(s.filtered.get());
            return true;
        }
        if (got == AVERROR_EOF)
            return false;
        if (got != AVERROR(EAGAIN))
            return std::unexpected(mediaError(got));
        // Once the graph has been told of the end, feed() adds nothing more, so a sink that still
        // wants input would keep this loop turning forever.
        if (s.flushed)
            return false;
        if (auto fed = s.feed(); !fed)
            return std::unexpected(fed.error());
    }
}

} // namespace talvorn
