#include "TALVORN/files/filetools/AudioConverter.h"

#include "TALVORN/output/FileJobCause.h"
#include "TALVORN/output/HiddenOutputFile.h"

#include "platform/files/FileDescriptor.h"
#include "platform/libraries/FFmpegLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace talvorn {

namespace {

constexpr auto& ff = platform::ffmpeg;

QString tr(const char* text) { return QCoreApplication::translate("AudioConverter", text); }

std::unexpected<AudioConvertFailure> fail(AudioConvertError error) { return std::unexpected(AudioConvertFailure{error}); }

struct Input {
    AVFormatContext* context = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // Read, but with no sound track at all (a silent video): said as such, not as unreadable.
    bool noSound = false;
    ~Input() {
        ff().av_frame_free(&frame);
        ff().av_packet_free(&packet);
        ff().avcodec_free_context(&codec);
        if (context)
            ff().avformat_close_input(&context);
    }
};

// Only a plain file through the file protocol: a FIFO or a device would block or never end.
bool openInput(Input& in, const QString& path) {
    if (!platform::ffmpegLibrary() || !QFileInfo(path).isFile())
        return false;
    const QByteArray name = QFile::encodeName(path);
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = ff().avformat_open_input(&in.context, name.constData(), nullptr, &options);
    ff().av_dict_free(&options);
    if (opened < 0 || ff().avformat_find_stream_info(in.context, nullptr) < 0)
        return false;
    in.stream = ff().av_find_best_stream(in.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    in.noSound = in.stream == AVERROR_STREAM_NOT_FOUND;
    if (in.stream < 0)
        return false;
    const AVStream* stream = in.context->streams[in.stream];
    const AVCodec* decoder = ff().avcodec_find_decoder(stream->codecpar->codec_id);
    in.codec = decoder ? ff().avcodec_alloc_context3(decoder) : nullptr;
    in.packet = ff().av_packet_alloc();
    in.frame = ff().av_frame_alloc();
    if (!in.codec || !in.packet || !in.frame || ff().avcodec_parameters_to_context(in.codec, stream->codecpar) < 0)
        return false;
    // Decoders that can (FLAC among them) decode several frames at once, one per core: the read-back
    // of a new lossless file decodes all of it, and on one core that took longer than encoding it.
    in.codec->thread_count = 0;
    in.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    return ff().avcodec_open2(in.codec, decoder, nullptr) >= 0;
}

// Feeds every decoded frame to `take` (false stops with `unwritable`). Damaged packets are skipped.
template <typename Take>
std::expected<void, AudioConvertFailure> decodeAll(Input& in, const ArchiveCancellation& cancellation, Take&& take) {
    bool ended = false;
    for (;;) {
        if (isCancelled(cancellation))
            return fail(AudioConvertError::cancelled);
        const int received = ff().avcodec_receive_frame(in.codec, in.frame);
        if (received == 0) {
            const bool ok = take(in.frame);
            ff().av_frame_unref(in.frame);
            if (!ok)
                return fail(AudioConvertError::unwritable);
            continue;
        }
        if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && ended))
            return {};
        if (received != AVERROR(EAGAIN))
            return fail(AudioConvertError::unreadable);
        const int read = ff().av_read_frame(in.context, in.packet);
        if (read == AVERROR_EOF) {
            ended = true;
            ff().avcodec_send_packet(in.codec, nullptr);
            continue;
        }
        if (read < 0)
            return fail(AudioConvertError::unreadable);
        if (in.packet->stream_index == in.stream) {
            const int sent = ff().avcodec_send_packet(in.codec, in.packet);
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                ff().av_packet_unref(in.packet);
                return fail(AudioConvertError::unreadable);
            }
        }
        ff().av_packet_unref(in.packet);
    }
}

// The file the muxer fills, and the errno of its first failed write: the muxer only hears "error", the
// user must hear why.
struct Descriptor {
    int fd = -1;
    int error = 0;
};

