// The finishing step's media side on FFmpeg: the draft is demuxed once, its first picture track decoded
// and encoded again with the recorder's own encoder set-up, its sound packets passed through, and the
// pumps of the landed copier move the samples between the two.
#include "TALVORN/capture/recording/RecordingSerialQueue.h"
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "TALVORN/capture/recording/ScreenRecordingTimeline.h"
#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"

#include "platform/libraries/FFmpegLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <numeric>
#include <cstdio>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace talvorn {

namespace {

// FFmpeg, opened on first use (platform/libraries/FFmpegLibrary.h).
constexpr auto& functions = platform::ffmpegReady;
constexpr auto& ff = platform::ffmpeg;

using Timeline = ScreenRecordingTimeline;
using MediaTime = Timeline::MediaTime;

QString failure(const QString& detail)
{
    return QCoreApplication::translate("ScreenRecordingTimeline", "The recording could not be finished: %1").arg(detail);
}

QString failure(int code) { return failure(ScreenRecordingVideoWriter::failureSentence(code)); }

struct InputCloser {
    void operator()(AVFormatContext* context) const { closeRecordingInput(context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

const AVStream* firstPictureStream(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

struct PacketFree {
    void operator()(AVPacket* packet) const { ff().av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// One side of a copy, shared by its pump threads under one lock, with the first failure it met.
class Guarded {
public:
    void fail(int code)
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = code;
    }
    std::optional<int> failure() const
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

protected:
    mutable std::mutex m_mutex;
    std::optional<int> m_failure; // under m_mutex
};

// One demuxer shared by every track output of a copy: a track asking for its next packet reads on
// and parks the other tracks' packets for them, so the pumps may ask in any order from their queues.
// A track that runs ahead waits while another's parked packets pile up past a bound, so the sound
// pump, which finishes first, never pulls a whole draft's pictures into memory.
class Demuxer final : public Guarded {
public:
    static constexpr size_t parkedLimit = 240;

    // `stopped` tells that the copy failed elsewhere: nobody may drain a full queue any more.
    Demuxer(AVFormatContext* input, std::function<bool()> stopped)
        : m_input(input)
        , m_stopped(std::move(stopped))
    {
    }
    void follow(int stream) { m_waiting[stream]; }

    Packet next(int stream)
    {
        std::unique_lock lock(m_mutex);
        std::deque<Packet>& mine = m_waiting[stream];
        for (;;) {
            if (!mine.empty()) {
                Packet packet = std::move(mine.front());
                mine.pop_front();
                m_drained.notify_all();
                return packet;
            }
            if (m_ended || m_failure)
                return nullptr;
            Packet packet(ff().av_packet_alloc());
            const int read = packet ? ff().av_read_frame(m_input, packet.get()) : AVERROR(ENOMEM);
            if (read < 0) {
                m_ended = true;
                if (read != AVERROR_EOF && !m_failure)
                    m_failure = read;
                m_drained.notify_all();
                return nullptr;
            }
            const auto parked = m_waiting.find(packet->stream_index);
            if (parked == m_waiting.end())
                continue;
            parked->second.push_back(std::move(packet));
            // Checked again every 50 ms: a failure elsewhere is not announced on this lock.
            while (parked->first != stream && parked->second.size() > parkedLimit && !m_failure && !m_stopped())
                m_drained.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

private:
    AVFormatContext* m_input;
    std::function<bool()> m_stopped;
    std::condition_variable m_drained;
    std::map<int, std::deque<Packet>> m_waiting;
    bool m_ended = false;
};

// The written file, shared by the picture input and every sound input.
class Muxer final : public Guarded {
public:
    explicit Muxer(AVFormatContext* output)
        : m_output(output)
    {
    }
    bool write(AVPacket* packet)
    {
        std::lock_guard lock(m_mutex);
        if (m_failure)
            return false;
        if (const int wrote = ff().av_interleaved_write_frame(m_output, packet); wrote < 0) {
            m_failure = wrote;
            return false;
        }
        return true;
    }

private:
    AVFormatContext* m_output;
};

struct FrameFree {
    void operator()(AVFrame* frame) const { ff().av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

class DecodedPicture final : public Timeline::Picture {
public:
    explicit DecodedPicture(Frame frame)
        : frame(std::move(frame))
    {
    }
    Frame frame;
};

class PictureOutput final : public Timeline::TrackOutput {
public:
    PictureOutput(Demuxer& demuxer, const AVStream* stream, AVCodecContext* decoder)
        : m_demuxer(demuxer)
        , m_stream(stream->index)
        , m_timeBase(stream->time_base)
        , m_decoder(decoder)
    {
    }

    std::optional<Timeline::Sample> copyNextSampleBuffer() override
    {
        for (;;) {
            Frame frame(ff().av_frame_alloc());
            if (!frame) {
                m_demuxer.fail(AVERROR(ENOMEM));
                return std::nullopt;
            }
            const int got = ff().avcodec_receive_frame(m_decoder, frame.get());
            if (got >= 0) {
                const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                if (stamp == AV_NOPTS_VALUE)
                    return Timeline::Sample{}; // a picture with no time cannot be placed: skipped
                const MediaTime time{stamp * m_timeBase.num, m_timeBase.den};
                return Timeline::Sample{time, std::make_shared<DecodedPicture>(std::move(frame)), nullptr};
            }
            if (got == AVERROR_EOF)
                return std::nullopt;
            if (got != AVERROR(EAGAIN) || m_flushed) {
                m_demuxer.fail(got);
                return std::nullopt;
            }
            Packet packet = m_demuxer.next(m_stream);
            m_flushed = !packet;
            if (const int sent = ff().avcodec_send_packet(m_decoder, packet.get()); sent < 0 && sent != AVERROR(EAGAIN)) {
                m_demuxer.fail(sent);
                return std::nullopt;
            }
        }
    }

private:
    Demuxer& m_demuxer;
    int m_stream;
    AVRational m_timeBase;
    AVCodecContext* m_decoder;
    bool m_flushed = false;
};

class SoundOutput final : public Timeline::TrackOutput {
public:
    SoundOutput(Demuxer& demuxer, int stream)
        : m_demuxer(demuxer)
        , m_stream(stream)
    {
    }
    std::optional<Timeline::Sample> copyNextSampleBuffer() override
    {
        Packet packet = m_demuxer.next(m_stream);
        if (!packet)
            return std::nullopt;
        std::shared_ptr<AVPacket> held(packet.release(), PacketFree{});
        return Timeline::Sample{MediaTime{}, nullptr, std::shared_ptr<const void>(held, held.get())};
    }

private:
    Demuxer& m_demuxer;
    int m_stream;
};

// An input that always takes what it is given at once (it encodes or writes while appending), so a
// request runs again and again on its queue until the pump has finished with it or an append failed.
class ImmediateInput : public Timeline::WriterInput {
public:
    bool isReadyForMoreMediaData() const override { return m_open->load(); }
    void requestMediaDataWhenReady(std::shared_ptr<RecordingSerialQueue> queue, std::function<void()> request) override
    {
        // The queue's task outlives this input by a moment after its pump returned: it holds only the
        // flag, which the pump always closes before it returns.
        queue->async([open = m_open, request = std::move(request)] {
            while (open->load())
                request();
        });
    }
    void markAsFinished() override { m_open->store(false); }

protected:
    void close() { m_open->store(false); }

private:
    std::shared_ptr<std::atomic_bool> m_open = std::make_shared<std::atomic_bool>(true);
};

class SoundInput final : public ImmediateInput {
public:
    SoundInput(Muxer& muxer, AVRational from, AVStream* into)
        : m_muxer(muxer)
        , m_from(from)
        , m_into(into)
    {
    }
    bool append(const Timeline::Sample& sample) override
    {
        Packet packet(ff().av_packet_clone(static_cast<const AVPacket*>(sample.payload.get())));
        if (!packet) {
            m_muxer.fail(AVERROR(ENOMEM));
            close();
            return false;
        }
        ff().av_packet_rescale_ts(packet.get(), m_from, m_into->time_base);
        packet->stream_index = m_into->index;
        packet->pos = -1;
        if (!m_muxer.write(packet.get())) {
            close();
            return false;
        }
        return true;
    }

private:
    Muxer& m_muxer;
    AVRational m_from;
    AVStream* m_into;
};

class PictureInput final : public ImmediateInput, public Timeline::PictureAdaptor {
public:
    PictureInput(Muxer& muxer, AVCodecContext* encoder, AVStream* into, AVRational sourceTimeBase, MediaTime end)
        : m_muxer(muxer)
        , m_encoder(encoder)
        , m_into(into)
        , m_sourceTimeBase(sourceTimeBase)
        , m_end(stampOf(end))
    {
    }
    ~PictureInput() override
    {
        ff().sws_freeContext(m_scale);
    }

    bool append(const Timeline::Sample&) override { return false; } // pictures come through the adaptor

    bool append(const std::shared_ptr<const Timeline::Picture>& picture, MediaTime time) override
    {
        const AVFrame* decoded = static_cast<const DecodedPicture&>(*picture).frame.get();
        const int64_t stamp = stampOf(time);
        if (m_last && stamp <= *m_last)
            return true; // the same tick as the picture before: nothing new to show
        Frame frame(ff().av_frame_alloc());
        if (!frame || !fill(*frame, *decoded))
            return refuse(AVERROR(ENOMEM));
        frame->pts = stamp;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->key_frame = 0;
        // A held picture lasts to the end; any other as long as it did in the draft.
        const bool held = m_last && time > m_lastTime && decoded == m_lastFrame;
        m_durations[stamp] = held ? m_end - stamp
                                  : ff().av_rescale_q(std::max<int64_t>(decoded->pkt_duration, 0), m_sourceTimeBase,
                                                      m_encoder->time_base);
        m_last = stamp;
        m_lastTime = time;
        m_lastFrame = decoded;
        if (const int sent = ff().avcodec_send_frame(m_encoder, frame.get()); sent < 0)
            return refuse(sent);
        return drain();
    }

    // Flushes the encoder once the pump has finished.
    bool flush()
    {
        if (const int sent = ff().avcodec_send_frame(m_encoder, nullptr); sent < 0)
            return refuse(sent);
        return drain();
    }

private:
    int64_t stampOf(MediaTime time) const
    {
        return ff().av_rescale_q(time.value, AVRational{1, time.timescale}, m_encoder->time_base);
    }

    bool fill(AVFrame& frame, const AVFrame& decoded)
    {
        if (decoded.format == m_encoder->pix_fmt && decoded.width == m_encoder->width && decoded.height == m_encoder->height)
            return ff().av_frame_ref(&frame, &decoded) >= 0;
        frame.format = m_encoder->pix_fmt;
        frame.width = m_encoder->width;
        frame.height = m_encoder->height;
        if (ff().av_frame_get_buffer(&frame, 0) < 0)
            return false;
        m_scale = ff().sws_getCachedContext(m_scale, decoded.width, decoded.height, AVPixelFormat(decoded.format),
                                            m_encoder->width, m_encoder->height, m_encoder->pix_fmt, SWS_BILINEAR, nullptr,
                                            nullptr, nullptr);
        if (!m_scale)
            return false;
        ff().sws_scale(m_scale, decoded.data, decoded.linesize, 0, decoded.height, frame.data, frame.linesize);
        return true;
    }

    bool drain()
    {
        Packet packet(ff().av_packet_alloc());
        if (!packet)
            return refuse(AVERROR(ENOMEM));
        for (;;) {
            const int got = ff().avcodec_receive_packet(m_encoder, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return refuse(got);
            if (const auto known = m_durations.find(packet->pts); known != m_durations.end()) {
                if (packet->duration <= 0)
                    packet->duration = known->second;
                m_durations.erase(known);
            }
            ff().av_packet_rescale_ts(packet.get(), m_encoder->time_base, m_into->time_base);
            packet->stream_index = m_into->index;
            if (!m_muxer.write(packet.get())) {
                close();
                return false;
            }
        }
    }

    bool refuse(int code)
    {
        m_muxer.fail(code);
        close();
        return false;
    }

    Muxer& m_muxer;
    AVCodecContext* m_encoder;
    AVStream* m_into;
    AVRational m_sourceTimeBase;
    int64_t m_end;
    SwsContext* m_scale = nullptr;
    std::optional<int64_t> m_last;
    MediaTime m_lastTime;
    const AVFrame* m_lastFrame = nullptr;
    std::map<int64_t, int64_t> m_durations;
};

struct CodecFree {
    void operator()(AVCodecContext* context) const { ff().avcodec_free_context(&context); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;

// The written file: freed, and its descriptor closed, however the copy ends.
struct Output {
    AVFormatContext* context = nullptr;
    ~Output()
    {
        if (!context)
            return;
        if (context->pb)
            ff().avio_closep(&context->pb);
        ff().avformat_free_context(context);
    }
};

// A time base in which both the draft's picture times and 1/60 s steps are whole numbers.
AVRational encoderTimeBase(AVRational source)
{
    if (source.num != 1 || source.den <= 0 || source.den > 60'000'000)
        return AVRational{1, 60000};
    const long long den = std::lcm<long long>(source.den, 60);
    return AVRational{1, int(std::min<long long>(den, 60'000'000))};
}

} // namespace

std::optional<MediaTime> ScreenRecordingTimeline::heldEnd(const QString& file)
{
    const Input input(openRecordingInput(file));
    if (!input || input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return std::nullopt;
    const AVStream* pictures = firstPictureStream(input.get());
    if (!pictures || pictures->duration == AV_NOPTS_VALUE || pictures->duration <= 0)
        return std::nullopt;
    const int64_t start = pictures->start_time != AV_NOPTS_VALUE ? pictures->start_time : 0;
    const double picturesEnd = double(start + pictures->duration) * av_q2d(pictures->time_base);
    const double duration = double(input->duration) / AV_TIME_BASE;
    if (!std::isfinite(duration) || !(duration - picturesEnd > 0.25))
        return std::nullopt;
    return MediaTime{input->duration, AV_TIME_BASE};
}

std::expected<void, QString> ScreenRecordingTimeline::copy(const QString& source, MediaTime end, const QString& destination)
{
    if (!functions())
        return std::unexpected(failure(functions().error()));
    const Input input(openRecordingInput(source));
    if (!input)
        return std::unexpected(failure(QCoreApplication::translate("ScreenRecordingTimeline", "The draft cannot be read as an MP4.")));
    const AVStream* pictures = firstPictureStream(input.get());
    if (!pictures)
        return std::unexpected(failure(QCoreApplication::translate("ScreenRecordingTimeline", "The draft has no picture track.")));
    const QByteArray path = QFile::encodeName(destination);
    // The name is claimed before anything is written: a file or a link that is already there (or
    // appears after a look) is never written through.
    if (const int claimed = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        claimed < 0) {
        if (errno == EEXIST)
            return std::unexpected(failure(QCoreApplication::translate("ScreenRecordingTimeline", "Its temporary copy already exists.")));
        return std::unexpected(failure(AVERROR(errno)));
    } else {
        ::close(claimed);
    }

    Output output;
    if (const int made = ff().avformat_alloc_output_context2(&output.context, nullptr, "mp4", path.constData()); made < 0)
        return std::unexpected(failure(made));

    const AVCodecParameters* picture = pictures->codecpar;
    const AVCodec* decoding = ff().avcodec_find_decoder(picture->codec_id);
    if (!decoding)
        return std::unexpected(failure(AVERROR_DECODER_NOT_FOUND));
    Codec decoder(ff().avcodec_alloc_context3(decoding));
    if (!decoder)
        return std::unexpected(failure(AVERROR(ENOMEM)));
    if (const int made = ff().avcodec_parameters_to_context(decoder.get(), picture); made < 0)
        return std::unexpected(failure(made));
    decoder->pkt_timebase = pictures->time_base;
    decoder->thread_count = 0; // as many as the machine has: decoding is half the copy's work
    if (const int opened = ff().avcodec_open2(decoder.get(), decoding, nullptr); opened < 0)
        return std::unexpected(failure(opened));

    ScreenRecordingVideoWriter::Encoding encoding;
    encoding.codec = picture->codec_id == AV_CODEC_ID_HEVC ? ScreenRecordingVideoWriter::Codec::hevc
                                                            : ScreenRecordingVideoWriter::Codec::h264;
    encoding.width = picture->width;
    encoding.height = picture->height;
    const AVRational timeBase = encoderTimeBase(pictures->time_base);
    encoding.timeBaseDenominator = timeBase.den;
    const AVRational rate = pictures->avg_frame_rate.num > 0 && pictures->avg_frame_rate.den > 0 ? pictures->avg_frame_rate
                                                                                                 : AVRational{30, 1};
    encoding.framesPerSecond = std::clamp(int(std::lround(av_q2d(rate))), 1, 240);
    // The draft's own rate, never under 2 Mbit/s; a draft that names none keeps the recorder's quality.
    if (picture->bit_rate > 0)
        encoding.averageBitRate = std::max<qint64>(picture->bit_rate, 2'000'000);
    encoding.globalHeader = (output.context->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    // Encoding is most of the wait between Stop and the saved file (a 10-minute 1080p draft took 2.3
    // minutes on four slice threads): nobody watches this copy live, so it takes every core.
    encoding.live = false;
    auto opened = ScreenRecordingVideoWriter::openEncoder(encoding);
    if (!opened)
        return std::unexpected(failure(opened.error()));
    Codec encoder(*opened);

    AVStream* pictureStream = ff().avformat_new_stream(output.context, nullptr);
    if (!pictureStream)
        return std::unexpected(failure(AVERROR(ENOMEM)));
    pictureStream->time_base = encoder->time_base;
    if (const int made = ff().avcodec_parameters_from_context(pictureStream->codecpar, encoder.get()); made < 0)
        return std::unexpected(failure(made));
    // The rotation the draft shows its pictures with.
    size_t matrixSize = 0;
    if (const uint8_t* matrix = ff().av_stream_get_side_data(pictures, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
        matrix && matrixSize >= 9 * sizeof(int32_t)) {
        uint8_t* copied = ff().av_stream_new_side_data(pictureStream, AV_PKT_DATA_DISPLAYMATRIX, matrixSize);
        if (!copied)
            return std::unexpected(failure(AVERROR(ENOMEM)));
        std::memcpy(copied, matrix, matrixSize);
    }

    struct SoundTrack {
        int from;
        AVRational timeBase;
        AVStream* into;
    };
    std::vector<SoundTrack> soundTracks;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream* into = ff().avformat_new_stream(output.context, nullptr);
        if (!into)
            return std::unexpected(failure(AVERROR(ENOMEM)));
        if (const int made = ff().avcodec_parameters_copy(into->codecpar, stream->codecpar); made < 0)
            return std::unexpected(failure(made));
        into->codecpar->codec_tag = 0;
        into->time_base = stream->time_base;
        soundTracks.push_back({stream->index, stream->time_base, into});
    }

    if (const int made = ff().avio_open(&output.context->pb, path.constData(), AVIO_FLAG_WRITE); made < 0)
        return std::unexpected(failure(made));
    AVDictionary* mux = nullptr;
    // The index goes first, so the saved file plays while it is still arriving.
    ff().av_dict_set(&mux, "movflags", "+faststart", 0);
    const int header = ff().avformat_write_header(output.context, &mux);
    ff().av_dict_free(&mux);
    if (header < 0)
        return std::unexpected(failure(header));

    Muxer muxer(output.context);
    Demuxer demuxer(input.get(), [&muxer] { return muxer.failure().has_value(); });
    demuxer.follow(pictures->index);
    PictureOutput pictureOutput(demuxer, pictures, decoder.get());
    PictureInput pictureInput(muxer, encoder.get(), pictureStream, pictures->time_base, end);
    std::vector<std::unique_ptr<SoundOutput>> soundOutputs;
    std::vector<std::unique_ptr<SoundInput>> soundInputs;
    std::vector<SoundPair> pairs;
    for (const SoundTrack& track : soundTracks) {
        demuxer.follow(track.from);
        soundOutputs.push_back(std::make_unique<SoundOutput>(demuxer, track.from));
        soundInputs.push_back(std::make_unique<SoundInput>(muxer, track.timeBase, track.into));
        pairs.emplace_back(soundOutputs.back().get(), soundInputs.back().get());
    }
    Copier copier;
    ScreenRecordingTimeline::copy(copier, pictureOutput, pictureInput, pictureInput, end, pairs);

    if (const auto failed = demuxer.failure())
        return std::unexpected(failure(*failed)); // the unfinished copy is closed by `output`
    if (!pictureInput.flush() || muxer.failure())
        return std::unexpected(failure(muxer.failure().value_or(AVERROR_UNKNOWN)));
    if (const int trailer = ff().av_write_trailer(output.context); trailer < 0)
        return std::unexpected(failure(trailer));
    if (const int closed = ff().avio_closep(&output.context->pb); closed < 0)
        return std::unexpected(failure(closed));
    return {};
}

namespace {

// Whether the file's bytes (or, for a folder, its names) reached the disk.
bool syncToDisk(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool ScreenRecordingTimeline::holdPictures(const QString& file, const CopyFile& copyFile)
{
    const std::optional<MediaTime> end = heldEnd(file);
    if (!end)
        return false;
    const QFileInfo draft(file);
    const QString held = draft.dir().filePath(QStringLiteral(".held-%1.mp4")
                                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    const auto copied = copyFile ? copyFile(file, *end, held) : copy(file, *end, held);
    // Only the rename changes the draft: it names the finished copy, or stays the file it was. The
    // copy is on the disk before its name replaces the draft's, so a crash or a power cut leaves one
    // whole file under that name.
    if (!copied || !syncToDisk(held, O_RDONLY) ||
        std::rename(QFile::encodeName(held).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(held);
        return false;
    }
    syncToDisk(draft.absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

std::function<void(const QString& file)> ScreenRecordingTimeline::finishFile()
{
    return [](const QString& file) { holdPictures(file); };
}

} // namespace talvorn
