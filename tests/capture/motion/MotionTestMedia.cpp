/*
 * Makes recordings whose content encodes the time, and measures media files for the motion tests.
 * makeTestRecording writes through MotionEncoder, and frameOf and the sound helpers read back
 * through the matching readers, while mediaFacts asks libavformat directly and so checks the files
 * independently of them. When a file can't be read, the measuring functions return zeros or a null
 * picture instead of failing, and the caller's expectation then reports it.
 */
#include "tests/capture/motion/MotionTestMedia.h"

#include "TALVORN/capture/motion/MotionMedia.h"

#include <QFile>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace talvorn::testing {

void makeTestRecording(const QString& path, double seconds, int width, int height, int fps, bool sound,
                       double soundDelay) {
    MotionEncoder::Options options;
    options.width = width;
    options.height = height;
    options.framesPerSecond = fps;
    // A low CRF means little loss, so the red levels and tones survive well enough to be measured
    // after a second encoding.
    options.crf = 12;
    options.sound = sound;
    auto encoder = MotionEncoder::create(path, options);
    ASSERT_TRUE(encoder.has_value()) << encoder.error().message.toStdString();
    const int frames = static_cast<int>(std::lround(seconds * fps));
    const int rate = MotionEncoder::soundSampleRate;
    const int block = (*encoder)->soundBlockSize();
    // The delay is counted in samples. As the first block starts that far in, the loop below
    // writes no sound until the picture has passed the delay.
    qint64 sample = static_cast<qint64>(std::lround(soundDelay * MotionEncoder::soundSampleRate));
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    for (int i = 0; i < frames; ++i) {
        QImage frame(width, height, QImage::Format_RGB32);
        // Red runs from 0 in the first frame to 255 in the last; a recording of one frame would
        // otherwise divide by zero.
        const int red = frames > 1 ? 255 * i / (frames - 1) : 0;
        for (int x = 0; x < width; ++x) {
            const QRgb colour = qRgb(red, 60, 255 * x / std::max(1, width - 1));
            for (int y = 0; y < height; ++y)
                frame.setPixel(x, y, colour);
        }
        QPainter(&frame).fillRect(width / 4, height / 4, width / 4, height / 4, Qt::white);
        ASSERT_TRUE((*encoder)->writeFrame(frame, i).has_value());
        const qint64 until = static_cast<qint64>((i + 1) * static_cast<double>(rate) / fps);
        // Sound follows its picture closely: after each frame come the blocks that end no later
        // than that frame does. A block that does not fit yet waits for a later frame, and a
        // remainder shorter than a block at the very end is left out.
        while (sound && sample + block <= until) {
            for (int k = 0; k < block; ++k) {
                // Time counts from the start of the picture, so a delayed track still changes its
                // tone at half of the recording.
                const double t = static_cast<double>(sample + k) / rate;
                const double frequency = t < seconds / 2 ? 440 : 880;
                left[static_cast<size_t>(k)] = right[static_cast<size_t>(k)] =
                    static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * t));
            }
            ASSERT_TRUE((*encoder)->writeSound(left.data(), right.data(), block, sample).has_value());
            sample += block;
        }
    }
    ASSERT_TRUE((*encoder)->finish().has_value());
}

// Counts packets without decoding them, one video packet per frame. A stream's length is the end
// of its latest packet, not a sum of durations, so a gap at the start counts as well.
MediaFacts mediaFacts(const QString& path) {
    MediaFacts facts;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return facts;
    avformat_find_stream_info(context, nullptr);
    AVPacket* packet = av_packet_alloc();
    std::vector<int64_t> lastEnd(context->nb_streams, 0);
    while (av_read_frame(context, packet) >= 0) {
        const AVStream* stream = context->streams[packet->stream_index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++facts.videoFrames;
        // Packets arrive in decoding order, in which a frame shown later can come first, so the
        // largest end is kept instead of the last one.
        lastEnd[static_cast<size_t>(packet->stream_index)] =
            std::max(lastEnd[static_cast<size_t>(packet->stream_index)], packet->pts + packet->duration);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        // Packet times are in the stream's own units; the time base turns them into seconds.
        const double end = lastEnd[i] * av_q2d(stream->time_base);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            facts.width = stream->codecpar->width;
            facts.height = stream->codecpar->height;
            facts.videoSeconds = end;
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++facts.soundTracks;
            facts.soundSeconds = end;
        }
    }
    avformat_close_input(&context);
    return facts;
}

QImage frameOf(const QString& path, double seconds) {
    auto reader = MotionFrameReader::open(path);
    if (!reader)
        return {};
    auto frame = (*reader)->frameAt(seconds);
    return frame ? *frame : QImage();
}

double meanDifference(const QImage& a, const QImage& b) {
    // Pictures that can't be compared get the greatest difference there is, so a test that asks
    // for a small one fails.
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            total += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                     std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return total / (3.0 * x.width() * x.height());
}

namespace {

std::vector<float> samples(const QString& path, double from, double to) {
    std::vector<float> all;
    auto reader = MotionSoundReader::open(path, from, to, 1, 1024);
    if (!reader)
        return all;
    std::vector<float> left, right;
    while (true) {
        auto block = (*reader)->next(left, right);
        // An error and the end of the sound both stop the loop, and what was read so far is
        // returned.
        if (!block || !*block)
            break;
        // The left channel is enough, since makeTestRecording writes the same samples to both.
        all.insert(all.end(), left.begin(), left.end());
    }
    return all;
}

} // namespace

// A sine crosses zero twice per period, so 0.8 s of 440 Hz give about 704 crossings, and 704 / 2 /
// 0.8 = 440.
double toneFrequency(const QString& path, double from, double to) {
    const auto sound = samples(path, from, to);
    if (sound.size() < 2)
        return 0;
    int crossings = 0;
    for (size_t i = 1; i < sound.size(); ++i)
        if ((sound[i - 1] < 0) != (sound[i] < 0))
            ++crossings;
    return crossings / 2.0 / (static_cast<double>(sound.size()) / MotionEncoder::soundSampleRate);
}

double loudness(const QString& path, double from, double to) {
    const auto sound = samples(path, from, to);
    double sum = 0;
    for (float s : sound)
        sum += static_cast<double>(s) * s;
    return sound.empty() ? 0 : std::sqrt(sum / static_cast<double>(sound.size()));
}

} // namespace talvorn::testing
