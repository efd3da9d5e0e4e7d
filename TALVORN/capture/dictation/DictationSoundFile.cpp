/*
 * Encodes captured 16-bit samples into a sound file and decodes media files back into such
 * samples, both through FFmpeg. Writing runs from open through any number of writes to finish:
 * samples collect in `pending`, leave it in encoder blocks, and each block's packets go to the
 * file before the next block is sent. Reading takes frames from the decoder, feeds it packets when
 * it asks for them, resamples to the caller's format and hands out blocks as they are made.
 * Destructors free the FFmpeg objects, so an early error return releases what was set up before
 * it.
 */
#include "TALVORN/capture/dictation/DictationSoundFile.h"

#include "platform/files/PrivateFolder.h"
#include "platform/libraries/FFmpegLibrary.h"

#include <cerrno>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace talvorn {

namespace {

// FFmpeg, opened on first use (platform/libraries/FFmpegLibrary.h).
constexpr auto& functions = platform::ffmpegReady;
constexpr auto& ff = platform::ffmpeg;
constexpr auto& sentence = platform::ffmpegSentence;

// An input opened through the file protocol only.
struct Input {
    AVFormatContext* context = nullptr;
    // A failed avformat_open_input frees the context and sets it to null, so this closes only an
    // input that did open.
    ~Input() {
        if (context)
            ff().avformat_close_input(&context);
    }
};

bool openInput(Input& input, const QString& path) {
    // A FIFO or a device would block or never end; only a plain file is a sound file.
    if (!functions() || !QFileInfo(path).isFile())
        return false;
    const QByteArray name = QFile::encodeName(path);
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = ff().avformat_open_input(&input.context, name.constData(), nullptr, &options);
    ff().av_dict_free(&options);
    return opened >= 0;
}

} // namespace

// MARK: writing

struct DictationSoundWriter::State {
    DictationSoundFormat format;
    Kind kind = Kind::aac;
    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* block = nullptr;
    AVPacket* packet = nullptr;
    int blockFrames = 1024;
    // Interleaved samples waiting for a whole encoder block.
    std::vector<qint16> pending;
    // Frames sent so far. It doubles as the next block's timestamp, because the codec's time base
    // is one over the sample rate.
    qint64 encoded = 0;
    bool finished = false;

    // Also runs for a writer that open() gave up halfway: the free calls accept null. finish()
    // leaves `pb` null, so the file is not closed twice. The trailer is left to finish() alone.
    ~State() {
        ff().av_packet_free(&packet);
        ff().av_frame_free(&block);
        ff().avcodec_free_context(&codec);
        if (output) {
            if (output->pb)
                ff().avio_closep(&output->pb);
            ff().avformat_free_context(output);
        }
    }

    // Moves each packet the encoder has ready into the file. EAGAIN means it wants more input and
    // EOF that it is flushed; both end the loop as success.
    std::expected<void, QString> drain() {
        for (;;) {
            const int got = ff().avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return {};
            if (got < 0)
                return std::unexpected(sentence(got));
            // Writing the header may have changed the stream's time base, so timestamps counted in
            // samples are converted to the one now in force.
            ff().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves it blank, so the loop reuses it
            // without an unref.
            if (const int wrote = ff().av_interleaved_write_frame(output, packet); wrote < 0)
                return std::unexpected(sentence(wrote));
        }
    }

    // Sends whole blocks, and with `flush` the remainder as one short block. With 2,500 mono
    // samples waiting and blocks of 1,024, two blocks go out at timestamps 0 and 1,024, and 452
    // samples stay for later. write() adds whole frames only, and the flush loop depends on that
    // to empty `pending`.
    std::expected<void, QString> encode(bool flush) {
        const int channels = format.channels;
        while (qint64(pending.size()) >= qint64(blockFrames) * channels || (flush && !pending.empty())) {
            const int frames = std::min<int>(blockFrames, int(pending.size() / size_t(channels)));
            // The encoder may still refer to the previous block; the frame needs a buffer of its
            // own before its samples are overwritten.
            if (const int writable = ff().av_frame_make_writable(block); writable < 0)
                return std::unexpected(sentence(writable));
            block->nb_samples = frames;
            if (kind == Kind::aac) {
                // The AAC encoder takes planar floats.
                for (int c = 0; c < channels; ++c) {
                    auto* plane = reinterpret_cast<float*>(block->data[c]);
                    // Sample c of frame i sits at i * channels + c: in stereo, the right sample of
                    // frame 3 is at index 7. The division maps -32,768 to -1.0 and 16,384 to 0.5.
                    for (int i = 0; i < frames; ++i)
                        plane[i] = float(pending[size_t(i) * size_t(channels) + size_t(c)]) / 32768.0f;
                }
            } else {
                std::copy_n(pending.begin(), qsizetype(frames) * channels, reinterpret_cast<qint16*>(block->data[0]));
            }
            pending.erase(pending.begin(), pending.begin() + qsizetype(frames) * channels);
            block->pts = encoded;
            encoded += frames;
            if (const int sent = ff().avcodec_send_frame(codec, block); sent < 0)
                return std::unexpected(sentence(sent));
            // Emptying the encoder after each frame leaves it room for the next, so the send above
            // has no EAGAIN case.
            if (auto drained = drain(); !drained)
                return drained;
        }
        return {};
    }
};