// The failure of a write or create that failed with `error`.
std::unexpected<AudioConvertFailure> failWrite(int error) {
    switch (fileJobCauseOfWrite(error).value_or(FileJobCause::unreadableInput)) {
    case FileJobCause::diskFull: return fail(AudioConvertError::diskFull);
    case FileJobCause::folderRefuses: return fail(AudioConvertError::folderRefuses);
    case FileJobCause::unreadableInput: break;
    }
    return fail(AudioConvertError::unwritable);
}

// The muxer writes through this descriptor, so the file it fills is the one made exclusively.
int writeDescriptor(void* opaque, uint8_t* data, int size) {
    auto* target = static_cast<Descriptor*>(opaque);
    for (int done = 0; done < size;) {
        const ssize_t wrote = ::write(target->fd, data + done, size_t(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (target->error == 0)
                target->error = wrote < 0 ? errno : ENOSPC;
            return AVERROR(target->error);
        }
        done += int(wrote);
    }
    return size;
}

int64_t seekDescriptor(void* opaque, int64_t offset, int whence) {
    const int fd = static_cast<Descriptor*>(opaque)->fd;
    if (whence == AVSEEK_SIZE) {
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        const off_t end = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, here, SEEK_SET);
        return end;
    }
    const off_t moved = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return moved < 0 ? AVERROR(errno) : int64_t(moved);
}

struct Codec {
    AVCodecID id;
    const char* muxer;
    AVSampleFormat sampleFormat;
    // The depth the encoder is told it writes; 0 for its own default.
    int bits = 0;
};

// `deep`: the source holds more than 16 bits a sample, and every lossless format here keeps 24.
Codec codecOf(AudioFormat format, bool deep = false) {
    switch (format) {
    case AudioFormat::m4a: return {AV_CODEC_ID_AAC, "ipod", AV_SAMPLE_FMT_FLTP};
    case AudioFormat::alac: return deep ? Codec{AV_CODEC_ID_ALAC, "ipod", AV_SAMPLE_FMT_S32P, 24}
                                        : Codec{AV_CODEC_ID_ALAC, "ipod", AV_SAMPLE_FMT_S16P};
    case AudioFormat::flac: return deep ? Codec{AV_CODEC_ID_FLAC, "flac", AV_SAMPLE_FMT_S32, 24}
                                        : Codec{AV_CODEC_ID_FLAC, "flac", AV_SAMPLE_FMT_S16};
    case AudioFormat::aiff: return deep ? Codec{AV_CODEC_ID_PCM_S24BE, "aiff", AV_SAMPLE_FMT_S32, 24}
                                        : Codec{AV_CODEC_ID_PCM_S16BE, "aiff", AV_SAMPLE_FMT_S16};
    case AudioFormat::wav:
    case AudioFormat::mp3: break;
    }
    if (deep && format == AudioFormat::wav)
        return {AV_CODEC_ID_PCM_S24LE, "wav", AV_SAMPLE_FMT_S32, 24};
    return {AV_CODEC_ID_PCM_S16LE, "wav", AV_SAMPLE_FMT_S16};
}

// Whether a source holds more than 16 bits a sample: a lossless one that says so (FLAC, ALAC, WavPack)
// or plain samples of 24 or 32 bits, integer or floating point. A lossy source has no depth of its own.
bool isDeep(const AVCodecParameters* par) {
    const bool plain = par->codec_id >= AV_CODEC_ID_FIRST_AUDIO && par->codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
    return par->bits_per_raw_sample > 16 || (plain && par->bits_per_coded_sample > 16);
}

// No bit rate is asked of AAC; 128 kb/s a channel is transparent for speech and music alike.
constexpr int64_t aacBitRatePerChannel = 128000;

