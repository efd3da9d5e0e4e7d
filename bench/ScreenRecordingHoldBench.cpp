// The finishing step of a kept recording on a 10-minute 1920 × 1080 draft whose pictures stop early:
// the wall time and processor time of the step the recording controller runs between Stop and the
// saved file, with the result read back (pictures now reach the end, sound packets unchanged).
//
// The draft is written once by the recorder's own writer (30 fps, two sound tracks) and kept in
// DRAFT, so later runs time the copy alone; each run copies it to a scratch file first, since the
// step replaces the file it finishes. scripts/bench-recording-hold runs it beside the ffmpeg tool
// re-encoding the same draft.
//
// Usage: talvorn_recording_hold_bench DRAFT SCRATCH.mp4 [minutes] [picture-seconds-short]
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "TALVORN/capture/recording/ScreenRecordingTimeline.h"
#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"
#include "bench/BenchFailure.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int fps = 30;
constexpr int soundTracks = 2;

double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A page of text taller than the screen, scrolled a little every picture inside a window on a still
// desktop, with a clock-like stripe that changes every picture: what a recorded tutorial looks like.
QImage pageOfText()
{
    QImage page(1400, 4000, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 248));
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    for (int line = 0; line < 4000 / 26; ++line) {
        painter.setPen(line % 7 == 0 ? QColor(30, 60, 160) : QColor(30, 30, 30));
        painter.drawText(40, 30 + line * 26,
                         QStringLiteral("%1  The quick brown fox jumps over the lazy dog; pack my box with five "
                                        "dozen liquor jugs (%2).")
                             .arg(line, 3)
                             .arg(line * 37 % 1000));
    }
    return page;
}

void writeDraft(const QString& path, int minutes, int shortSeconds)
{
    ScreenRecordingVideoWriter::Settings settings;
    settings.path = path;
    settings.width = width;
    settings.height = height;
    settings.framesPerSecond = fps;
    settings.soundTracks = soundTracks;
    auto writer = ScreenRecordingVideoWriter::open(settings);
    if (!writer)
        bench::endRun(qPrintable(writer.error()));
    const QImage page = pageOfText();
    QImage picture(width, height, QImage::Format_RGB32);
    std::vector<float> tone(size_t(ScreenRecordingVideoWriter::soundRate) * 2);
    const int seconds = minutes * 60;
    const int pictureSeconds = seconds - shortSeconds;
    qint64 soundFrame = 0;
    for (int second = 0; second < seconds; ++second) {
        // The recorder interleaves a second of pictures with a second of sound; so does the draft.
        for (int n = 0; second < pictureSeconds && n < fps; ++n) {
            const qint64 index = qint64(second) * fps + n;
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(40, 70, 110));
            painter.fillRect(QRect(0, 0, width, 32), QColor(int(index * 3 % 256), 40, 40));
            painter.drawImage(QPoint(260, 80), page, QRect(0, int(index * 2 % (4000 - 960)), 1400, 960));
            painter.end();
            if (auto appended = (*writer)->append(picture, index); !appended)
                bench::endRun(qPrintable(appended.error()));
        }
        for (size_t i = 0; i < tone.size() / 2; ++i) {
            const double t = double(soundFrame + qint64(i)) / ScreenRecordingVideoWriter::soundRate;
            tone[i * 2] = tone[i * 2 + 1] = float(0.2 * std::sin(2 * M_PI * (220 + 110 * (second % 4)) * t));
        }
        for (int track = 0; track < soundTracks; ++track)
            if (auto appended = (*writer)->appendSound(track, tone.data(), qint64(tone.size() / 2)); !appended)
                bench::endRun(qPrintable(appended.error()));
        soundFrame += qint64(tone.size() / 2);
        if (second % 60 == 59)
            std::fprintf(stderr, "draft: %d of %d minutes written\n", (second + 1) / 60, minutes);
    }
    if (auto finished = (*writer)->finish(); !finished)
        bench::endRun(qPrintable(finished.error()));
}

