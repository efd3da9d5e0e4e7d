/*
 * Works on finished recordings through FFmpeg loaded at run time, in three parts. `verifyMedia`
 * judges a file's tracks and then decodes its head and tail; `RecordingPictures` decodes forward
 * or seeks to give a preview the picture at a moment; `copyRecordingRange` moves the packets of a
 * time range into a new file without decoding them. They share `media`, which yields null when the
 * libraries do not load, and `openInput`, which opens the source with the MP4 demuxer alone. Small
 * holders with deleters own the FFmpeg objects, so early returns release them.
 */
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"

#include "platform/libraries/FFmpegLibrary.h"

#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace talvorn {

namespace {

using MediaFunctions = platform::FFmpegFunctions;

// FFmpeg is opened the first time a recording is checked, never at start-up (see FFmpegLibrary).
const MediaFunctions* media()
{
    // The deleters below call this again without a null check: they run only for objects that
    // FFmpeg made, so the library has been loaded by then.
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
    // Naming the demuxer keeps FFmpeg from probing the content and picking another one.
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
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike. A failed open has already freed the context, which is why that path closes
    // nothing.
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

// Encrypted MP4 tracks carry the sample entry `encv` or `enca`; the side data catches a track
// whose encryption shows up only there.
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
    // The backward flag lands on a key frame at or before the window, where decoding can start.
    // The packets from there to the window are decoded too but not counted as lying in it.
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
    // Takes the frames that are ready. EAGAIN means the decoder wants more input and EOF that it
    // is empty, so both end the loop normally; another negative code means that something did not
    // decode.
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
    // A null packet tells the decoder that the input has ended, so it gives out the frames it
    // still holds back.
    f.avcodec_send_packet(decoder.get(), nullptr);
    if (!drain())
        return invalid();
    // `inWindow` counts packets that touch the window, `decoded` counts frames since the seek,
    // including those before the window. Both must be at least one, so a window without samples
    // fails even if earlier frames decoded.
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
    // `lstat` does not follow a symbolic link, so a link is refused here as not being a regular
    // file.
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
    // With sound expected, one or two sound tracks pass; without it, none may be there. Exactly
    // one video track is also what makes `videoIndex` usable below, as it starts at -1.
    if (videos != 1 || sounds > 2 || (expectsAudio ? sounds < 1 : sounds != 0))
        return invalid();
    const AVCodecParameters* picture = context->streams[videoIndex]->codecpar;
    const auto sideFits = [](int side) {
        return side >= ScreenRecordingMediaLimits::smallestSide && side <= ScreenRecordingMediaLimits::largestSide;
    };
    if (!sideFits(picture->width) || !sideFits(picture->height))
        return invalid();
    // Only the two ends are decoded, so the decoding does not grow with the length of the
    // recording. In a recording shorter than `tailSeconds` the tail's start is clamped to 0, the
    // windows overlap and no seek is made.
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

// The caller owns the returned context and gives it back through `closeRecordingInput`. Null
// stands for a missing library as well as for a file that does not open.
AVFormatContext* openRecordingInput(const QString& path)
{
    const MediaFunctions* f = media();
    return f ? openInput(*f, path) : nullptr;
}

void closeRecordingInput(AVFormatContext* context)
{
    // FFmpeg clears only this local copy of the pointer; the caller's own is stale afterwards.
    if (context)
        media()->avformat_close_input(&context);
}

// ---- A preview's pictures -------------------------------------------------------------------------

namespace {

// Returns the first real video track. Cover art is stored as a video track too and is told apart
// by its attached-picture flag.
const AVStream* pictureTrack(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

// A seek goes a millisecond past its moment: a key frame exactly there may be stored a hair later
// (its time rounded in the track's time base) and would send the seek to the key frame before.
constexpr double seekSlack = 0.001;

// A packet's time in seconds from its track's start; none without a time.
std::optional<double> secondsOf(const AVStream* stream, int64_t stamp)
{
    if (stamp == AV_NOPTS_VALUE)
        return std::nullopt;
    // Tracks need not start at 0. With a start of 1800 and a time base of 1/90000, the stamp 91800
    // gives 90000 ticks, or 1 s.
    const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return double(stamp - origin) * av_q2d(stream->time_base);
}

} // namespace

struct RecordingPictures::State {
    explicit State(const MediaFunctions& functions)
        : f(functions)
    {
    }
    // FFmpeg's free functions accept null, so this also cleans up a state that `open` gave up on
    // halfway. The scaled `QImage` looks after itself.
    ~State()
    {
        f.sws_freeContext(scale);
        f.av_frame_free(&current);
        f.av_frame_free(&upcoming);
        f.av_packet_free(&packet);
        f.avcodec_free_context(&decoder);
        if (input)
            f.avformat_close_input(&input);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    const MediaFunctions& f;
    AVFormatContext* input = nullptr;
    const AVStream* stream = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    double duration = 0;
    double rate = 30;
    // The picture shown now and the one after it, each with its time; null when not decoded yet.
    AVFrame* current = nullptr;
    double currentTime = 0;
    AVFrame* upcoming = nullptr;
    double upcomingTime = 0;
    // Set once the decoder was told that the input has ended; from then on no more packets are
    // read until a seek clears it.
    bool flushed = false;
    // Counts the pictures that became `current`, so a scaled copy is known to be of the one shown.
    quint64 currentSerial = 0;
    QImage shown;
    QSize shownBound;
    quint64 shownSerial = 0;

    // Decodes the next picture into `upcoming`; false at the end or on a picture that does not decode.
    bool decodeNext()
    {
        if (!upcoming && !(upcoming = f.av_frame_alloc()))
            return false;
        for (;;) {
            const int got = f.avcodec_receive_frame(decoder, upcoming);
            if (got >= 0) {
                const int64_t stamp = upcoming->best_effort_timestamp != AV_NOPTS_VALUE ? upcoming->best_effort_timestamp
                                                                                        : upcoming->pts;
                const std::optional<double> time = secondsOf(stream, stamp);
                if (!time) {
                    f.av_frame_unref(upcoming);
                    continue;
                }
                upcomingTime = *time;
                return true;
            }
            if (got != AVERROR(EAGAIN) || flushed)
                return false;
            const int read = f.av_read_frame(input, packet);
            if (read < 0) {
                flushed = true;
                f.avcodec_send_packet(decoder, nullptr);
                continue;
            }
            const auto release = qScopeGuard([this] { f.av_packet_unref(packet); });
            if (packet->stream_index != stream->index)
                continue;
            if (const int sent = f.avcodec_send_packet(decoder, packet); sent < 0 && sent != AVERROR(EAGAIN))
                return false;
        }
    }

    // Drops the decoder's state and both pictures, which belong to the old position. With a time
    // base of 1/90000 and a moment of 2 s the target is about tick 180090, so a key frame stored
    // at 180001 is still found.
    void seek(double seconds)
    {
        const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const auto target = origin + int64_t(std::floor((seconds + seekSlack) / av_q2d(stream->time_base)));
        f.av_seek_frame(input, stream->index, target, AVSEEK_FLAG_BACKWARD);
        f.avcodec_flush_buffers(decoder);
        f.av_frame_free(&current);
        f.av_frame_free(&upcoming);
        flushed = false;
    }
};

RecordingPictures::RecordingPictures(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

RecordingPictures::~RecordingPictures() = default;

std::unique_ptr<RecordingPictures> RecordingPictures::open(const QString& path)
{
    const MediaFunctions* f = media();
    if (!f)
        return nullptr;
    auto state = std::make_unique<State>(*f);
    state->input = openInput(*f, path);
    if (!state->input)
        return nullptr;
    state->stream = pictureTrack(state->input);
    if (!state->stream)
        return nullptr;
    const AVCodec* codec = f->avcodec_find_decoder(state->stream->codecpar->codec_id);
    state->decoder = codec ? f->avcodec_alloc_context3(codec) : nullptr;
    state->packet = f->av_packet_alloc();
    if (!state->decoder || !state->packet || f->avcodec_parameters_to_context(state->decoder, state->stream->codecpar) < 0)
        return nullptr;
    state->decoder->pkt_timebase = state->stream->time_base;
    state->decoder->thread_count = 0;
    if (f->avcodec_open2(state->decoder, codec, nullptr) < 0)
        return nullptr;
    state->duration = durationOf(state->input);
    const AVRational rate = state->stream->avg_frame_rate;
    // A track without an average rate keeps the default of 30. The clamp keeps the half-picture
    // slack in `pictureAt` between 1/480 s and 0.5 s.
    if (rate.num > 0 && rate.den > 0)
        state->rate = std::clamp(av_q2d(rate), 1.0, 240.0);
    // A recording whose first picture does not decode shows nothing: not worth a window.
    if (!(state->duration > 0) || !state->decodeNext())
        return nullptr;
    return std::unique_ptr<RecordingPictures>(new RecordingPictures(std::move(state)));
}

double RecordingPictures::duration() const { return m_state->duration; }

double RecordingPictures::framesPerSecond() const { return m_state->rate; }

QSize RecordingPictures::size() const { return {m_state->stream->codecpar->width, m_state->stream->codecpar->height}; }

std::optional<QImage> RecordingPictures::pictureAt(double seconds, QSize bound)
{
    State& s = *m_state;
    // The first call always seeks, since `current` is null until then; the picture that `open`
    // decoded as a test is dropped and decoded anew.
    seconds = std::clamp(seconds, 0.0, s.duration);
    // Half a picture's time either way counts as that picture.
    const double slack = 0.5 / s.rate;
    // Decoding on is cheaper than seeking for up to two seconds, about a key frame's distance.
    if (!s.current || seconds + slack < s.currentTime || seconds > s.currentTime + 2.0)
        s.seek(seconds);
    // Moves on until the picture after the current one is too late. At 30 pictures a second the
    // slack is about 0.0167 s, so a request for 1.02 s steps from the picture at 1.0 s to the one
    // at 1.033 s, which lies before 1.0367 s.
    for (;;) {
        // An allocated frame without a picture has the format -1, so this is also true after the
        // unreference below.
        if (!s.upcoming || s.upcoming->format < 0) {
            if (!s.decodeNext())
                break;
        }
        // Requires a current picture, so after a seek the first one decoded is taken even if it
        // lies past the moment.
        if (s.current && s.upcomingTime > seconds + slack)
            break;
        std::swap(s.current, s.upcoming);
        s.currentTime = s.upcomingTime;
        ++s.currentSerial;
        if (s.upcoming)
            s.f.av_frame_unref(s.upcoming);
    }
    if (!s.current)
        return std::nullopt;
    const QSize full(s.current->width, s.current->height);
    // The bound is first cut to the picture's size, so nothing is enlarged, and kept at 1 by 1 or
    // more. A 1920x1080 picture in a bound of 800x800 becomes 800x450.
    const QSize fitted = full.scaled(bound.boundedTo(full).expandedTo(QSize(1, 1)), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (s.shownSerial == s.currentSerial && s.shownBound == bound && !s.shown.isNull())
        return s.shown;
    QImage image(fitted, QImage::Format_RGB32);
    // The cached context is reused while sizes and format stay the same, and replaced otherwise,
    // which is why the result goes back into `s.scale`. BGRA matches the byte order of
    // `Format_RGB32` on a little-endian machine.
    s.scale = s.f.sws_getCachedContext(s.scale, full.width(), full.height(), AVPixelFormat(s.current->format), fitted.width(),
                                       fitted.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scale)
        return std::nullopt;
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    s.f.sws_scale(s.scale, s.current->data, s.current->linesize, 0, full.height(), planes, strides);
    s.shown = image;
    s.shownBound = bound;
    s.shownSerial = s.currentSerial;
    return image;
}

// ---- A part of a recording, copied ----------------------------------------------------------------

namespace {

QString rangeFailure(const char* text) { return QCoreApplication::translate("ScreenRecordingMedia", text); }

// The copy's own file descriptor, written through FFmpeg's custom I/O: FFmpeg's file protocol would
// truncate a file that appeared under the name in the meantime.
struct RangeFile {
    int fd = -1;
};

// FFmpeg's write callback. `write` may take fewer bytes than offered, so it goes on from there: of
// 65536 bytes with 40000 taken, 25536 are left and start at offset 40000. The full size is
// returned, or a negative error.
int writeRangeFile(void* opaque, uint8_t* data, int size)
{
    const int fd = static_cast<RangeFile*>(opaque)->fd;
    int left = size;
    while (left > 0) {
        const ssize_t wrote = ::write(fd, data + (size - left), size_t(left));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        left -= int(wrote);
    }
    return size;
}

int64_t seekRangeFile(void* opaque, int64_t offset, int whence)
{
    const int fd = static_cast<RangeFile*>(opaque)->fd;
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    // `lseek` does not know the force flag, so it is masked out. Seeking is needed because the
    // muxer goes back to fill in sizes it learns only at the end.
    const off_t moved = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return moved < 0 ? AVERROR(errno) : int64_t(moved);
}

} // namespace

// Since pictures are not encoded again, the copy has to begin at a key frame, normally at or
// before `start`. A failure comes back as a sentence for the user, and a partly written file is
// removed.
std::expected<void, QString> copyRecordingRange(const QString& source, double start, double end, const QString& destination,
                                                const std::function<void(double)>& progress,
                                                const ArchiveCancellation& cancellation)
{
    const MediaFunctions* loaded = media();
    if (!loaded)
        return std::unexpected(rangeFailure("This system's FFmpeg libraries can't be loaded."));
    const MediaFunctions& f = *loaded;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(openInput(f, source), [](AVFormatContext* c) {
        media()->avformat_close_input(&c);
    });
    if (!input)
        return std::unexpected(rangeFailure("The recording can't be read."));
    const AVStream* pictures = pictureTrack(input.get());
    if (!pictures)
        return std::unexpected(rangeFailure("The recording has no picture track."));
    start = std::max(start, 0.0);
    end = std::min(end, durationOf(input.get()));
    if (!(end - start > 0))
        return std::unexpected(rangeFailure("Nothing of the recording lies between the two handles."));

    const bool quickTime = QFileInfo(destination).suffix().compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> output(nullptr, [](AVFormatContext* c) {
        if (!c)
            return;
        // `avformat_free_context` does not free a custom I/O context, so it goes first. The buffer
        // is taken from the context because FFmpeg may have replaced the one it was given.
        if (c->pb) {
            media()->av_free(c->pb->buffer);
            media()->avio_context_free(&c->pb);
        }
        media()->avformat_free_context(c);
    });
    {
        AVFormatContext* made = nullptr;
        if (const int allocated = f.avformat_alloc_output_context2(&made, nullptr, quickTime ? "mov" : "mp4", nullptr); allocated < 0)
            return std::unexpected(ScreenRecordingVideoWriter::failureSentence(allocated));
        output.reset(made);
    }
    // Pictures and sound go across; anything else a file may carry (chapters, time codes) stays behind.
    std::vector<int> mapped(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* from = input->streams[i];
        const AVMediaType type = from->codecpar->codec_type;
        if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || (from->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        AVStream* into = f.avformat_new_stream(output.get(), nullptr);
        if (!into)
            return std::unexpected(ScreenRecordingVideoWriter::failureSentence(AVERROR(ENOMEM)));
        if (const int copied = f.avcodec_parameters_copy(into->codecpar, from->codecpar); copied < 0)
            return std::unexpected(ScreenRecordingVideoWriter::failureSentence(copied));
        // The source's tag may not be valid in the other container; 0 lets the muxer choose one.
        into->codecpar->codec_tag = 0;
        into->time_base = from->time_base;
        mapped[i] = into->index;
    }

    const QByteArray path = QFile::encodeName(destination);
    RangeFile file;
    file.fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file.fd < 0) {
        if (errno == EEXIST)
            return std::unexpected(rangeFailure("A file named “%1” is already there.").arg(QFileInfo(destination).fileName()));
        return std::unexpected(ScreenRecordingVideoWriter::failureSentence(AVERROR(errno)));
    }
    bool kept = false;
    // Created only after the open succeeded: on EEXIST the return above comes before it, so a file
    // that was already there is not unlinked. From here until `kept` is set, a return removes the
    // new file.
    const auto removeUnfinished = qScopeGuard([&] {
        if (file.fd >= 0)
            ::close(file.fd);
        if (!kept)
            ::unlink(path.constData());
    });
    constexpr int bufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(f.av_malloc(bufferSize));
    if (!buffer)
        return std::unexpected(ScreenRecordingVideoWriter::failureSentence(AVERROR(ENOMEM)));
    output->pb = f.avio_alloc_context(buffer, bufferSize, 1, &file, nullptr, writeRangeFile, seekRangeFile);
    if (!output->pb) {
        f.av_free(buffer);
        return std::unexpected(ScreenRecordingVideoWriter::failureSentence(AVERROR(ENOMEM)));
    }
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Needs all tracks in place, and may change their time bases, which is why the packets are
    // rescaled to `into->time_base` later.
    if (const int header = f.avformat_write_header(output.get(), nullptr); header < 0)
        return std::unexpected(ScreenRecordingVideoWriter::failureSentence(header));

    if (start > 0) {
        const int64_t origin = pictures->start_time != AV_NOPTS_VALUE ? pictures->start_time : 0;
        const auto target = origin + int64_t(std::floor((start + seekSlack) / av_q2d(pictures->time_base)));
        if (const int sought = f.av_seek_frame(input.get(), pictures->index, target, AVSEEK_FLAG_BACKWARD); sought < 0)
            return std::unexpected(ScreenRecordingVideoWriter::failureSentence(sought));
    }

    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(f.av_packet_alloc(), [](AVPacket* p) { media()->av_packet_free(&p); });
    if (!packet)
        return std::unexpected(ScreenRecordingVideoWriter::failureSentence(AVERROR(ENOMEM)));
    bool keyFrameSeen = false;
    // A track is done once it reached `end`; the copy, once every track it copies is.
    std::vector<bool> done(input->nb_streams, false);
    // Tracks left behind count as done from the start, or the check for all tracks done could not
    // succeed and the loop would read to the end of the file.
    for (size_t i = 0; i < mapped.size(); ++i)
        done[i] = mapped[i] < 0;
    int written = 0;
    int lastPercent = -1;
    for (;;) {
        if (isCancelled(cancellation))
            return std::unexpected(rangeFailure("The copy was cancelled."));
        const int read = f.av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return std::unexpected(ScreenRecordingVideoWriter::failureSentence(read));
        const auto release = qScopeGuard([&] { f.av_packet_unref(packet.get()); });
        const int from = packet->stream_index;
        if (from < 0 || from >= int(mapped.size()) || mapped[size_t(from)] < 0 || done[size_t(from)])
            continue;
        const AVStream* stream = input->streams[from];
        // The decoding time rises steadily within a track, whereas presentation times can jump
        // back and forth, so it is the better sign that `end` was reached.
        const std::optional<double> time = secondsOf(stream, packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts);
        if (!time)
            continue;
        const bool picture = stream == pictures;
        if (*time >= end) {
            done[size_t(from)] = true;
            if (std::all_of(done.begin(), done.end(), [](bool d) { return d; }))
                break;
            continue;
        }
        if (picture) {
            // The copy starts on a picture that shows by itself; the edit list hides those before `start`.
            if (!keyFrameSeen && !(packet->flags & AV_PKT_FLAG_KEY))
                continue;
            keyFrameSeen = true;
        } else {
            // A sound packet stays if part of it lies after `start`: with `start` at 5 s, one at
            // 4.98 s lasting 0.021 s ends at 5.001 s and is kept, while one ending at 5 s is
            // dropped.
            const double lasts = double(std::max<int64_t>(packet->duration, 0)) * av_q2d(stream->time_base);
            if (*time + lasts <= start)
                continue;
        }
        // Moved so that `start` is the copy's zero: what comes before it lies before zero.
        const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        // One shift for both times keeps their distance. With an origin of 0, a time base of
        // 1/48000 and a `start` of 5 s it is 240000, so the stamp 239040 becomes -960, or -0.02 s.
        const int64_t shift = origin + int64_t(std::llround(start / av_q2d(stream->time_base)));
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        AVStream* into = output->streams[mapped[size_t(from)]];
        f.av_packet_rescale_ts(packet.get(), stream->time_base, into->time_base);
        packet->stream_index = into->index;
        packet->pos = -1;
        // This takes over the packet's data and leaves it blank, so the guard's release afterwards
        // does nothing and the lines below use only values read before.
        if (const int wrote = f.av_interleaved_write_frame(output.get(), packet.get()); wrote < 0)
            return std::unexpected(ScreenRecordingVideoWriter::failureSentence(wrote));
        written += picture ? 1 : 0;
        if (picture && progress) {
            // From 5 s to 15 s a picture at 7.5 s gives 25. Pictures before `start` are clamped to
            // 0, and only a change of the whole percent is reported.
            const int percent = int(std::clamp((*time - start) / (end - start), 0.0, 1.0) * 100);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(percent / 100.0);
            }
        }
    }
    // Only pictures count, so a range that yielded sound alone is refused too, and the guard
    // removes the file.
    if (written == 0)
        return std::unexpected(rangeFailure("Nothing of the recording lies between the two handles."));
    // The trailer completes the index without which an MP4 cannot be played, so the file is not
    // kept before this succeeds.
    if (const int trailer = f.av_write_trailer(output.get()); trailer < 0)
        return std::unexpected(ScreenRecordingVideoWriter::failureSentence(trailer));
    if (output->pb->error < 0)
        return std::unexpected(ScreenRecordingVideoWriter::failureSentence(output->pb->error));
    if (::fsync(file.fd) != 0 || ::close(file.fd) != 0) {
        file.fd = -1;
        return std::unexpected(ScreenRecordingVideoWriter::failureSentence(AVERROR(errno)));
    }
    // The descriptor is closed, so the guard must not close that number again; `kept` then stops
    // it from removing the file.
    file.fd = -1;
    kept = true;
    if (progress)
        progress(1.0);
    return {};
}

} // namespace talvorn