// Decoded frames as interleaved 16-bit (or, for a deep source, 32-bit) samples at the given rate and
// channel count, whatever the decoder gives.
template <typename Sample>
struct InterleaverOf {
    static constexpr AVSampleFormat format = sizeof(Sample) == 2 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
    SwrContext* resample = nullptr;
    std::vector<Sample> converted;

    ~InterleaverOf() { ff().swr_free(&resample); }

    std::optional<std::span<const Sample>> take(AVFrame* frame, int rate, int channels) {
        if (!resample) {
            AVChannelLayout layout{};
            ff().av_channel_layout_default(&layout, channels);
            if (ff().swr_alloc_set_opts2(&resample, &layout, format, rate, &frame->ch_layout,
                                         AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                ff().swr_init(resample) < 0)
                return std::nullopt;
        }
        const int room = frame->nb_samples + 256;
        converted.resize(size_t(room) * size_t(channels));
        auto* out = reinterpret_cast<uint8_t*>(converted.data());
        const int made = ff().swr_convert(resample, &out, room, const_cast<const uint8_t**>(frame->extended_data),
                                          frame->nb_samples);
        if (made < 0)
            return std::nullopt;
        return std::span<const Sample>(converted.data(), size_t(made) * size_t(channels));
    }
};
using Interleaver = InterleaverOf<int16_t>;

// Writes decoded sound into an already open descriptor in one of the written formats, keeping the
// rate and channels: 16-bit samples reach the encoder, or 32-bit ones for a deep source written 24
// bits deep.
template <typename Sample>
struct Writer {
    AVFormatContext* output = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* block = nullptr;
    AVPacket* packet = nullptr;
    InterleaverOf<Sample> interleaved;
    Descriptor target;
    int channels = 0;
    int blockFrames = 4096;
    int64_t encoded = 0;
    std::vector<Sample> pending;

    ~Writer() {
        ff().av_packet_free(&packet);
        ff().av_frame_free(&block);
        ff().avcodec_free_context(&codec);
        if (output)
            ff().avformat_free_context(output);
        if (io) {
            ff().av_free(io->buffer);
            ff().avio_context_free(&io);
        }
    }

    bool open(int descriptor, AudioFormat format, int rate, int channelCount) {
        target.fd = descriptor;
        channels = channelCount;
        const Codec kind = codecOf(format, sizeof(Sample) > 2);
        const AVCodec* encoder = ff().avcodec_find_encoder(kind.id);
        if (!encoder || ff().avformat_alloc_output_context2(&output, nullptr, kind.muxer, nullptr) < 0)
            return false;
        codec = ff().avcodec_alloc_context3(encoder);
        block = ff().av_frame_alloc();
        packet = ff().av_packet_alloc();
        if (!codec || !block || !packet)
            return false;
        codec->sample_rate = rate;
        codec->sample_fmt = kind.sampleFormat;
        if (kind.bits > 0)
            codec->bits_per_raw_sample = kind.bits;
        ff().av_channel_layout_default(&codec->ch_layout, channels);
        codec->time_base = AVRational{1, rate};
        if (kind.id == AV_CODEC_ID_AAC)
            codec->bit_rate = aacBitRatePerChannel * channels;
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (ff().avcodec_open2(codec, encoder, nullptr) < 0)
            return false;
        stream = ff().avformat_new_stream(output, nullptr);
        if (!stream)
            return false;
        stream->time_base = codec->time_base;
        ff().avcodec_parameters_from_context(stream->codecpar, codec);
        blockFrames = codec->frame_size > 0 ? codec->frame_size : 4096;
        block->format = codec->sample_fmt;
        block->sample_rate = rate;
        ff().av_channel_layout_default(&block->ch_layout, channels);
        block->nb_samples = blockFrames;
        if (ff().av_frame_get_buffer(block, 0) < 0)
            return false;
        constexpr int ioBuffer = 65536;
        auto* buffer = static_cast<unsigned char*>(ff().av_malloc(ioBuffer));
        io = buffer ? ff().avio_alloc_context(buffer, ioBuffer, 1, &target, nullptr, writeDescriptor, seekDescriptor) : nullptr;
        if (!io) {
            ff().av_free(buffer);
            return false;
        }
        io->seekable = AVIO_SEEKABLE_NORMAL;
        output->pb = io;
        output->flags |= AVFMT_FLAG_CUSTOM_IO;
        return ff().avformat_write_header(output, nullptr) >= 0;
    }

