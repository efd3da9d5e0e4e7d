// Text recognition of a 1440 × 900 screenshot full of text, Fast and Accurate, as the page's Read the
// Text runs it: the picture checked again, decoded, its codes looked for, its lines read by Tesseract
// on the blocking thread and assembled. This is what the user waits on between the button and the text.
#include "TALVORN/capture/ocr/OCREngine.h"

#include <QBuffer>
#include <cstdlib>
#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

const OCRImage& screenshot() {
    static const OCRImage image = [] {
        QImage pixels(1440, 900, QImage::Format_RGB32);
        pixels.fill(QColor(245, 245, 245));
        QPainter painter(&pixels);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        const QString words = QStringLiteral("The quarterly report shows seven new offices and a steady rise in orders ");
        for (int row = 0; row < 40; ++row)
            painter.drawText(40, 40 + row * 21, words + QString::number(row) + QStringLiteral(" and more."));
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pixels.save(&buffer, "PNG");
        // The same picture for the peer: tesseract's own command line, timed from outside.
        if (const QString path = qEnvironmentVariable("TALVORN_OCR_BENCH_PICTURE"); !path.isEmpty())
            pixels.save(path, "PNG");
        return *OCRImage::fromData(png, QStringLiteral("Screenshot"));
    }();
    return image;
}

void recognise(benchmark::State& state, OCRQuality quality) {
    OCREngine::Settings settings;
    settings.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    OCREngine engine(settings);
    OCROptions options;
    options.quality = quality;
    for (auto _ : state) {
        const auto result = engine.recognize(screenshot(), options, {}, {});
        if (!result)
            state.SkipWithError(result.error().message.toUtf8().constData());
        else
            state.counters["lines"] = result->lineCount;
        benchmark::DoNotOptimize(result);
    }
}

void BM_Fast1440x900(benchmark::State& state) { recognise(state, OCRQuality::fast); }
void BM_Accurate1440x900(benchmark::State& state) { recognise(state, OCRQuality::accurate); }

BENCHMARK(BM_Fast1440x900)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Accurate1440x900)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::setenv("OMP_THREAD_LIMIT", "1", 0); // as the program does (main.cpp)
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