DictationSoundWriter::DictationSoundWriter(std::unique_ptr<State> state) : m_state(std::move(state)) {}

DictationSoundWriter::~DictationSoundWriter() = default;

// The encoder and its buffers are set up before the disk is touched, so a format the encoder
// refuses leaves no file. A failure after the file has been created leaves it in place.
std::expected<std::unique_ptr<DictationSoundWriter>, QString> DictationSoundWriter::open(const QString& path, Kind kind,
                                                                                          DictationSoundFormat format) {
    if (!functions())
        return std::unexpected(functions().error());
    // encode() uses one entry of the frame's data array per channel, and the array has
    // AV_NUM_DATA_POINTERS entries.
    if (format.sampleRate <= 0 || format.channels <= 0 || format.channels > AV_NUM_DATA_POINTERS)
        return std::unexpected(QCoreApplication::translate("DictationSoundFile", "The sound has no usable format."));
    const AVCodec* encoder = ff().avcodec_find_encoder(kind == Kind::aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE);
    if (!encoder)
        return std::unexpected(QCoreApplication::translate("DictationSoundFile", "This system's FFmpeg has no encoder for kept dictations."));
    auto state = std::make_unique<State>();
    state->format = format;
    state->kind = kind;
    const QByteArray name = QFile::encodeName(path);
    if (const int made = ff().avformat_alloc_output_context2(&state->output, nullptr, kind == Kind::aac ? "ipod" : "caf",
                                                             name.constData());
        made < 0)
        return std::unexpected(sentence(made));
    state->codec = ff().avcodec_alloc_context3(encoder);
    state->block = ff().av_frame_alloc();
    state->packet = ff().av_packet_alloc();
    if (!state->codec || !state->block || !state->packet)
        return std::unexpected(sentence(AVERROR(ENOMEM)));
    AVCodecContext* c = state->codec;
    c->sample_rate = format.sampleRate;
    c->sample_fmt = kind == Kind::aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    ff().av_channel_layout_default(&c->ch_layout, format.channels);
    if (kind == Kind::aac)
        c->bit_rate = aacBitRate;
    c->time_base = AVRational{1, format.sampleRate};
    // Such containers keep the codec's setup data in their header. The flag must be set before
    // avcodec_open2, which makes that data, and the copy into `codecpar` must come after it.
    if (state->output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int made = ff().avcodec_open2(c, encoder, nullptr); made < 0)
        return std::unexpected(sentence(made));
    state->stream = ff().avformat_new_stream(state->output, nullptr);
    if (!state->stream)
        return std::unexpected(sentence(AVERROR(ENOMEM)));
    state->stream->time_base = c->time_base;
    ff().avcodec_parameters_from_context(state->stream->codecpar, c);
    // The PCM encoder accepts any block length and reports a frame size of 0, so 1,024 is used
    // instead.
    state->blockFrames = c->frame_size > 0 ? c->frame_size : 1024;
    state->block->format = c->sample_fmt;
    state->block->sample_rate = format.sampleRate;
    ff().av_channel_layout_default(&state->block->ch_layout, format.channels);
    // The buffer is sized from the format, layout and sample count, so they are set first.
    // encode() may lower the count but does not exceed it.
    state->block->nb_samples = state->blockFrames;
    if (const int got = ff().av_frame_get_buffer(state->block, 0); got < 0)
        return std::unexpected(sentence(got));
    // Every recording gets a fresh name, taken by creating it owner-only: never a write over a file, nor
    // through a link, and FFmpeg then opens the file that is already there.
    if (const auto created = platform::PrivateFolder::createFile(path); !created)
        return std::unexpected(created.error().error == EEXIST
                                   ? QCoreApplication::translate("DictationSoundFile", "The recording file already exists.")
                                   : created.error().message);
    if (const int made = ff().avio_open(&state->output->pb, name.constData(), AVIO_FLAG_WRITE); made < 0)
        return std::unexpected(sentence(made));
    if (const int header = ff().avformat_write_header(state->output, nullptr); header < 0)
        return std::unexpected(sentence(header));
    return std::unique_ptr<DictationSoundWriter>(new DictationSoundWriter(std::move(state)));
}