    bool drain() {
        for (;;) {
            const int got = ff().avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            ff().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (ff().av_interleaved_write_frame(output, packet) < 0)
                return false;
        }
    }

    // Whole blocks go to the encoder (and on `flush` the rest); what is taken leaves `pending` once,
    // at the end, where dropping each block from its front moved the rest every time.
    bool encode(bool flush) {
        const size_t width = size_t(channels);
        size_t taken = 0;
        const auto left = [&] { return pending.size() - taken; };
        bool ok = true;
        while (ok && (left() >= size_t(blockFrames) * width || (flush && left() > 0))) {
            const int frames = int(std::min(size_t(blockFrames), left() / width));
            if (ff().av_frame_make_writable(block) < 0) {
                ok = false;
                break;
            }
            block->nb_samples = frames;
            const Sample* from = pending.data() + taken;
            constexpr float fullScale = sizeof(Sample) == 2 ? 32768.0f : 2147483648.0f;
            switch (codec->sample_fmt) {
            case AV_SAMPLE_FMT_FLTP:
                for (size_t c = 0; c < width; ++c) {
                    auto* to = reinterpret_cast<float*>(block->data[c]);
                    for (int i = 0; i < frames; ++i)
                        to[i] = float(from[size_t(i) * width + c]) / fullScale;
                }
                break;
            case AV_SAMPLE_FMT_S16P:
            case AV_SAMPLE_FMT_S32P:
                for (size_t c = 0; c < width; ++c) {
                    auto* to = reinterpret_cast<Sample*>(block->data[c]);
                    for (int i = 0; i < frames; ++i)
                        to[i] = from[size_t(i) * width + c];
                }
                break;
            default: std::memcpy(block->data[0], from, size_t(frames) * width * sizeof(Sample)); break;
            }
            taken += size_t(frames) * width;
            block->pts = encoded;
            encoded += frames;
            ok = ff().avcodec_send_frame(codec, block) >= 0 && drain();
        }
        pending.erase(pending.begin(), pending.begin() + qsizetype(taken));
        return ok;
    }

    bool take(AVFrame* frame) {
        const auto samples = interleaved.take(frame, codec->sample_rate, channels);
        if (!samples)
            return false;
        pending.insert(pending.end(), samples->begin(), samples->end());
        return pending.size() < size_t(AudioConverter::copyBlockFrames) * size_t(channels) || encode(false);
    }

    bool finish() {
        if (!encode(true) || ff().avcodec_send_frame(codec, nullptr) < 0 || !drain())
            return false;
        if (ff().av_write_trailer(output) < 0)
            return false;
        ff().avio_flush(io);
        return io->error >= 0;
    }
};

// The conversion into one sample width.
template <typename Sample>
std::expected<qint64, AudioConvertFailure> transcodeAs(Input& in, int fd, AudioFormat format,
                                                       const ArchiveCancellation& cancellation) {
    const AVCodecParameters* par = in.context->streams[in.stream]->codecpar;
    Writer<Sample> writer;
    if (!writer.open(fd, format, par->sample_rate, par->ch_layout.nb_channels))
        return fail(AudioConvertError::unwritable);
    qint64 frames = 0;
    auto decoded = decodeAll(in, cancellation, [&](AVFrame* frame) {
        frames += frame->nb_samples;
        return writer.take(frame);
    });
    if (!decoded && decoded.error().error == AudioConvertError::unwritable && writer.target.error != 0)
        return failWrite(writer.target.error);
    if (!decoded)
        return std::unexpected(decoded.error());
    if (frames <= 0)
        return fail(AudioConvertError::unreadable);
    if (!writer.finish())
        return failWrite(writer.target.error);
    if (::fsync(fd) != 0)
        return failWrite(errno);
    return frames;
}

// Decodes `source` into a new file held open at `fd`, flushed to the disk before the decoded frames
// count is given. A lossless format keeps a deep source 24 bits deep; AAC takes its own floats.
std::expected<qint64, AudioConvertFailure> transcode(Input& in, int fd, AudioFormat format,
                                                     const ArchiveCancellation& cancellation) {
    const AVCodecParameters* par = in.context->streams[in.stream]->codecpar;
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0 || par->ch_layout.nb_channels > AV_NUM_DATA_POINTERS)
        return fail(AudioConvertError::unreadable);
    const bool deep = isDeep(par) && format != AudioFormat::m4a && format != AudioFormat::mp3;
    return deep ? transcodeAs<int32_t>(in, fd, format, cancellation) : transcodeAs<int16_t>(in, fd, format, cancellation);
}

