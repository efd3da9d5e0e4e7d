/*
 * Turns pictures and up to two stereo sound tracks into one MP4 through FFmpeg. open() prepares
 * the encoders, the streams, the file and its header, in that order; append() then scales a
 * picture and encodes it, while appendSound() collects samples until an audio block is full. Both
 * paths end in State::drain(), which moves finished packets into the file through one shared
 * packet. finish() empties the video encoder, then the sound encoders, and closes the file.
 */
#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"

#include "platform/libraries/FFmpegLibrary.h"

#include <QCoreApplication>
#include <QFile>

#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace talvorn {

namespace {

// Encoder threads of a recording.
constexpr int encoderThreads = 4;

// FFmpeg, opened on first use (platform/libraries/FFmpegLibrary.h).
constexpr auto& functions = platform::ffmpegReady;
// Calls through ff() rely on functions() having succeeded. offers(), openEncoder() and open() test
// it first, and a State is created only after that test in open().
constexpr auto& ff = platform::ffmpeg;
constexpr auto& sentence = platform::ffmpegSentence;

const char* encoderName(ScreenRecordingVideoWriter::Codec codec)
{
    return codec == ScreenRecordingVideoWriter::Codec::hevc ? "libx265" : "libx264";
}

} // namespace

// One AAC encoder with its stream. The struct frees nothing itself, so the vector may move it;
// State's destructor releases codec and block, and the output context owns stream.
struct SoundTrack {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* block = nullptr;
    // Interleaved samples waiting for a whole encoder block.
    std::vector<float> pending;
    // Also the timestamp of the next block, since the sound time base is one sample.
    qint64 encoded = 0; // sample frames handed to the encoder
};

// Everything FFmpeg allocated for one file. open() fills it step by step, so after an early
// failure some pointers are still null.
struct ScreenRecordingVideoWriter::State {
    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    std::vector<SoundTrack> sounds;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    bool written = false;
    bool finished = false;
    qint64 bytes = 0;

    // Also cleans up after a failed open(): FFmpeg's free functions accept null pointers. It
    // writes no trailer, so without finish() the file ends with what was already written.
    ~State()
    {
        for (SoundTrack& track : sounds) {
            ff().av_frame_free(&track.block);
            ff().avcodec_free_context(&track.codec);
        }
        ff().sws_freeContext(scale);
        ff().av_packet_free(&packet);
        ff().av_frame_free(&frame);
        ff().avcodec_free_context(&codec);
        if (output) {
            // Freeing the format context does not close its file, so the file goes first.
            if (output->pb)
                ff().avio_closep(&output->pb);
            ff().avformat_free_context(output);
        }
    }

    std::expected<void, QString> drain() { return drain(codec, stream); }

    // Moves every packet `from` has ready into the file, and returns success once the encoder has
    // nothing more to give.
    std::expected<void, QString> drain(AVCodecContext* from, AVStream* into)
    {
        for (;;) {
            const int got = ff().avcodec_receive_packet(from, packet);
            // EAGAIN means the encoder wants more input, AVERROR_EOF that it has been flushed to
            // its end. Both are normal ways out of the loop.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return {};
            if (got < 0)
                return std::unexpected(sentence(got));
            // Writing the header may change a stream's time base, so timestamps are converted
            // here. At 30 fps, picture 15 becomes 7680 if the stream counts in 1/15360 s; both are
            // half a second.
            ff().av_packet_rescale_ts(packet, from->time_base, into->time_base);
            packet->stream_index = into->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the loop can
            // use it again.
            if (const int wrote = ff().av_interleaved_write_frame(output, packet); wrote < 0)
                return std::unexpected(sentence(wrote));
            // Packets of the picture encoder alone set this; sound does not.
            written = written || from == codec;
            // What reached the file, counting what waits in the output buffer: the disk alone trails
            // a quiet screen's small fragments by up to a buffer's worth.
            const int64_t size = ff().avio_seek(output->pb, 0, SEEK_CUR);
            if (size > 0)
                bytes = size;
        }
    }

