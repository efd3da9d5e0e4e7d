/*
 * Writes small media files for tests and measures media files when read back.
 * writeRecordingFixture encodes an MP4 directly with libav, so its shape can be chosen freely,
 * while writeRecorderFile sends pictures and sound through ScreenRecordingVideoWriter. The two
 * reading functions share openTrack, which finds the wanted track and keeps the file open for
 * them. recorderFileIndex undoes the grey coding that writeRecorderFile gives its pictures.
 * Failures of libav or of the writer come back as text in the std::expected.
 */
#include "tests/capture/recording/RecordingMediaFixture.h"

#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace talvorn::testing {

namespace {

// Neither pointer is freed by the struct: the codec context is released by the cleanup in
// writeRecordingFixture, and the stream belongs to the output context and goes with it.
struct Track {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
};

std::expected<void, QString> fail(const char* what) { return std::unexpected(QString::fromLatin1(what)); }

// Moves every packet the encoder has ready into the file. EAGAIN means it wants another frame
// first and EOF that it has been flushed, so both end the loop as success; false is left for real
// errors.
bool drain(AVFormatContext* output, Track& track, AVPacket* packet)
{
    for (;;) {
        const int got = avcodec_receive_packet(track.codec, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        // The encoder stamps in its own time base, but writing the header may have changed the
        // stream's. With 1/10 and 1/10240, for instance, stamp 5 becomes 5120.
        av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the same one
        // serves for the next round.
        if (av_interleaved_write_frame(output, packet) < 0)
            return false;
    }
}

} // namespace

std::expected<void, QString> writeRecordingFixture(const QString& path, const RecordingFixture& fixture)
{
    // This setting holds for the whole process, not just for this call.
    av_log_set_level(AV_LOG_QUIET);
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mp4", file.constData()) < 0)
        return fail("no MP4 muxer");
    std::vector<Track> tracks;
    // Every return from here on has to run this. The file is closed before the context is freed,
    // because freeing the context does not close it.
    const auto cleanup = [&] {
        for (Track& t : tracks)
            avcodec_free_context(&t.codec);
        if (output->pb)
            avio_closep(&output->pb);
        avformat_free_context(output);
    };
    // A span makes a long file cheaply: two pictures, at 0 and at spanSeconds, in a time base of
    // whole seconds and each a key frame. A span of 3600 encodes two pictures, not an hour of
    // them.
    const bool span = fixture.spanSeconds > 0;
    if (fixture.video) {
        Track t;
        t.codec = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4));
        t.codec->width = fixture.width;
        t.codec->height = fixture.height;
        t.codec->pix_fmt = AV_PIX_FMT_YUV420P;
        t.codec->time_base = span ? AVRational{1, 1} : AVRational{1, fixture.framesPerSecond};
        t.codec->gop_size = span ? 1 : fixture.framesPerSecond;
        t.codec->max_b_frames = 0;
        // MP4 keeps the codec's setup data in the file's header, not in the packets, so the
        // encoder must be told before it is opened.
        t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(t.codec, nullptr, nullptr) < 0) {
            // Cleanup frees only the contexts in the list, so the one that failed to open must be
            // added first.
            tracks.push_back(t);
            cleanup();
            return fail("no MPEG-4 encoder");
        }
        t.stream = avformat_new_stream(output, nullptr);
        t.stream->time_base = t.codec->time_base;
        // Copied only after the encoder is open, since opening it is what fills in the setup data.
        avcodec_parameters_from_context(t.stream->codecpar, t.codec);
        tracks.push_back(t);
    }
    for (int i = 0; i < fixture.soundTracks; ++i) {
        Track t;
        t.codec = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_AAC));
        t.codec->sample_rate = 48000;
        t.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&t.codec->ch_layout, 2);
        t.codec->bit_rate = 64000;
        t.codec->time_base = AVRational{1, 48000};
        t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(t.codec, nullptr, nullptr) < 0) {
            tracks.push_back(t);
            cleanup();
            return fail("no AAC encoder");
        }
        t.stream = avformat_new_stream(output, nullptr);
        t.stream->time_base = t.codec->time_base;
        avcodec_parameters_from_context(t.stream->codecpar, t.codec);
        tracks.push_back(t);
    }
    if (avio_open(&output->pb, file.constData(), AVIO_FLAG_WRITE) < 0) {
        cleanup();
        return fail("cannot open the file");
    }
    AVDictionary* options = nullptr;
    if (fixture.fragmented)
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    // All streams must exist by now, and no packet may be written before this. It may also change
    // the streams' time bases, which is why drain rescales.
    const int header = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (header < 0) {
        cleanup();
        return fail("cannot write the header");
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    // Tracks are encoded one after another, not side by side; av_interleaved_write_frame puts
    // their packets in order of time.
    for (Track& t : tracks) {
        const bool picture = t.codec->codec_type == AVMEDIA_TYPE_VIDEO;
        std::vector<int64_t> stamps;
        if (picture && span) {
            stamps = {0, int64_t(fixture.spanSeconds)};
        } else if (picture) {
            for (int n = 0; n < int(fixture.seconds * fixture.framesPerSecond); ++n)
                stamps.push_back(n);
        } else {
            // Sound beside a span lasts one second, whatever the span. Stamps count samples and
            // step by the encoder's frame size: at 1024, 48000 samples give 47 frames, the last
            // starting at 47104. That frame is full too, so the sound runs slightly over.
            const int64_t samples = int64_t((span ? 1.0 : fixture.seconds) * 48000);
            for (int64_t s = 0; s < samples; s += t.codec->frame_size)
                stamps.push_back(s);
        }
        for (size_t n = 0; ok && n < stamps.size(); ++n) {
            // Drops the last buffer, which the encoder may still hold, and resets the fields, so
            // the format and size are set anew each time.
            av_frame_unref(frame);
            if (picture) {
                frame->format = t.codec->pix_fmt;
                frame->width = t.codec->width;
                frame->height = t.codec->height;
            } else {
                frame->format = t.codec->sample_fmt;
                frame->nb_samples = t.codec->frame_size;
                av_channel_layout_copy(&frame->ch_layout, &t.codec->ch_layout);
                frame->sample_rate = 48000;
            }
            if (av_frame_get_buffer(frame, 0) < 0) {
                ok = false;
                break;
            }
            if (picture) {
                // Brightness steps by 8 per picture and wraps within 16 to 232: picture 27 has 232
                // and picture 28 has 20. The colour planes at 128 are neutral, which leaves grey.
                std::memset(frame->data[0], int(16 + (n * 8) % 220), size_t(frame->linesize[0]) * size_t(frame->height));
                std::memset(frame->data[1], 128, size_t(frame->linesize[1]) * size_t(frame->height / 2));
                std::memset(frame->data[2], 128, size_t(frame->linesize[2]) * size_t(frame->height / 2));
            } else {
                for (int c = 0; c < 2; ++c)
                    std::memset(frame->data[c], 0, sizeof(float) * size_t(frame->nb_samples));
            }
            frame->pts = stamps[n];
            ok = avcodec_send_frame(t.codec, frame) >= 0 && drain(output, t, packet);
        }
        // A null frame flushes the encoder; without it, packets it still holds would be missing
        // from the file.
        ok = ok && avcodec_send_frame(t.codec, nullptr) >= 0 && drain(output, t, packet);
    }
    ok = ok && av_write_trailer(output) >= 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    cleanup();
    if (!ok)
        return fail("cannot encode the fixture");
    return {};
}

