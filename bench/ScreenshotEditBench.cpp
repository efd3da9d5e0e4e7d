// Blur and pixelation of a 24-megapixel screenshot, as the Screenshots page applies them: the PNG
// decoded, the edit drawn over most of the picture, the result encoded as a new PNG. This is the whole
// of what the user waits on between the button and the new picture.
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

const ScreenshotImage& picture() {
    static const ScreenshotImage image = [] {
        QImage pixels(6000, 4000, QImage::Format_RGBA8888);
        QPainter painter(&pixels);
        for (int y = 0; y < 4000; y += 40)
            for (int x = 0; x < 6000; x += 40)
                painter.fillRect(x, y, 40, 40, QColor((x / 40 * 37) % 256, (y / 40 * 53) % 256, 128));
        painter.end();
        return *ScreenshotEngine::captureImageNow(pixels, QStringLiteral("Large"));
    }();
    return image;
}

void applyEdit(benchmark::State& state, ScreenshotEdit::Kind kind, qint64 strength) {
    ScreenshotEdit edit = ScreenshotEdit::withRegion(kind, {200, 200, 5600, 3600});
    edit.first = strength;
    for (auto _ : state) {
        const auto drawn = ScreenshotEngine::renderImageNow(picture(), edit);
        if (!drawn)
            state.SkipWithError(drawn.error().message.toUtf8().constData());
        benchmark::DoNotOptimize(drawn);
    }
}

void BM_Blur24Megapixels(benchmark::State& state) { applyEdit(state, ScreenshotEdit::Kind::blur, 0); }
void BM_BlurStrength10At24Megapixels(benchmark::State& state) {
    applyEdit(state, ScreenshotEdit::Kind::blurStrength, 10);
}
void BM_Pixelate24Megapixels(benchmark::State& state) { applyEdit(state, ScreenshotEdit::Kind::pixelate, 0); }
// The same picture with an edit that draws next to nothing: what decoding and encoding alone cost.
void BM_Redact24Megapixels(benchmark::State& state) {
    ScreenshotEdit edit = ScreenshotEdit::redact({0, 0, 10, 10});
    for (auto _ : state)
        benchmark::DoNotOptimize(ScreenshotEngine::renderImageNow(picture(), edit));
}

BENCHMARK(BM_Blur24Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlurStrength10At24Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pixelate24Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Redact24Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
