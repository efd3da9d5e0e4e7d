#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"

#include "platform/libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <QFile>

#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace talvorn {

namespace {

#define TALVORN_RECORDING_WRITER_FUNCTIONS(X) \
    X(av_dict_free) \
    X(av_dict_set) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_get_buffer) \
    X(av_frame_make_writable) \
    X(av_interleaved_write_frame) \
    X(av_log_set_level) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_rescale_ts) \
    X(av_strerror) \
    X(av_write_trailer) \
    X(avcodec_alloc_context3) \
    X(avcodec_find_encoder_by_name) \
    X(avcodec_free_context) \
    X(avcodec_open2) \
    X(avcodec_parameters_from_context) \
    X(avcodec_receive_packet) \
    X(avcodec_send_frame) \
    X(avformat_alloc_output_context2) \
    X(avformat_free_context) \
    X(avformat_new_stream) \
    X(avformat_write_header) \
    X(avio_closep) \
    X(avio_open) \
    X(avio_size) \
    X(sws_freeContext) \
    X(sws_getCachedContext) \
    X(sws_scale)

struct WriterFunctions {
#define TALVORN_RECORDING_WRITER_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_RECORDING_WRITER_FUNCTIONS(TALVORN_RECORDING_WRITER_SLOT)
#undef TALVORN_RECORDING_WRITER_SLOT
};

const std::expected<WriterFunctions, QString>& functions()
{
    static const std::expected<WriterFunctions, QString> loaded = []() -> std::expected<WriterFunctions, QString> {
        auto library = platform::SystemLibrary::open(
            {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
             "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)},
            QCoreApplication::translate("ScreenRecordingVideoWriter", "recording the screen"));
        if (!library)
            return std::unexpected(library.error().message);
        WriterFunctions f;
#define TALVORN_RECORDING_WRITER_RESOLVE(name) library->resolve(f.name, #name);
        TALVORN_RECORDING_WRITER_FUNCTIONS(TALVORN_RECORDING_WRITER_RESOLVE)
#undef TALVORN_RECORDING_WRITER_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(complete.error().message);
        f.av_log_set_level(AV_LOG_ERROR);
        return f;
    }();
    return loaded;
}

const WriterFunctions& ff() { return *functions(); }

const char* encoderName(ScreenRecordingVideoWriter::Codec codec)
{
    return codec == ScreenRecordingVideoWriter::Codec::hevc ? "libx265" : "libx264";
}

QString sentence(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(code, text, sizeof text);
    QString line = QString::fromUtf8(text);
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    return line.endsWith(QLatin1Char('.')) ? line : line + QLatin1Char('.');
}

} // namespace

struct ScreenRecordingVideoWriter::State {
    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    bool written = false;
    bool finished = false;
    qint64 bytes = 0;

    ~State()
    {
        ff().sws_freeContext(scale);
        ff().av_packet_free(&packet);
        ff().av_frame_free(&frame);
        ff().avcodec_free_context(&codec);
        if (output) {
            if (output->pb)
                ff().avio_closep(&output->pb);
            ff().avformat_free_context(output);
        }
    }

    std::expected<void, QString> drain()
    {
        for (;;) {
            const int got = ff().avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return {};
            if (got < 0)
                return std::unexpected(sentence(got));
            ff().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (const int wrote = ff().av_interleaved_write_frame(output, packet); wrote < 0)
                return std::unexpected(sentence(wrote));
            written = true;
            const int64_t size = ff().avio_size(output->pb);
            if (size > 0)
                bytes = size;
        }
    }
};

