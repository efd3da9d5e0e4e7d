// The capture tools' heavy paths a user waits on: a look drawn around a full 24 Mpx export (blur 40 on
// a background picture, drop shadow, tilt), and listing a captures folder of 5,000 pictures.
#include "TALVORN/capture/editor/LookRenderer.h"
#include "TALVORN/capture/library/CaptureLibrary.h"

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

} // namespace
