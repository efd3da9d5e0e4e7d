// Thumbnails of 200 camera-sized JPEG pictures (4032 × 3024), decoded one after another as the
// Wallpapers page's tiles ask for them on a cold cache.
#include "TALVORN/extras/wallpapers/WallpaperThumbnails.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_WallpaperThumbnailsOf200CameraJpegs(benchmark::State& state) {
    QTemporaryDir folder;
    QImage photo(4032, 3024, QImage::Format_RGB32);
    {
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 4032, 3024);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::darkYellow);
        painter.fillRect(photo.rect(), gradient);
    }
    // A handful of distinct files, so every decode reads its own bytes from the page cache.
    constexpr int files = 8;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path = folder.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        photo.setPixel(i, i, qRgb(255, 255, 255));
        if (!writer.write(photo)) {
            state.SkipWithError("the camera picture could not be written");
            return;
        }
        paths.append(path);
    }
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            const QImage thumbnail = talvorn::decodeWallpaperThumbnail(paths[i % files]);
            if (thumbnail.isNull()) {
                state.SkipWithError("a thumbnail failed");
                return;
            }
            benchmark::DoNotOptimize(thumbnail.constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_WallpaperThumbnailsOf200CameraJpegs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