namespace {

// Adapts avformat_close_input, which wants the pointer's address, to a deleter that receives the
// pointer itself.
void closeInput(AVFormatContext* input)
{
    avformat_close_input(&input);
}
using OpenedInput = std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)>;

// The file opened with its tracks read, and the index of its best track of `type`; `none` says there
// is no such track.
std::expected<std::pair<OpenedInput, int>, QString> openTrack(const QString& path, AVMediaType type, const char* none)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::unexpected(QString::fromLatin1("the file does not open"));
    // Owned from here on, so the early returns below close the file.
    OpenedInput input(opened, closeInput);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return std::unexpected(QString::fromLatin1("the file has no readable tracks"));
    const int index = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
    if (index < 0)
        return std::unexpected(QString::fromLatin1(none));
    return std::pair{std::move(input), index};
}

} // namespace

// Decodes the whole track, so the length comes from the samples that are really there and not from
// what the header claims. The level is the root mean square over all channels; a steady sine of
// amplitude 0.5 gives about 0.35.
std::expected<SoundTrackReading, QString> readSoundTrack(const QString& path)
{
    auto track = openTrack(path, AVMEDIA_TYPE_AUDIO, "the file has no sound track");
    if (!track)
        return std::unexpected(track.error());
    AVFormatContext* input = track->first.get();
    const int index = track->second;
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return std::unexpected(QString::fromLatin1("the sound track's codec has no decoder"));
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    // libav frees through the address of the pointer, so the guard holds that address. Guards
    // declared later are destroyed first, and the input in `track` outlives them all.
    const std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeCodec(&codec, avcodec_free_context);
    if (avcodec_parameters_to_context(codec, parameters) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
        return std::unexpected(QString::fromLatin1("the sound track does not open for decoding"));
    AVPacket* packet = av_packet_alloc();
    const std::unique_ptr<AVPacket*, void (*)(AVPacket**)> freePacket(&packet, av_packet_free);
    AVFrame* frame = av_frame_alloc();
    const std::unique_ptr<AVFrame*, void (*)(AVFrame**)> freeFrame(&frame, av_frame_free);
    qint64 frames = 0;
    double squares = 0;
    qint64 samples = 0;
    const auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            // Length counts samples per channel, while `samples` counts them over all channels.
            // Only planar float is measured: another format still gives a length, but a level of
            // 0.
            frames += frame->nb_samples;
            if (frame->format == AV_SAMPLE_FMT_FLTP) {
                for (int channel = 0; channel < frame->ch_layout.nb_channels; ++channel) {
                    const auto* data = reinterpret_cast<const float*>(frame->extended_data[channel]);
                    for (int i = 0; i < frame->nb_samples; ++i)
                        squares += double(data[i]) * data[i];
                    samples += frame->nb_samples;
                }
            }
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) == 0)
            receive();
        av_packet_unref(packet);
    }
    // The null packet makes the decoder give out the frames it still holds, which would otherwise
    // be missing from the length.
    avcodec_send_packet(codec, nullptr);
    receive();
    if (codec->sample_rate <= 0)
        return std::unexpected(QString::fromLatin1("the sound track has no sample rate"));
    return SoundTrackReading{QString::fromLatin1(decoder->name), double(frames) / codec->sample_rate,
                             samples > 0 ? std::sqrt(squares / double(samples)) : 0.0};
}

