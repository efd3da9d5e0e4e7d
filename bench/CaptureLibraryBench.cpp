// The capture tools' heavy paths a user waits on: a look drawn around a full 24 Mpx export (blur 40 on
// a background picture, drop shadow, tilt), listing a captures folder of 5,000 pictures, and saving a
// 30-second 1080p recording's edit as MP4.
#include "TALVORN/capture/editor/LookRenderer.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/motion/MotionCompositor.h"
#include "TALVORN/capture/motion/MotionExport.h"
#include "TALVORN/capture/motion/MotionMedia.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using talvorn::CaptureLibrary;
using talvorn::ScreenshotFrame;

void BM_RenderLook24Megapixels(benchmark::State& state) {
    // 5,000 × 3,840 with 4 % padding lands just under 24 Mpx.
    QImage picture(5000, 3840, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(QColor(40, 90, 160));
    QImage background(1200, 800, QImage::Format_RGB32);
    background.fill(QColor(240, 180, 60));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    background.save(&buffer, "PNG");
    ScreenshotFrame frame;
    frame.padding = 4;
    frame.fill = talvorn::CaptureBackgroundFill::image;
    frame.backgroundImage = encoded;
    frame.backgroundBlur = 40;
    frame.rotationX = 8;
    frame.rotationY = -12;
    for (auto _ : state) {
        auto drawn = talvorn::renderLook(picture, frame);
        if (!drawn)
            state.SkipWithError(drawn.error().message.toUtf8().constData());
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_RenderLook24Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListFiveThousandCaptures(benchmark::State& state) {
    static QTemporaryDir folder;
    static const bool made = [] {
        for (int i = 0; i < 5000; ++i)
            ::close(::open(QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("Screenshot %1.png").arg(i)))
                               .constData(),
                           O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        return true;
    }();
    (void)made;
    CaptureLibrary library(folder.path());
    for (auto _ : state) {
        // The whole road of a reload: the listing off the main thread and its result published on it.
        QEventLoop loop;
        QObject::connect(&library, &CaptureLibrary::listed, &loop, &QEventLoop::quit);
        library.reload();
        loop.exec();
        benchmark::DoNotOptimize(library.items().size());
    }
}
BENCHMARK(BM_ListFiveThousandCaptures)->Unit(benchmark::kMillisecond);

// A 30-second 1080p recording with sound, made by our own encoder once; each run exports it with a
// slow zoom and padding (every frame composed and encoded at CRF 18) and removes the copy.
void BM_ExportThirtySeconds1080p(benchmark::State& state) {
    static QTemporaryDir folder;
    static const QString recording = QDir(folder.path()).filePath(QStringLiteral("Demo.mp4"));
    static const bool made = [] {
        talvorn::MotionEncoder::Options options;
        options.width = 1920;
        options.height = 1080;
        options.crf = 23;
        options.sound = true;
        auto encoder = talvorn::MotionEncoder::create(recording, options);
        if (!encoder)
            return false;
        QImage frame(1920, 1080, QImage::Format_RGB32);
        std::vector<float> silence(static_cast<size_t>((*encoder)->soundBlockSize()), 0.0f);
        qint64 sample = 0;
        for (int i = 0; i < 900; ++i) {
            frame.fill(QColor::fromHsv(i % 360, 120, 200));
            if (!(*encoder)->writeFrame(frame, i))
                return false;
            while (sample < (i + 1) * 1600) {
                (void)(*encoder)->writeSound(silence.data(), silence.data(), static_cast<int>(silence.size()), sample);
                sample += static_cast<qint64>(silence.size());
            }
        }
        return (*encoder)->finish().has_value();
    }();
    if (!made) {
        state.SkipWithError("the recording could not be made");
        return;
    }
    const auto info = talvorn::probeRecording(recording);
    talvorn::CaptureMotionSettings settings;
    settings.end = info->seconds;
    settings.padding = 6;
    settings.zoomEnd = 1.3;
    const auto composition = talvorn::makeMotionComposition(recording, *info, settings);
    for (auto _ : state) {
        const auto out = talvorn::exportMotion(*composition, folder.path(), {});
        if (!out) {
            state.SkipWithError("the export failed");
            return;
        }
        QFile::remove(*out);
    }
}
BENCHMARK(BM_ExportThirtySeconds1080p)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
