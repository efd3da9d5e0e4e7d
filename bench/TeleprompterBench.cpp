// The teleprompter's two heavy paths: one frame of the strip showing a script of 200,000 characters
// (a 60 Hz strip has 16.7 ms for it), and the import of a 300-page PDF.
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterImport.h"
#include "TALVORN/launcher/teleprompter/TeleprompterPanel.h"
#include "TALVORN/launcher/teleprompter/TeleprompterStrip.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;
using namespace std::chrono_literals;

void BM_StripFrameOfALongScript(benchmark::State& state) {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    TeleprompterController controller(TeleprompterController::Dependencies{defaults, clock});
    // The sentence is 60 characters long, so the loop stops after 3,334 copies at 200,040, and
    // left() cuts that to exactly 200,000.
    QString text;
    while (text.size() < 200000)
        text += QStringLiteral("Every word of this paragraph is read aloud at an even pace. ");
    const QUuid id = *controller.addScript(text.left(200000));
    controller.setFlag(TeleprompterController::Flag::countsDown, false);
    controller.start(id);
    StripPanel panel(controller);
    panel.resize(640, 210);
    // One image serves every frame, so no allocation falls into the timing. Premultiplied ARGB32
    // is a format Qt's raster painter draws into directly.
    QImage frame(panel.size(), QImage::Format_ARGB32_Premultiplied);
    panel.strip().render(&frame); // the one layout, outside the timing
    for (auto _ : state) {
        // The clock moves only by hand: each frame is drawn 16 ms after the last in the strip's
        // time, however long the rendering itself took.
        clock.advance(16ms);
        panel.strip().render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_StripFrameOfALongScript)->Unit(benchmark::kMillisecond);

void BM_ImportAPdfOf300Pages(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("book.pdf"));
    {
        // The painter is declared after the writer and so is destroyed first. Leaving this scope
        // finishes the PDF on disk before the first read.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        for (int page = 0; page < 300; ++page) {
            // A new writer already stands on its first page, so 299 calls make 300 pages.
            if (page > 0)
                writer.newPage();
            for (int line = 0; line < 6; ++line)
                painter.drawText(QPointF(200, 400 + line * 300), QStringLiteral("Page %1, line %2 of the book.").arg(page).arg(line));
        }
    }
    for (auto _ : state) {
        auto text = TeleprompterImport::read(path);
        if (!text) {
            state.SkipWithError("the PDF did not import");
            return;
        }
        benchmark::DoNotOptimize(text->size());
    }
}
BENCHMARK(BM_ImportAPdfOf300Pages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // QApplication picks its platform plugin while it is constructed, so the default has to be set
    // before it. A platform the caller has chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