ScreenRecordingVideoWriter::ScreenRecordingVideoWriter(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

ScreenRecordingVideoWriter::~ScreenRecordingVideoWriter() = default;

bool ScreenRecordingVideoWriter::offers(Codec codec)
{
    return functions() && ff().avcodec_find_encoder_by_name(encoderName(codec));
}

std::expected<std::unique_ptr<ScreenRecordingVideoWriter>, QString> ScreenRecordingVideoWriter::open(const Settings& settings)
{
    if (!functions())
        return std::unexpected(functions().error());
    const AVCodec* encoder = ff().avcodec_find_encoder_by_name(encoderName(settings.codec));
    if (!encoder)
        return std::unexpected(QCoreApplication::translate("ScreenRecordingVideoWriter",
                                                           "This system's FFmpeg has no %1 encoder.")
                                   .arg(QString::fromLatin1(encoderName(settings.codec))));
    auto state = std::make_unique<State>();
    const QByteArray path = QFile::encodeName(settings.path);
    if (const int made = ff().avformat_alloc_output_context2(&state->output, nullptr, "mp4", path.constData()); made < 0)
        return std::unexpected(sentence(made));
    state->codec = ff().avcodec_alloc_context3(encoder);
    state->frame = ff().av_frame_alloc();
    state->packet = ff().av_packet_alloc();
    if (!state->codec || !state->frame || !state->packet)
        return std::unexpected(sentence(AVERROR(ENOMEM)));
    AVCodecContext* c = state->codec;
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, settings.framesPerSecond};
    c->framerate = AVRational{settings.framesPerSecond, 1};
    // A key frame every two seconds bounds what a sudden end can lose to one fragment.
    c->gop_size = settings.framesPerSecond * 2;
    c->max_b_frames = 0;
    if (state->output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "preset", "veryfast", 0);
    ff().av_dict_set(&options, "tune", "zerolatency", 0);
    ff().av_dict_set(&options, "crf", "23", 0);
    const int opened = ff().avcodec_open2(c, encoder, &options);
    ff().av_dict_free(&options);
    if (opened < 0)
        return std::unexpected(sentence(opened));
    state->stream = ff().avformat_new_stream(state->output, nullptr);
    if (!state->stream)
        return std::unexpected(sentence(AVERROR(ENOMEM)));
    state->stream->time_base = c->time_base;
    ff().avcodec_parameters_from_context(state->stream->codecpar, c);
    // The draft is a new name the drafts store reserved in its private folder; never write over a file.
    if (QFile::exists(settings.path))
        return std::unexpected(QCoreApplication::translate("ScreenRecordingVideoWriter", "The recording file already exists."));
    if (const int made = ff().avio_open(&state->output->pb, path.constData(), AVIO_FLAG_WRITE); made < 0)
        return std::unexpected(sentence(made));
    AVDictionary* mux = nullptr;
    ff().av_dict_set(&mux, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int header = ff().avformat_write_header(state->output, &mux);
    ff().av_dict_free(&mux);
    if (header < 0)
        return std::unexpected(sentence(header));
    state->frame->format = c->pix_fmt;
    state->frame->width = c->width;
    state->frame->height = c->height;
    if (const int got = ff().av_frame_get_buffer(state->frame, 0); got < 0)
        return std::unexpected(sentence(got));
    return std::unique_ptr<ScreenRecordingVideoWriter>(new ScreenRecordingVideoWriter(std::move(state)));
}

std::expected<void, QString> ScreenRecordingVideoWriter::append(const QImage& picture, qint64 frameIndex)
{
    State& s = *m_state;
    const QImage source = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB32);
    s.scale = ff().sws_getCachedContext(s.scale, source.width(), source.height(), AV_PIX_FMT_BGRA, s.codec->width,
                                        s.codec->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scale)
        return std::unexpected(sentence(AVERROR(EINVAL)));
    if (const int writable = ff().av_frame_make_writable(s.frame); writable < 0)
        return std::unexpected(sentence(writable));
    const uint8_t* planes[] = {source.constBits()};
    const int strides[] = {int(source.bytesPerLine())};
    ff().sws_scale(s.scale, planes, strides, 0, source.height(), s.frame->data, s.frame->linesize);
    s.frame->pts = frameIndex;
    if (const int sent = ff().avcodec_send_frame(s.codec, s.frame); sent < 0)
        return std::unexpected(sentence(sent));
    return s.drain();
}

std::expected<void, QString> ScreenRecordingVideoWriter::finish()
{
    State& s = *m_state;
    if (s.finished)
        return {};
    s.finished = true;
    if (const int sent = ff().avcodec_send_frame(s.codec, nullptr); sent < 0)
        return std::unexpected(sentence(sent));
    if (auto drained = s.drain(); !drained)
        return drained;
    if (const int trailer = ff().av_write_trailer(s.output); trailer < 0)
        return std::unexpected(sentence(trailer));
    const int64_t size = ff().avio_size(s.output->pb);
    if (size > 0)
        s.bytes = size;
    if (const int closed = ff().avio_closep(&s.output->pb); closed < 0)
        return std::unexpected(sentence(closed));
    return {};
}

bool ScreenRecordingVideoWriter::hasWritten() const { return m_state->written; }

qint64 ScreenRecordingVideoWriter::bytesWritten() const { return m_state->bytes; }

} // namespace talvorn