// Takes the duration the file states, without decoding. It counts units of the time base: 30720 at
// 1/10240 is 3 seconds.
std::expected<double, QString> pictureTrackSeconds(const QString& path)
{
    const auto track = openTrack(path, AVMEDIA_TYPE_VIDEO, "the file has no picture track");
    if (!track)
        return std::unexpected(track.error());
    const AVStream* stream = track->first->streams[track->second];
    if (stream->duration == AV_NOPTS_VALUE)
        return std::unexpected(QString::fromLatin1("the picture track does not say how long it runs"));
    return double(stream->duration) * av_q2d(stream->time_base);
}

std::expected<void, QString> writeRecorderFile(const QString& path, double seconds, int soundTracks,
                                               std::optional<double> toneFrom)
{
    ScreenRecordingVideoWriter::Settings settings;
    settings.path = path;
    settings.width = 96;
    settings.height = 64;
    settings.framesPerSecond = 10;
    settings.soundTracks = soundTracks;
    auto writer = ScreenRecordingVideoWriter::open(settings);
    if (!writer)
        return std::unexpected(writer.error());
    const int pictures = int(std::lround(seconds * 10));
    for (int n = 0; n < pictures; ++n) {
        QImage picture(96, 64, QImage::Format_RGB32);
        // Grey carries the picture's number, four levels apart so that small coding losses do not
        // blur it. The value stays within 255 up to picture 63, so the coding holds for at most
        // 6.4 seconds.
        picture.fill(QColor(4 * n, 4 * n, 4 * n));
        if (auto appended = (*writer)->append(picture, n); !appended)
            return appended;
    }
    const auto frames = qint64(seconds * ScreenRecordingVideoWriter::soundRate);
    // Left and right alternate, so frame f sits at 2f and 2f + 1. All of it is silence until the
    // tone is written over it.
    std::vector<float> sound(size_t(frames) * 2, 0.0f);
    if (toneFrom) {
        const auto from = qint64(*toneFrom * ScreenRecordingVideoWriter::soundRate);
        // A negative start is taken as 0, and one past the end leaves the track silent.
        for (qint64 frame = std::max<qint64>(from, 0); frame < frames; ++frame) {
            const auto value = float(0.5 * std::sin(2 * M_PI * 440 * double(frame) / ScreenRecordingVideoWriter::soundRate));
            sound[size_t(frame) * 2] = value;
            sound[size_t(frame) * 2 + 1] = value;
        }
    }
    for (int track = 0; track < soundTracks; ++track)
        if (auto appended = (*writer)->appendSound(track, sound.data(), frames); !appended)
            return appended;
    return (*writer)->finish();
}

// Reads the centre pixel and rounds to the nearest step of four: picture 10 was drawn at 40, and
// 39 or 41 still gives 10.
int recorderFileIndex(const QImage& picture)
{
    return int(std::lround(qGray(picture.pixel(picture.width() / 2, picture.height() / 2)) / 4.0));
}

} // namespace talvorn::testing