constexpr int highestNumber = 9999;

// "Name.ext", "Name 2.ext", …: the names a new sound takes beside its source, the first free one.
HiddenOutputFile::NameFor soundNames(const QString& base, const QString& extension) {
    return [base, extension](int n) {
        return n == 1 ? QStringLiteral("%1.%2").arg(base, extension) : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(extension);
    };
}

// The frames of a written file counted from its packets, each read to the end of the file as the
// demuxer finds it: a file cut short, or one whose frames cannot be found, has fewer. Decoding them
// all as well took as long as encoding a lossless file. None when a packet does not say how long it
// is, or the stream has no rate, so the count must come from decoding.
std::optional<AudioConverter::SoundShape> packetShape(const QString& path, const ArchiveCancellation& cancellation) {
    Input in;
    if (!openInput(in, path))
        return std::nullopt;
    const AVStream* stream = in.context->streams[in.stream];
    const int rate = stream->codecpar->sample_rate;
    if (rate <= 0)
        return std::nullopt;
    AudioConverter::SoundShape shape{0, rate, stream->codecpar->ch_layout.nb_channels};
    for (;;) {
        if (isCancelled(cancellation))
            return std::nullopt;
        const int read = ff().av_read_frame(in.context, in.packet);
        if (read == AVERROR_EOF)
            return shape;
        if (read < 0)
            return std::nullopt;
        const bool ours = in.packet->stream_index == in.stream;
        const int64_t duration = in.packet->duration;
        ff().av_packet_unref(in.packet);
        if (!ours)
            continue;
        if (duration <= 0)
            return std::nullopt;
        shape.frames += ff().av_rescale_q(duration, stream->time_base, AVRational{1, rate});
    }
}

// What a new file reads back as: counted from its packets, else decoded.
std::expected<AudioConverter::SoundShape, AudioConvertFailure> readBack(const QString& path, const ArchiveCancellation& cancellation) {
    if (const auto counted = packetShape(path, cancellation))
        return *counted;
    return AudioConverter::readShape(path, cancellation);
}

bool readsBackComplete(const QString& path, qint64 frames, qint64 tolerance, const ArchiveCancellation& cancellation) {
    const auto shape = readBack(path, cancellation);
    return shape && shape->frames >= frames - tolerance;
}

// Ends the encoder: asked first, then made to. Every way out of a conversion passes here.
void endEncoder(QProcess& encoder) {
    if (encoder.state() == QProcess::NotRunning)
        return;
    encoder.terminate();
    if (!encoder.waitForFinished(1000)) {
        encoder.kill();
        encoder.waitForFinished(1000);
    }
}