struct Facts {
    double duration = 0;
    double picturesEnd = 0;
    qint64 pictures = 0;
    QByteArray soundDigest; // every sound packet's bytes, track by track, in each track's order
};

Facts readFacts(const QString& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        bench::endRun("a file cannot be opened to read it back.");
    Facts facts;
    std::map<int, std::unique_ptr<QCryptographicHash>> sound;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        facts.duration = double(format->duration) / AV_TIME_BASE;
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket* packet = av_packet_alloc();
        qint64 end = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == video) {
                ++facts.pictures;
                end = std::max<qint64>(end, packet->pts + packet->duration);
            } else {
                auto& track = sound[packet->stream_index];
                if (!track)
                    track = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
                track->addData(QByteArrayView(reinterpret_cast<const char*>(packet->data), packet->size));
            }
            av_packet_unref(packet);
        }
        if (video >= 0)
            facts.picturesEnd = double(end) * av_q2d(format->streams[video]->time_base);
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    // The tracks in the order they are stored: the copy keeps that order.
    for (const auto& [index, track] : sound)
        facts.soundDigest += track->result();
    return facts;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5)
        bench::endRun("usage: talvorn_recording_hold_bench DRAFT SCRATCH.mp4 [minutes] [picture-seconds-short]");
    // The page of text is drawn with fonts: a GUI application on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString draft = QString::fromLocal8Bit(argv[1]);
    const QString scratch = QString::fromLocal8Bit(argv[2]);
    const int minutes = argc > 3 ? std::atoi(argv[3]) : 10;
    const int shortSeconds = argc > 4 ? std::atoi(argv[4]) : 30;
    if (minutes < 1 || minutes > 60 || shortSeconds < 1 || shortSeconds >= minutes * 60)
        bench::endRun("the minutes must be 1…60 and the pictures must stop 1 s or more before the end.");

    if (!QFileInfo::exists(draft)) {
        std::fprintf(stderr, "draft: writing %d minutes of %d × %d at %d fps, pictures %d s short\n", minutes, width,
                     height, fps, shortSeconds);
        const auto started = Clock::now();
        writeDraft(draft, minutes, shortSeconds);
        std::fprintf(stderr, "draft: written in %.1f s\n", std::chrono::duration<double>(Clock::now() - started).count());
    }
    const Facts before = readFacts(draft);
    if (!ScreenRecordingTimeline::heldEnd(draft))
        bench::endRun("the draft's pictures do not stop early; remove it so it is written again.");

    QFile::remove(scratch);
    if (!QFile::copy(draft, scratch))
        bench::endRun("the draft cannot be copied to the scratch file.");
    // The controller's finishing step as it runs after Stop: the saved file is there when it returns.
    const auto finish = ScreenRecordingTimeline::finishFile();
    const double startedCpu = processorSeconds();
    const auto started = Clock::now();
    finish(scratch);
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpu = processorSeconds() - startedCpu;

    const Facts after = readFacts(scratch);
    const bool held = !ScreenRecordingTimeline::heldEnd(scratch) && after.picturesEnd > after.duration - 0.05;
    const bool soundKept = after.soundDigest == before.soundDigest;
    const bool readable = verifyMedia(scratch, true).has_value();
    std::printf("draft %d min %d×%d %d fps, %lld pictures ending at %.2f s of %.2f s, %.0f MiB\n", minutes, width,
                height, fps, static_cast<long long>(before.pictures), before.picturesEnd, before.duration,
                double(QFileInfo(draft).size()) / (1 << 20));
    std::printf("held copy: %.2f s wall, %.1f s processor (%.1f cores), %.1f× real time; pictures end at %.2f s of "
                "%.2f s; sound packets %s; %s\n",
                wall, cpu, cpu / std::max(wall, 1e-9), before.duration / std::max(wall, 1e-9), after.picturesEnd,
                after.duration, soundKept ? "byte-identical" : "CHANGED", readable ? "a complete recording" : "NOT READABLE");
    QFile::remove(scratch);
    return held && soundKept && readable ? 0 : 2;
}