// The samples are copied, so the caller's buffer is free on return. Success does not mean they
// were encoded: 160 mono frames wait until a whole block has collected.
std::expected<void, QString> DictationSoundWriter::write(const qint16* interleaved, qsizetype frames) {
    State& s = *m_state;
    if (s.finished || frames < 0)
        return std::unexpected(sentence(AVERROR(EINVAL)));
    s.pending.insert(s.pending.end(), interleaved, interleaved + frames * s.format.channels);
    return s.encode(false);
}

// The order is fixed: last short block, end signal, held-back packets, trailer, close. The first
// failure ends the sequence, and a later call returns success without trying again.
std::expected<void, QString> DictationSoundWriter::finish() {
    State& s = *m_state;
    if (s.finished)
        return {};
    s.finished = true;
    if (auto encoded = s.encode(true); !encoded)
        return encoded;
    // A null frame announces the end of the sound; without it the packets the encoder delays would
    // not come out.
    if (const int sent = ff().avcodec_send_frame(s.codec, nullptr); sent < 0)
        return std::unexpected(sentence(sent));
    if (auto drained = s.drain(); !drained)
        return drained;
    if (const int trailer = ff().av_write_trailer(s.output); trailer < 0)
        return std::unexpected(sentence(trailer));
    // Closing writes out buffered bytes, so a disk error may show only here.
    if (const int closed = ff().avio_closep(&s.output->pb); closed < 0)
        return std::unexpected(sentence(closed));
    return {};
}

// MARK: reading

