// One screen recording through the recording engine the application uses, on the X server of
// $DISPLAY: the first display recorded at the asked frame rate and quality for the asked seconds while
// another client keeps drawing on the screen, then the file counted. It prints the frames written
// against the frames the clock asked for, the dropped ones, and the processor time the recorder took
// (user and system, as a share of one core) over the recording. scripts/bench-recording runs it on a
// private 1440 × 900 Xvfb with openbox, beside the X server's own processor time.
//
// Usage: talvorn_recording_bench FPS SECONDS standard|high OUTPUT.mp4
#include "TALVORN/capture/recording/MakeScreenRecordingCapture.h"
#include "TALVORN/capture/recording/ScreenRecordingCapturing.h"
#include "bench/BenchFailure.h"
#include "platform/capture/ScreenCaptureXcb.h"

#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <xcb/xcb.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;

double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Another client drawing on the root every 10 ms: a square crossing the screen and a stripe of
// changing colour, so every frame holds new pixels for the encoder, as a moving video or a scrolled
// page would.
class ScreenPainter {
public:
    ScreenPainter() : m_c(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_c))
            bench::endRun("the painter could not reach the X server of $DISPLAY.");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        m_gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, m_gc, m_root, 0, nullptr);
        m_thread = std::thread([this] { run(); });
    }
    ~ScreenPainter() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }

private:
    void fill(uint32_t colour, int x, int y, int w, int h) {
        xcb_change_gc(m_c, m_gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t r{int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
        xcb_poly_fill_rectangle(m_c, m_root, m_gc, 1, &r);
    }
    void run() {
        int step = 0;
        int lastX = 0;
        while (!m_stop) {
            const int x = (step * 12) % (m_width - 200);
            fill(0x202020, lastX, m_height / 2 - 100, 200, 200);
            fill(0xE04020, x, m_height / 2 - 100, 200, 200);
            fill(uint32_t(step * 0x010307) & 0xFFFFFF, 0, 0, m_width, 60);
            lastX = x;
            ++step;
            std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
    xcb_gcontext_t m_gc = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct FileFacts {
    qint64 frames = 0;
    QString codec;
    int width = 0;
    int height = 0;
    double seconds = 0;
};

// The pictures in the file, counted packet by packet (one per frame).
FileFacts readFile(const QString& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        bench::endRun("the recording cannot be opened.");
    FileFacts facts;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video >= 0) {
            const AVStream* stream = format->streams[video];
            facts.codec = QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id));
            facts.width = stream->codecpar->width;
            facts.height = stream->codecpar->height;
            AVPacket* packet = av_packet_alloc();
            qint64 end = 0;
            while (av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == video) {
                    ++facts.frames;
                    end = std::max<qint64>(end, packet->pts + packet->duration);
                }
                av_packet_unref(packet);
            }
            // The pictures are stamped by the capture clock's ticks, so the last one's end is the time
            // the clock ran, dropped frames or not.
            facts.seconds = double(end) * av_q2d(stream->time_base);
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&format);
    return facts;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        bench::endRun("usage: talvorn_recording_bench FPS SECONDS standard|high OUTPUT.mp4");
    QGuiApplication app(argc, argv);
    const int fps = std::atoi(argv[1]);
    const int seconds = std::atoi(argv[2]);
    const QString quality = QString::fromUtf8(argv[3]);
    const QString output = QString::fromLocal8Bit(argv[4]);
    if (QFile::exists(output))
        bench::endRun("the output file exists already; the recorder never writes over one.");

    platform::ScreenCaptureXcb screen;
    const auto engine = makeScreenRecordingCapture(screen, nullptr, nullptr);
    if (!engine->isSupported())
        bench::endRun("this session cannot record (no X server?).");
    ScreenRecordingOptions options;
    options.framesPerSecond = fps;
    options.maximumMinutes = seconds / 60 + 2;
    options.quality = quality == QStringLiteral("high") ? ScreenRecordingOptions::Quality::high
                                                        : ScreenRecordingOptions::Quality::standard;
    if (!options.isValid())
        bench::endRun("the recording options are not valid.");

    ScreenPainter painter;
    double startedCpu = 0;
    Clock::time_point startedAt;
    double recordedCpu = 0;
    double recordedWall = 0;
    int status = 0;
    const auto failed = [&](const ScreenRecordingFailure& failure) {
        std::fprintf(stderr, "talvorn_recording_bench: %s\n", messageOf(failure).toUtf8().constData());
        status = 1;
        app.quit();
    };
    engine->targets([&](std::expected<QList<ScreenshotCaptureTarget>, ScreenRecordingFailure> targets) {
        if (!targets)
            return failed(targets.error());
        if (targets->isEmpty() || !targets->front().isDisplay())
            bench::endRun("the engine listed no display.");
        startedCpu = processorSeconds();
        startedAt = Clock::now();
        engine->start(targets->front(), options, output, [&](std::expected<void, ScreenRecordingFailure> started) {
            if (!started)
                return failed(started.error());
            QTimer::singleShot(std::chrono::seconds(seconds), &app, [&] {
                engine->stop([&](std::expected<void, ScreenRecordingFailure> stopped) {
                    recordedCpu = processorSeconds() - startedCpu;
                    recordedWall = std::chrono::duration<double>(Clock::now() - startedAt).count();
                    if (!stopped)
                        return failed(stopped.error());
                    app.quit();
                });
            });
        });
    });
    // Every wait has its end: the recording, the start and stop limits of the engine, and a margin.
    QTimer::singleShot(std::chrono::seconds(seconds + 60), &app, [&] {
        std::fprintf(stderr, "talvorn_recording_bench: the recording did not end within %d s.\n", seconds + 60);
        status = 1;
        app.quit();
    });
    app.exec();
    if (status != 0)
        return status;

    const FileFacts file = readFile(output);
    // The frames the capture clock asked for while the file ran, against those that reached it.
    const qint64 asked = std::llround(file.seconds * fps);
    std::printf("recording %d fps %d s %s: %s %d×%d, %lld frames written of %lld asked (%lld dropped), %.2f s long\n",
                fps, seconds, argv[3], file.codec.toUtf8().constData(), file.width, file.height,
                static_cast<long long>(file.frames), static_cast<long long>(asked),
                static_cast<long long>(std::max<qint64>(0, asked - file.frames)), file.seconds);
    std::printf("recorder processor time %.1f s over %.1f s: %.0f %% of one core\n", recordedCpu, recordedWall,
                100.0 * recordedCpu / std::max(recordedWall, 1e-9));
    return file.frames >= asked && file.frames >= qint64(fps) * seconds ? 0 : 2;
}