std::expected<QString, AudioConvertFailure> convertToMP3(const QString& source, const ArchiveCancellation& cancellation,
                                                         const QStringList& folders, const ArchiveWorkingNames* notes) {
    const auto encoder = AudioConverter::mp3Encoder(folders);
    if (!encoder)
        return fail(AudioConvertError::noMP3Encoder);
    Input in;
    if (!openInput(in, source))
        return fail(in.noSound ? AudioConvertError::noSound : AudioConvertError::unreadable);
    // MP3 holds one or two channels: a surround sound is refused before anything is written rather
    // than mixed down without a word.
    const AVCodecParameters* par = in.context->streams[in.stream]->codecpar;
    const int sourceRate = par->sample_rate;
    const int channels = par->ch_layout.nb_channels;
    if (channels > 2)
        return fail(AudioConvertError::tooManyChannels);
    if (sourceRate <= 0 || channels <= 0)
        return fail(AudioConvertError::unreadable);
    // Owner-only, and gone on every way out with what it holds.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/TALVORN-mp3-XXXXXX"));
    if (!scratch.isValid())
        return std::unexpected(AudioConvertFailure{AudioConvertError::temporaryFolder, scratch.errorString()});
    // Locked while in use: another TALVORN starting meanwhile sweeps only the folders no conversion holds.
    platform::FileDescriptor inUse = platform::FileDescriptor::openFolder(scratch.path());
    if (!inUse.valid() || ::flock(inUse.get(), LOCK_EX) != 0)
        return std::unexpected(AudioConvertFailure{AudioConvertError::temporaryFolder, QString::fromLocal8Bit(std::strerror(errno))});
    inUse = platform::FileDescriptor::holdingLock(inUse.release());
    const QString mp3 = scratch.filePath(QStringLiteral("sound.mp3"));

    QProcess child;
    child.setProgram(encoder->path);
    child.setArguments(AudioConverter::mp3Arguments(sourceRate, channels, mp3, encoder->isLame));
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    // Should TALVORN itself be killed, the encoder goes with it.
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.start();
    if (!child.waitForStarted(5000)) {
        endEncoder(child);
        return fail(AudioConvertError::unwritable);
    }
    // The sound reaches the encoder through its standard input as it is decoded, so both work at
    // once: writing it whole to a temporary WAV first cost a tenth of the conversion. A little is
    // kept ahead of the encoder, no more.
    Interleaver pcm;
    qint64 frames = 0;
    const auto feedEncoder = [&](AVFrame* frame) {
        frames += frame->nb_samples;
        const auto samples = pcm.take(frame, sourceRate, channels);
        if (!samples || child.write(reinterpret_cast<const char*>(samples->data()), qint64(samples->size_bytes())) < 0)
            return false;
        while (child.bytesToWrite() > AudioConverter::encoderFeedAhead) {
            if (child.state() != QProcess::Running || isCancelled(cancellation) ||
                (!child.waitForBytesWritten(AudioConverter::encoderPollMilliseconds) && child.error() == QProcess::WriteError))
                return false;
        }
        return true;
    };
    const auto decoded = decodeAll(in, cancellation, feedEncoder);
    if (!decoded || frames <= 0) {
        endEncoder(child);
        if (isCancelled(cancellation))
            return fail(AudioConvertError::cancelled);
        return std::unexpected(decoded ? AudioConvertFailure{AudioConvertError::unreadable} : decoded.error());
    }
    child.closeWriteChannel();
    while (!child.waitForFinished(AudioConverter::encoderPollMilliseconds)) {
        if (child.state() == QProcess::NotRunning)
            break;
        if (isCancelled(cancellation)) {
            endEncoder(child);
            return fail(AudioConvertError::cancelled);
        }
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return fail(AudioConvertError::unwritable);
    // MP3 has no rate above 48 kHz, so the encoder resamples a 96 kHz sound: the same length holds
    // fewer frames at the rate the file reads back at.
    const auto shape = readBack(mp3, cancellation);
    const qint64 expected = shape && shape->sampleRate > 0 && shape->sampleRate != sourceRate
                                ? frames * shape->sampleRate / sourceRate
                                : frames;
    if (!shape || shape->frames < expected - AudioConverter::mp3ReadBackTolerance)
        return fail(isCancelled(cancellation) ? AudioConvertError::cancelled : AudioConvertError::unverified);

    // The private folder is usually on another file system than the source: the sound is copied into
    // a working file of ours beside the source, then given its name.
    const QFileInfo info(source);
    auto out = HiddenOutputFile::create(info.absolutePath(), info.completeBaseName() + QStringLiteral(".mp3"), notes);
    if (!out)
        return failWrite(out.error());
    QFile from(mp3);
    bool copied = from.open(QIODevice::ReadOnly);
    while (copied && !from.atEnd()) {
        const QByteArray chunk = from.read(1 << 20);
        if (chunk.isEmpty())
            return fail(AudioConvertError::unwritable);
        if (const auto written = out->write(chunk); !written)
            return failWrite(written.error());
    }
    if (copied)
        if (auto published = out->publish(soundNames(info.completeBaseName(), QStringLiteral("mp3")), highestNumber))
            return *published;
    return fail(AudioConvertError::unwritable);
}

} // namespace

