#include "TALVORN/capture/recording/ScreenRecordingMedia.h"

#include "platform/libraries/FFmpegLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <mutex>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace talvorn {

namespace {

using MediaFunctions = platform::FFmpegFunctions;

// FFmpeg is opened the first time a recording is checked, never at start-up (see FFmpegLibrary).
const MediaFunctions* media()
{
    const auto loaded = platform::ffmpegLibrary();
    return loaded ? *loaded : nullptr;
}

std::unexpected<ScreenRecordingFailure> invalid()
{
    return std::unexpected<ScreenRecordingFailure>(ScreenRecordingError::invalidMedia());
}

struct Window {
    double start = 0;
    double end = 0;
};

// The file protocol and the MP4 demuxer alone, so nothing inside a recording reaches another file, a
// network or another parser.
AVFormatContext* openInput(const MediaFunctions& f, const QString& path)
{
    const AVInputFormat* mov = f.av_find_input_format("mov");
    if (!mov)
        return nullptr;
    AVDictionary* options = nullptr;
    f.av_dict_set(&options, "protocol_whitelist", "file", 0);
    f.av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    // Data references to other files are the one way an MP4 could reach past itself.
    f.av_dict_set(&options, "use_absolute_path", "0", 0);
    f.av_dict_set(&options, "enable_drefs", "0", 0);
    const QByteArray url = "file:" + QFile::encodeName(path);
    AVFormatContext* context = nullptr;
    const int opened = f.avformat_open_input(&context, url.constData(), mov, &options);
    f.av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    if (f.avformat_find_stream_info(context, nullptr) < 0) {
        f.avformat_close_input(&context);
        return nullptr;
    }
    return context;
}

class Reader {
public:
    explicit Reader(const MediaFunctions& f)
        : m_f(f)
    {
    }
    ~Reader()
    {
        if (m_context)
            m_f.avformat_close_input(&m_context);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool open(const QString& path)
    {
        m_context = openInput(m_f, path);
        return m_context != nullptr;
    }

    AVFormatContext* context() const { return m_context; }

private:
    const MediaFunctions& m_f;
    AVFormatContext* m_context = nullptr;
};

double durationOf(const AVFormatContext* context)
{
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return double(context->duration) / AV_TIME_BASE;
    double longest = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max(longest, double(stream->duration) * av_q2d(stream->time_base));
    }
    return longest;
}

bool isProtected(const MediaFunctions& f, const AVStream* stream)
{
    const uint32_t tag = stream->codecpar->codec_tag;
    return tag == MKTAG('e', 'n', 'c', 'v') || tag == MKTAG('e', 'n', 'c', 'a')
        || f.av_stream_get_side_data(stream, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr)
        || f.av_stream_get_side_data(stream, AV_PKT_DATA_ENCRYPTION_INFO, nullptr);
}

// Decodes one track over one window: every packet it reads must decode, at least one sample lies in
// the window, and no more than the bound are read.
std::expected<void, ScreenRecordingFailure> readWindow(const MediaFunctions& f, const QString& path, int streamIndex,
                                                       Window window, const ArchiveCancellation& cancellation)
{
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    // A reader of its own per window, as a fresh reader starts from a clean demuxer state.
    Reader reader(f);
    if (!reader.open(path))
        return invalid();
    AVFormatContext* context = reader.context();
    AVStream* stream = context->streams[streamIndex];
    const AVCodec* codec = f.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return invalid();
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(f.avcodec_alloc_context3(codec), [](AVCodecContext* c) {
        media()->avcodec_free_context(&c);
    });
    if (!decoder || f.avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0
        || f.avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return invalid();
    const double timeBase = av_q2d(stream->time_base);
    if (timeBase <= 0)
        return invalid();
    if (window.start > 0) {
        const auto target = static_cast<int64_t>(window.start / timeBase);
        if (f.av_seek_frame(context, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
            return invalid();
    }
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(f.av_packet_alloc(), [](AVPacket* p) { media()->av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(f.av_frame_alloc(), [](AVFrame* p) { media()->av_frame_free(&p); });
    if (!packet || !frame)
        return invalid();
    int inWindow = 0;
    int decoded = 0;
    const auto drain = [&]() -> bool {
        for (;;) {
            const int received = f.avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            ++decoded;
        }
    };
    for (;;) {
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        const int read = f.av_read_frame(context, packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return invalid();
        const auto release = qScopeGuard([&] { f.av_packet_unref(packet.get()); });
        if (packet->stream_index != streamIndex)
            continue;
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (stamp == AV_NOPTS_VALUE || packet->size <= 0 || (packet->flags & AV_PKT_FLAG_CORRUPT))
            return invalid();
        const double begins = double(stamp) * timeBase;
        const double ends = begins + double(std::max<int64_t>(packet->duration, 0)) * timeBase;
        if (begins > window.end)
            break;
        if (ends >= window.start && ++inWindow > ScreenRecordingMediaLimits::samplesPerWindow)
            return invalid();
        const int sent = f.avcodec_send_packet(decoder.get(), packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return invalid();
        if (!drain())
            return invalid();
    }
    f.avcodec_send_packet(decoder.get(), nullptr);
    if (!drain())
        return invalid();
    if (inWindow < 1 || decoded < 1)
        return invalid();
    return {};
}

} // namespace

std::expected<void, ScreenRecordingFailure> verifyMedia(const QString& path, bool expectsAudio,
                                                        const ArchiveCancellation& cancellation)
{
    const MediaFunctions* f = media();
    if (!f)
        return invalid();
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return invalid();
    Reader reader(*f);
    if (!reader.open(path))
        return invalid();
    const AVFormatContext* context = reader.context();
    const double duration = durationOf(context);
    if (!(duration > 0) || duration > ScreenRecordingMediaLimits::longestSeconds)
        return invalid();
    int videoIndex = -1;
    int videos = 0;
    int sounds = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (isProtected(*f, stream))
            return invalid();
        switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            ++videos;
            videoIndex = int(i);
            break;
        case AVMEDIA_TYPE_AUDIO:
            ++sounds;
            break;
        default:
            return invalid();
        }
    }
    if (videos != 1 || sounds > 2 || (expectsAudio ? sounds < 1 : sounds != 0))
        return invalid();
    const AVCodecParameters* picture = context->streams[videoIndex]->codecpar;
    const auto sideFits = [](int side) {
        return side >= ScreenRecordingMediaLimits::smallestSide && side <= ScreenRecordingMediaLimits::largestSide;
    };
    if (!sideFits(picture->width) || !sideFits(picture->height))
        return invalid();
    const Window head{0, std::min(duration, ScreenRecordingMediaLimits::headSeconds)};
    const Window tail{std::max(duration - ScreenRecordingMediaLimits::tailSeconds, 0.0), duration};
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        for (const Window window : {head, tail}) {
            if (auto read = readWindow(*f, path, int(i), window, cancellation); !read)
                return read;
        }
    }
    return {};
}

AVFormatContext* openRecordingInput(const QString& path)
{
    const MediaFunctions* f = media();
    return f ? openInput(*f, path) : nullptr;
}

void closeRecordingInput(AVFormatContext* context)
{
    if (context)
        media()->avformat_close_input(&context);
}

} // namespace talvorn