std::expected<void, DictationSoundReadFailure> readSoundFile(const QString& path, const DictationSoundReadHandlers& handlers,
                                                             const ArchiveCancellation& cancellation) {
    using Failure = DictationSoundReadFailure;
    const auto fail = [](Failure::Kind kind) { return std::unexpected(Failure{kind}); };
    Input input;
    if (!openInput(input, path) || ff().avformat_find_stream_info(input.context, nullptr) < 0)
        return fail(Failure::Kind::unreadable);
    const int index = ff().av_find_best_stream(input.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A file that opens but has no audio track, such as a silent video, is told apart from one
    // that cannot be read.
    if (index == AVERROR_STREAM_NOT_FOUND)
        return fail(Failure::Kind::noSound);
    if (index < 0)
        return fail(Failure::Kind::unreadable);
    const AVStream* stream = input.context->streams[index];
    const AVCodec* decoder = ff().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return fail(Failure::Kind::unreadable);
    struct Resources {
        AVCodecContext* codec = nullptr;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        SwrContext* resample = nullptr;
        ~Resources() {
            ff().swr_free(&resample);
            ff().av_frame_free(&frame);
            ff().av_packet_free(&packet);
            ff().avcodec_free_context(&codec);
        }
    } r;
    r.codec = ff().avcodec_alloc_context3(decoder);
    r.packet = ff().av_packet_alloc();
    r.frame = ff().av_frame_alloc();
    if (!r.codec || !r.packet || !r.frame || ff().avcodec_parameters_to_context(r.codec, stream->codecpar) < 0 ||
        ff().avcodec_open2(r.codec, decoder, nullptr) < 0)
        return fail(Failure::Kind::unreadable);

    // The container gives its length in microseconds: 12,500,000 is 12.5 seconds. An unknown
    // length becomes 0, which turns off the fractions in the loop.
    const double duration = input.context->duration > 0 ? double(input.context->duration) / AV_TIME_BASE : 0;
    const double timeBase = av_q2d(stream->time_base);
    const int outRate = handlers.format.sampleRate;
    const int outChannels = handlers.format.channels;
    if (outRate <= 0 || outChannels <= 0 || outChannels > AV_NUM_DATA_POINTERS)
        return fail(Failure::Kind::unreadable);
    // Reused for each block, so the pointer the samples handler gets is valid only during that
    // call.
    std::vector<qint16> converted;
    AVChannelLayout layout{};
    ff().av_channel_layout_default(&layout, outChannels);
    // Made from the first decoded frame: a header's layout and rate may differ from what the decoder gives.
    // Returns the samples made, or -1; `frame` null drains what the resampler holds.
    const auto convert = [&](AVFrame* frame) -> int {
        if (!r.resample) {
            if (!frame ||
                ff().swr_alloc_set_opts2(&r.resample, &layout, AV_SAMPLE_FMT_S16, outRate, &frame->ch_layout,
                                         AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                ff().swr_init(r.resample) < 0)
                return -1;
        }
        // Room for the frame at the new rate plus 256 spare: 1,024 frames going from 44,100 to
        // 16,000 Hz need 372 + 256 = 628. Output that does not fit stays in the resampler for a
        // later call.
        const int room =
            (frame ? int(std::ceil(double(frame->nb_samples) * outRate / std::max(1, frame->sample_rate))) : 0) + 256;
        converted.resize(size_t(room) * size_t(outChannels));
        auto* out = reinterpret_cast<uint8_t*>(converted.data());
        const int made = ff().swr_convert(r.resample, &out, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                          frame ? frame->nb_samples : 0);
        if (made < 0)
            return -1;
        if (made > 0 && handlers.samples)
            handlers.samples(converted.data(), qsizetype(made) * outChannels);
        return made;
    };

    bool ended = false;
    bool any = false;
    // A packet is read only after the decoder has answered EAGAIN, so it has room for it. Failure
    // or cancellation can follow samples already handed out, so what the caller collected may be
    // partial.
    for (;;) {
        if (isCancelled(cancellation))
            return fail(Failure::Kind::cancelled);
        const int received = ff().avcodec_receive_frame(r.codec, r.frame);
        if (received == 0) {
            any = true;
            const bool ok = convert(r.frame) >= 0;
            // With a time base of 1/48,000, pts 96,000 is second 2, which is 0.25 of an 8 second
            // file. The clamp covers timestamps outside the stated length.
            if (handlers.progress && duration > 0 && r.frame->pts != AV_NOPTS_VALUE)
                handlers.progress(std::clamp(double(r.frame->pts) * timeBase / duration, 0.0, 1.0));
            ff().av_frame_unref(r.frame);
            if (!ok)
                return fail(Failure::Kind::unreadable);
            continue;
        }
        if (received == AVERROR_EOF)
            break;
        if (received != AVERROR(EAGAIN))
            return fail(Failure::Kind::unreadable);
        if (ended)
            break;
        const int read = ff().av_read_frame(input.context, r.packet);
        if (read == AVERROR_EOF) {
            ended = true;
            // A null packet makes the decoder give out the frames it still holds before it answers
            // EOF.
            ff().avcodec_send_packet(r.codec, nullptr);
            continue;
        }
        if (read < 0)
            return fail(Failure::Kind::unreadable);
        if (r.packet->stream_index == index) {
            // A damaged packet is skipped: the rest of the sound is still worth hearing.
            const int sent = ff().avcodec_send_packet(r.codec, r.packet);
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                ff().av_packet_unref(r.packet);
                return fail(Failure::Kind::unreadable);
            }
        }
        ff().av_packet_unref(r.packet);
    }
    // Damaged packets are skipped, so a file with nothing else would otherwise pass as an empty
    // success. A decoded frame also guarantees the resampler that convert(nullptr) needs below.
    if (!any)
        return fail(Failure::Kind::unreadable);
    // What the resampler still holds.
    for (int made = 1; made > 0;) {
        // A call without a frame makes at most 256 frames, so it is repeated until one makes none.
        made = convert(nullptr);
        if (made < 0)
            return fail(Failure::Kind::unreadable);
    }
    // Sent even when the length was unknown and no fractions were reported.
    if (handlers.progress)
        handlers.progress(1.0);
    return {};
}

// Takes the length from the container's information, without decoding the whole sound.
std::optional<double> soundFileDuration(const QString& path) {
    Input input;
    if (!openInput(input, path) || ff().avformat_find_stream_info(input.context, nullptr) < 0)
        return std::nullopt;
    if (input.context->duration <= 0 || input.context->duration == AV_NOPTS_VALUE)
        return std::nullopt;
    const double seconds = double(input.context->duration) / AV_TIME_BASE;
    return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
}

} // namespace talvorn