QString AudioConvertFailure::message() const {
    switch (error) {
    case AudioConvertError::unreadable: return tr("This sound file can't be read.");
    case AudioConvertError::noSound: return tr("This file has no sound to convert.");
    case AudioConvertError::unwritable: return tr("The new file couldn't be written next to the original.");
    case AudioConvertError::diskFull: return fileJobCauseSentence(FileJobCause::diskFull);
    case AudioConvertError::folderRefuses: return fileJobCauseSentence(FileJobCause::folderRefuses);
    case AudioConvertError::unverified: return tr("The new file didn't read back complete, so it was removed.");
    case AudioConvertError::noMP3Encoder:
        return tr("MP3 needs LAME or FFmpeg, which this system doesn't include. Install one (sudo apt install lame) and "
                  "try again.");
    case AudioConvertError::cancelled: return tr("The conversion was cancelled.");
    case AudioConvertError::tooManyChannels:
        return tr("MP3 holds at most two channels, and this sound has more. Choose FLAC, ALAC or WAV to keep every "
                  "channel.");
    case AudioConvertError::temporaryFolder:
        return detail.isEmpty() ? tr("The temporary folder for the MP3 couldn't be made.") : detail;
    }
    return {};
}

namespace AudioConverter {

QString extension(AudioFormat format) {
    switch (format) {
    case AudioFormat::m4a:
    case AudioFormat::alac: return QStringLiteral("m4a");
    case AudioFormat::flac: return QStringLiteral("flac");
    case AudioFormat::wav: return QStringLiteral("wav");
    case AudioFormat::aiff: return QStringLiteral("aiff");
    case AudioFormat::mp3: return QStringLiteral("mp3");
    }
    return {};
}

QString title(AudioFormat format) {
    switch (format) {
    case AudioFormat::m4a: return tr("M4A (AAC)");
    case AudioFormat::alac: return tr("Apple Lossless");
    case AudioFormat::flac: return tr("FLAC");
    case AudioFormat::wav: return tr("WAV");
    case AudioFormat::aiff: return tr("AIFF");
    case AudioFormat::mp3: return tr("MP3");
    }
    return {};
}

QStringList encoderFolders() { return {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")}; }

std::optional<Mp3Encoder> mp3Encoder(const QStringList& folders) {
    for (const QString& name : {QStringLiteral("lame"), QStringLiteral("ffmpeg")}) {
        for (const QString& folder : folders) {
            const QFileInfo candidate(QDir(folder).filePath(name));
            if (candidate.isFile() && candidate.isExecutable())
                return Mp3Encoder{candidate.absoluteFilePath(), name == QStringLiteral("lame")};
        }
    }
    return std::nullopt;
}

QStringList mp3Arguments(int rate, int channels, const QString& mp3, bool isLame) {
    if (isLame)
        return {QStringLiteral("--quiet"), QStringLiteral("-r"), QStringLiteral("-s"), QString::number(rate / 1000.0, 'g', 10),
                QStringLiteral("--bitwidth"), QStringLiteral("16"), QStringLiteral("--signed"), QStringLiteral("--little-endian"),
                QStringLiteral("-m"), channels == 1 ? QStringLiteral("m") : QStringLiteral("j"), QStringLiteral("-V"),
                QStringLiteral("2"), QStringLiteral("-"), mp3};
    return {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-n"),
            QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QString::number(rate),
            QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-i"), QStringLiteral("pipe:0"),
            QStringLiteral("-vn"), QStringLiteral("-codec:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
            QStringLiteral("2"), mp3};
}

std::expected<SoundShape, AudioConvertFailure> readShape(const QString& path, const ArchiveCancellation& cancellation) {
    Input in;
    if (!openInput(in, path))
        return fail(in.noSound ? AudioConvertError::noSound : AudioConvertError::unreadable);
    SoundShape shape;
    auto decoded = decodeAll(in, cancellation, [&](AVFrame* frame) {
        shape.frames += frame->nb_samples;
        shape.sampleRate = frame->sample_rate;
        shape.channels = frame->ch_layout.nb_channels;
        return true;
    });
    if (!decoded)
        return std::unexpected(decoded.error());
    return shape;
}

std::expected<QString, AudioConvertFailure> convert(const QString& source, AudioFormat format,
                                                    const ArchiveCancellation& cancellation, const QStringList& folders,
                                                    const ArchiveWorkingNames* notes) {
    if (format == AudioFormat::mp3)
        return convertToMP3(source, cancellation, folders, notes);
    Input in;
    if (!openInput(in, source))
        return fail(in.noSound ? AudioConvertError::noSound : AudioConvertError::unreadable);
    const QFileInfo info(source);
    auto out = HiddenOutputFile::create(info.absolutePath(), info.completeBaseName() + QLatin1Char('.') + extension(format),
                                        notes);
    if (!out)
        return failWrite(out.error());
    auto frames = transcode(in, out->descriptor(), format, cancellation);
    if (!frames)
        return std::unexpected(frames.error());
    if (const auto finished = out->finish(); !finished)
        return failWrite(finished.error());
    if (!readsBackComplete(out->path(), *frames, readBackTolerance, cancellation))
        return fail(isCancelled(cancellation) ? AudioConvertError::cancelled : AudioConvertError::unverified);
    if (auto published = out->publish(soundNames(info.completeBaseName(), extension(format)), highestNumber))
        return *published;
    return fail(AudioConvertError::unwritable);
}

void sweepScratchFolders(const QString& temporary) {
    // The temporary folder is shared with every program of the machine and often holds thousands of
    // entries: the names are read as they come and only ours are looked at, where a filtered listing
    // looked each entry up first and held the start for tens of milliseconds.
    DIR* listing = ::opendir(QFile::encodeName(temporary).constData());
    if (!listing)
        return;
    constexpr std::string_view prefix = "TALVORN-mp3-";
    QStringList ours;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::string_view(entry->d_name).substr(0, prefix.size()) != prefix)
            continue;
        struct stat facts {};
        if (::fstatat(::dirfd(listing), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(facts.st_mode) &&
            facts.st_uid == ::geteuid())
            ours.append(QDir(temporary).filePath(QFile::decodeName(entry->d_name)));
    }
    ::closedir(listing);
    for (const QString& folder : std::as_const(ours)) {
        // A conversion of another running TALVORN holds its folder locked: only a left one is removed,
        // under the lock, so no conversion can take it up meanwhile.
        platform::FileDescriptor held = platform::FileDescriptor::openFolder(folder);
        if (!held.valid() || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        held = platform::FileDescriptor::holdingLock(held.release());
        QDir(folder).removeRecursively();
    }
}

} // namespace AudioConverter

} // namespace talvorn