    // Encodes every whole block waiting on `track`; with `flush`, the last part block too.
    std::expected<void, QString> encodeSound(SoundTrack& track, bool flush)
    {
        // A frame_size of 0 means the encoder accepts any length. The fallback must match the one
        // open() sizes the block's buffer with.
        const int blockFrames = track.codec->frame_size > 0 ? track.codec->frame_size : 1024;
        // pending counts single floats, two per sample frame. With 2500 frames waiting and blocks
        // of 1024, two blocks go out and 452 frames stay; a flush sends those as a short last
        // block.
        while (qint64(track.pending.size()) >= qint64(blockFrames) * soundChannels || (flush && !track.pending.empty())) {
            const int frames = std::min<int>(blockFrames, int(track.pending.size() / soundChannels));
            // The encoder may still refer to the previous block's memory; this gives the frame its
            // own buffers again before they are overwritten.
            if (const int writable = ff().av_frame_make_writable(track.block); writable < 0)
                return std::unexpected(sentence(writable));
            track.block->nb_samples = frames;
            // The encoder takes planar sound, one array per channel, so the pairs L0 R0 L1 R1 are
            // split into L0 L1 and R0 R1.
            auto* left = reinterpret_cast<float*>(track.block->data[0]);
            auto* right = reinterpret_cast<float*>(track.block->data[1]);
            for (int i = 0; i < frames; ++i) {
                left[i] = track.pending[size_t(i) * 2];
                right[i] = track.pending[size_t(i) * 2 + 1];
            }
            track.pending.erase(track.pending.begin(), track.pending.begin() + qsizetype(frames) * soundChannels);
            // Time comes from the sample count alone: the second block of 1024 starts at
            // 1024/48000 s. A gap the caller does not fill with silence would pull later sound
            // forward.
            track.block->pts = track.encoded;
            track.encoded += frames;
            if (const int sent = ff().avcodec_send_frame(track.codec, track.block); sent < 0)
                return std::unexpected(sentence(sent));
            if (auto drained = drain(track.codec, track.stream); !drained)
                return drained;
        }
        return {};
    }
};

ScreenRecordingVideoWriter::ScreenRecordingVideoWriter(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
ScreenRecordingVideoWriter::~ScreenRecordingVideoWriter() = default;

// False as well when FFmpeg itself could not be opened.
bool ScreenRecordingVideoWriter::offers(Codec codec)
{
    return functions() && ff().avcodec_find_encoder_by_name(encoderName(codec));
}

QString ScreenRecordingVideoWriter::failureSentence(int code) { return sentence(code); }

// Builds an encoder in steps and frees it again if opening fails, so the caller receives either an
// opened context it owns or an error.
std::expected<AVCodecContext*, QString> ScreenRecordingVideoWriter::openEncoder(const Encoding& encoding)
{
    if (!functions())
        return std::unexpected(functions().error());
    const AVCodec* encoder = ff().avcodec_find_encoder_by_name(encoderName(encoding.codec));
    if (!encoder)
        return std::unexpected(QCoreApplication::translate("ScreenRecordingVideoWriter",
                                                           "This system's FFmpeg has no %1 encoder.")
                                   .arg(QString::fromLatin1(encoderName(encoding.codec))));
    AVCodecContext* c = ff().avcodec_alloc_context3(encoder);
    if (!c)
        return std::unexpected(sentence(AVERROR(ENOMEM)));
    c->width = encoding.width;
    c->height = encoding.height;
    // Colour is stored at half the width and height, and libx264 refuses odd picture sizes in this
    // format.
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, encoding.timeBaseDenominator};
    c->framerate = AVRational{encoding.framesPerSecond, 1};
    // A key frame every two seconds bounds what a sudden end can lose to one fragment.
    c->gop_size = encoding.framesPerSecond * 2;
    // Without B-frames no picture waits for a later one, and packets leave in the order the
    // pictures came in.
    c->max_b_frames = 0;
    // A few encoder threads, not one per core: H.264 waits for all of a picture's slices, so on a busy
    // machine one thread of fourteen kept waiting holds the whole picture back and the capture drops
    // the next ones. HEVC takes them as pictures encoded side by side.
    c->thread_count = encoding.live ? encoderThreads : 0;
    if (encoding.globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "preset", "veryfast", 0);
    if (encoding.live)
        ff().av_dict_set(&options, "tune", "zerolatency", 0);
    // libx265 reports to the terminal by itself; only its errors matter.
    if (encoding.codec == Codec::hevc)
        ff().av_dict_set(&options, "x265-params", "log-level=error", 0);
    // Rate control is one or the other: a positive bit rate is an average to aim for, otherwise
    // crf 23 holds the quality and lets the size vary.
    if (encoding.averageBitRate > 0)
        c->bit_rate = encoding.averageBitRate;
    else
        ff().av_dict_set(&options, "crf", "23", 0);
    const int opened = ff().avcodec_open2(c, encoder, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and on failure.
    ff().av_dict_free(&options);
    if (opened < 0) {
        ff().avcodec_free_context(&c);
        return std::unexpected(sentence(opened));
    }
    return c;
}

// Sets up the encoders before touching the disk, so a missing or refused encoder leaves no file
// behind. Each early return destroys the State, which releases whatever exists by then.
std::expected<std::unique_ptr<ScreenRecordingVideoWriter>, QString> ScreenRecordingVideoWriter::open(const Settings& settings)
{
    if (!functions())
        return std::unexpected(functions().error());
    auto state = std::make_unique<State>();
    const QByteArray path = QFile::encodeName(settings.path);
    if (const int made = ff().avformat_alloc_output_context2(&state->output, nullptr, "mp4", path.constData()); made < 0)
        return std::unexpected(sentence(made));
    Encoding encoding;
    encoding.codec = settings.codec;
    encoding.width = settings.width;
    encoding.height = settings.height;
    // One time unit is one picture, so append() can use the frame index as the timestamp: index 45
    // at 30 fps is 1.5 s.
    encoding.timeBaseDenominator = settings.framesPerSecond;
    encoding.framesPerSecond = settings.framesPerSecond;
    encoding.globalHeader = (state->output->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    auto encoder = openEncoder(encoding);
    if (!encoder)
        return std::unexpected(encoder.error());
    // Handed to the State at once, so that every later return frees it.
    state->codec = *encoder;
    state->frame = ff().av_frame_alloc();
    state->packet = ff().av_packet_alloc();
    if (!state->frame || !state->packet)
        return std::unexpected(sentence(AVERROR(ENOMEM)));
    AVCodecContext* c = state->codec;
    state->stream = ff().avformat_new_stream(state->output, nullptr);
    if (!state->stream)
        return std::unexpected(sentence(AVERROR(ENOMEM)));
    state->stream->time_base = c->time_base;
    // Must follow the opening of the encoder, which is what produces the codec headers copied
    // here.
    ff().avcodec_parameters_from_context(state->stream->codecpar, c);
    if (settings.soundTracks > 0) {
        const AVCodec* aac = ff().avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return std::unexpected(QCoreApplication::translate("ScreenRecordingVideoWriter", "This system's FFmpeg has no AAC encoder."));
        for (int i = 0; i < std::min(settings.soundTracks, 2); ++i) {
            // The entry joins the State before its allocations, so a half-built track is freed
            // too. The reference holds only until the next emplace_back.
            SoundTrack& track = state->sounds.emplace_back();
            track.codec = ff().avcodec_alloc_context3(aac);
            track.block = ff().av_frame_alloc();
            if (!track.codec || !track.block)
                return std::unexpected(sentence(AVERROR(ENOMEM)));
            track.codec->sample_rate = soundRate;
            track.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
            ff().av_channel_layout_default(&track.codec->ch_layout, soundChannels);
            track.codec->bit_rate = 128000;
            track.codec->time_base = AVRational{1, soundRate};
            if (state->output->oformat->flags & AVFMT_GLOBALHEADER)
                track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (const int made = ff().avcodec_open2(track.codec, aac, nullptr); made < 0)
                return std::unexpected(sentence(made));
            track.stream = ff().avformat_new_stream(state->output, nullptr);
            if (!track.stream)
                return std::unexpected(sentence(AVERROR(ENOMEM)));
            track.stream->time_base = track.codec->time_base;
            ff().avcodec_parameters_from_context(track.stream->codecpar, track.codec);
            track.block->format = AV_SAMPLE_FMT_FLTP;
            track.block->sample_rate = soundRate;
            ff().av_channel_layout_default(&track.block->ch_layout, soundChannels);
            // Format, channel layout and length must be set before av_frame_get_buffer, which
            // sizes the buffers from them.
            track.block->nb_samples = track.codec->frame_size > 0 ? track.codec->frame_size : 1024;
            if (const int got = ff().av_frame_get_buffer(track.block, 0); got < 0)
                return std::unexpected(sentence(got));
        }
    }
    // The draft is a new name the drafts store reserved in its private folder; never write over a file.
    if (QFile::exists(settings.path))
        return std::unexpected(QCoreApplication::translate("ScreenRecordingVideoWriter", "The recording file already exists."));
    if (const int made = ff().avio_open(&state->output->pb, path.constData(), AVIO_FLAG_WRITE); made < 0)
        return std::unexpected(sentence(made));
    AVDictionary* mux = nullptr;
    // empty_moov lets the header be written before any picture is known; default_base_moof makes
    // the offsets in a fragment count from that fragment's own start.
    ff().av_dict_set(&mux, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    // What a killed recorder leaves must play up to its last second: a fragment is cut at the latest
    // every second, and each goes to the disk as soon as it is written. A quiet screen's fragments are
    // a few hundred bytes, so the output's 32 KiB buffer alone held many seconds of them back.
    ff().av_dict_set(&mux, "frag_duration", "1000000", 0);
    ff().av_dict_set(&mux, "flush_packets", "1", 0);
    // Must come after the last stream is added and before the first packet is written.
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
    // Both formats hold 32-bit 0xAARRGGBB pixels, which lie in memory as B, G, R, A on a
    // little-endian machine and so match the scaler's input. Other formats are converted first.
    const QImage source = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB32);
    // Returns the same scaler while the sizes stay the same and replaces it when the source size
    // changes, so pictures of differing sizes still fit the output.
    s.scale = ff().sws_getCachedContext(s.scale, source.width(), source.height(), AV_PIX_FMT_BGRA, s.codec->width,
                                        s.codec->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scale)
        return std::unexpected(sentence(AVERROR(EINVAL)));
    // The encoder may still be reading the previous picture from this frame.
    if (const int writable = ff().av_frame_make_writable(s.frame); writable < 0)
        return std::unexpected(sentence(writable));
    const uint8_t* planes[] = {source.constBits()};
    const int strides[] = {int(source.bytesPerLine())};
    ff().sws_scale(s.scale, planes, strides, 0, source.height(), s.frame->data, s.frame->linesize);
    // Skipped indices are allowed: after 0, 1 and 5, picture 1 stays on screen for four frame
    // times.
    s.frame->pts = frameIndex;
    if (const int sent = ff().avcodec_send_frame(s.codec, s.frame); sent < 0)
        return std::unexpected(sentence(sent));
    return s.drain();
}

// Ends every encoder before the trailer, because packets cannot follow it. The flushing runs once;
// a second call does nothing.
std::expected<void, QString> ScreenRecordingVideoWriter::finish()
{
    State& s = *m_state;
    if (s.finished)
        return {};
    s.finished = true;
    // A null frame tells the encoder that no more input comes, so the drain below runs to its end.
    if (const int sent = ff().avcodec_send_frame(s.codec, nullptr); sent < 0)
        return std::unexpected(sentence(sent));
    if (auto drained = s.drain(); !drained)
        return drained;
    for (SoundTrack& track : s.sounds) {
        // The short last block has to go in before the null frame, after which the encoder takes
        // no more sound.
        if (auto encoded = s.encodeSound(track, true); !encoded)
            return encoded;
        if (const int sent = ff().avcodec_send_frame(track.codec, nullptr); sent < 0)
            return std::unexpected(sentence(sent));
        if (auto drained = s.drain(track.codec, track.stream); !drained)
            return drained;
    }
    if (const int trailer = ff().av_write_trailer(s.output); trailer < 0)
        return std::unexpected(sentence(trailer));
    // Read before closing, which resets pb to null. That null also keeps the destructor from
    // closing the file twice.
    const int64_t size = ff().avio_seek(s.output->pb, 0, SEEK_CUR);
    if (size > 0)
        s.bytes = size;
    if (const int closed = ff().avio_closep(&s.output->pb); closed < 0)
        return std::unexpected(sentence(closed));
    return {};
}

// `frames` counts left-right pairs, so 480 frames are 960 floats. They are copied into pending,
// and the caller may reuse its buffer afterwards.
std::expected<void, QString> ScreenRecordingVideoWriter::appendSound(int track, const float* interleaved, qint64 frames)
{
    State& s = *m_state;
    if (track < 0 || track >= int(s.sounds.size()) || frames < 0)
        return std::unexpected(sentence(AVERROR(EINVAL)));
    SoundTrack& sound = s.sounds[size_t(track)];
    sound.pending.insert(sound.pending.end(), interleaved, interleaved + frames * soundChannels);
    return s.encodeSound(sound, false);
}

// After 1500 frames with blocks of 1024, this is 1024 encoded plus 476 pending. An unknown track
// counts as 0.
qint64 ScreenRecordingVideoWriter::soundFrames(int track) const
{
    const State& s = *m_state;
    if (track < 0 || track >= int(s.sounds.size()))
        return 0;
    const SoundTrack& sound = s.sounds[size_t(track)];
    return sound.encoded + qint64(sound.pending.size()) / soundChannels;
}

bool ScreenRecordingVideoWriter::hasWritten() const { return m_state->written; }

// Updated as packets are written and in finish(), so it is 0 until the first packet although the
// header is already out.
qint64 ScreenRecordingVideoWriter::bytesWritten() const { return m_state->bytes; }

} // namespace talvorn
